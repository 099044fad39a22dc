/*
 * Carries account data between isql scripts and the program. The scripts built here print one
 * tagged row for each account and a closing row with a count; ReadAccountRow turns such a line
 * into a typed row, and AccountListing gathers the rows by account name. Complete, KeptPasswords
 * and Outcome judge what has been gathered, so they are to be asked after the last line was read.
 * Names travel as hexadecimal digits of their bytes, so that no character of a name can break a
 * row. The pass file functions write names with their passwords as text lines and read them back.
 */
#include "users/AccountRows.h"
#include "tools/Text.h"

#include <algorithm>

namespace odslift {
namespace {

// The tag ends in the field separator, so after the split field 0 is the tag, field 1 the kind and
// field 2 the first value.
constexpr std::string_view RowTag = "ODSLIFT|";
// The output column of both scripts; under SET LIST ON isql prints this label before the value.
constexpr std::string_view ColumnLabel = "KONTO";
// The exact length of a password, in a row and in a pass file line alike; any other length is
// refused.
constexpr std::size_t PasswordDigits = 20;

// An empty text passes too, so the callers check the length themselves.
bool IsUpperHex(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

std::optional<std::string> FromHex(std::string_view hex) {
    // An empty name is refused here, and with it the row that carries it.
    if (hex.empty() || hex.size() % 2 != 0 || !IsUpperHex(hex))
        return std::nullopt;
    // Right only for digits that IsUpperHex let through: "4B" gives 4 * 16 + 11 = 75, the letter
    // K.
    const auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return bytes;
}

// An unknown word refuses the whole row. Unconfirmed has no word, because Outcome() gives that
// cause itself when the rows leave an account undecided.
std::optional<AccountCause> CauseOf(std::string_view word) {
    if (word == "DLUGA")
        return AccountCause::NameTooLong;
    if (word == "IMIE")
        return AccountCause::NamePartTooLong;
    if (word == "ISTNIEJE")
        return AccountCause::Exists;
    if (word == "INNY")
        return AccountCause::Refused;
    return std::nullopt;
}

// At most 12 characters, and an empty code passes. With digitsOnly a minus is let through as well,
// so a caller that wants a count has to rule it out.
bool IsCode(std::string_view s, bool digitsOnly) {
    return s.size() <= 12 && std::all_of(s.begin(), s.end(), [&](char c) {
               return (c >= '0' && c <= '9') || (!digitsOnly && c >= 'A' && c <= 'Z') ||
                      (digitsOnly && c == '-');
           });
}

// The fields of a row that names an account, after its kind.
std::optional<AccountRow> AccountFields(AccountRow::Kind kind, const std::vector<std::string>& f) {
    // The counts include the tag and the kind: "ODSLIFT|OK|4B" has 3 fields, a password row 4, and
    // "ODSLIFT|BLAD|4B|INNY|42000|123" has 6.
    const std::size_t wanted = kind == AccountRow::Kind::Password  ? 4
                               : kind == AccountRow::Kind::Created ? 3
                                                                   : 6;
    if (f.size() != wanted)
        return std::nullopt;
    AccountRow row;
    row.kind = kind;
    auto name = FromHex(f[2]);
    if (!name)
        return std::nullopt;
    row.name = std::move(*name);
    if (kind == AccountRow::Kind::Password) {
        if (f[3].size() != PasswordDigits || !IsUpperHex(f[3]))
            return std::nullopt;
        row.password = std::string(f[3]);
    } else if (kind == AccountRow::Kind::Failed) {
        const auto cause = CauseOf(f[3]);
        if (!cause || !IsCode(f[4], false) || !IsCode(f[5], true))
            return std::nullopt;
        row.cause = *cause;
        row.sqlState = std::string(f[4]);
        row.gdsCode = std::string(f[5]);
    }
    return row;
}

} // namespace

std::optional<AccountRow> ReadAccountRow(std::string_view line) {
    // Blanks or a carriage return left at the end would become part of the last field and fail its
    // check, as in "ODSLIFT|OK|4B \r".
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.substr(0, ColumnLabel.size()) == ColumnLabel) {
        line.remove_prefix(ColumnLabel.size());
        const auto value = line.find_first_not_of(' ');
        // Position 0 means that the label is only the start of a longer word; npos means that the
        // column has no value.
        if (value == 0 || value == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(value);
    }
    if (line.substr(0, RowTag.size()) != RowTag)
        return std::nullopt;
    const auto f = detail::SplitAt(std::string(line), '|');
    const std::string kind = f.size() > 1 ? f[1] : std::string();
    AccountRow row;
    // Either mark gives the same Source row; which of the two it was is not kept.
    if (kind == "KONTA" && f.size() == 3 && (f[2] == "FB2" || f[2] == "FB3")) {
        row.kind = AccountRow::Kind::Source;
        return row;
    }
    if (kind == "NIE-BAZA-KONT" && f.size() == 2) {
        row.kind = AccountRow::Kind::NotSecurity;
        return row;
    }
    // One to nine digits and no minus: the count is at most 999999999, so std::stoll below can
    // neither overflow nor throw.
    if (kind == "KONIEC" && f.size() == 3 && !f[2].empty() && f[2].size() < 10 &&
        IsCode(f[2], true) && f[2].find('-') == std::string_view::npos) {
        row.kind = AccountRow::Kind::End;
        row.count = std::stoll(std::string(f[2]));
        return row;
    }
    if (kind == "HASLO")
        return AccountFields(AccountRow::Kind::Password, f);
    if (kind == "OK")
        return AccountFields(AccountRow::Kind::Created, f);
    if (kind == "BLAD")
        return AccountFields(AccountRow::Kind::Failed, f);
    return std::nullopt;
}

// A name enters order_ when its account is first made, so order_ holds it once, in the order of
// first sight, and accounts_.at() finds it later. A password row and an outcome row of the same
// name fill one account.
AccountListing::Account& AccountListing::Of(const std::string& name) {
    const auto [it, added] = accounts_.try_emplace(name);
    if (added)
        order_.push_back(name);
    return it->second;
}

std::optional<AccountRow> AccountListing::Read(std::string_view line) {
    auto row = ReadAccountRow(line);
    if (!row) {
        // Whatever is not a well-formed row is kept as the tool's own output, a tagged line that
        // failed a check included.
        toolOutput_.emplace_back(line);
        return row;
    }
    switch (row->kind) {
    case AccountRow::Kind::Source:
        sawSource_ = true;
        break;
    case AccountRow::Kind::NotSecurity:
        notSecurity_ = true;
        break;
    case AccountRow::Kind::Password:
        Of(row->name).password = row->password;
        break;
    case AccountRow::Kind::Created:
        Of(row->name).created = true;
        break;
    case AccountRow::Kind::Failed:
        Of(row->name).failed = NotCarried{row->name, row->cause, row->sqlState, row->gdsCode};
        break;
    case AccountRow::Kind::End:
        ended_ = row->count;
        break;
    }
    return row;
}

bool AccountListing::Complete() const {
    // Every account the script read has one row of its outcome, and the count says how many
    // it read: a row lost or added would show here.
    if (!ended_ || *ended_ != static_cast<long long>(order_.size()))
        return false;
    return std::all_of(order_.begin(), order_.end(), [this](const std::string& n) {
        const Account& a = accounts_.at(n);
        // Exactly one of the two must hold; an account with both outcomes or with neither makes
        // the listing incomplete. Two OK rows with "KONIEC|2" are complete, with "KONIEC|3" they
        // are not, and no accounts with "KONIEC|0" are complete.
        return a.created != a.failed.has_value();
    });
}

std::vector<std::pair<std::string, std::string>> AccountListing::KeptPasswords() const {
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& n : order_) {
        const Account& a = accounts_.at(n);
        // Only a failed row drops a password. An account with no outcome row keeps its own, since
        // it may have been made all the same.
        if (!a.password.empty() && !a.failed)
            kept.emplace_back(n, a.password);
    }
    return kept;
}

AccountsTransfer AccountListing::Outcome() const {
    AccountsTransfer t;
    t.complete = Complete();
    for (const auto& n : order_) {
        const Account& a = accounts_.at(n);
        // Failure is looked at first, so it wins over a created mark. An account created without a
        // password row counts as unconfirmed, not as carried.
        if (a.failed)
            t.notCarried.push_back(*a.failed);
        else if (a.created && !a.password.empty())
            ++t.carried;
        else
            t.notCarried.push_back({n, AccountCause::Unconfirmed, {}, {}});
    }
    return t;
}

std::string PassFileHeading() {
    return "UZYTKOWNIK                      HASLO\r\n"
           "=============================== ====================\r\n";
}

std::string PassFileLine(const std::string& name, const std::string& password) {
    std::string shown = AccountNameShown(name);
    // A name of 31 characters gets one blank of padding and one of 32 or more gets one appended,
    // so a blank stands before the password in either case; ReadPassFile splits the line there.
    if (shown.size() < 32)
        shown.resize(32, ' ');
    else
        shown += ' ';
    return shown + password + "\r\n";
}

namespace {

// An account's name given bare or quoted at a login, back to its bytes.
std::optional<std::string> UnShown(std::string_view shown) {
    // Without an opening quote the name is taken byte for byte; doubled quotes and \x escapes are
    // decoded only between quotes.
    if (shown.empty() || shown.front() != '"')
        return std::string(shown);
    // A single quote character is its own front and back, so the length has to be tested too.
    if (shown.size() < 2 || shown.back() != '"')
        return std::nullopt;
    shown = shown.substr(1, shown.size() - 2);
    std::string name;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == '"') {
            if (i + 1 >= shown.size() || shown[i + 1] != '"')
                return std::nullopt;
            // Steps over the first quote of the pair; the append at the loop's end adds the
            // second, so "A""B" gives A"B.
            ++i;
        } else if (shown[i] == '\\' && i + 3 < shown.size() && shown[i + 1] == 'x') {
            // "\xC3" becomes one byte: 3 is added here and 1 by the loop. When the two characters
            // are not upper-case digits, the backslash is kept as an ordinary character.
            if (auto byte = FromHex(shown.substr(i + 2, 2))) {
                name += *byte;
                i += 3;
                continue;
            }
        }
        name += shown[i];
    }
    return name;
}

