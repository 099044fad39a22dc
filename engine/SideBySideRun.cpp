// The databases of a run side by side: every step prepared in list order on the caller's thread
// (probe, command), the pipelines on a pool of threads fed largest source first, the blocks
// written in list order as their pipelines end.
#include "BackupProgress.h"
#include "Engine.h"
#include "Messages.h"
#include "StepDiagnosis.h"
#include "WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace odslift {

using Clock = std::chrono::steady_clock;

class TEngine::TSideBySideRun {
public:
    TSideBySideRun(TEngine& engine, TRunSummary& summary) : e_(engine), summary_(summary) {}
    void Run(int jobs);

private:
    struct Job {
        TConversionStep step;
        platform::ProcessResult result;
        TBackupProgress backup;
        bool started = false, announced = false, done = false;
        Clock::time_point start, end;
        bool Runs() const { return step.run && !step.command.commandText.empty(); }
    };
    void Prepare();
    long long StillNeeds(std::size_t k) const;
    bool Fits(std::size_t k, long long& free) const;
    bool TakeNext(std::unique_lock<std::mutex>& lock, std::size_t& k);
    void LeaveOutForSpace(std::size_t k, long long free);
    void Work();
    void Tell(std::unique_lock<std::mutex>& lock);
    bool WaitFor(Job& job);
    void Settle(Job& job);

    TEngine& e_;
    TRunSummary& summary_;
    std::vector<Job> list_;
    std::vector<std::size_t> order_; // the feed order, into list_
    std::vector<long long> sizes_;   // the sources' sizes
    std::size_t next_ = 0;           // in order_
    std::string comspec_;
    platform::RunControl control_;
    std::mutex m_;
    std::condition_variable cv_;
};

void TEngine::TSideBySideRun::Prepare() {
    for (int i = 0; i < e_.Catalogue.Count(); ++i) {
        if (e_.Catalogue.Entry(i).Selected()) {
            Job job;
            job.step = e_.BeginStep(e_.Catalogue.Entry(i).Path());
            job.backup = TBackupProgress(job.step.command.backupLogPath);
            list_.push_back(std::move(job));
        }
    }
    // The pipelines are fed largest source first, so that a set of unequal databases does not
    // end with one long job alone; equal sizes keep list order.
    order_.resize(list_.size());
    sizes_.resize(list_.size());
    for (std::size_t k = 0; k < list_.size(); ++k) {
        order_[k] = k;
        sizes_[k] = platform::FileSize(list_[k].step.path);
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::size_t a, std::size_t b) { return sizes_[a] > sizes_[b]; });
}

// The space a job still needs: its source's size less what its output already holds (the free
// space that a disk shows counts what finished jobs took).
long long TEngine::TSideBySideRun::StillNeeds(std::size_t k) const {
    const long long written = std::max(0LL, platform::FileSize(list_[k].step.command.workingPath));
    return std::max(0LL, sizes_[k] - written);
}

// Whether job k fits beside the running ones; the free space when it does not.
bool TEngine::TSideBySideRun::Fits(std::size_t k, long long& free) const {
    const auto space = platform::FreeSpace(list_[k].step.outputDir);
    if (!space || sizes_[k] < 0)
        return true; // the system cannot tell: as a run of one, it is tried
    long long reserved = 0;
    for (std::size_t j = 0; j < list_.size(); ++j)
        if (list_[j].started && !list_[j].done)
            reserved += StillNeeds(j);
    free = *space - reserved;
    return free >= sizes_[k];
}

// Nothing runs and the job still does not fit: it is not started.
void TEngine::TSideBySideRun::LeaveOutForSpace(std::size_t k, long long free) {
    TConversionStep& st = list_[k].step;
    st.Refuse(msg::TooLittleSpace(msg::TShown(platform::FullPath(st.outputDir)),
                                  Megabytes(std::max(0LL, free)), Megabytes(sizes_[k])));
    st.run = false;
}

