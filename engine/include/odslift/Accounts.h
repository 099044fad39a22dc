// The accounts of a user transfer as data: what each account came to, what the transfer as a
// whole says, and the one way an account's name reaches a person.
#pragma once

#include "odslift/Types.h"

#include <string>
#include <string_view>
#include <vector>

namespace odslift {

// Why an account was not carried.
enum class AccountCause {
    NameTooLong,     // longer than the target takes for a user name
    NamePartTooLong, // a first, middle or last name over 32 characters
    Exists,          // the target's security database has it already
    Refused,         // the target refused CREATE USER: its SQLSTATE and GDSCODE
    Unconfirmed,     // its password was kept, then the script ended before it said more
};

struct NotCarried {
    std::string name; // as stored, UTF-8
    AccountCause cause = AccountCause::Refused;
    std::string sqlState, gdsCode; // AccountCause::Refused
};

// What the transfer script said of the accounts.
struct AccountsTransfer {
    TargetVersion target = TargetVersion::Fb50; // whose security database took them
    int carried = 0;
    std::vector<NotCarried> notCarried; // in the script's order
    std::string into;                   // the security database with the accounts, in wynik
    std::string passFile;               // where their new passwords are; empty: nowhere
    bool complete = false;              // the script reached its end and said so
};

// What a start found of a user transfer that was killed before it put the kit's own security
// database back: that database, where its accounts went (their passwords are in the pass file
// the killed run wrote), and whether it is now as its pristine copy.
struct InterruptedTransfer {
    std::string security; // the kit's file, "5_0/bin/security5.fdb"
    std::string into;     // the copy with the accounts, in wynik
    std::string passFile;
    bool putBack = false;
    std::string why;                  // what failed, when it was not put back
    std::vector<std::string> dropped; // made by the killed run, their passwords kept nowhere
    bool counted = true;              // its accounts could be listed and held against the file
};

// An account's name as a person reads it and would type it at a login: bare when Firebird takes
// it so (printable ASCII without small letters, blanks or double quotes), otherwise in double
// quotes with each double quote doubled, as Firebird takes a quoted name; a control character
// shows as \xNN.
std::string AccountNameShown(std::string_view name);

// Which security database the user transfer reads, by the first one listed: none, one that is
// not the program folder's Firebird 2 one (its accounts go by copy_users.sql), or that one
// (by copy_users_fb2.sql, with a pass file).
enum class SecuritySource { None = 0, Listed = 1, Legacy = 2 };

struct TCopyUsersDecision {
    bool CopyUsers = false;       // the option's state after the rule
    bool ShowUnavailable = false; // show the "not available" message
    bool PassFileAllowed = false; // the user may change the pass-file option
    bool WritePassFile = false;   // the pass-file option's new state
};

} // namespace odslift