std::string Hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        // Where char is signed, a byte above 7F would be negative and index outside the table; as
        // unsigned, C3 gives digits 12 and 3.
        const auto u = static_cast<unsigned char>(c);
        hex += digits[u >> 4];
        hex += digits[u & 15];
    }
    return hex;
}

// PSQL that sets HEX to the hexadecimal digits of NAME's bytes (UTF-8).
constexpr const char* NameInHex =
    "        BYTES = CAST(NAME AS VARCHAR(1600) CHARACTER SET OCTETS);\n"
    "        HEX = '';\n"
    "        I = 1;\n"
    "        WHILE (I <= OCTET_LENGTH(BYTES)) DO\n"
    "        BEGIN\n"
    "            B = ASCII_VAL(SUBSTRING(BYTES FROM I FOR 1));\n"
    "            HEX = HEX || SUBSTRING('0123456789ABCDEF' FROM BIN_SHR(B, 4) + 1 FOR 1) ||\n"
    "                  SUBSTRING('0123456789ABCDEF' FROM BIN_AND(B, 15) + 1 FOR 1);\n"
    "            I = I + 1;\n"
    "        END\n";

} // namespace

// Lines that do not fit are passed over without a word, and a name that occurs twice is returned
// twice, in file order.
std::vector<std::pair<std::string, std::string>> ReadPassFile(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> accounts;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still read, and the emptied text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        // The password is the last field; the name is what comes before its blanks.
        const auto blank = line.find_last_of(' ');
        // The missing blank is tested first, because the subtraction means nothing without one.
        // The column titles fall out here: "HASLO" has 5 characters, not 20.
        if (blank == std::string_view::npos || line.size() - blank - 1 != PasswordDigits)
            continue;
        const std::string_view password = line.substr(blank + 1);
        std::string_view shown = line.substr(0, blank);
        while (!shown.empty() && shown.back() == ' ')
            shown.remove_suffix(1);
        // The heading's line of "=" signs has a last field of the right length and is refused
        // here, as "=" is no hexadecimal digit.
        if (!IsUpperHex(password) || shown.empty())
            continue;
        if (auto name = UnShown(shown))
            accounts.emplace_back(std::move(*name), std::string(password));
    }
    return accounts;
}

