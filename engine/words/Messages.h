// The engine's own words: every line it writes to the log, every reason it gives in the summary
// and every box it shows, in Polish, each under a name with the data it says something about;
// a database's short reason (a Reason) in the batch's English beside the Polish.
// The engine's files decide; Messages.cpp words, and FindingMessages.cpp words what the result
// check found (CheckLogLine, CheckLogReason, at the end of this header) and what the target does
// differently (FindingText here, FindingSummaryText in odslift/Words.h, which the window shows
// itself). The batch words the same data in English in its own files (batch/Report.cpp), and
// the window's captions are in form/Captions.h.
//
// Every path and file name arrives as a Shown, the one way a name reaches a person.
#pragma once

#include "odslift/CheckFinding.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Finding.h"
#include "odslift/KitFacts.h"
#include "odslift/Step.h"
#include "odslift/Summary.h"
#include "odslift/Words.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace odslift::msg {

// A path or a file name on its way to a person (the log, a box, the summary, the batch's lines),
// made from its raw bytes: valid UTF-8 on one line, a control character written as an escape
// (platform::ShownText). A raw std::string does not turn into one by itself, so a message that
// is given a name that did not pass through here does not compile.
class Shown {
public:
    explicit Shown(std::string_view raw);
    const std::string& Text() const { return text_; }
    friend std::string operator+(const std::string& a, const Shown& b) { return a + b.text_; }
    friend std::string operator+(const char* a, const Shown& b) { return a + b.text_; }
    friend std::string operator+(const Shown& a, const std::string& b) { return a.text_ + b; }
    friend std::string operator+(const Shown& a, const char* b) { return a.text_ + b; }

private:
    std::string text_;
};

// --- Before a database's tools start ----------------------------------------------------------

// "======…", "Konwersja: <path>": the head of a database's block in the log.
std::string BlockSeparator();
std::string BlockHead(const Shown& path);
// The trial's head in place of the conversion's.
std::string TrialBlockHead(const Shown& path);

Skip UnsafePath(const Shown& shownPath);
// The same refusal for a path that the command's composition refused.
std::string UnsafePathNote(const Shown& shownPath);
Skip FileNameTooLong(const Shown& shownName, std::size_t bytes, std::size_t ownSuffix,
                     std::size_t longest);
Skip CheckedDuringRun();
// The backup's (or the restore's) switch text holds what would make the line more than gbak.
Skip SwitchesUnsafe(bool backup, const std::string& shownCharacter);
Skip SourceGone(const Shown& shownPath);
Skip SourceNoLongerDatabase(const Shown& shownPath, const std::string& probeTool);
Skip ResultNameTaken(const Shown& shownPath);
Skip NoSecondName(const Shown& shownPath, const Shown& bridge, const std::string& why);
Skip NotWritable(const Shown& path, const std::string& why);
Skip ToolMissing(const std::string& tool);
// A tool that is there, and that the start-up try found unusable.
Skip ToolUnusable(const UnstartableTool& tool);
// The source version's isql that a way down's comparison needs.
Skip ComparisonToolMissing(const std::string& tool, const std::string& target);
// A database that goes down a generation, with neither the special restore build nor the
// target's gbak over the source's engine in the kit; `target` "3.0", `sourceKit` "5_0".
Skip NoWayDown(const std::string& special, const std::string& byTarget, const std::string& target,
               const std::string& sourceKit);
// A tool that vanished or could not be started while the run went on.
Reason ToolDidNotStart(const std::string& tool);
Skip TooLittleSpace(const Shown& fullFolder, const std::string& free, const std::string& size);

