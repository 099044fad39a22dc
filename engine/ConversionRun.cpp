// The whole run behind "Konwertuj" and odslift-batch: what is checked and prepared before
// anything is written, the databases one by one (the window's way) or side by side on a pool of
// threads, and the run's last lines. Every front end takes this path.
#include "BackupProgress.h"
#include "Engine.h"
#include "Messages.h"
#include "ResultCheck.h"
#include "ScopeExit.h"

#include "StepDiagnosis.h"
#include "ToolPaths.h"
#include "Versions.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace odslift {

using Clock = std::chrono::steady_clock;

std::optional<TRefusal> TEngine::LockAndCheck(std::unique_ptr<platform::FolderLock>& lock) {
    std::optional<TRefusal> refusal;
    const bool heldBefore = lock != nullptr;
    if (!heldBefore)
        lock = TakeRunLock(refusal);
    if (!refusal)
        refusal = CheckRunAllowed();
    if (refusal && !heldBefore)
        lock.reset();
    if (!refusal)
        ReportLeftovers(true);
    return refusal;
}

std::optional<TRefusal>
TEngine::PrepareRun(std::unique_ptr<platform::FolderLock>& lock,
                    const std::function<std::optional<TRefusal>()>& beforeEmptying) {
    const bool heldBefore = lock != nullptr;
    std::optional<TRefusal> refusal = LockAndCheck(lock);
    if (!refusal && beforeEmptying)
        refusal = beforeEmptying();
    if (!refusal)
        refusal = ClearResultsFolder();
    if (refusal) {
        if (!heldBefore)
            lock.reset();
        return refusal;
    }
    Plan.clear();
    Plan = BuildOutputPlan(SelectedDirectories());
    return std::nullopt;
}

void TEngine::StartConversion() {
    // A stop asked for ends this run only: the tools that run after it run to their end.
    Runner.ResetStop();
    const TScopeExit stopReset([this] { Runner.ResetStop(); });
    std::unique_ptr<platform::FolderLock> lock;
    if (const auto refusal = PrepareRun(lock)) {
        host_.ShowMessageBox(refusal->caption, refusal->text, MessageIcon::Warning);
        return;
    }
    RunConversions();
    // The folder that was written, wherever the program itself lies.
    OpenFolder(platform::FullPath(std::string(ResultsFolderName)));
}

