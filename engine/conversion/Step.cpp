// One database's step of a run: its plan (the command and what its log block says first), what is
// checked before its tools start, and how it ends: the result moved to its name or marked
// failed, never over another file, with what the tools and the system said.
#include "catalogue/HeaderPage.h"
#include "checks/ResultCheck.h"
#include "conversion/ConversionCommand.h"
#include "conversion/ConversionRun.h"
#include "conversion/Kit.h"
#include "conversion/StepPlanner.h"
#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/RunGuard.h"
#include "platform/TextUtil.h"
#include "results/ResultsFolder.h"
#include "tools/NameBridge.h"
#include "tools/StepDiagnosis.h"
#include "tools/Text.h"
#include "words/Messages.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

namespace odslift {
namespace {

// "firebird (4711), isql (4800)": the other processes that hold a file open; empty for none.
std::string HoldersText(const std::string& path) {
    std::string text;
    for (const auto& h : platform::HoldersOf(path)) {
        const std::string one = h.program + " (" + std::to_string(h.pid) + ")";
        if (text.find(one) == std::string::npos)
            text += (text.empty() ? "" : ", ") + one;
    }
    return text;
}

} // namespace

bool ConversionRun::GoesDown(const ConversionStep& step) const {
    return odslift::GoesDown(settings_.Target, step.code);
}

std::vector<std::string> ConversionRun::BlockHead(const std::string& path) const {
    return {msg::BlockSeparator(), mode_.trialWords ? msg::TrialBlockHead(msg::Shown(path))
                                                    : msg::BlockHead(msg::Shown(path))};
}

// Every tool the step runs is there and was not found unusable at start-up, before anything
// starts: a missing restore tool would otherwise be named only by the backup's complaint about
// its closed pipe. False, with the step refused, where one is not.
bool ConversionRun::ToolsReady(ConversionStep& step) const {
    std::vector<std::string> used;
    if (!step.fast)
        used = step.command.tools;
    for (const auto& tool : used)
        if (!platform::IsRunnableFile(tool)) {
            // A way down that the kit offers neither way: both tools named, and how the second
            // is made.
            const std::string other = OtherWayDown(step.command, settings_.Target, tool);
            step.Refuse(!other.empty()
                            ? msg::NoWayDown(tool, other,
                                             VersionNumberText(KitOfTarget(settings_.Target)),
                                             KitFolderName(KitOfCode(step.code)))
                            : msg::ToolMissing(tool));
            step.run = false;
            return false;
        }
    for (const auto& tool : ComparisonTools(settings_.Target, step.code)) {
        if (!platform::IsRunnableFile(tool)) {
            step.Refuse(msg::ComparisonToolMissing(tool, TargetDisplayName(settings_.Target)));
            step.run = false;
            return false;
        }
        used.push_back(tool);
    }
    for (const auto& tool : used)
        if (const auto unusable = parts_.toolTrial.Failed(tool)) {
            step.Refuse(msg::ToolUnusable(*unusable));
            step.run = false;
            return false;
        }
    return true;
}

ConversionStep ConversionRun::BeginStep(const std::string& path) {
    ConversionStep step = planner_.Plan(path);
    if (!step.run || step.command.commandText.empty())
        return step;
    step.holders = HoldersText(step.path);
    const bool askedFast = step.fast;
    if (step.fast)
        DecideFastWay(step);
    if (!MayStart(step, step.outputDir))
        return step;
    if (askedFast) {
        if (!step.fast && !step.command.leftOut.empty())
            step.notes.push_back(LeftOutNote(step));
        step.notes.push_back(step.fast ? msg::FastWayTaken(msg::Shown(step.path),
                                                           msg::Shown(step.command.workingPath),
                                                           step.upgradeCommand)
                                       : msg::FastWayNotTaken(step.fellBack));
    }
    if (!ToolsReady(step))
        return step;
    // The restore never writes over a file, and the result never takes a name that is taken.
    const std::string& final = step.FinalPath();
    for (const std::string& taken : {final, step.command.workingPath}) {
        if (!platform::FileExists(taken))
            continue;
        step.Refuse(msg::ResultNameTaken(msg::Shown(taken)));
        step.run = false;
        step.bridge.clear();
        return step;
    }
    if (!step.bridge.empty()) {
        std::error_code ec = platform::CreateDirectoryChain(ResultsPath(BridgeFolderName));
        if (!ec)
            ec = MakeBridge(step.path, step.bridge);
        if (ec) {
            const std::string why = platform::SystemErrorText(ec);
            step.Refuse(msg::NoSecondName(msg::Shown(step.path), msg::Shown(step.bridge), why));
            step.run = false;
            step.bridge.clear();
            return step;
        }
        step.notes.push_back(msg::SecondNameUsed(msg::Shown(step.path), msg::Shown(step.bridge),
                                                 msg::Shown(step.finalOutput)));
    }
    return step;
}

// Whether the fast way may run for a step that asks for it; the pipe, with why, where it may not.
// A copy of a file that another process has open may be torn (a backup is a snapshot), and a
// copy of a database that is more than its one file would go on using the others, which its
// pages name by their absolute paths.
void ConversionRun::DecideFastWay(ConversionStep& step) const {
    const std::string gfix = GfixFile(KitOfTarget(settings_.Target));
    if (!step.holders.empty()) {
        step.fellBack = msg::BecauseHeld(step.holders);
    } else if (!platform::FileExists(gfix)) {
        step.fellBack = msg::BecauseNoGfix(gfix);
    } else if (const DatabaseFiles files = FilesOfDatabase(step.path); !files.SingleFile()) {
        std::string names;
        for (const auto& f : files.continuation)
            names += (names.empty() ? "" : ", ") + platform::ShownText(f);
        step.fellBack = !files.read                   ? msg::BecauseHeaderUnread()
                        : !files.continuation.empty() ? msg::BecauseContinuationFiles(names)
                        : files.backupLocked          ? msg::BecauseBackupLocked()
                        : files.isShadow              ? msg::BecauseIsShadow()
                                                      : msg::BecauseFilesListed();
    }
    step.fast = step.fellBack.empty();
}

// Whether a source may go into its command: it must open for writing (Firebird needs that for
// the backup of a database that is not marked read-only) and fit beside the results. False,
// with the step's note and reason, when it may not.
bool ConversionRun::MayStart(ConversionStep& step, const std::string& outputDir) {
    const std::string& path = step.path;
    // The fast way's copy only reads the source.
    if (const auto ec = step.fast ? std::error_code() : platform::CheckOpensForWriting(path);
        ec && MarkedReadOnly(path) != true) {
        const std::string why = platform::SystemErrorText(ec);
        step.Refuse(msg::NotWritable(msg::Shown(path), why));
        step.run = false;
        return false;
    }
    const long long size = platform::FileSize(path);
    const auto free = platform::FreeSpace(outputDir);
    if (size >= 0 && free && *free < size) {
        step.Refuse(msg::TooLittleSpace(msg::Shown(platform::FullPath(outputDir)), Megabytes(*free),
                                        Megabytes(size)));
        step.run = false;
        return false;
    }
    return true;
}

// Moves `from` to `to` or, where that name is taken, to the next free name; a note says where it
// went when that is not `to`, or why it stayed. The name the file has afterwards.
std::string ConversionRun::MoveResult(const std::string& from, const std::string& to,
                                      StepOutcome& outcome) {
    const platform::MovedTo moved = platform::RenameToFreeName(from, to);
    if (moved.error) {
        outcome.notes.push_back(msg::RenameFailed(msg::Shown(from), msg::Shown(to),
                                                  platform::SystemErrorText(moved.error)));
        return from;
    }
    if (moved.name != to)
        outcome.notes.push_back(
            msg::NameTakenRenamed(msg::Shown(to), msg::Shown(from), msg::Shown(moved.name)));
    return moved.name;
}

// A result that must not pass for one: renamed ".nieudana" (never over another file).
std::string ConversionRun::MarkFailed(const ConversionStep& step, StepOutcome& outcome) {
    const std::string& final = step.FinalPath();
    return MoveResult(step.command.workingPath, final + FailedSuffix, outcome);
}

StepOutcome ConversionRun::FinishStep(const ConversionStep& step, const StepRun& run) {
    StepOutcome outcome;
    // Said once the run has ended: the copy turned out not to be one to trust.
    if (!run.fast.fellBackDuringRun.empty())
        outcome.notes.push_back(msg::FastWayNotTaken(run.fast.fellBackDuringRun));
    const std::string& final = step.FinalPath();
    outcome.output = final;
    if (!step.run || step.command.commandText.empty() || !run.started) {
        outcome.code = -1;
        outcome.reason = step.reason;
        outcome.skipped = !step.run;
    } else if (run.exitStatus != 0 || !platform::FileExists(step.command.workingPath)) {
        FinishFailedRun(step, run, outcome);
    } else {
        FinishConvertedRun(step, run, outcome);
    }
    if (!step.bridge.empty())
        RemoveBridge(step);
    return outcome;
}

// A run that did not give a result: what it left is renamed, and the reason is the tools' own.
void ConversionRun::FinishFailedRun(const ConversionStep& step, const StepRun& run,
                                    StepOutcome& outcome) {
    outcome.code = run.exitStatus;
    const bool noSpace = SaysNoSpace(run.tail);
    SetAsideWhatFailed(step, run, noSpace, outcome);
    if (noSpace)
        outcome.reason = msg::NoSpaceReason();
    // The backup's own account of what went wrong: its error lines after the tools' output,
    // the first of them in the summary.
    const auto errors = BackupErrorLines(step.command.backupLogPath);
    if (!errors.empty()) {
        outcome.notes.push_back(msg::BackupErrorsHead());
        for (const auto& e : errors)
            outcome.notes.push_back("  " + e);
        if (outcome.reason.empty())
            outcome.reason = Reason::Verbatim(errors.front());
    }
    NameTheFailure(step, run, errors, outcome);
    if (mode_.keepsBackupMessages)
        KeepBackupMessages(step, outcome);
}

// What a failed restore left behind must not pass for a result: renamed ".nieudana", or removed
// where a full disk left it half written.
void ConversionRun::SetAsideWhatFailed(const ConversionStep& step, const ToolRunResult& run,
                                       bool noSpace, StepOutcome& outcome) {
    const std::string& working = step.command.workingPath;
    // gbak's own status for a restore that finished with indexes it could not activate.
    const bool offline = run.exitStatus == 2 && !noSpace && platform::FileExists(working);
    if (!platform::FileExists(working)) {
        outcome.output.clear();
        return;
    }
    if (noSpace && !platform::RemoveFile(working)) {
        // A half-written file on a full disk would only keep the next databases out.
        outcome.notes.push_back(msg::PartialResultRemoved(msg::Shown(working)));
        outcome.output.clear();
        return;
    }
    const std::string failed = MarkFailed(step, outcome);
    outcome.output = failed;
    if (offline && failed != working) {
        outcome.notes.push_back(msg::OfflineNote(msg::Shown(failed)));
        // gbak's own words name the index it could not activate, and why.
        outcome.reason =
            msg::OfflineReason(msg::Shown(failed), platform::ShownText(ToolsOwnReason(run.tail)));
    }
}

// An older version's names are shorter: a name it cannot hold fails the restore with a
// truncation, and the names are found in the source's own metadata.
void ConversionRun::NameTooLongNames(const ConversionStep& step, const ToolRunResult& run,
                                     StepOutcome& outcome) {
    if (!GoesDown(step) || run.stopped || !SaysNameTruncated(run.tail))
        return;
    if (const auto names = source_.NamesLongerThan(step, RowOf(settings_.Target).longestNameBytes);
        !names.empty())
        outcome.reason = msg::NamesTooLongForTarget(names, TargetDisplayName(settings_.Target),
                                                    RowOf(settings_.Target).longestNameBytes,
                                                    platform::ShownText(ToolsOwnReason(run.tail)));
}

namespace {

// Whether the object a restore failed at is one of `objects`.
bool AtOneOf(const std::optional<RestoringObject>& at, const std::vector<NamedObject>& objects) {
    return at && std::any_of(objects.begin(), objects.end(),
                             [&](const NamedObject& o) { return o.name == at->name; });
}

} // namespace

// What the source holds and the target has not, found in the source's own metadata where a way
// down failed on it: triggers on DDL statements (an older gbak cannot even write one: a numeric
// value out of range) and partial indices (4.0's gbak cannot read one from 5.0's backup: a
// string truncated, a record length it did not expect, "invalid metadata"), with the tools' words
// after them.
void ConversionRun::NameWhatTargetLacks(const ConversionStep& step, const ToolRunResult& run,
                                        const std::vector<std::string>& errors,
                                        StepOutcome& outcome) {
    const TargetRow& target = RowOf(settings_.Target);
    if (!GoesDown(step) || run.stopped || (target.ddlTriggers && target.partialIndices))
        return;
    // The tools' words that such a failure gives, and no other.
    std::string said = run.tail;
    for (const auto& e : errors)
        said += "\n" + e;
    std::string why;
    const auto source = source_.Metadata(step, why);
    if (!source)
        return;
    const std::string version = TargetDisplayName(settings_.Target);
    const std::string from = GenerationDisplayName(step.code);
    const auto triggers = DdlTriggers(*source);
    const auto indices = PartialIndices(*source);
    if (!triggers.empty() && !target.ddlTriggers && SaysDdlTriggerFailure(said))
        outcome.reason = msg::DdlTriggersNotInTarget(triggers, version, from, outcome.reason);
    else if (!indices.empty() && !target.partialIndices &&
             (SaysPartialIndexFailure(said) || AtOneOf(RestoringAtError(run.tail), indices)))
        outcome.reason = msg::PartialIndicesNotInTarget(indices, version, from, outcome.reason);
}

// gbak's own words, after the object its restore was at when it failed: a way down whose
// target does not understand the code the source's version compiled says so and what to do.
Reason ConversionRun::ToolsWordsAtObject(const ConversionStep& step,
                                         const ToolRunResult& run) const {
    std::string words = platform::ShownText(ToolsOwnReason(run.tail));
    const auto at = run.stopped ? std::nullopt : RestoringAtError(run.tail);
    if (!at || words.empty())
        return Reason::Verbatim(words);
    const bool code = GoesDown(step) && SaysCodeNotUnderstood(words);
    return msg::RestoreFailedAt(at->kind, platform::ShownText(at->name), words,
                                code ? TargetDisplayName(settings_.Target) : std::string(),
                                GenerationDisplayName(step.code));
}

// The failure's reason in the summary, the most precise that is known: a type the target lacks,
// a tool that did not start, the trial's or the fast way's own words, a stop, the tools' last
// words; and who held the source, where someone did.
void ConversionRun::NameTheFailure(const ConversionStep& step, const StepRun& run,
                                   const std::vector<std::string>& errors, StepOutcome& outcome) {
    // An older version's gbak meets a type it does not have ("data type 26 not understood"):
    // the type is named, and the version that lacks it.
    for (const std::string& said : errors.empty() ? SplitLines(run.tail) : errors)
        if (const auto type = TypeNotUnderstood(said)) {
            // The columns of that type, from the source's own metadata, where it goes down.
            const auto columns = GoesDown(step) && !run.stopped ? source_.ColumnsOfType(step, *type)
                                                                : std::vector<NamedObject>();
            outcome.reason = msg::TypeNotInTarget(
                *type, TargetDisplayName(settings_.Target),
                outcome.reason.empty() ? Reason::Verbatim(said) : outcome.reason, columns);
            break;
        }
    NameTooLongNames(step, run, outcome);
    if (const std::string tool = ToolThatDidNotStart(step.command.tools, run.tail, run.exitStatus);
        !tool.empty())
        outcome.reason = msg::ToolDidNotStart(platform::ShownText(tool));
    else if (mode_.trialWords && !run.stopped && !errors.empty())
        outcome.reason = msg::TrialBackupFailed(errors.front());
    else if (mode_.trialWords && !run.stopped && SaysError(run.tail))
        outcome.reason = TrialFailure(run);
    if (step.fast && !run.fast.tookPipe && !run.fast.failure.empty() && !run.stopped)
        outcome.reason = run.fast.failure;
    if (run.stopped && outcome.reason.empty())
        outcome.reason = msg::StoppedByUser();
    // Nothing more precise was found: the tools' own last words, after the object the restore
    // was at; or their status.
    if (outcome.reason.empty())
        outcome.reason = ToolsWordsAtObject(step, run);
    if (outcome.reason.empty())
        outcome.reason = msg::ToolsSaidNothing(run.exitStatus);
    if (ToolThatDidNotStart(step.command.tools, run.tail, run.exitStatus).empty())
        NameWhatTargetLacks(step, run, errors, outcome);
    // A source that another process holds (a running server, its clients): the tools' own
    // words ("lock" operation) do not say who, the system does.
    if (run.stopped)
        return;
    std::string holders = HoldersText(step.path);
    if (holders.empty())
        holders = step.holders;
    if (!holders.empty()) {
        outcome.notes.push_back(msg::HeldNote(msg::Shown(step.path), holders));
        outcome.reason = msg::HeldReason(holders, outcome.reason);
    }
}

// Without the backup log option the message file is the run's own; a failure keeps it under
// the backup log's name (never over another file), or says that the backup wrote nothing.
void ConversionRun::KeepBackupMessages(const ConversionStep& step, StepOutcome& outcome) {
    const std::string& status = step.command.backupLogPath;
    if (step.command.backupLogAsked || !platform::FileExists(status))
        return;
    if (platform::FileSize(status) == 0) {
        platform::RemoveFile(status);
        outcome.notes.push_back(msg::BackupSaidNothing());
        return;
    }
    const std::string& final = step.FinalPath();
    const std::string kept = MoveResult(status, final + BackupLogSuffix, outcome);
    outcome.notes.push_back(msg::BackupMessagesKept(msg::Shown(kept)));
}

// A source under a second name: the second name and the folders that held it go once the
// outcome is known (the result went straight to the name that mirrors the source's).
void ConversionRun::RemoveBridge(const ConversionStep& step) {
    platform::RemoveFile(step.bridge);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(ResultsPath(BridgeFolderName)), ec);
    std::filesystem::remove(std::filesystem::path(BridgeFolderName), ec);
}

} // namespace odslift
