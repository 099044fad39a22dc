// The loop over a run's databases, one for every way they run. Each database in list order is
// taken, its tools run on a thread of their own and are waited for on the host's thread, and it
// is settled. One by one, a database's step begins as its turn comes (its head written first, so
// that it shows while the probe runs); once its tools end, the next database's step begins and
// its tools start while this result is asked, and its block follows when this one is written.
// Side by side, every step begins before the first starts, the pipelines run on a pool of threads
// fed largest source first, and each block is written in list order as its pipeline ends.
#include "conversion/ConversionRun.h"
#include "odslift/ToolPaths.h"
#include "platform/RunGuard.h"
#include "tools/BackupProgress.h"
#include "tools/ScopeExit.h"
#include "tools/StepDiagnosis.h"
#include "tools/WorkerPool.h"
#include "words/Messages.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <optional>

namespace odslift {

using Clock = std::chrono::steady_clock;

namespace {

struct Job {
    ConversionStep step;
    FastWayRun fast;          // what its fast way found as it ran
    RestoreWarnings warnings; // the restore's own warnings, read from its tools' output
    bool headWritten = false, told = false; // its head; its notes and start
    platform::ProcessResult result;
    BackupProgress backup;
    bool started = false, announced = false, done = false;
    Clock::time_point start, end;
    bool Runs() const { return step.run && !step.command.commandText.empty(); }
};

// One by one: the database whose tools run, started on a thread of their own.
struct Ahead {
    int index = 0; // in the catalogue
    Job job;
    std::future<platform::ProcessResult> result;
};

} // namespace

class ConversionRun::Jobs {
public:
    Jobs(ConversionRun& run, RunSummary& summary, int jobs)
        : r_(run), summary_(summary), alongside_(jobs > 1),
          threads_(static_cast<std::size_t>(std::max(1, jobs))) {}
    void Run();

private:
    void RunOneByOne();
    void RunSideBySide();
    // Side by side: every selected database's step begun, in list order, and the feed order.
    void BeginAll();
    bool StopRequested() const { return r_.runner_.StopRequested(); }
    // Side by side: the pool's feed, and the wait for a job's end.
    long long StillNeeds(std::size_t k) const;
    bool Fits(std::size_t k, long long& free) const;
    bool TakeNext(std::unique_lock<std::mutex>& lock, std::size_t& k);
    void LeaveOutForSpace(std::size_t k, long long free);
    void Work();
    void Tell(std::unique_lock<std::mutex>& lock);
    void TellOverdue();
    bool WaitFor(Job& job);
    ToolRunResult Reported(Job& job);
    void SettleAlongside(Job& job);
    // A job's tools on any thread under the loop's control (the fast way's copy, or the pipe).
    platform::ProcessResult StartTools(Job& job);
    // A job's end, however it ran: its warnings and its fast way's findings with its tools.
    void Settle(Job& job, const ToolRunResult& run, double seconds);
    bool RunAndSettleHere(int index);
    void ShowProgressOf(const std::string& path);
    // One by one: the database at `index` begun and its tools started on a thread of their own
    // (`atTurn`: its block's head, notes and start told first, as its turn has come), the next
    // selected one after `index` started so, AwaitAhead waiting for them on the host's thread
    // with the keep-alive calls and the progress, and SettleAhead ending one that a stop left
    // waiting.
    void StartOne(int index, bool atTurn);
    void StartAhead(int index);
    ToolRunResult AwaitAhead(Job& job);
    void SettleAhead();
    void WriteHead(Job& job);
    void TellStart(Job& job);

