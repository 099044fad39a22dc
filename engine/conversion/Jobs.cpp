// The loop over a run's databases, one for every way they run: each database in list order is
// taken, its tools run on a feeder's thread and are waited for on the host's thread, and it is
// settled. One by one (a feeder of one thread), a database's step begins as its turn comes (its
// head written first, so that it shows while the probe runs); once its tools end, the next
// database's step begins and its tools start while this result is asked, and its block follows
// when this one is written. Side by side, every step begins before the first starts, the
// pipelines are fed largest source first to as many threads as there are jobs, each where the
// disk has room for it beside the running ones, and each block is written in list order as its
// pipeline ends.
#include "conversion/ConversionRun.h"
#include "odslift/ToolPaths.h"
#include "platform/RunGuard.h"
#include "tools/BackupProgress.h"
#include "tools/Feeder.h"
#include "tools/ScopeExit.h"
#include "tools/StepDiagnosis.h"
#include "words/Messages.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>

namespace odslift {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Job {
    int entry = 0; // in the catalogue
    ConversionStep step;
    long long size = 0;       // the source's, as the step began
    FastWayRun fast;          // what its fast way found as it ran
    RestoreWarnings warnings; // the restore's own warnings, read from its tools' output
    bool headWritten = false;
    std::size_t notesTold = 0; // its notes written so far
    bool startTold = false;    // a front end told of its start
    platform::ProcessResult result;
    BackupProgress backup;
    bool fed = false; // offered to the feeder (its step runs a command)
    Clock::time_point offered, start, end;
    bool Runs() const { return step.run && !step.command.commandText.empty(); }
};

} // namespace

class ConversionRun::Jobs {
public:
    Jobs(ConversionRun& run, RunSummary& summary, int jobs)
        : r_(run), summary_(summary), alongside_(jobs > 1),
          threads_(static_cast<std::size_t>(std::max(1, jobs))) {}
    void Run();

private:
    bool StopRequested() const { return r_.runner_.StopRequested(); }
    // The step of the catalogue's `entry` begun and (with `offer`) its tools offered to the
    // feeder (`atTurn`: one by one as its turn comes, its head written first and its notes and
    // start told before its tools start).
    void Begin(Feeder& feeder, int entry, bool atTurn, bool offer = true);
    // One by one: the next selected database after list_[k] (the first for none) begun, never
    // past the end the list had when the run began; false when there is none.
    bool BeginAfter(Feeder& feeder, std::optional<std::size_t> k, bool atTurn);
    // Side by side: every selected database's step begun, in list order, then all offered.
    void BeginAll(Feeder& feeder);
    // Under the feeder's mutex: which waiting job starts, largest source first, once the disk
    // has room for it beside the running ones.
    Feeder::Choice Pick(const Feeder& feeder, const std::vector<std::size_t>& waiting,
                        std::size_t running);
    long long StillNeeds(std::size_t k) const;
    bool Fits(const Feeder& feeder, std::size_t k, long long& free) const;
    void LeaveOutForSpace(std::size_t k, long long free);
    // On a feeder's thread: the job's tools (the fast way's copy, or the pipe).
    void RunTools(Feeder& feeder, std::size_t k);
    // The job's tools waited for: one by one its block first and the keep-alive calls and the
    // progress that a tool run on this thread reports; side by side what runs, then its block.
    // None when a stop left it unstarted.
    ToolRunResult AwaitHere(Feeder& feeder, std::size_t k);
    std::optional<ToolRunResult> AwaitAlongside(Feeder& feeder, std::size_t k);
    void WriteHead(Job& job);
    void WriteNotes(Job& job);
    void TellStart(Job& job);
    // One by one: the `number`th database of the run is `path`.
    void ShowProgressOf(const std::string& path, int number);
    void Tell(Feeder& feeder);
    void TellOverdue();
    // What a job's pipeline did, as a run on this thread reports it.
    ToolRunResult Reported(Job& job);
    // A job's end, however it ran: its warnings and its fast way's findings with its tools.
    void Settle(Job& job, const ToolRunResult& run);

