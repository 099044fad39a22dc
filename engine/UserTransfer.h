#pragma once

#include "DatabaseCatalogue.h"
#include "Versions.h"

#include "platform/Files.h"

#include <optional>
#include <string>

namespace odslift {

// The exact entry of the program folder's own Firebird 2 security database.
inline const std::string LegacySecurityEntry = "SECURITY.FDB\t  " + EntryTag(VersionCode::Fb2);

// Whether entry `i` is the program folder's own Firebird 2 security database: its exact entry
// text, or (listed by another path) the same file as `legacy`, the program folder's
// SECURITY.FDB, and of generation 2.
bool IsLegacySecurity(const TDatabaseCatalogue& catalogue, int i,
                      const std::optional<platform::FileIdentity>& legacy);
// The first entry that IsLegacySecurity, or -1.
int LegacySecurityIndex(const TDatabaseCatalogue& catalogue,
                        const std::optional<platform::FileIdentity>& legacy);

// The first entry whose text names a listed security database (SECURITY.FDB with its tag), or -1.
int SecuritySourceIndex(const TDatabaseCatalogue& catalogue);

// 0: no listed security database; 1: the first one listed is not the program folder's
// Firebird 2 one; 2: it is.
int SecuritySourceKind(const TDatabaseCatalogue& catalogue,
                       const std::optional<platform::FileIdentity>& legacy = {});

struct TCopyUsersDecision {
    bool CopyUsers = false;       // the option's state after the rule
    bool ShowUnavailable = false; // show the "not available" message
    bool PassFileAllowed = false; // the user may change the pass-file option
    bool WritePassFile = false;   // the pass-file option's new state
};
TCopyUsersDecision CopyUsersRule(const TDatabaseCatalogue& catalogue, bool copyUsersOn,
                                 const std::optional<platform::FileIdentity>& legacy = {});

// A step of the transfer that failed: its exit status (-1: it could not be started), its
// command text, and what its output says went wrong, when it says it.
struct TTransferFailure {
    int code = -1;
    std::string step;
    std::string reason;
};

// Why a transfer script's run failed though isql may have ended with status 0: the first line
// of a failed statement or connection, or no output at all. Empty when it did what it should.
std::string ScriptFailure(const TLineList& output);

// The lines of the copy-users script's output as the log shows them: the values of every
// password column of an isql listing (a column whose heading names HASLO, HASŁO or PASSWORD,
// above a line of "=" runs) replaced by "********". Everything else stays as it is.
TLineList MaskPasswords(const TLineList& lines);

// The command texts of the transfer for the target's tool folder number n (3, 4, 5).
struct TTransferCommands {
    std::string plainScript; // isql copy_users.sql against the listed security database's result
    std::string fb2Script;   // isql copy_users_fb2.sql against the converted SECURITY.FDB
    std::string copyToResults;
    std::string resetFromCopy;
    std::string passFile;
};
// `legacyResult` is where the converted legacy security database lies, `listedResult` where the
// converted first listed security database lies (the accounts of each script's run are read
// from the database it is attached to). isql runs with -bail: the first statement that fails
// ends the script with a nonzero status.
TTransferCommands TransferCommands(TargetVersion target, OsType os = HostOs,
                                   const std::string& legacyResult = "wynik/security.fdb",
                                   const std::string& listedResult = "wynik/SECURITY.FDB");

} // namespace odslift
