// The results folder and the working folder around a run: one run per working folder (the
// lock), the refusals before anything is deleted, emptying the results folder, the plan of the
// folders below it, and what a killed run left.
#pragma once

#include "odslift/DatabaseCatalogue.h"
#include "odslift/IEngineHost.h"
#include "odslift/Step.h"
#include "odslift/Summary.h"
#include "odslift/WorkingFolder.h"
#include "tools/CommandRunner.h"

#include "platform/RunGuard.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

// The lock that a run holds for its whole length. Null, with the refusal that names the other
// run where the system can tell, when it is taken.
std::unique_ptr<platform::FolderLock> TakeRunLock(std::optional<Refusal>& refusal);
// Every check before anything is deleted: a kit, a selection, no source inside the results
// folder.
std::optional<Refusal> CheckRunAllowed(const TDatabaseCatalogue& catalogue);
// The lock (held in `lock`) and CheckRunAllowed, which a run and a trial both begin with, and
// what killed runs left removed; the lock is let go again with a refusal. A lock that `lock`
// already holds (a front end that took it before anything else) is kept, refusal or not.
std::optional<Refusal> LockAndCheck(std::unique_ptr<platform::FolderLock>& lock,
                                    const TDatabaseCatalogue& catalogue, IEngineHost& host);
// Why the folder could not be emptied, when it could not.
std::optional<Refusal> ClearResultsFolder(CommandRunner& runner, IEngineHost& host);
// The plan of `dirs` below the results folder, its folders made.
TOutputPlan BuildOutputPlan(const std::vector<std::string>& dirs);
// The directory of an entry: its full path cut after the last separator.
std::string EntryDirectory(const std::string& entryPath);
// The directories of the checked and enabled entries, in list order, doubles kept.
std::vector<std::string> SelectedDirectories(const TDatabaseCatalogue& catalogue);

// The files below the results folder that a killed run left under their working names; none
// while another process holds the folder's lock (that is a run still going on).
// `lockHeldHere`: this process holds the lock itself, so no other run can be going on.
std::vector<std::string> UnfinishedResults(bool lockHeldHere);
void ReportUnfinishedResults(IEngineHost& host);
// What a killed run left that is the program's own and nobody uses: the isql scripts in the
// system's temporary folder of processes that are gone, and the scratch folders (marked as the
// program's) in the working folder. Removed, and named; nothing while another process holds the
// folder's lock.
std::vector<std::string> RemoveLeftovers(bool lockHeldHere);
void ReportLeftovers(IEngineHost& host, bool lockHeldHere);

// A folder of its own in the working folder, marked as the program's; empty when no name could
// be taken.
std::string MakeScratchFolder();

} // namespace odslift
