// The whole run behind "Konwertuj" and odslift-batch: what is checked and prepared before
// anything is written, the databases one by one (the window's way) or side by side on a pool of
// threads, and the run's last lines. Every front end takes this path.
#include "BackupProgress.h"
#include "Engine.h"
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
    lock = TakeRunLock(refusal);
    if (!refusal)
        refusal = CheckRunAllowed();
    if (refusal)
        lock.reset();
    return refusal;
}

std::optional<TRefusal>
TEngine::PrepareRun(std::unique_ptr<platform::FolderLock>& lock,
                    const std::function<std::optional<TRefusal>()>& beforeEmptying) {
    std::optional<TRefusal> refusal = LockAndCheck(lock);
    if (!refusal && beforeEmptying)
        refusal = beforeEmptying();
    if (!refusal)
        refusal = ClearResultsFolder();
    if (refusal) {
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

void TEngine::SettleStep(const TConversionStep& step, TStepOutcome& outcome, TRunSummary& summary) {
    if (OnStepDone)
        OnStepDone(step, outcome);
    for (const auto& note : outcome.notes)
        host_.AppendLog(note);
    if (outcome.converted) {
        if (IsLegacySecurityPath(step.path))
            legacyResult_ = outcome.output;
        ++summary.converted;
        if (!outcome.findings.empty())
            summary.warned.push_back({step.path, outcome.findings});
        if (outcome.verified)
            ++summary.verified;
        else if (outcome.checks.run)
            summary.notVerified.push_back({step.path, outcome.notVerified});
    } else if (outcome.skipped) {
        summary.skipped.push_back({step.path, outcome.reason});
    } else {
        summary.failures.push_back({outcome.code, step.path, outcome.reason, outcome.verifyFailed});
    }
}

TRunSummary TEngine::RunConversions(int jobs) {
    TWaitCursor cursor(host_);
    TRunSummary summary;
    legacyResult_.clear();
    summary.checked = Settings.VerifyResults;
    // The findings' rows come with the check's count when there is a check: one isql a result.
    if (Settings.VerifyResults)
        check_ = std::make_unique<TResultCheck>(
            *this, IsTarget(Settings.Target) ? FindingsScriptText(Settings.Target) : std::string());
    if (IsTarget(Settings.Target))
        findings_ = std::make_unique<TFindingsQuery>(Runner, Settings.Target);
    const TScopeExit done([this] {
        check_.reset();
        findings_.reset();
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
            head.back() = "Próba metadanych: " + path;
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
                run = Runner.RunToolCommand(" /C " + step.command.commandText, true, nullptr,
                                            step.command.environmentAdditions);
            }
            Runner.ProgressOutputPath.clear();
            Runner.ProgressBackupLogPath.clear();
        }
        TStepOutcome outcome = FinishStep(step, run);
        outcome.seconds = SecondsSince(started);
        SettleStep(step, outcome, summary);
        if (run.stopped || Runner.StopRequested()) {
            summary.stopped = true;
            break;
        }
    }
}

void TEngine::RunSideBySide(int jobs, TRunSummary& summary) {
    struct Job {
        TConversionStep step;
        platform::ProcessResult result;
        TBackupProgress backup;
        bool started = false, announced = false, done = false;
        Clock::time_point start, end;
    };
    // Every step prepared in list order on this thread (probe, command), the pipelines
    // on the pool, the blocks written in list order as their pipelines end.
    std::vector<Job> list;
    for (int i = 0; i < Catalogue.Count(); ++i) {
        if (Catalogue.Entry(i).Selected()) {
            Job job;
            job.step = BeginStep(Catalogue.Entry(i).Path());
            job.backup = TBackupProgress(job.step.command.backupLogPath);
            list.push_back(std::move(job));
        }
    }
    // The pipelines are fed largest source first, so that a set of unequal databases does not
    // end with one long job alone; equal sizes keep list order.
    std::vector<std::size_t> order(list.size());
    std::vector<long long> sizes(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
        order[k] = k;
        sizes[k] = platform::FileSize(list[k].step.path);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    const std::string comspec = platform::GetEnv("COMSPEC").value_or("");
    std::mutex m;
    std::condition_variable cv;
    std::size_t next = 0; // in `order`
    platform::RunControl control;
    control.stopRequested = [this] { return Runner.StopRequested(); };
    // The space a job still needs: its source's size less what its output already holds (the
    // free space that a disk shows counts what finished jobs took).
    auto stillNeeds = [&](std::size_t k) {
        const long long written =
            std::max(0LL, platform::FileSize(list[k].step.command.workingPath));
        return std::max(0LL, sizes[k] - written);
    };
    // Whether job k fits beside the running ones; the free space when it does not.
    auto fits = [&](std::size_t k, long long& free) {
        const auto space = platform::FreeSpace(list[k].step.outputDir);
        if (!space || sizes[k] < 0)
            return true; // the system cannot tell: as a run of one, it is tried
        long long reserved = 0;
        for (std::size_t j = 0; j < list.size(); ++j)
            if (list[j].started && !list[j].done)
                reserved += stillNeeds(j);
        free = *space - reserved;
        return free >= sizes[k];
    };
    auto worker = [&] {
        for (;;) {
            std::size_t k;
            {
                std::unique_lock<std::mutex> lock(m);
                for (;;) {
                    while (next < order.size() &&
                           (!list[order[next]].step.run ||
                            list[order[next]].step.command.commandText.empty()))
                        ++next;
                    if (next >= order.size() || Runner.StopRequested())
                        return;
                    k = order[next];
                    long long free = 0;
                    if (fits(k, free))
                        break;
                    const bool othersRun = std::any_of(list.begin(), list.end(), [](const Job& j) {
                        return j.started && !j.done;
                    });
                    if (othersRun) {
                        // It waits for a running job to end (or to write more of its output).
                        cv.wait_for(lock, std::chrono::milliseconds(200));
                        continue;
                    }
                    // Nothing runs and it still does not fit: it is not started.
                    TConversionStep& st = list[k].step;
                    st.notes.push_back("Pominięto: za mało miejsca na dysku katalogu " +
                                       platform::FullPath(st.outputDir) + ": wolne " +
                                       Megabytes(std::max(0LL, free)) + ", a baza źródłowa ma " +
                                       Megabytes(sizes[k]) + ".");
                    st.reason = "za mało miejsca na dysku (wolne " +
                                Megabytes(std::max(0LL, free)) + ", baza " + Megabytes(sizes[k]) +
                                ")";
                    st.run = false;
                    ++next;
                    cv.notify_all();
                }
                ++next;
                list[k].started = true;
                list[k].start = Clock::now();
                cv.notify_all();
            }
            auto result =
                list[k].step.fast
                    ? RunFastUpgrade(list[k].step, comspec, control)
                    : platform::RunCommandLine(comspec + " /C " + list[k].step.command.commandText,
                                               list[k].step.command.environmentAdditions, &control);
            const std::lock_guard<std::mutex> lock(m);
            list[k].result = std::move(result);
            list[k].end = Clock::now();
            list[k].done = true;
            cv.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < jobs; ++t)
        pool.emplace_back(worker);
    const TScopeExit join([&pool] { JoinAll(pool); });

    // On this thread: the starts as they happen, what runs, and the blocks in list order.
    auto tell = [&](std::unique_lock<std::mutex>& lock) {
        std::vector<std::string> starts;
        std::vector<TRunProgress> running;
        for (std::size_t k = 0; k < list.size(); ++k) {
            Job& j = list[k];
            if (j.started && !j.announced) {
                j.announced = true;
                starts.push_back(j.step.path);
            }
            if (j.started && !j.done) {
                TRunProgress p;
                p.database = static_cast<int>(k) + 1;
                p.databases = static_cast<int>(list.size());
                p.path = j.step.path;
                p.databaseStart = j.start;
                p.outputBytes = std::max(0LL, platform::FileSize(j.step.command.workingPath));
                j.backup.Update();
                p.phase = j.backup.Text();
                running.push_back(std::move(p));
            }
        }
        lock.unlock();
        for (const auto& s : starts)
            if (OnStepStart)
                OnStepStart(s);
        if (!running.empty())
            host_.JobsRunning(running);
        lock.lock();
    };
    // After a stop no job starts; the ones that had started (in feed order, so not only the
    // first of the list) are waited for and settled, the others are left out.
    for (auto& job : list) {
        {
            std::unique_lock<std::mutex> lock(m);
            if (Runner.StopRequested() && !job.started) {
                summary.stopped = true;
                continue;
            }
            while (job.step.run && !job.step.command.commandText.empty() && !job.done) {
                cv.wait_for(lock, std::chrono::milliseconds(100));
                tell(lock);
                if (Runner.StopRequested() && !job.started)
                    break;
            }
            tell(lock);
            if (!job.done && job.step.run && !job.step.command.commandText.empty()) {
                summary.stopped = true;
                continue;
            }
        }
        ++summary.taken;
        for (const auto& l : BlockHead(job.step.path))
            host_.AppendLog(l);
        for (const auto& l : job.step.notes)
            host_.AppendLog(l);
        ToolRunResult run;
        if (job.step.run && job.step.command.commandText.empty())
            run = Runner.RunToolCommand(" /C ", true); // as the window does: the empty command
        else if (job.step.run)
            run = Runner.ReportRun(std::move(job.result), true);
        TStepOutcome outcome = FinishStep(job.step, run);
        outcome.seconds = job.done ? std::chrono::duration<double>(job.end - job.start).count() : 0;
        SettleStep(job.step, outcome, summary);
        if (run.stopped)
            summary.stopped = true;
    }
    JoinAll(pool);
    summary.stopped |= Runner.StopRequested();
}

} // namespace odslift
