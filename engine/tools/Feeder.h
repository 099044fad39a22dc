// Tasks fed to threads, at most a number of them at once, and waited for on the caller's thread.
// The caller offers each task (by its number) as soon as it is ready; the feeder's threads ask
// `pick` which offered task comes next and `run` it; the caller waits for the end of whichever
// task it settles next (Await), its own `tick` called all the while. What `pick` and the tasks
// share with the caller is guarded by the feeder's mutex, which `pick` is called under.
#pragma once

#include "tools/WorkerPool.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace odslift {

class Feeder {
public:
    // What comes next of the offered tasks that wait: one starts, one ends without running
    // (it is dropped), none yet (asked again when a task ends, is offered, or 200 ms later), or
    // none any more (the tasks that wait never start).
    struct Choice {
        enum class Kind { Start, Drop, Wait, Stop } kind;
        std::size_t task = 0;
    };
    // Under the feeder's mutex: `waiting` in the order offered, `running` how many run now.
    using Pick =
        std::function<Choice(const std::vector<std::size_t>& waiting, std::size_t running)>;
    // On a feeder's thread, the mutex not held.
    using Run = std::function<void(std::size_t task)>;

    Feeder(std::size_t threads, Run run, Pick pick);
    // Nothing more starts; the tasks that run are waited for.
    ~Feeder();
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

    std::mutex& Mutex() { return m_; }
    void Offer(std::size_t task) { Offer(std::vector<std::size_t>{task}); }
    // All at once: the first pick sees every one of them.
    void Offer(const std::vector<std::size_t>& tasks);

    enum class End { Ran, Dropped, NeverStarts };
    // Until the task ran or was dropped, or nothing starts any more and it did not start;
    // `tick` every `every`, the mutex not held.
    End Await(std::size_t task, std::chrono::milliseconds every, const std::function<void()>& tick);
    // Under the mutex: whether the task started, and whether it ended (ran or was dropped).
    bool Started(std::size_t task) const;
    bool Ended(std::size_t task) const;

private:
    enum class State : unsigned char { Unknown, Waiting, Running, Ran, Dropped };
    State& Of(std::size_t task);
    State At(std::size_t task) const;
    void Work();

    const Run run_;
    const Pick pick_;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::size_t> waiting_;
    std::vector<State> states_; // by task
    std::size_t running_ = 0;
    bool stopped_ = false; // nothing starts any more
    WorkerPool pool_;      // last: its threads go first
};

} // namespace odslift