// The query is put together at run time from the tables that exist, because a block naming a
// missing table outright would not compile. UNION and DISTINCT give a name held in both tables
// once. With neither table the script prints only "KONIEC|0". Accounts are reported as OK rows, so
// AccountListing reads them as created and Complete() can check the list.
std::string ListAccountsScript() {
    // The block holds semicolons of its own, so isql's terminator is ^ until the block ends.
    return std::string("SET LIST ON;\n"
                       "SET TERM ^;\n"
                       "EXECUTE BLOCK RETURNS (KONTO VARCHAR(8000) CHARACTER SET ASCII)\n"
                       "AS\n"
                       "    DECLARE NAME VARCHAR(400) CHARACTER SET UTF8;\n"
                       "    DECLARE BYTES VARCHAR(1600) CHARACTER SET OCTETS;\n"
                       "    DECLARE HEX VARCHAR(3200) CHARACTER SET ASCII;\n"
                       "    DECLARE I INTEGER;\n"
                       "    DECLARE B INTEGER;\n"
                       "    DECLARE ACCOUNTS INTEGER = 0;\n"
                       "    DECLARE Q VARCHAR(200) CHARACTER SET ASCII = '';\n"
                       "BEGIN\n"
                       "    IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                       "'PLG$SRP')) THEN\n"
                       "        Q = 'SELECT PLG$USER_NAME FROM PLG$SRP';\n"
                       "    IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = "
                       "'PLG$USERS')) THEN\n"
                       "        Q = Q || IIF(Q = '', '', ' UNION ') || 'SELECT PLG$USER_NAME FROM "
                       "PLG$USERS';\n"
                       "    IF (Q <> '') THEN\n"
                       "    FOR EXECUTE STATEMENT 'SELECT DISTINCT TRIM(CAST(A.N AS VARCHAR(400) "
                       "CHARACTER SET UTF8)) FROM (' || Q || ') A (N)'\n"
                       "        INTO :NAME\n"
                       "    DO BEGIN\n"
                       "        ACCOUNTS = ACCOUNTS + 1;\n") +
           NameInHex +
           "        KONTO = 'ODSLIFT|OK|' || HEX;\n"
           "        SUSPEND;\n"
           "    END\n"
           "    KONTO = 'ODSLIFT|KONIEC|' || ACCOUNTS;\n"
           "    SUSPEND;\n"
           "END^\n"
           "SET TERM ;^\n";
}