    ConversionRun& r_;
    RunSummary& summary_;
    const bool alongside_;
    const std::size_t threads_;
    // Every job begun, in list order; room for the whole list is made before the first, so that
    // a job begun later never moves those that run (read and grown under the feeder's mutex).
    std::vector<Job> list_;
    std::vector<bool> announced_; // side by side: a front end told of its start
    int entries_ = 0;             // the catalogue's entries as the run began
    platform::RunControl control_;
    // What a stop still waits for among the tools started on threads (their stopOverdue, said on
    // the host's thread by the one who waits for them).
    std::mutex overdueMutex_;
    std::optional<std::string> overdue_;
    bool overdueTold_ = false;
    RunProgress progress_; // one by one: what the keep-alive calls report
};

void ConversionRun::Jobs::Begin(Feeder& feeder, int entry, bool atTurn, bool offer) {
    Job job;
    job.entry = entry;
    job.step.path = r_.parts_.catalogue.Entry(entry).Path;
    if (atTurn) {
        ShowProgressOf(job.step.path, summary_.taken + 1);
        // The head before the probe, so it shows while the probe runs.
        WriteHead(job);
    }
    job.step = r_.BeginStep(job.step.path);
    job.size = platform::FileSize(job.step.path);
    job.backup = BackupProgress(job.step.command.backupLogPath);
    if (atTurn)
        TellStart(job);
    job.offered = Clock::now();
    job.fed = job.Runs();
    std::size_t k = 0;
    {
        const std::lock_guard<std::mutex> lock(feeder.Mutex());
        k = list_.size();
        list_.push_back(std::move(job));
    }
    if (list_[k].fed && offer)
        feeder.Offer(k);
}

bool ConversionRun::Jobs::BeginAfter(Feeder& feeder, std::optional<std::size_t> k, bool atTurn) {
    const TDatabaseCatalogue& catalogue = r_.parts_.catalogue;
    const int end = std::min(entries_, catalogue.Count());
    for (int i = k ? list_[*k].entry + 1 : 0; i < end; ++i)
        if (catalogue.Entry(i).Selected()) {
            Begin(feeder, i, atTurn);
            return true;
        }
    return false;
}

void ConversionRun::Jobs::BeginAll(Feeder& feeder) {
    const TDatabaseCatalogue& catalogue = r_.parts_.catalogue;
    for (int i = 0; i < entries_; ++i)
        if (catalogue.Entry(i).Selected())
            Begin(feeder, i, false, false);
    announced_.assign(list_.size(), false);
    // Offered together once all have begun, so that the first to start is the largest.
    std::vector<std::size_t> fed;
    for (std::size_t k = 0; k < list_.size(); ++k)
        if (list_[k].fed)
            fed.push_back(k);
    feeder.Offer(fed);
}

// The space a job still needs: its source's size less what its output already holds (the free
// space that a disk shows counts what finished jobs took).
long long ConversionRun::Jobs::StillNeeds(std::size_t k) const {
    const long long written = std::max(0LL, platform::FileSize(list_[k].step.command.workingPath));
    return std::max(0LL, list_[k].size - written);
}

// Whether job k fits beside the running ones; the free space when it does not.
bool ConversionRun::Jobs::Fits(const Feeder& feeder, std::size_t k, long long& free) const {
    const auto space = platform::FreeSpace(list_[k].step.outputDir);
    if (!space || list_[k].size < 0)
        return true; // the system cannot tell: as a run of one, it is tried
    long long reserved = 0;
    for (std::size_t j = 0; j < list_.size(); ++j)
        if (feeder.Started(j) && !feeder.Ended(j))
            reserved += StillNeeds(j);
    free = *space - reserved;
    return free >= list_[k].size;
}

// Nothing runs and the job still does not fit: it is not started.
void ConversionRun::Jobs::LeaveOutForSpace(std::size_t k, long long free) {
    ConversionStep& st = list_[k].step;
    st.Refuse(msg::TooLittleSpace(msg::Shown(platform::FullPath(st.outputDir)),
                                  Megabytes(std::max(0LL, free)), Megabytes(list_[k].size)));
    st.run = false;
}