namespace {

// The runner reports the conversion's progress for as long as this lives.
class ProgressScope {
public:
    ProgressScope(TCommandRunner& runner, TRunProgress& progress) : runner_(runner) {
        runner_.Progress = &progress;
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    ~ProgressScope() {
        runner_.Progress = nullptr;
        runner_.ProgressOutputPath.clear();
        runner_.ProgressBackupLogPath.clear();
    }

private:
    TCommandRunner& runner_;
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

// One way for a database's end, whether it ran alone or beside others: its finish, the front
// end's hook, its notes and its place in the summary.
void TEngine::SettleStep(const TConversionStep& step, const ToolRunResult& run, double seconds,
                         TRunSummary& summary) {
    TStepOutcome outcome = FinishStep(step, run);
    outcome.seconds = seconds;
    if (run.stopped)
        summary.stopped = true;
    if (OnStepDone)
        OnStepDone(step, outcome);
    for (const auto& note : outcome.notes)
        host_.AppendLog(note);
    if (outcome.converted) {
        if (IsLegacySecurityPath(step.path))
            legacyResult_ = outcome.output;
        if (IsListedSecurityPath(step.path))
            listedSecurityResult_ = outcome.output;
        ++summary.converted;
        if (!outcome.findings.empty())
            summary.warned.push_back({step.path, outcome.findings});
        if (outcome.Checked(TCheckVerdict::Verified))
            ++summary.verified;
        else if (outcome.check)
            summary.notVerified.push_back({step.path, CheckLogReason(*outcome.check)});
    } else if (outcome.skipped) {
        summary.skipped.push_back({step.path, outcome.reason});
    } else {
        summary.failures.push_back(
            {outcome.code, step.path, outcome.reason, outcome.Checked(TCheckVerdict::Different)});
    }
}

TRunSummary TEngine::RunConversions(int jobs) {
    TWaitCursor cursor(host_);
    TRunSummary summary;
    legacyResult_.clear();
    listedSecurityResult_.clear();
    summary.checked = Settings.VerifyResults;
    // The findings' rows come with the check's count when there is a check: one isql a result.
    if (Settings.VerifyResults)
        check_ = std::make_unique<TResultCheck>(
            *this, IsTarget(Settings.Target) ? FindingsScriptText(Settings.Target) : std::string());
    if (IsTarget(Settings.Target))
        findings_ = std::make_unique<TFindingsQuery>(Runner, Settings.Target);
    sourceCopies_ = 0;
    const TScopeExit done([this] {
        check_.reset();
        findings_.reset();
        RemoveOwnScratch();
    });
    if (jobs > 1)
        RunSideBySide(jobs, summary);
    else
        RunOneByOne(summary);
    if (!summary.stopped && Settings.CopyUsers)
        summary.transferFailures = TransferUsers();
    WriteSummary(summary);
    return summary;
}

void TEngine::RunOneByOne(TRunSummary& summary) {
    const int count = Catalogue.Count();
    TRunProgress progress;
    progress.databases = Catalogue.SelectedCount();
    progress.runStart = Clock::now();
    ProgressScope reporting(Runner, progress);
    // Input handled while a tool runs may change the list: it is read afresh at every step and
    // never past its current end.
    for (int i = 0; i < count && i < Catalogue.Count(); ++i) {
        const TCatalogueEntry entry = Catalogue.Entry(i);
        if (!entry.Selected())
            continue;
        // A stop ends the run before the next database starts.
        if (Runner.StopRequested()) {
            summary.stopped = true;
            break;
        }
        const std::string path = entry.Path();
        ++summary.taken;
        progress.database = summary.taken;
        progress.databases = std::max(progress.databases, summary.taken);
        progress.path = path;
        progress.outputBytes = 0;
        progress.sourceBytes = std::max(0LL, platform::FileSize(path));
        progress.databaseStart = Clock::now();
        // The head before the probe, so it shows while the probe runs.
        std::vector<std::string> head = BlockHead(path);
        if (trial_)
            head.back() = msg::TrialBlockHead(msg::TShown(path));
        for (const auto& l : head)
            host_.AppendLog(l);
        TConversionStep step = BeginStep(path);
        for (const auto& l : step.notes)
            host_.AppendLog(l);
        // A front end is told of a start only when something starts.
        if (OnStepStart && step.run)
            OnStepStart(path);
        ToolRunResult run;
        const auto started = Clock::now();
        if (step.run) {
            Runner.ProgressOutputPath = step.command.workingPath;
            Runner.ProgressBackupLogPath = step.command.backupLogPath;
            progress.phase.clear();
            if (step.fast) {
                const std::string comspec = platform::GetEnv("COMSPEC").value_or("");
                run = Runner.RunOperation(
                    [&](const platform::RunControl& control) {
                        return RunFastUpgrade(step, comspec, control);
                    },
                    true);
            } else {
                run = Runner.RunToolCommand(ForInterpreter(step.command.commandText), true, nullptr,
                                            step.command.environmentAdditions);
            }
            Runner.ProgressOutputPath.clear();
            Runner.ProgressBackupLogPath.clear();
        }
        SettleStep(step, run, SecondsSince(started), summary);
        if (run.stopped || Runner.StopRequested()) {
            summary.stopped = true;
            break;
        }
    }
}

// The run's last lines.
void TEngine::WriteSummary(const TRunSummary& summary) {
    for (const auto& line : msg::SummaryLines(summary))
        host_.AppendLog(line);
}

} // namespace odslift
