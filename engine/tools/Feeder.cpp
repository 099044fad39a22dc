/*
 * Queues offered tasks, runs them on the pool's threads and records how far each has got. Work
 * moves a task from waiting to running to ran, or to dropped, and Await rereads that state until
 * it is settled. One mutex guards queue, states, running count and stop flag; one condition
 * variable serves workers and waiters alike, so every change wakes them all.
 */
#include "tools/Feeder.h"

#include <algorithm>
#include <utility>

namespace odslift {

Feeder::Feeder(std::size_t threads, Run run, Pick pick)
    : run_(std::move(run)), pick_(std::move(pick)), pool_(threads, [this] { Work(); }) {}

Feeder::~Feeder() {
    {
        // Without the mutex, a worker between its check of the flag and its wait could miss the
        // wake-up, and Join would not return.
        const std::lock_guard<std::mutex> lock(m_);
        stopped_ = true;
    }
    cv_.notify_all();
    pool_.Join();
}

Feeder::State& Feeder::Of(std::size_t task) {
    // Task 5 on an empty list makes six states, the first five Unknown. Growing may move them, so
    // don't keep the returned reference.
    if (task >= states_.size())
        states_.resize(task + 1, State::Unknown);
    return states_[task];
}

Feeder::State Feeder::At(std::size_t task) const {
    return task < states_.size() ? states_[task] : State::Unknown;
}

bool Feeder::Started(std::size_t task) const {
    const State s = At(task);
    return s == State::Running || s == State::Ran;
}

bool Feeder::Ended(std::size_t task) const {
    const State s = At(task);
    return s == State::Ran || s == State::Dropped;
}

void Feeder::Offer(const std::vector<std::size_t>& tasks) {
    {
        const std::lock_guard<std::mutex> lock(m_);
        for (const std::size_t task : tasks) {
            Of(task) = State::Waiting;
            waiting_.push_back(task);
        }
    }
    cv_.notify_all();
}

void Feeder::Work() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stopped_) {
        if (waiting_.empty()) {
            cv_.wait(lock);
            continue;
        }
        const Choice c = pick_(waiting_, running_);
        if (c.kind == Choice::Kind::Stop) {
            stopped_ = true;
            cv_.notify_all();
            break;
        }
        if (c.kind == Choice::Kind::Wait) {
            // The time limit has pick asked again even when its answer depends on something that
            // changes without a notification.
            cv_.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        const auto at = std::find(waiting_.begin(), waiting_.end(), c.task);
        if (at == waiting_.end())
            continue; // not one that waits: asked again
        waiting_.erase(at);
        if (c.kind == Choice::Kind::Drop) {
            Of(c.task) = State::Dropped;
            cv_.notify_all();
            continue;
        }
        Of(c.task) = State::Running;
        ++running_;
        // Already off the queue and counted, the task can run unlocked while other workers pick
        // and Await looks.
        lock.unlock();
        run_(c.task);
        lock.lock();
        Of(c.task) = State::Ran;
        --running_;
        cv_.notify_all();
    }
}

Feeder::End Feeder::Await(std::size_t task, std::chrono::milliseconds every,
                          const std::function<void()>& tick) {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        const State s = At(task);
        if (s == State::Ran)
            return End::Ran;
        if (s == State::Dropped)
            return End::Dropped;
        // A task still running after a stop is waited for, since it will reach Ran.
        if (stopped_ && s != State::Running)
            return End::NeverStarts;
        cv_.wait_for(lock, every);
        if (tick) {
            lock.unlock();
            tick();
            lock.lock();
        }
    }
}

} // namespace odslift