Feeder::Choice ConversionRun::Jobs::Pick(const Feeder& feeder,
                                         const std::vector<std::size_t>& waiting,
                                         std::size_t running) {
    using Kind = Feeder::Choice::Kind;
    // One by one the next job starts as soon as it is offered: its step has just checked the
    // disk, and nothing else runs.
    if (!alongside_)
        return {Kind::Start, waiting.front()};
    if (StopRequested())
        return {Kind::Stop};
    // The pipelines are fed largest source first, so that a set of unequal databases does not
    // end with one long job alone; equal sizes keep list order.
    const std::size_t k =
        *std::max_element(waiting.begin(), waiting.end(), [this](std::size_t a, std::size_t b) {
            return list_[a].size < list_[b].size;
        });
    long long free = 0;
    if (Fits(feeder, k, free))
        return {Kind::Start, k};
    // It waits for a running job to end (or to write more of its output).
    if (running > 0)
        return {Kind::Wait};
    LeaveOutForSpace(k, free);
    return {Kind::Drop, k};
}

void ConversionRun::Jobs::RunTools(Feeder& feeder, std::size_t k) {
    Job* job = nullptr;
    {
        const std::lock_guard<std::mutex> lock(feeder.Mutex());
        job = &list_[k];
        job->start = Clock::now();
    }
    const ConversionStep& step = job->step;
    platform::ProcessResult result =
        step.fast ? RunFastUpgrade(step, job->fast, control_, r_.CopyCount())
                  : CommandRunner::Start(
                        ToolCommandOf(step.command.commandText, step.command.environmentAdditions),
                        &control_);
    const std::lock_guard<std::mutex> lock(feeder.Mutex());
    job->result = std::move(result);
    job->end = Clock::now();
}

void ConversionRun::Jobs::WriteHead(Job& job) {
    if (job.headWritten)
        return;
    job.headWritten = true;
    for (const auto& l : r_.BlockHead(job.step.path))
        r_.host_.AppendLog(l);
}

// The step's notes not yet written.
void ConversionRun::Jobs::WriteNotes(Job& job) {
    for (; job.notesTold < job.step.notes.size(); ++job.notesTold)
        r_.host_.AppendLog(job.step.notes[job.notesTold]);
}

// One by one: the step's notes, and a front end told of its start when something starts.
void ConversionRun::Jobs::TellStart(Job& job) {
    WriteNotes(job);
    if (job.startTold)
        return;
    job.startTold = true;
    if (r_.parts_.hooks.OnStepStart && job.step.run)
        r_.parts_.hooks.OnStepStart(job.step.path);
}

void ConversionRun::Jobs::ShowProgressOf(const std::string& path, int number) {
    progress_.database = number;
    progress_.databases = std::max(progress_.databases, number);
    progress_.path = path;
    progress_.outputBytes = 0;
    progress_.sourceBytes = std::max(0LL, platform::FileSize(path));
    progress_.databaseStart = Clock::now();
    progress_.phase = {};
}

