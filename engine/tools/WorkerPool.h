// The threads that run work side by side, for the probes of a scan and the jobs of a run alike:
// each thread runs the same work until the work finds nothing left to take; the pool waits for
// them when it is joined or goes, on every path out of its scope (a return, an exception).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace odslift {

class WorkerPool {
public:
    WorkerPool(std::size_t workers, const std::function<void()>& work) {
        threads_.reserve(workers);
        for (std::size_t t = 0; t < workers; ++t)
            threads_.emplace_back(work);
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool() { Join(); }

    void Join() {
        for (auto& t : threads_)
            if (t.joinable())
                t.join();
    }

    // As many workers as the machine runs at once, and no more than there are tasks.
    static std::size_t ForTasks(std::size_t tasks) {
        return std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), tasks);
    }

private:
    std::vector<std::thread> threads_;
};

} // namespace odslift
