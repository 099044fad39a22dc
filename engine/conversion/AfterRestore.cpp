// The checks after a restore, in the order of their list.
#include "conversion/AfterRestore.h"
#include "catalogue/HeaderPage.h"
#include "conversion/ConversionRun.h"
#include "odslift/Versions.h"
#include "platform/TextUtil.h"
#include "words/Messages.h"

namespace odslift {
namespace {

// Whether a result's rows are counted against its backup's: when the check is asked for, and
// after every way down, whatever was asked, since a way down can drop rows without an error.
bool CountsRows(const AfterRestore& a) {
    return a.check && !a.mode.metadataOnly && (a.settings.VerifyResults || a.GoesDown());
}
// A way down's source side (its metadata copy and listing) goes on beside the result's
// questions: they ask another file.
void StartSourceSide(AfterRestore& a) {
    if (a.GoesDown())
        a.source.Start(a.step);
}

// The check reads the backup's counts from its message file, and the result under its working
// name. A result that it found wrong must not pass for a result.
void CountRows(AfterRestore& a) {
    if (!CountsRows(a))
        return;
    CheckOutcome c = a.check->Check(a.step, a.settings.Target, a.run.fast.copy);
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
void ReadGenerators(AfterRestore& a) {
    const std::string& status = a.step.command.backupLogPath;
    if (a.GoesDown())
        a.generators = BackupGeneratorValues(status);
    if (!a.step.command.backupLogAsked)
        platform::RemoveFile(status);
}

// Without the check the findings' isql is the first to attach to the result: a result it cannot
// open at all is no result, whatever the tools' statuses said.
void AskFindings(AfterRestore& a) {
    if (!a.outcome.converted || !a.findings || a.asked)
        return;
    a.asked = a.findings->Run(a.step.command.workingPath);
    if (!AttachFailed(*a.asked))
        return;
    a.outcome.converted = false;
    a.outcome.reason =
        msg::ResultDoesNotOpen(TargetDisplayName(a.settings.Target),
                               platform::ShownText(FirstMessageLine(a.asked->lines)));
    a.outcome.notes.push_back(msg::ResultDoesNotOpenNote(a.outcome.reason));
}

void HoldWayDown(AfterRestore& a) {
    if (a.outcome.converted && a.GoesDown())
        HoldAgainstSource(a);
}

// "Baza przekonwertowana z ostrzeżeniami:" and each finding under it; nothing for none.
void NoteWarnings(StepOutcome& outcome, const std::vector<Finding>& findings,
                  TargetVersion target) {
    if (findings.empty())
        return;
    outcome.notes.push_back(msg::WarningsHead());
    for (const auto& f : findings)
        outcome.notes.push_back("  " + FindingText(f, target));
}

// A converted result's warnings in its block; for a failed one, what the comparison with the
// source found and what the restore left out without an error of its own, beside the loss a
// check found, in its block and its reason.
void NameFindings(AfterRestore& a) {
    StepOutcome& outcome = a.outcome;
    const std::vector<std::string>& restoreWarnings = a.run.warnings;
    if (!outcome.converted) {
        NoteWarnings(outcome, a.leftBehind, a.settings.Target);
        if (!restoreWarnings.empty()) {
            outcome.notes.push_back(msg::RestoreWarnedHead());
            for (const auto& w : restoreWarnings)
                outcome.notes.push_back("  " + platform::ShownText(w));
            msg::AddRestoreWarnings(outcome.reason, platform::ShownText(restoreWarnings.front()),
                                    restoreWarnings.size());
        }
        return;
    }
    if (!a.findings)
        return;
    outcome.findings = a.findings->Read(*a.asked, restoreWarnings);
    for (auto& f : a.leftBehind)
        outcome.findings.push_back(std::move(f));
    NoteWarnings(outcome, outcome.findings, a.settings.Target);
    if (a.mode.trialWords && !RowOf(a.settings.Target).listsKeywords)
        outcome.notes.push_back(msg::KeywordsNotChecked(TargetDisplayName(a.settings.Target)));
}

// What the result's own file and the source's holders say of a converted result.
void NoteWhatTheFileSays(AfterRestore& a) {
    if (!a.outcome.converted)
        return;
    if (!a.step.holders.empty())
        a.outcome.notes.push_back(msg::HeldDuringBackup(a.step.holders));
    if (MarkedReadOnly(a.step.command.workingPath) == true)
        a.outcome.notes.push_back(msg::ReadOnlyResult(msg::Shown(a.step.FinalPath())));
}

} // namespace

// The checks, in the order they run.
const std::vector<AfterRestoreCheck>& AfterRestoreChecks() {
    static const std::vector<AfterRestoreCheck> checks = {
        StartSourceSide, // a way down's source, beside the rest
        CountRows,       // the backup's counts, so before its messages go
        ReadGenerators,  // the same messages, then they go
        AskFindings,     // the first to attach where nothing counted
        HoldWayDown,     // what a way down left behind
        NameFindings,    // the block's warnings, or what stands beside a failure
        NoteWhatTheFileSays,
    };
    return checks;
}

// A run whose restore ended well: checked, asked, and moved to its final name.
void ConversionRun::FinishConvertedRun(const ConversionStep& step, const StepRun& run,
                                       StepOutcome& outcome) {
    outcome.converted = true;
    outcome.code = 0;
    AfterRestore after{settings_, mode_, runner_, check_.get(), findings_.get(),
                       source_,   step,  run,     outcome};
    for (const AfterRestoreCheck check : AfterRestoreChecks())
        check(after);
    if (outcome.converted) {
        outcome.output = MoveResult(step.command.workingPath, step.FinalPath(), outcome);
    } else {
        outcome.output = MarkFailed(step, outcome);
        outcome.notes.push_back(msg::ResultRenamed(msg::Shown(outcome.output)));
    }
}

} // namespace odslift
