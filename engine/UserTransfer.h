#pragma once

#include "DatabaseCatalogue.h"
#include "Versions.h"

#include <string>

namespace odslift {

// The exact entry of the program folder's own Firebird 2 security database.
inline const std::string LegacySecurityEntry = "SECURITY.FDB\t  " + EntryTag(2);

// 0: no listed security database; 1: the first one listed is not the program folder's
// Firebird 2 one; 2: it is.
int SecuritySourceKind(const TDatabaseCatalogue& catalogue);

struct TCopyUsersDecision {
    bool CopyUsers = false;       // the option's state after the rule
    bool ShowUnavailable = false; // show the "not available" message
    bool PassFileAllowed = false; // the user may change the pass-file option
    bool WritePassFile = false;   // the pass-file option's new state
};
TCopyUsersDecision CopyUsersRule(const TDatabaseCatalogue& catalogue, bool copyUsersOn);

inline constexpr const char* UnavailableCaption = "Informacja";
inline constexpr const char* UnavailableText =
    "Opcja niedostępna w przypadku braku pliku SECURITY.FDB.\r\n"
    "Plik z użytkownikami generowany jest z pliku SECURITY.FDB znajdującego się w głównym "
    "katalogu programu ODSLIFT.";

// A step of the transfer that failed: its exit status (-1: it could not be started) and its
// command text.
struct TTransferFailure {
    int code = -1;
    std::string step;
};

// The lines of the copy-users script's output as the log shows them: the values of every
// password column of an isql listing (a column whose heading names HASLO, HASŁO or PASSWORD,
// above a line of "=" runs) replaced by "********". Everything else stays as it is.
TLineList MaskPasswords(const TLineList& lines);

// The command texts of the transfer for the target's tool folder number n (3, 4, 5).
struct TTransferCommands {
    std::string plainScript; // isql copy_users.sql against the kit's own security database
    std::string fb2Script;   // isql copy_users_fb2.sql against the converted SECURITY.FDB
    std::string copyToResults;
    std::string resetFromCopy;
    std::string passFile;
};
// `legacyName` is the converted legacy security database's file name in the results folder.
TTransferCommands TransferCommands(int n, OsType os = HostOs,
                                   const std::string& legacyName = "security.fdb");

} // namespace odslift
