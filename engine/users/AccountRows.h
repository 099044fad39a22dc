// What the transfer scripts (kit/copy_users.sql, kit/copy_users_fb2.sql) say of each account:
// their rows read from isql's output, and the accounts they add up to. A row names an account
// only by the hexadecimal digits of its bytes, so nothing a name holds can make a line pass for
// a row, and everything else isql prints is the tool's own output.
#pragma once

#include "odslift/Accounts.h"
#include "odslift/Types.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odslift {

struct AccountRow {
    enum class Kind {
        Source,      // ODSLIFT|KONTA|FB2 or FB3: the database is a security database
        NotSecurity, // ODSLIFT|NIE-BAZA-KONT: it is not one
        Password,    // ODSLIFT|HASLO|<name>|<password>: printed before the account is created
        Created,     // ODSLIFT|OK|<name>
        Failed,      // ODSLIFT|BLAD|<name>|<cause>|<SQLSTATE>|<GDSCODE>
        End,         // ODSLIFT|KONIEC|<accounts read>
    };
    Kind kind = Kind::End;
    std::string name;     // decoded (UTF-8)
    std::string password; // Password: 20 hexadecimal digits
    AccountCause cause = AccountCause::Refused;
    std::string sqlState, gdsCode;
    long long count = 0; // End
};

// The row on `line` (isql's "SET LIST ON" form: the column's label, blanks, the value), or none
// when the line is no row in every part of it.
std::optional<AccountRow> ReadAccountRow(std::string_view line);

// The rows of one script's run, in the order they came.
class AccountListing {
public:
    // Reads one line of isql's output: the row it is, or none (the line is isql's own).
    std::optional<AccountRow> Read(std::string_view line);

    bool NotSecurity() const { return notSecurity_; }
    bool SawSource() const { return sawSource_; }
    // The script ended with its last row, which counts the accounts it read.
    bool Complete() const;
    // The lines that were no row, as isql printed them.
    const LineList& ToolOutput() const { return toolOutput_; }
    // Each account whose password was kept, in order, with it: the created ones and the ones
    // the script said nothing more of (they may exist).
    std::vector<std::pair<std::string, std::string>> KeptPasswords() const;
    // What the accounts came to; `into` and `passFile` are the caller's.
    AccountsTransfer Outcome() const;
    // Every account a row named, in order.
    const std::vector<std::string>& Names() const { return order_; }

private:
    struct Account {
        std::string password;
        bool created = false;
        std::optional<NotCarried> failed;
    };
    std::vector<std::string> order_;
    std::map<std::string, Account> accounts_;
    LineList toolOutput_;
    bool notSecurity_ = false, sawSource_ = false;
    std::optional<long long> ended_;
    Account& Of(const std::string& name);
};

// The pass file's lines: its heading, and one line an account with its new password.
std::string PassFileHeading();
std::string PassFileLine(const std::string& name, const std::string& password);
// The accounts and passwords of a pass file's lines, as PassFileLine wrote them; other lines
// are passed over.
std::vector<std::pair<std::string, std::string>> ReadPassFile(std::string_view text);

// The text of an isql script that lists the accounts of the security database it is attached
// to (PLG$SRP and PLG$USERS), a row "ODSLIFT|OK|<name>" each and "ODSLIFT|KONIEC|<accounts>".
std::string ListAccountsScript();
// The text of an isql script that drops `accounts` from the security database of the engine
// that runs it, each on its own: "ODSLIFT|OK|<name>" or "ODSLIFT|BLAD|<name>|INNY|..." a row,
// "ODSLIFT|KONIEC|<accounts>" last.
std::string DropAccountsScript(const std::vector<std::string>& accounts);

} // namespace odslift
