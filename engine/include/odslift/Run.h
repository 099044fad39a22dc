// A run's values, which the front ends see: each database's step and its outcome, a refusal
// before anything is deleted, what the run's last lines say, and the plan of the results.
#pragma once

#include "odslift/Accounts.h"
#include "odslift/CheckFinding.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Finding.h"
#include "odslift/Types.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace odslift {

// Source directory (full path with a trailing separator, exact letter case) to its output
// directory below the results folder.
using TOutputPlan = std::map<std::string, std::string>;

struct ConversionCommand {
    std::string commandText; // without the leading " /C "; empty: the entry cannot be converted
    EnvironmentAdditions environmentAdditions;
    std::string outputPath; // the result's final name, in the platform's spelling
    // The name the restore writes: beside the final one, which the result takes only once it is
    // one. A killed run leaves the file under this name, where nobody takes it for a result.
    std::string workingPath;
    std::string refusal; // why a path cannot go into a command, when it cannot
    // Where the backup tool writes its own messages, in the platform's spelling. Without the
    // backup log option it is a file of the run's own (with the in-progress suffix), removed
    // when the database converts and kept as the backup log when it fails.
    std::string backupLogPath;
    bool backupLogAsked = false; // the user asked for the backup log: it stays in any case
    VersionCode code = VersionCode::Unknown; // the generation the command was composed for
    std::string leftOut; // restore switches the command leaves out for this source, as typed
    // The files of the tools the command runs ("3_0/bin/gbak", "5_0/bin/gbak.exe" on Windows),
    // for a check that each is there before the command starts.
    std::vector<std::string> tools;
    // Down by the target's gbak over the source's engine, not by a special restore build.
    bool backupByTarget = false;
    // The parallel workers the program gave a 5.0 gbak of the pipe (-par); 1: none.
    int workers = 1;
};

// A short reason in each front end's words: the window's Polish and the batch's English, both
// worded in one place (words/Messages.cpp). A tool's own words stand as they are in both.
struct Reason {
    std::string pl, en;
    static Reason Verbatim(const std::string& said) { return {said, said}; }
    bool empty() const { return pl.empty() && en.empty(); }
};

// A database that its step leaves out: the log's note and the summary's short reason.
struct Skip {
    std::string note;
    Reason reason;
};

// One database of a run, prepared on the host's thread: the notes of its log block, and the
// command when there is one to run.
struct ConversionStep {
    std::string path;
    std::vector<std::string> notes; // log lines after the block's head, before the tools' output
    bool run = false;               // false: nothing is started (unsafe path, not in the plan)
    VersionCode code = VersionCode::Unknown; // as the probe tells it now
    ConversionCommand command;
    Reason reason;         // why nothing was started, for the summary
    std::string outputDir; // its folder in the plan
    std::string holders;   // other processes that held the source open as it started
    // A source whose name the tools cannot take (NameBridge.h): the tools' second name of it,
    // and the result's place, to which the restored file is moved from the tools' working name
    // when the outcome is known.
    std::string bridge, finalOutput;
    // Where the result goes when it is one: the command's output, or the place of a source
    // under a second name.
    const std::string& FinalPath() const {
        return bridge.empty() ? command.outputPath : finalOutput;
    }
    // What a way down runs after its pipe to hold the result against its source, as the plan
    // composes it: the result's rows counted, the source's metadata copy, and the listings of
    // both sides by their isql (their scripts are written to the temporary folder as they run).
    std::vector<std::string> afterPipe;
    // The step goes no further for `skip`: its note in the log, its reason in the summary.
    void Refuse(Skip skip) {
        notes.push_back(std::move(skip.note));
        reason = std::move(skip.reason);
    }
    // With the fast way on, a database that the target's gfix -upgrade raises in place: the
    // program copies the source to the command's working name and `upgradeCommand` (without
    // " /C ") upgrades the copy. `fellBack`: why the pipe runs instead, known as the step
    // begins (the source held by another process, no gfix); `fellBackDuringRun`: why it ran
    // instead, found by the run (the source opened or changed during the copy). With the result
    // check, the copy's rows counted before the upgrade, or why they could not be.
    bool fast = false;
    std::string upgradeCommand, fellBack, fellBackDuringRun;
    Reason fastFailure; // why the copy or the upgrade failed, for the summary
    std::optional<std::map<std::string, long long>> copyCounts;
    std::string copyCountsFailure;
};

struct StepOutcome {
    bool converted = false;
    bool skipped = false; // nothing was started for it (a refusal before its tools ran)
    // With the result check: what it found (none when it did not run).
    std::optional<CheckFinding> check;
    bool Checked(CheckVerdict v) const { return check && VerdictOf(check->kind) == v; }
    int code = -1;                  // the pipeline's exit status; -1 when nothing ran
    std::vector<std::string> notes; // lines for the log after the tools' output
    Reason reason;                  // why it failed, in one line; empty when it is not known
    double seconds = 0;             // how long its pipeline ran
    std::string output;             // where the result (or its ".nieudana") now is
    // What the target will do differently with a converted database; it stays converted.
    std::vector<Finding> findings;
};

// Why a run does not start, for a front end to show in its own way (a box; a message and an
// exit status). Nothing has been deleted when a run is refused.
struct Refusal {
    std::string text;
    std::string caption; // the box's; msg::Refused gives a run's
    std::string en;      // the text in the batch's English, where the engine worded it
};

struct ConversionFailure {
    int code;
    std::string path;
    std::string reason;
    bool byCheck = false; // converted, but the result check found it wrong
};

struct NotVerified {
    std::string path, reason;
};

struct Warned {
    std::string path;
    std::vector<Finding> findings;
};