// The next job to start, in feed order, once it fits; false when none is left (or a stop).
bool TEngine::TSideBySideRun::TakeNext(std::unique_lock<std::mutex>& lock, std::size_t& k) {
    for (;;) {
        while (next_ < order_.size() && !list_[order_[next_]].Runs())
            ++next_;
        if (next_ >= order_.size() || e_.Runner.StopRequested())
            return false;
        k = order_[next_];
        long long free = 0;
        if (Fits(k, free))
            break;
        const bool othersRun = std::any_of(list_.begin(), list_.end(),
                                           [](const Job& j) { return j.started && !j.done; });
        if (othersRun) {
            // It waits for a running job to end (or to write more of its output).
            cv_.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        LeaveOutForSpace(k, free);
        ++next_;
        cv_.notify_all();
    }
    ++next_;
    list_[k].started = true;
    list_[k].start = Clock::now();
    cv_.notify_all();
    return true;
}

void TEngine::TSideBySideRun::Work() {
    for (;;) {
        std::size_t k = 0;
        {
            std::unique_lock<std::mutex> lock(m_);
            if (!TakeNext(lock, k))
                return;
        }
        Job& job = list_[k];
        auto result =
            job.step.fast
                ? e_.RunFastUpgrade(job.step, comspec_, control_)
                : platform::RunCommandLine(InterpreterLine(comspec_, job.step.command.commandText),
                                           job.step.command.environmentAdditions, &control_);
        const std::lock_guard<std::mutex> lock(m_);
        job.result = std::move(result);
        job.end = Clock::now();
        job.done = true;
        cv_.notify_all();
    }
}

// On the caller's thread: the starts as they happen, and what runs.
void TEngine::TSideBySideRun::Tell(std::unique_lock<std::mutex>& lock) {
    std::vector<std::string> starts;
    std::vector<TRunProgress> running;
    for (std::size_t k = 0; k < list_.size(); ++k) {
        Job& j = list_[k];
        if (j.started && !j.announced) {
            j.announced = true;
            starts.push_back(j.step.path);
        }
        if (j.started && !j.done) {
            TRunProgress p;
            p.database = static_cast<int>(k) + 1;
            p.databases = static_cast<int>(list_.size());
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
        if (e_.OnStepStart)
            e_.OnStepStart(s);
    if (!running.empty())
        e_.host_.JobsRunning(running);
    lock.lock();
}

// Waits for the job's pipeline to end; false when a stop left it out or unfinished.
bool TEngine::TSideBySideRun::WaitFor(Job& job) {
    std::unique_lock<std::mutex> lock(m_);
    if (e_.Runner.StopRequested() && !job.started)
        return false;
    while (job.Runs() && !job.done) {
        cv_.wait_for(lock, std::chrono::milliseconds(100));
        Tell(lock);
        if (e_.Runner.StopRequested() && !job.started)
            break;
    }
    Tell(lock);
    return job.done || !job.Runs();
}

void TEngine::TSideBySideRun::Settle(Job& job) {
    ++summary_.taken;
    for (const auto& l : e_.BlockHead(job.step.path))
        e_.host_.AppendLog(l);
    for (const auto& l : job.step.notes)
        e_.host_.AppendLog(l);
    ToolRunResult run;
    if (job.step.run && job.step.command.commandText.empty())
        run = e_.Runner.RunToolCommand(ForInterpreter(""),
                                       true); // as the window does: the empty command
    else if (job.step.run)
        run = e_.Runner.ReportRun(std::move(job.result), true);
    e_.SettleStep(job.step, run,
                  job.done ? std::chrono::duration<double>(job.end - job.start).count() : 0,
                  summary_);
}

void TEngine::TSideBySideRun::Run(int jobs) {
    Prepare();
    comspec_ = platform::GetEnv("COMSPEC").value_or("");
    control_.stopRequested = [this] { return e_.Runner.StopRequested(); };
    TWorkerPool pool(static_cast<std::size_t>(jobs), [this] { Work(); });
    // After a stop no job starts; the ones that had started (in feed order, so not only the
    // first of the list) are waited for and settled, the others are left out.
    for (auto& job : list_) {
        if (!WaitFor(job)) {
            summary_.stopped = true;
            continue;
        }
        Settle(job);
    }
    pool.Join();
    summary_.stopped |= e_.Runner.StopRequested();
}

void TEngine::RunSideBySide(int jobs, TRunSummary& summary) {
    TSideBySideRun(*this, summary).Run(jobs);
}

} // namespace odslift