// The names should be distinct: the closing count is the size of the list, while AccountListing
// holds a name once, so a repeated name makes Complete() false.
std::string DropAccountsScript(const std::vector<std::string>& accounts) {
    // Each name goes in as the hexadecimal digits of its bytes, never as text of the statement.
    std::string text = "SET LIST ON;\n"
                       "SET TERM ^;\n"
                       "EXECUTE BLOCK RETURNS (KONTO VARCHAR(8000) CHARACTER SET ASCII)\n"
                       "AS\n"
                       "BEGIN\n";
    // Each account has a block and an autonomous transaction of its own: WHEN ANY turns a failed
    // drop into a BLAD row, and the script goes on with the next account.
    for (const auto& name : accounts) {
        const std::string hex = Hex(name);
        // The server turns the digits back into the name and doubles its quotes, so A"B is dropped
        // as "A""B". The same digits stand in the outcome row, which therefore names the account
        // by its exact bytes.
        text += "    BEGIN\n"
                "        EXECUTE STATEMENT 'DROP USER \"' || REPLACE(CAST(x'" +
                hex +
                "' AS VARCHAR(400) CHARACTER SET UTF8), '\"', '\"\"') || '\"'\n"
                "            WITH AUTONOMOUS TRANSACTION;\n"
                "        KONTO = 'ODSLIFT|OK|" +
                hex +
                "';\n"
                "        SUSPEND;\n"
                "        WHEN ANY DO\n"
                "        BEGIN\n"
                "            KONTO = 'ODSLIFT|BLAD|" +
                hex +
                "|INNY|' || SQLSTATE || '|' || GDSCODE;\n"
                "            SUSPEND;\n"
                "        END\n"
                "    END\n";
    }
    return text + "    KONTO = 'ODSLIFT|KONIEC|" + std::to_string(accounts.size()) +
           "';\n"
           "    SUSPEND;\n"
           "END^\n"
           "SET TERM ;^\n";
}

} // namespace odslift
