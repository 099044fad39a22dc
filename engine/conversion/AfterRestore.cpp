// What follows a restore that ended well: the checks of the result, one after the other in the
// order of AfterRestoreChecks, then its name. Each check reads what the ones before it found
// (AfterRestore) and decides for itself whether it has anything to do; adding a check is a
// method here and a line in the list.
#include "catalogue/HeaderPage.h"
#include "checks/ResultCheck.h"
#include "conversion/ConversionRun.h"
#include "odslift/Versions.h"
#include "platform/TextUtil.h"
#include "tools/IsqlAnswer.h"
#include "words/Messages.h"

namespace odslift {

// What the checks after a restore share.
struct ConversionRun::AfterRestore {
    const ConversionStep& step;
    const StepRun& run;
    StepOutcome& outcome;
    // What the result's isql said: the count's run with the findings' rows, or theirs alone.
    std::optional<IsqlAnswer> asked;
    // The values the backup wrote of a way down's generators.
    GeneratorValues generators;
    // What a database that went down a generation left behind.
    std::vector<Finding> leftBehind;
};

// The checks, in the order they run.
const std::vector<ConversionRun::AfterRestoreCheck>& ConversionRun::AfterRestoreChecks() {
    static const std::vector<AfterRestoreCheck> checks = {
        &ConversionRun::StartSourceSide, // a way down's source, beside the rest
        &ConversionRun::CountRows,       // the backup's counts, so before its messages go
        &ConversionRun::ReadGenerators,  // the same messages, then they go
        &ConversionRun::AskFindings,     // the first to attach where nothing counted
        &ConversionRun::HoldWayDown,     // what a way down left behind
        &ConversionRun::NameFindings,    // the block's warnings, or what stands beside a failure
        &ConversionRun::NoteWhatTheFileSays,
    };
    return checks;
}

// A run whose restore ended well: checked, asked, and moved to its final name.
void ConversionRun::FinishConvertedRun(const ConversionStep& step, const StepRun& run,
                                       StepOutcome& outcome) {
    outcome.converted = true;
    outcome.code = 0;
    AfterRestore after{step, run, outcome, {}, {}, {}};
    for (const AfterRestoreCheck check : AfterRestoreChecks())
        (this->*check)(after);
    if (outcome.converted) {
        outcome.output = MoveResult(step.command.workingPath, step.FinalPath(), outcome);
    } else {
        outcome.output = MarkFailed(step, outcome);
        outcome.notes.push_back(msg::ResultRenamed(msg::Shown(outcome.output)));
    }
}

// A way down's source side (its metadata copy and listing) goes on beside the result's
// questions: they ask another file.
void ConversionRun::StartSourceSide(AfterRestore& a) {
    if (GoesDown(a.step))
        source_.Start(a.step);
}

// The check reads the backup's counts from its message file, and the result under its working
// name. A result that it found wrong must not pass for a result.
void ConversionRun::CountRows(AfterRestore& a) {
    if (!CountsRows(a.step))
        return;
    CheckOutcome c = check_->Check(a.step, settings_.Target, a.run.fast.copy);
    a.outcome.check = c.finding;
    a.outcome.notes.push_back(CheckLogLine(c.finding));
    if (c.Verdict() == CheckVerdict::Different) {
        a.outcome.converted = false;
        a.outcome.reason = CheckReason(c.finding);
    }
    a.asked = std::move(c.alsoAsked);
}

// A way down's generators are held against the values the backup wrote; the message file goes
// after that unless it was asked for.
void ConversionRun::ReadGenerators(AfterRestore& a) {
    const std::string& status = a.step.command.backupLogPath;
    if (GoesDown(a.step))
        a.generators = BackupGeneratorValues(status);
    if (!a.step.command.backupLogAsked)
        platform::RemoveFile(status);
}

// Without the check the findings' isql is the first to attach to the result: a result it cannot
// open at all is no result, whatever the tools' statuses said.
void ConversionRun::AskFindings(AfterRestore& a) {
    if (!a.outcome.converted || !findings_ || a.asked)
        return;
    a.asked = findings_->Run(a.step.command.workingPath);
    if (!AttachFailed(*a.asked))
        return;
    a.outcome.converted = false;
    a.outcome.reason = msg::ResultDoesNotOpen(
        TargetDisplayName(settings_.Target), platform::ShownText(FirstMessageLine(a.asked->lines)));
    a.outcome.notes.push_back(msg::ResultDoesNotOpenNote(a.outcome.reason));
}

void ConversionRun::HoldWayDown(AfterRestore& a) {
    if (a.outcome.converted && GoesDown(a.step))
        HoldAgainstSource(a.step, a.outcome, a.leftBehind, a.generators);
}

namespace {

// "Baza przekonwertowana z ostrzeżeniami:" and each finding under it; nothing for none.
void NoteWarnings(StepOutcome& outcome, const std::vector<Finding>& findings,
                  TargetVersion target) {
    if (findings.empty())
        return;
    outcome.notes.push_back(msg::WarningsHead());
    for (const auto& f : findings)
        outcome.notes.push_back("  " + FindingText(f, target));
}

} // namespace

// A converted result's warnings in its block; for a failed one, what the comparison with the
// source found and what the restore left out without an error of its own, beside the loss a
// check found, in its block and its reason.
void ConversionRun::NameFindings(AfterRestore& a) {
    StepOutcome& outcome = a.outcome;
    const std::vector<std::string>& restoreWarnings = a.run.warnings;
    if (!outcome.converted) {
        NoteWarnings(outcome, a.leftBehind, settings_.Target);
        if (!restoreWarnings.empty()) {
            outcome.notes.push_back(msg::RestoreWarnedHead());
            for (const auto& w : restoreWarnings)
                outcome.notes.push_back("  " + platform::ShownText(w));
            msg::AddRestoreWarnings(outcome.reason, platform::ShownText(restoreWarnings.front()),
                                    restoreWarnings.size());
        }
        return;
    }
    if (!findings_)
        return;
    outcome.findings = findings_->Read(*a.asked, restoreWarnings);
    for (auto& f : a.leftBehind)
        outcome.findings.push_back(std::move(f));
    NoteWarnings(outcome, outcome.findings, settings_.Target);
    if (mode_.trialWords && !RowOf(settings_.Target).listsKeywords)
        outcome.notes.push_back(msg::KeywordsNotChecked(TargetDisplayName(settings_.Target)));
}

// What the result's own file and the source's holders say of a converted result.
void ConversionRun::NoteWhatTheFileSays(AfterRestore& a) {
    if (!a.outcome.converted)
        return;
    if (!a.step.holders.empty())
        a.outcome.notes.push_back(msg::HeldDuringBackup(a.step.holders));
    if (MarkedReadOnly(a.step.command.workingPath) == true)
        a.outcome.notes.push_back(msg::ReadOnlyResult(msg::Shown(a.step.FinalPath())));
}

} // namespace odslift