// A step of the transfer that failed: its exit status (-1: it could not be started), its
// command text, and what its output says went wrong, when it says it.
struct TransferFailure {
    // What went wrong, for each front end to word: a step that failed (its code and command),
    // or why the transfer could not do its part; `detail` holds the path or the count, `said`
    // the system's or the tool's words.
    enum class Cause {
        StepFailed,
        SecurityNotConverted, // detail: the security database's path
        PassFileNeeded,
        CopyMissing,    // detail: the pristine copy's path
        MarkNotWritten, // detail: the mark's path; said: why
        NotSecurity,    // detail: the database's path
        CutShort,       // detail: the accounts listed; said: isql's words
        KitNotAsItWas,  // detail: the kit's security database
    };
    int code = -1;
    std::string step;
    std::string reason; // in the window's words
    Cause cause = Cause::StepFailed;
    std::string detail, said;
};

// What the run's last lines say.
struct RunSummary {
    int converted = 0, taken = 0;
    bool checked = false; // the result check was asked for
    int verified = 0;
    std::vector<NotVerified> notVerified;
    std::vector<ConversionFailure> failures;
    std::vector<NotVerified> skipped; // taken, but not started, and why
    std::vector<TransferFailure> transferFailures;
    std::optional<AccountsTransfer> accounts; // what the transfer script said of the accounts
    std::vector<Warned> warned;               // converted with findings, in list order
    bool stopped = false;
    bool trial = false; // a trial of the metadata only: nothing was converted
};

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

// Why a file that the probe did not recognise could not be, where its name or its place tells it
// without the tool; each front end words it.
enum class NameProblem {
    None,
    Unsafe,
    Missing,
    NotAPlainFile,
    TrailingBlank,
    NotUtf8ElsewhereOnDisk
};

// A file that was offered and not added, for the front end to say so in its own way.
struct NotAdded {
    std::string path;
    NameProblem why = NameProblem::None;
};

// A tool of the pipe that the kit lacks (or cannot run), with the conversions (source
// generation, target) that need it.
struct MissingTool {
    std::string tool;
    std::string alternative; // a tool that would do instead (the other way down), if any
    std::vector<std::pair<VersionCode, TargetVersion>> pairs;
};

// A tool of the kit that is there and, tried once with its version switch, cannot be used: why,
// and the conversions (source generation, target) that it stops.
struct UnstartableTool {
    enum class Cause {
        DidNotStart,  // the system or its loader refused it (status 127, 0xC0000135, …)
        NoAnswer,     // it did not end within the time limit
        NoVersion,    // it ran and printed no version
        WrongVersion, // it is another version than its folder calls for
    };
    std::string tool;
    Cause cause = Cause::DidNotStart;
    int status = -1;
    std::string said;     // its (or the system's) first line; WrongVersion: the version it is
    std::string expected; // the version its place calls for ("3.0")
    std::vector<std::pair<VersionCode, TargetVersion>> pairs;
};

// A way down that the kit offers: a source generation, an older target, and the tool that takes
// it there (the target's gbak over the source's engine, a special restore build, or the target's
// own gbak).
struct WayDown {
    VersionCode code;
    TargetVersion target;
    std::string tool;
};

// What a kind of run does, as a row: converting into the results folder, and the trial of the
// metadata only in a scratch folder of its own, differ here and nowhere else.
struct RunMode {
    bool emptiesResults;      // the results folder is emptied and planned (else a scratch folder)
    bool metadataOnly;        // the backup leaves the data out
    bool verifies;            // the result check runs where the settings ask for it
    bool carriesUsers;        // the user transfer runs where the settings ask for it
    bool keepsBackupMessages; // a failure keeps the backup's messages beside the result
    bool trialWords;          // the block's head, the reasons and the summary are the trial's
};
namespace runmodes {
inline constexpr RunMode Converting{true, false, true, true, true, false};
inline constexpr RunMode MetadataTrial{false, true, false, false, false, true};
} // namespace runmodes

// A file or folder that a run leaves out before anything starts, with its typed cause.
struct PlanSkip {
    enum class Cause {
        NotRecognised,       // the probe did not recognise it; `name` says why where its name does
        SameFileAs,          // the same file as the listed `other`
        UnreadableFolder,    // a folder the scan could not read, with the system's `why`
        DisabledUnderTarget, // a generation the target cannot take (`code`)
    } cause;
    std::string path;
    NameProblem name = NameProblem::None;
    std::string other, why;
    VersionCode code = VersionCode::Unknown;
};

// What a run would do, decided by the engine for every front end: the selected databases' steps
// in list order (each with its exact commands, the fast way's included), what is left out and
// why, whether the running 2.5 server's password is needed, the copy-users rule's decision, and
// the results a killed run left.
struct RunPlan {
    std::vector<ConversionStep> steps;
    std::vector<PlanSkip> skips;
    bool needsServerPassword = false;
    TCopyUsersDecision copyUsers;
    std::vector<std::string> unfinished;
    // The account transfer's commands, in order, when the run carries accounts.
    std::vector<std::string> transfer;
};

// What a front end is told while the engine works, besides the host's calls.
struct EngineHooks {
    // Every file a scan offers the catalogue, with the outcome.
    std::function<void(const std::string& path, AddOutcome outcome)> OnOffered;
    // A folder that a scan could not read (too deep, no right), with the system's reason.
    std::function<void(const std::string& folder, const std::string& why)> OnFolderUnreadable;
    // A database whose tools start (side by side: soon after its pipeline started).
    std::function<void(const std::string& path)> OnStepStart;
    // A database that ended, before it counts in the summary; it may turn a converted one into a
    // failed one, adding notes for the log.
    std::function<void(const ConversionStep& step, StepOutcome& outcome)> OnStepDone;
};

} // namespace odslift