// Side by side, on the host's thread: the starts as they happen, and what runs.
void ConversionRun::Jobs::Tell(Feeder& feeder) {
    std::vector<std::string> starts;
    std::vector<RunProgress> running;
    {
        const std::lock_guard<std::mutex> lock(feeder.Mutex());
        for (std::size_t k = 0; k < list_.size(); ++k) {
            if (!feeder.Started(k))
                continue;
            Job& j = list_[k];
            if (!announced_[k]) {
                announced_[k] = true;
                starts.push_back(j.step.path);
            }
            if (feeder.Ended(k))
                continue;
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
    for (const auto& s : starts)
        if (r_.parts_.hooks.OnStepStart)
            r_.parts_.hooks.OnStepStart(s);
    if (!running.empty())
        r_.host_.JobsRunning(running);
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

ToolRunResult ConversionRun::Jobs::Reported(Job& job) {
    if (!job.step.run)
        return {};
    if (job.step.command.commandText.empty()) // as a tool run here: the empty command
        return r_.runner_.RunToolCommand(ToolCommandOf(""), true);
    job.warnings.Feed(job.result.output);
    return r_.runner_.ReportRun(std::move(job.result), true);
}

ToolRunResult ConversionRun::Jobs::AwaitHere(Feeder& feeder, std::size_t k) {
    Job& job = list_[k];
    ShowProgressOf(job.step.path, summary_.taken);
    WriteHead(job);
    TellStart(job);
    if (!job.fed) {
        job.start = job.end = Clock::now();
        return Reported(job);
    }
    const ProgressWatch watch{&progress_, job.step.command.workingPath,
                              job.step.command.backupLogPath};
    progress_.databaseStart = job.offered;
    return r_.runner_.RunOperation(
        [&](const platform::RunControl& control) {
            feeder.Await(k, 30ms, [&] {
                if (control.keepAlive)
                    control.keepAlive();
                TellOverdue();
            });
            const std::lock_guard<std::mutex> lock(feeder.Mutex());
            job.warnings.Feed(job.result.output);
            return std::move(job.result);
        },
        true, nullptr, &watch);
}

std::optional<ToolRunResult> ConversionRun::Jobs::AwaitAlongside(Feeder& feeder, std::size_t k) {
    Job& job = list_[k];
    // A job's step is the pick's while it waits (a job left out for space): it is read once the
    // feeder is done with it.
    if (job.fed && feeder.Await(k, 100ms, [&] {
            Tell(feeder);
            TellOverdue();
        }) == Feeder::End::NeverStarts)
        return std::nullopt;
    Tell(feeder);
    WriteHead(job);
    WriteNotes(job);
    return Reported(job);
}

void ConversionRun::Jobs::Settle(Job& job, const ToolRunResult& tools) {
    StepRun run;
    static_cast<ToolRunResult&>(run) = tools;
    run.warnings = job.warnings.Lines();
    run.fast = std::move(job.fast);
    const bool ran = job.end > job.start;
    r_.Settle(job.step, run, ran ? std::chrono::duration<double>(job.end - job.start).count() : 0,
              summary_);
}

void ConversionRun::Jobs::Run() {
    control_.stopRequested = [this] { return StopRequested(); };
    control_.stopOverdue = [this](const std::string& stillRunning) {
        const std::lock_guard<std::mutex> lock(overdueMutex_);
        overdue_ = stillRunning;
    };
    const TDatabaseCatalogue& catalogue = r_.parts_.catalogue;
    entries_ = catalogue.Count();
    list_.reserve(static_cast<std::size_t>(entries_));
    progress_.databases = catalogue.SelectedCount();
    progress_.runStart = Clock::now();
    // One by one, every tool of the run reports its progress, not only the pipes.
    const ProgressWatch watch{&progress_, {}, {}};
    std::optional<CommandRunner::Watching> watching;
    if (!alongside_)
        watching.emplace(r_.runner_, watch);
    Feeder feeder(
        threads_, [this, &feeder](std::size_t k) { RunTools(feeder, k); },
        [this, &feeder](const std::vector<std::size_t>& waiting, std::size_t running) {
            return Pick(feeder, waiting, running);
        });
    // A run that ends by an exception (a host that failed) does not wait for the tools started
    // on a thread to run to their end: they are ended, and what they wrote stays under its
    // working name, as a killed run's does.
    const ScopeExit endStarted([this] {
        if (std::uncaught_exceptions() > 0)
            r_.runner_.RequestStop();
    });
    if (alongside_)
        BeginAll(feeder);
    // One by one, input handled while a tool runs may change the list: it is read afresh at
    // every turn, and a database started early is the next to settle, whatever the list says
    // now. After a stop no database starts: the ones begun are settled, the others left out.
    for (std::size_t k = 0;; ++k) {
        if (k == list_.size() &&
            (alongside_ || StopRequested() ||
             !BeginAfter(feeder, k ? std::optional(k - 1) : std::nullopt, true)))
            break;
        if (!alongside_) {
            ++summary_.taken;
            const ToolRunResult run = AwaitHere(feeder, k);
            if (!run.stopped && !StopRequested())
                BeginAfter(feeder, k, false);
            Settle(list_[k], run);
            summary_.stopped |= run.stopped || StopRequested();
        } else if (const auto run = AwaitAlongside(feeder, k)) {
            ++summary_.taken;
            Settle(list_[k], *run);
        } else {
            summary_.stopped = true;
        }
    }
    summary_.stopped |= StopRequested();
}

void ConversionRun::RunJobs(int jobs, RunSummary& summary) {
    Jobs(*this, summary, jobs).Run();
}

} // namespace odslift