// The restore switch that a database of the UTF8 generations goes without ("[FB3]").
std::string SwitchLeftOut(const std::string& switches, const std::string& tag);
// The fast way taken, or the pipe in its place and why.
std::string FastWayTaken(const Shown& shownSource, const Shown& shownCopy,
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
std::string SecondNameUsed(const Shown& shownPath, const Shown& bridge, const Shown& shownFinal);

// --- The fast way's copy ----------------------------------------------------------------------

std::string BecauseHeldForWriting(const std::string& why);
Reason CopyFailedReason(const std::string& why);
std::string CopyFailedOutput(const Shown& source, const Shown& copy, const std::string& why);
std::string BecauseChangedDuringCopy();
std::string BecauseOpenedDuringCopy(const std::string& program, long long pid);
std::string CopyDone(const Shown& shownSource, const Shown& copy, const std::string& size);
Reason UpgradeFailed(int exitStatus, const std::string& firstLine);

// --- How a database's step ends ---------------------------------------------------------------

std::string RenameFailed(const Shown& from, const Shown& shownTo, const std::string& why);
std::string NameTakenRenamed(const Shown& shownTo, const Shown& from, const Shown& shownName);
std::string PartialResultRemoved(const Shown& working);
std::string OfflineNote(const Shown& shownFailed);
Reason OfflineReason(const Shown& shownFailed, const std::string& toolsWords);
Reason NoSpaceReason();
std::string BackupErrorsHead();
Reason StoppedByUser();
std::string HeldNote(const Shown& shownPath, const std::string& holders);
Reason HeldReason(const std::string& holders, const Reason& toolsReason);
std::string WarningsHead();
// A failed result's restore warnings: the block's head, and what the reason adds.
std::string RestoreWarnedHead();
void AddRestoreWarnings(Reason& reason, const std::string& first, std::size_t count);
std::string KeywordsNotChecked(const std::string& target);
std::string HeldDuringBackup(const std::string& holders);
std::string ReadOnlyResult(const Shown& shownFinal);
std::string ResultRenamed(const Shown& shownName);
std::string BackupSaidNothing();
// A type of the source that the target does not have, named, before the tool's own words.
// A restore that failed at an object (gbak's kind of it and its name), with gbak's words;
// `target` set: a way down whose target does not understand the code the source compiled.
Reason RestoreFailedAt(const std::string& kind, const std::string& name,
                       const std::string& toolsWords, const std::string& target,
                       const std::string& source);
// Triggers on DDL statements, which the target does not have, with the tool's words.
Reason DdlTriggersNotInTarget(const std::vector<NamedObject>& triggers, const std::string& target,
                              const std::string& source, const Reason& toolsWords);
// Partial indices, which the target's gbak does not restore from the source's backup.
Reason PartialIndicesNotInTarget(const std::vector<NamedObject>& indices, const std::string& target,
                                 const std::string& source, const Reason& toolsWords);
// A table of both kinds of identity, which the trial fails before the conversion does.
Reason BothIdentitiesInTable(const std::string& table);
// Names of the source longer than the target holds (`objects` named), with the tool's words.
Reason NamesTooLongForTarget(const std::vector<NamedObject>& objects, const std::string& target,
                             std::size_t longest, const std::string& toolsWords);
// A type the target lacks, with the columns of it where the source's metadata named them.
Reason TypeNotInTarget(const std::string& type, const std::string& target, const Reason& toolsWords,
                       const std::vector<NamedObject>& columns = {});
// The metadata-only copy of a source that went down a generation, which the result is held
// against.
std::string SourceCopyFailed(int exitStatus, const std::string& toolsWords);
std::string NotComparedWithSource(const std::string& why);
// A failure for which the tools printed nothing: their status only.
Reason ToolsSaidNothing(int exitStatus);
std::string BackupMessagesKept(const Shown& shownPath);
Reason TrialFailed(const std::string& target, int exitStatus, const std::string& why);
// The trial's backup of the metadata failed: the source's side, not the target's.
Reason TrialBackupFailed(const std::string& firstError);

// --- Asking the result what the target does differently --------------------------------------

std::string IsqlDidNotStart();
// The target's isql cannot attach to the result: no database, whatever the tools' statuses.
Reason ResultDoesNotOpen(const std::string& target, const std::string& firstLine);
std::string ResultDoesNotOpenNote(const Reason& reason);
std::string IsqlExited(int exitStatus);

// --- Finding the databases --------------------------------------------------------------------

std::string FolderUnreadable(const Shown& shownFolder, const std::string& why);
std::string ProbeTimedOut(const Shown& path, const std::string& probeTool, int seconds);
std::string NotRecognisedNoSecondName(const Shown& shownPath, const std::string& why);
std::string SameDatabaseAs(const Shown& shownPath, const Shown& shownOther);
// Why a file that was added is not listed.
std::string NameUnsafe();
std::string FileMissing();
std::string NotARegularFile();
std::string NameEndsInBlank();
std::string NameNotUtf8OtherDisk();
std::string AddFailedCaption();
std::string AddFailed(const Shown& shownPath, const std::string& why);
std::string MessageFileMissing(const Shown& file);
std::string ProbeToolWillNotRun(const std::string& probeTool, const std::string& problem);
std::string NoKit(const Shown& fullFolder, const std::string& probeTool);
// A tool that the kit lacks (and another that would do instead, if any), and the conversions
// ("FB5 do 3.0, FB4 do 3.0") that need it.
// The ways down a generation that the kit offers, one line at start-up.
std::string KitWaysDown(const std::string& ways);
std::string KitLacksTool(const std::string& tool, const std::string& alternative,
                         const std::string& pairs);
// A 5.0 kit whose engine allows one parallel worker on a machine of more cores.
std::string KitOneWorker(const std::string& kit, const std::string& file, int cores);
// The workers a 5.0 gbak of the step runs with.
std::string WorkersNote(int workers);
// A tool of the kit that does not start or answer as it should, and the conversions it stops.
std::string KitToolUnusable(const UnstartableTool& tool, const std::string& pairs);

// --- Before a run ------------------------------------------------------------------------------

Reason ResultsLinkRefused(const Shown& fullResults, const Shown& linkTarget, bool unreadable);
std::string ResultsLinkFollowed(const Shown& results, const Shown& linkTarget);
Reason ResultsFileHeld(const Shown& fullResults, const Shown& path, long long pid,
                       const std::string& program, std::size_t othersHeld);
std::string EmptyingResults(const Shown& results);
Reason ResultsNotEmptied(const Shown& fullResults, const Reason& why);
Reason ResultsFileNotRemoved(const Shown& fullResults, const Shown& path, const std::string& why);
Reason ResultsStillThere();
std::string FolderNotCreated(const Shown& folder, const std::string& why);
// What killed runs left and that was removed: their scripts, a trial's scratch folder.
std::string LeftoversRemoved(const std::string& shownList);
std::string UnfinishedResults(const std::string& list, const Shown& resultsFolder);
Reason LockNotTaken(const Shown& lock, const Shown& fullFolder, const std::string& why);
Reason RunUnderWay(const Shown& fullFolder, const std::string& holder);
Reason NoKitForRun(const Shown& fullFolder, const std::string& probeTool);
Reason NothingChecked(const Shown& results);
Reason SourceInResults(const Shown& path, const Shown& results);
Reason TrialFolderNotCreated(const Shown& fullScratch);
std::string TrialStoppedCaption();
// The box of a refused run ("Konwersja przerwana").
std::string RunStoppedCaption();
std::string FileNotWritten(const Shown& path, const std::string& why);
// The same, its path quoted (the user transfer's pass.txt).
std::string QuotedFileNotWritten(const Shown& path, const std::string& why);

// --- While tools run ---------------------------------------------------------------------------

std::string ProcessNotStarted(const std::string& error);
std::string StoppedToolsStillRunning(const std::string& stillRunning);

// --- The user transfer -------------------------------------------------------------------------

std::string CopyingUsers(const Shown& securityDatabase);
std::string SecurityNotConverted(const Shown& path);
std::string PasswordsKeptIn(const Shown& passFile);
std::string IsqlSaidNothing();
std::string TransferFailedCaption();
std::string SecurityNotRestored(const Shown& security, int code);
// Each account the transfer script said something of, and why one was not carried.
std::string AccountsCarriedCount(int accounts);
std::string AccountNotCarried(const NotCarried& account, TargetVersion target);
std::string AccountCauseText(const NotCarried& account, TargetVersion target);
// Why the transfer did not carry the accounts at all.
std::string NotASecurityDatabase(const Shown& path);
std::string AccountListCutShort(std::size_t accounts, const std::string& isqlSaid);
std::string PassFileNeeded();
std::string KitSecurityCopyMissing(const Shown& copy);
std::string TransferMarkNotWritten(const Shown& mark, const std::string& why);
std::string KitSecurityNotAsItWas(const Shown& security);
// The transfer's one line in the summary.
std::string AccountsSummary(const AccountsTransfer& accounts, TargetVersion target);
// What the next start found of a transfer that was killed, and did.
std::string InterruptedTransferRecovered(const InterruptedTransfer& found);
std::string InterruptedTransferNotRecovered(const Shown& security, const std::string& why);

// A refusal of a run, under the box caption of a stopped run.
Refusal Refused(Reason text);

// Why a file could not be added, where its name or its place tells it ("" for None).
std::string NameProblemText(NameProblem p);

// --- The run's last lines ---------------------------------------------------------------------

// What was converted, checked, skipped and failed, the warnings, and "Konwwersja zakończona".
std::vector<std::string> SummaryLines(const RunSummary& summary);

} // namespace odslift::msg

namespace odslift {

// The log's line for the database's block (FindingMessages.cpp).
std::string CheckLogLine(const CheckFinding& f);
// The log's short reason (the summary's line, a failed database's reason); empty when verified
// (FindingMessages.cpp).
std::string CheckLogReason(const CheckFinding& f);

// The log's words (FindingMessages.cpp): one line per finding.
std::string FindingText(const Finding& f, TargetVersion target);
// Objects in the log's words: "kolumna SALDO (tabela KONTA), tabela FAKTURY"; and in the batch's.
std::string ObjectsText(const std::vector<NamedObject>& objects);
std::string ObjectsTextEnglish(const std::vector<NamedObject>& objects);
// Why a database that lost tables or columns on its way down failed.
Reason LostDataReason(const std::vector<NamedObject>& lost, TargetVersion target);

} // namespace odslift
