// The engine's own words: every line it writes to the log, every reason it gives in the summary
// and every box it shows, in Polish, each under a name with the data it says something about.
// The engine's files decide; Messages.cpp words, and FindingMessages.cpp words what the result
// check found (CheckLogLine, CheckLogReason, declared with their data in CheckFinding.h) and
// what the target does differently (FindingText, FindingSummaryText in Findings.h). The batch
// words the same data in English in its own files (batch/Report.cpp), and the window's captions
// are in form/Captions.h.
//
// Paths and names arrive as they are to be shown: the callers pass them through
// platform::SanitizeUtf8 where a name may not be valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace odslift {
struct TRunSummary;
}

namespace odslift::msg {

// A database that its step leaves out: the log's note and the summary's short reason.
struct TSkip {
    std::string note;
    std::string reason;
};

// --- Before a database's tools start ----------------------------------------------------------

// "======…", "Konwersja: <path>": the head of a database's block in the log.
std::string BlockSeparator();
std::string BlockHead(const std::string& path);
// The trial's head in place of the conversion's.
std::string TrialBlockHead(const std::string& path);

TSkip UnsafePath(const std::string& shownPath);
// The same refusal for a path that the command's composition refused.
std::string UnsafePathNote(const std::string& shownPath);
TSkip FileNameTooLong(const std::string& shownName, std::size_t bytes, std::size_t ownSuffix,
                      std::size_t longest);
TSkip CheckedDuringRun();
// The backup's (or the restore's) switch text holds what would make the line more than gbak.
TSkip SwitchesUnsafe(bool backup, const std::string& shownCharacter);
TSkip SourceGone(const std::string& shownPath);
TSkip SourceNoLongerDatabase(const std::string& shownPath, const std::string& probeTool);
TSkip ResultNameTaken(const std::string& shownPath);
TSkip NoSecondName(const std::string& shownPath, const std::string& bridge, const std::string& why);
TSkip NotWritable(const std::string& path, const std::string& why);
TSkip ToolMissing(const std::string& tool);
// A tool that vanished or could not be started while the run went on.
std::string ToolDidNotStart(const std::string& tool);
TSkip TooLittleSpace(const std::string& fullFolder, const std::string& free,
                     const std::string& size);

// The restore switch that a database of the UTF8 generations goes without ("[FB3]").
std::string SwitchLeftOut(const std::string& switches, const std::string& tag);
// The fast way taken, or the pipe in its place and why.
std::string FastWayTaken(const std::string& shownSource, const std::string& shownCopy,
                         const std::string& upgradeCommand);
std::string FastWayNotTaken(const std::string& because);
std::string BecauseHeld(const std::string& holders);
std::string BecauseNoGfix(const std::string& gfix);
// The source is more than its one file: a copy of that file would go on using the others.
std::string BecauseContinuationFiles(const std::string& shownFiles);
std::string BecauseBackupLocked();
std::string BecauseIsShadow();
std::string BecauseFilesListed();
std::string BecauseHeaderUnread();
std::string SecondNameUsed(const std::string& shownPath, const std::string& bridge,
                           const std::string& shownFinal);

// --- The fast way's copy ----------------------------------------------------------------------

std::string BecauseHeldForWriting(const std::string& why);
std::string CopyFailedReason(const std::string& why);
std::string CopyFailedOutput(const std::string& source, const std::string& copy,
                             const std::string& why);
std::string BecauseChangedDuringCopy();
std::string BecauseOpenedDuringCopy(const std::string& program, long long pid);
std::string CopyDone(const std::string& shownSource, const std::string& copy,
                     const std::string& size);
std::string UpgradeFailed(int exitStatus, const std::string& firstLine);

// --- How a database's step ends ---------------------------------------------------------------

std::string RenameFailed(const std::string& from, const std::string& shownTo,
                         const std::string& why);
std::string NameTakenRenamed(const std::string& shownTo, const std::string& from,
                             const std::string& shownName);
std::string PartialResultRemoved(const std::string& working);
std::string OfflineNote(const std::string& shownFailed);
std::string OfflineReason(const std::string& shownFailed);
std::string NoSpaceReason();
std::string BackupErrorsHead();
std::string StoppedByUser();
std::string HeldNote(const std::string& shownPath, const std::string& holders);
std::string HeldReason(const std::string& holders, const std::string& toolsReason);
std::string WarningsHead();
std::string KeywordsNotChecked(const std::string& target);
std::string HeldDuringBackup(const std::string& holders);
std::string ReadOnlyResult(const std::string& shownFinal);
std::string ResultRenamed(const std::string& shownName);
std::string BackupSaidNothing();
// A failure for which the tools printed nothing: their status only.
std::string ToolsSaidNothing(int exitStatus);
std::string BackupMessagesKept(const std::string& shownPath);
std::string TrialFailed(const std::string& target, int exitStatus, const std::string& why);

// --- Asking the result what the target does differently --------------------------------------

std::string IsqlDidNotStart();
// The target's isql cannot attach to the result: no database, whatever the tools' statuses.
std::string ResultDoesNotOpen(const std::string& target, const std::string& firstLine);
std::string ResultDoesNotOpenNote(const std::string& reason);
std::string IsqlExited(int exitStatus);

// --- Finding the databases --------------------------------------------------------------------

std::string FolderUnreadable(const std::string& shownFolder, const std::string& why);
std::string ProbeTimedOut(const std::string& path, const std::string& probeTool, int seconds);
std::string NotRecognisedNoSecondName(const std::string& shownPath, const std::string& why);
std::string SameDatabaseAs(const std::string& shownPath, const std::string& shownOther);
// Why a file that was added is not listed.
std::string NameUnsafe();
std::string FileMissing();
std::string NotARegularFile();
std::string NameEndsInBlank();
std::string NameNotUtf8OtherDisk();
std::string AddFailedCaption();
std::string AddFailed(const std::string& shownPath, const std::string& why);
std::string MessageFileMissing(const std::string& file);
std::string ProbeToolWillNotRun(const std::string& probeTool, const std::string& problem);
std::string NoKit(const std::string& fullFolder, const std::string& probeTool);
// A tool that the kit lacks, and the conversions ("FB5 do 3.0, FB4 do 3.0") that need it.
std::string KitLacksTool(const std::string& tool, const std::string& pairs);

// --- Before a run ------------------------------------------------------------------------------

std::string ResultsLinkRefused(const std::string& fullResults, const std::string& linkTarget,
                               bool unreadable);
std::string ResultsLinkFollowed(const std::string& results, const std::string& linkTarget);
std::string ResultsFileHeld(const std::string& fullResults, const std::string& path, long long pid,
                            const std::string& program, std::size_t othersHeld);
std::string EmptyingResults(const std::string& results);
std::string ResultsNotEmptied(const std::string& fullResults, const std::string& why);
std::string ResultsFileNotRemoved(const std::string& fullResults, const std::string& path,
                                  const std::string& why);
std::string ResultsStillThere();
std::string FolderNotCreated(const std::string& folder, const std::string& why);
std::string UnfinishedResults(const std::string& list, const std::string& resultsFolder);
std::string LockNotTaken(const std::string& lock, const std::string& fullFolder,
                         const std::string& why);
std::string RunUnderWay(const std::string& fullFolder, const std::string& holder);
std::string NoKitForRun(const std::string& fullFolder, const std::string& probeTool);
std::string NothingChecked(const std::string& results);
std::string SourceInResults(const std::string& path, const std::string& results);
std::string TrialFolderNotCreated(const std::string& fullScratch);
std::string TrialStoppedCaption();
// The box of a refused run ("Konwersja przerwana").
std::string RunStoppedCaption();
std::string FileNotWritten(const std::string& path, const std::string& why);
// The same, its path quoted (the user transfer's pass.txt).
std::string QuotedFileNotWritten(const std::string& path, const std::string& why);

// --- While tools run ---------------------------------------------------------------------------

std::string ProcessNotStarted(const std::string& error);
std::string StoppedToolsStillRunning(const std::string& stillRunning);

// --- The user transfer -------------------------------------------------------------------------

std::string CopyingUsers(const std::string& securityDatabase);
std::string LegacySecurityNotConverted();
std::string IsqlSaidNothing();
std::string TransferFailedCaption();
std::string SecurityNotRestored(const std::string& security, int code);

// --- The run's last lines ---------------------------------------------------------------------

// What was converted, checked, skipped and failed, the warnings, and "Konwwersja zakończona".
std::vector<std::string> SummaryLines(const TRunSummary& summary);

} // namespace odslift::msg