    ConversionRun& r_;
    RunSummary& summary_;
    const bool alongside_;
    const std::size_t threads_;
    std::vector<Job> list_;
    std::vector<std::size_t> order_; // the feed order, into list_
    std::vector<long long> sizes_;   // the sources' sizes
    std::size_t next_ = 0;           // in order_
    platform::RunControl control_;
    // What a stop still waits for among the tools started on threads (their stopOverdue, said on
    // the host's thread by the one who waits for them).
    std::mutex overdueMutex_;
    std::optional<std::string> overdue_;
    bool overdueTold_ = false;
    RunProgress progress_;       // one by one: what the keep-alive calls report
    std::optional<Ahead> ahead_; // one by one: the database whose tools run
    std::mutex m_;
    std::condition_variable cv_;
};

void ConversionRun::Jobs::BeginAll() {
    const TDatabaseCatalogue& catalogue = r_.parts_.catalogue;
    for (int i = 0; i < catalogue.Count(); ++i) {
        if (catalogue.Entry(i).Selected()) {
            Job job;
            job.step = r_.BeginStep(catalogue.Entry(i).Path);
            job.backup = BackupProgress(job.step.command.backupLogPath);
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

void ConversionRun::Jobs::WriteHead(Job& job) {
    if (job.headWritten)
        return;
    job.headWritten = true;
    for (const auto& l : r_.BlockHead(job.step.path))
        r_.host_.AppendLog(l);
}

// One by one: the step's notes, and a front end told of its start when something starts.
void ConversionRun::Jobs::TellStart(Job& job) {
    if (job.told)
        return;
    job.told = true;
    for (const auto& l : job.step.notes)
        r_.host_.AppendLog(l);
    if (r_.parts_.hooks.OnStepStart && job.step.run)
        r_.parts_.hooks.OnStepStart(job.step.path);
}

void ConversionRun::Jobs::ShowProgressOf(const std::string& path) {
    progress_.database = summary_.taken;
    progress_.databases = std::max(progress_.databases, summary_.taken);
    progress_.path = path;
    progress_.outputBytes = 0;
    progress_.sourceBytes = std::max(0LL, platform::FileSize(path));
    progress_.databaseStart = Clock::now();
    progress_.phase = {};
}

// The space a job still needs: its source's size less what its output already holds (the free
// space that a disk shows counts what finished jobs took).
long long ConversionRun::Jobs::StillNeeds(std::size_t k) const {
    const long long written = std::max(0LL, platform::FileSize(list_[k].step.command.workingPath));
    return std::max(0LL, sizes_[k] - written);
}

// Whether job k fits beside the running ones; the free space when it does not.
bool ConversionRun::Jobs::Fits(std::size_t k, long long& free) const {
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
void ConversionRun::Jobs::LeaveOutForSpace(std::size_t k, long long free) {
    ConversionStep& st = list_[k].step;
    st.Refuse(msg::TooLittleSpace(msg::Shown(platform::FullPath(st.outputDir)),
                                  Megabytes(std::max(0LL, free)), Megabytes(sizes_[k])));
    st.run = false;
}

// The next job to start, in feed order, once it fits; false when none is left (or a stop).
bool ConversionRun::Jobs::TakeNext(std::unique_lock<std::mutex>& lock, std::size_t& k) {
    for (;;) {
        while (next_ < order_.size() && !list_[order_[next_]].Runs())
            ++next_;
        if (next_ >= order_.size() || StopRequested())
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

void ConversionRun::Jobs::Work() {
    for (;;) {
        std::size_t k = 0;
        {
            std::unique_lock<std::mutex> lock(m_);
            if (!TakeNext(lock, k))
                return;
        }
        Job& job = list_[k];
        auto result = StartTools(job);
        const std::lock_guard<std::mutex> lock(m_);
        job.result = std::move(result);
        job.end = Clock::now();
        job.done = true;
        cv_.notify_all();
    }
}

// On the caller's thread: the starts as they happen, and what runs.
void ConversionRun::Jobs::Tell(std::unique_lock<std::mutex>& lock) {
    std::vector<std::string> starts;
    std::vector<RunProgress> running;
    for (std::size_t k = 0; k < list_.size(); ++k) {
        Job& j = list_[k];
        if (j.started && !j.announced) {
            j.announced = true;
            starts.push_back(j.step.path);
        }
        if (j.started && !j.done) {
            RunProgress p;
            p.database = static_cast<int>(k) + 1;
            p.databases = static_cast<int>(list_.size());
            p.path = j.step.path;
            p.databaseStart = j.start;
            p.outputBytes = std::max(0LL, platform::FileSize(j.step.command.workingPath));
            j.backup.Update();
            p.phase = j.backup.Phase();
            running.push_back(std::move(p));
        }
    }
    lock.unlock();
    for (const auto& s : starts)
        if (r_.parts_.hooks.OnStepStart)
            r_.parts_.hooks.OnStepStart(s);
    if (!running.empty())
        r_.host_.JobsRunning(running);
    lock.lock();
}

// Once, on the host's thread: the tools that a stop still waits for, 5 s after it.
void ConversionRun::Jobs::TellOverdue() {
    std::optional<std::string> overdue;
    {
        const std::lock_guard<std::mutex> lock(overdueMutex_);
        overdue.swap(overdue_);
    }
    if (!overdue || overdueTold_)
        return;
    overdueTold_ = true;
    r_.host_.AppendLog(msg::StoppedToolsStillRunning(*overdue));
    r_.host_.StopOverdue(*overdue);
}

// Waits for the job's pipeline to end; false when a stop left it out or unfinished.
bool ConversionRun::Jobs::WaitFor(Job& job) {
    std::unique_lock<std::mutex> lock(m_);
    if (StopRequested() && !job.started)
        return false;
    while (job.Runs() && !job.done) {
        cv_.wait_for(lock, std::chrono::milliseconds(100));
        Tell(lock);
        lock.unlock();
        TellOverdue();
        lock.lock();
        if (StopRequested() && !job.started)
            break;
    }
    Tell(lock);
    return job.done || !job.Runs();
}

// What a job's pipeline did, as a run on this thread reports it.
ToolRunResult ConversionRun::Jobs::Reported(Job& job) {
    if (!job.step.run)
        return {};
    if (job.step.command.commandText.empty()) // as one by one: the empty command
        return r_.runner_.RunToolCommand(ToolCommandOf(""), true);
    job.warnings.Feed(job.result.output);
    return r_.runner_.ReportRun(std::move(job.result), true);
}

// Side by side: the job's pipeline waited for and settled. After a stop no job starts; the
// ones that had started (in feed order, so not only the first of the list) are waited for and
// settled, the others left out.
void ConversionRun::Jobs::SettleAlongside(Job& job) {
    if (!WaitFor(job)) {
        summary_.stopped = true;
        return;
    }
    ++summary_.taken;
    WriteHead(job);
    for (const auto& l : job.step.notes)
        r_.host_.AppendLog(l);
    const ToolRunResult run = Reported(job);
    Settle(job, run, job.done ? std::chrono::duration<double>(job.end - job.start).count() : 0);
}

platform::ProcessResult ConversionRun::Jobs::StartTools(Job& job) {
    const ConversionStep& step = job.step;
    return step.fast ? r_.RunFastUpgrade(step, job.fast, control_)
                     : CommandRunner::Start(ToolCommandOf(step.command.commandText,
                                                          step.command.environmentAdditions),
                                            &control_);
}

void ConversionRun::Jobs::Settle(Job& job, const ToolRunResult& tools, double seconds) {
    StepRun run;
    static_cast<ToolRunResult&>(run) = tools;
    run.warnings = job.warnings.Lines();
    run.fast = std::move(job.fast);
    r_.Settle(job.step, run, seconds, summary_);
}

// One by one: the database's step begun and its tools started (unless they started early), its
// tools waited for, the next database started, and this one settled; false when the run stops
// there.
bool ConversionRun::Jobs::RunAndSettleHere(int index) {
    ++summary_.taken;
    if (!ahead_ || ahead_->index != index)
        StartOne(index, true);
    Job job;
    const ToolRunResult run = AwaitAhead(job);
    if (!run.stopped && !StopRequested())
        StartAhead(index);
    Settle(job, run, std::chrono::duration<double>(job.end - job.start).count());
    return !run.stopped && !StopRequested();
}

void ConversionRun::Jobs::StartAhead(int index) {
    const TDatabaseCatalogue& catalogue = r_.parts_.catalogue;
    int next = index + 1;
    while (next < catalogue.Count() && !catalogue.Entry(next).Selected())
        ++next;
    if (next < catalogue.Count())
        StartOne(next, false);
}

void ConversionRun::Jobs::StartOne(int index, bool atTurn) {
    Ahead& a = ahead_.emplace();
    a.index = index;
    const std::string path = r_.parts_.catalogue.Entry(index).Path;
    a.job.step.path = path;
    if (atTurn) {
        ShowProgressOf(path);
        // The head before the probe, so it shows while the probe runs.
        WriteHead(a.job);
    }
    a.job.step = r_.BeginStep(path);
    if (atTurn)
        TellStart(a.job);
    if (!a.job.Runs())
        return;
    a.job.start = Clock::now();
    a.job.started = true;
    a.result = std::async(std::launch::async, [this, &job = a.job] { return StartTools(job); });
}

// The job's block as its turn comes, and its tools waited for with the keep-alive calls and the
// progress that a tool run on this thread reports.
ToolRunResult ConversionRun::Jobs::AwaitAhead(Job& job) {
    Ahead& a = *ahead_;
    ShowProgressOf(a.job.step.path);
    WriteHead(a.job);
    TellStart(a.job);
    ToolRunResult run;
    if (a.job.Runs()) {
        const ProgressWatch watch{&progress_, a.job.step.command.workingPath,
                                  a.job.step.command.backupLogPath};
        progress_.databaseStart = a.job.start;
        run = r_.runner_.RunOperation(
            [&a, this](const platform::RunControl& control) {
                while (a.result.wait_for(std::chrono::milliseconds(30)) !=
                       std::future_status::ready) {
                    if (control.keepAlive)
                        control.keepAlive();
                    TellOverdue();
                }
                platform::ProcessResult result = a.result.get();
                a.job.warnings.Feed(result.output);
                return result;
            },
            true, nullptr, &watch);
        a.job.end = Clock::now();
    } else {
        run = Reported(a.job);
        a.job.start = a.job.end = Clock::now();
    }
    job = std::move(a.job);
    ahead_.reset();
    return run;
}

// A stop while a result was asked ended the early job's tools too: they are waited for and the
// job settled, so that what it wrote goes as any stopped step's does.
void ConversionRun::Jobs::SettleAhead() {
    if (!ahead_)
        return;
    Job job;
    ++summary_.taken;
    const ToolRunResult run = AwaitAhead(job);
    Settle(job, run, std::chrono::duration<double>(job.end - job.start).count());
}

void ConversionRun::Jobs::Run() {
    control_.stopRequested = [this] { return StopRequested(); };
    control_.stopOverdue = [this](const std::string& stillRunning) {
        const std::lock_guard<std::mutex> lock(overdueMutex_);
        overdue_ = stillRunning;
    };
    progress_.databases = r_.parts_.catalogue.SelectedCount();
    progress_.runStart = Clock::now();
    if (alongside_)
        RunSideBySide();
    else
        RunOneByOne();
}

// One by one, input handled while a tool runs may change the list: it is read afresh at every
// turn and never past the end it had when the run began. Every tool of the run reports its
// progress, not only the pipes.
void ConversionRun::Jobs::RunOneByOne() {
    const ProgressWatch watch{&progress_, {}, {}};
    const CommandRunner::Watching watching(r_.runner_, watch);
    // A run that ends by an exception (a host that failed) does not wait for the tools started
    // on a thread to run to their end: they are ended, and what they wrote stays under its
    // working name, as a killed run's does.
    const ScopeExit endEarlyStart([this] {
        if (std::uncaught_exceptions() > 0 && ahead_ && ahead_->result.valid())
            r_.runner_.RequestStop();
    });
    const TDatabaseCatalogue& catalogue = r_.parts_.catalogue;
    const int count = catalogue.Count();
    for (int i = 0; i < count; ++i) {
        // A database started early is the next to settle, whatever the list says now.
        if (ahead_)
            i = ahead_->index;
        else if (i >= catalogue.Count() || !catalogue.Entry(i).Selected())
            continue;
        // After a stop no database starts.
        if (StopRequested() || !RunAndSettleHere(i)) {
            summary_.stopped = true;
            break;
        }
    }
    SettleAhead();
}

// Side by side, the list is what was begun: its pipelines run on the pool, and each is settled
// here in list order.
void ConversionRun::Jobs::RunSideBySide() {
    BeginAll();
    WorkerPool pool(threads_, [this] { Work(); });
    for (Job& job : list_)
        SettleAlongside(job);
    pool.Join();
    summary_.stopped |= StopRequested();
}

void ConversionRun::RunJobs(int jobs, RunSummary& summary) {
    Jobs(*this, summary, jobs).Run();
}

} // namespace odslift
