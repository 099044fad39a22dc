// The user accounts of a legacy security database carried into the target's own: which listed
// database is the source, the copy-users rule, the commands of the transfer and its run.
#pragma once

#include "odslift/Accounts.h"
#include "odslift/ConversionSettings.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Summary.h"
#include "odslift/Versions.h"
#include "tools/CommandRunner.h"

#include "platform/Files.h"

#include <optional>
#include <string>

namespace odslift {

// The path under which the program folder's own Firebird 2 security database is listed.
inline const std::string LegacySecurityEntry = "SECURITY.FDB";

// Whether entry `i` is the program folder's own Firebird 2 security database: listed under that
// path as a Firebird 2 database, or (listed by another path) the same file as `legacy`, the program
// folder's SECURITY.FDB, and of generation 2.
bool IsLegacySecurity(const TDatabaseCatalogue& catalogue, int i,
                      const std::optional<platform::FileIdentity>& legacy);
// The first entry that IsLegacySecurity, or -1.
int LegacySecurityIndex(const TDatabaseCatalogue& catalogue,
                        const std::optional<platform::FileIdentity>& legacy);

// The first entry whose text names a listed security database (SECURITY.FDB with its tag), or -1.
int SecuritySourceIndex(const TDatabaseCatalogue& catalogue);

SecuritySource SecuritySourceKind(const TDatabaseCatalogue& catalogue,
                                  const std::optional<platform::FileIdentity>& legacy = {});

TCopyUsersDecision CopyUsersRule(const TDatabaseCatalogue& catalogue, bool copyUsersOn,
                                 const std::optional<platform::FileIdentity>& legacy = {});

// Why a transfer script's run failed though isql may have ended with status 0: the first line
// of a failed statement or connection, or no output at all. Empty when it did what it should.
std::string ScriptFailure(const LineList& output);

// The lines of the copy-users script's output as the log shows them: the values of every
// password column of an isql listing (a column whose heading names HASLO, HASŁO or PASSWORD,
// above a line of "=" runs) replaced by "********". Everything else stays as it is.
LineList MaskPasswords(const LineList& lines);

// The command texts of the transfer for the target's tool folder number n (3, 4, 5).
struct TransferCommands {
    ToolCommand plainScript; // isql copy_users.sql against the listed security database's result
    ToolCommand fb2Script;   // isql copy_users_fb2.sql against the converted SECURITY.FDB
    ToolCommand copyToResults;
    ToolCommand resetFromCopy;
    std::string passFile;
};
// `legacyResult` is where the converted legacy security database lies, `listedResult` where the
// converted first listed security database lies (the accounts of each script's run are read
// from the database it is attached to). isql runs with -bail: the first statement that fails
// ends the script with a nonzero status.
TransferCommands TransferCommandsFor(TargetVersion target, OsType os = HostOs,
                                     const std::string& legacyResult = "wynik/security.fdb",
                                     const std::string& listedResult = "wynik/SECURITY.FDB");

// The program folder's SECURITY.FDB, known by what it is under whatever path it is listed.
std::optional<platform::FileIdentity> LegacySecurityIdentity(const std::string& programFolder);
// Whether the listed entry of `path` is the program folder's SECURITY.FDB of generation 2.
bool IsLegacySecurityPath(const TDatabaseCatalogue& catalogue, const std::string& programFolder,
                          const std::string& path);
// Whether `path` is the first listed security database's entry.
bool IsListedSecurityPath(const TDatabaseCatalogue& catalogue, const std::string& path);

// What a run's transfer needs: where this run's conversions of the security databases lie.
struct TransferRun {
    CommandRunner& runner;
    IEngineHost& host;
    const TDatabaseCatalogue& catalogue;
    const TConversionSettings& settings;
    const std::string& programFolder;
    std::string legacyResult; // the program folder's SECURITY.FDB converted
    std::string listedResult; // the first listed security database converted
};
// What a transfer did: the steps that failed, and what its script said of the accounts (none
// when it did not run or said nothing of them).
struct TransferOutcome {
    std::vector<TransferFailure> failures;
    std::optional<AccountsTransfer> accounts;
};
// Runs the transfer. The kit's own security database is put back from its pristine copy before
// it returns, and a mark beside it says, while it may differ, that a transfer writes to it.
TransferOutcome TransferUsers(const TransferRun& run);

namespace detail {
// A step failed (its exit status, -1 when it could not start, and its command); how many failed.
std::size_t NoteFailure(std::vector<TransferFailure>& failures, const ToolRunResult& r,
                        const ToolCommand& command);
// Whether two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b);
// The mark beside the target kit's security database while a transfer may change it.
std::string TransferMarkPath(TargetVersion target);
} // namespace detail

// What a transfer that was killed left: for each kit whose security database has the mark and
// differs from its pristine copy, the accounts the run made whose passwords its pass file did
// not keep are dropped, the pass file keeps the lines of the accounts that are there, the
// database is copied into wynik and the kit's put back; each is named in the log. Nothing while
// another process holds the working folder's lock.
std::vector<InterruptedTransfer> RecoverInterruptedTransfers(CommandRunner& runner,
                                                             IEngineHost& host, bool lockHeldHere);

} // namespace odslift
