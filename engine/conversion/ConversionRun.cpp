// The run: its settings as its mode makes them, its check and findings' query, the loop over
// its databases (Jobs.cpp), each database settled in list order, the user transfer and the
// run's last lines.
#include "conversion/ConversionRun.h"
#include "checks/ResultCheck.h"
#include "conversion/Kit.h"
#include "odslift/Versions.h"
#include "tools/ScopeExit.h"
#include "tools/StepDiagnosis.h"
#include "users/UserTransfer.h"
#include "words/Messages.h"

#include <filesystem>

namespace odslift {
namespace {

// The settings as a mode makes them: the trial (whose backup the mode makes metadata only) neither
// checks nor carries accounts.
TConversionSettings ForMode(TConversionSettings settings, const RunMode& mode) {
    settings.VerifyResults = settings.VerifyResults && mode.verifies;
    settings.CopyUsers = settings.CopyUsers && mode.carriesUsers;
    return settings;
}

} // namespace

ConversionRun::ConversionRun(const RunParts& parts, const TConversionSettings& settings,
                             const RunMode& mode, TOutputPlan plan, std::string scratch)
    : parts_(parts), host_(parts.host), runner_(parts.runner), settings_(ForMode(settings, mode)),
      mode_(mode),
      planner_(settings_, mode, std::move(plan), WorkersFor(1),
               [&probe = parts.probe](const std::string& p) { return probe.Version(p); }),
      source_(parts.host, parts.runner, std::move(scratch)) {}

ConversionRun::~ConversionRun() = default;

void ConversionRun::Settle(const ConversionStep& step, const StepRun& run, double seconds,
                           RunSummary& summary) {
    StepOutcome outcome = FinishStep(step, run);
    outcome.seconds = seconds;
    if (run.stopped)
        summary.stopped = true;
    if (parts_.hooks.OnStepDone)
        parts_.hooks.OnStepDone(step, outcome);
    for (const auto& note : outcome.notes)
        host_.AppendLog(note);
    if (outcome.converted) {
        if (IsLegacySecurityPath(parts_.catalogue, parts_.programFolder, step.path))
            legacyResult_ = outcome.output;
        if (IsListedSecurityPath(parts_.catalogue, step.path))
            listedSecurityResult_ = outcome.output;
        ++summary.converted;
        if (!outcome.findings.empty())
            summary.warned.push_back({step.path, outcome.findings});
        if (outcome.Checked(CheckVerdict::Verified))
            ++summary.verified;
        else if (outcome.check)
            summary.notVerified.push_back({step.path, CheckLogReason(*outcome.check)});
    } else if (outcome.skipped) {
        summary.skipped.push_back({step.path, outcome.reason.pl});
    } else {
        summary.failures.push_back(
            {outcome.code, step.path, outcome.reason.pl, outcome.Checked(CheckVerdict::Different)});
    }
}

RunSummary ConversionRun::RunConversions(int jobs) {
    planner_.SetWorkers(WorkersFor(jobs));
    RunSummary summary;
    summary.trial = mode_.trialWords;
    summary.checked = settings_.VerifyResults;
    const bool target = IsTarget(settings_.Target);
    // The findings' rows come with the check's count when there is a check: one isql a result.
    // A run that may go down a generation has one whatever was asked (AfterRestore.cpp).
    if (settings_.VerifyResults || (target && !mode_.metadataOnly))
        check_ = std::make_unique<ResultCheck>(
            runner_, [this](const std::string& p) { return parts_.probe.Version(p); },
            target ? FindingsScriptText(settings_.Target) : std::string());
    if (target)
        findings_ = std::make_unique<FindingsQuery>(runner_, settings_.Target);
    const ScopeExit done([this] {
        check_.reset();
        findings_.reset();
    });
    RunJobs(jobs, summary);
    if (!summary.stopped && settings_.CopyUsers) {
        TransferOutcome transfer =
            TransferUsers({runner_, host_, parts_.catalogue, settings_, parts_.programFolder,
                           legacyResult_, listedSecurityResult_});
        summary.transferFailures = std::move(transfer.failures);
        summary.accounts = std::move(transfer.accounts);
    }
    for (const auto& line : msg::SummaryLines(summary))
        host_.AppendLog(line);
    return summary;
}

const ResultCheck* ConversionRun::CopyCount() const {
    return settings_.VerifyResults ? check_.get() : nullptr;
}

// Why a metadata restore failed, in the tool's first error lines.
Reason ConversionRun::TrialFailure(const ToolRunResult& run) const {
    return msg::TrialFailed(TargetDisplayName(settings_.Target), run.exitStatus,
                            ErrorLinesJoined(run.tail, 3));
}

} // namespace odslift
