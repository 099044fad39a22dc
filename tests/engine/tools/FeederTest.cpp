// The feeder on real threads: how many tasks run at once, the order its pick gives, a pick that
// waits, a task dropped or never started after a stop, and the caller's tick while it waits.
#include "tools/Feeder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace odslift {
namespace {

using namespace std::chrono_literals;
using Kind = Feeder::Choice::Kind;

Feeder::Choice First(const std::vector<std::size_t>& waiting, std::size_t) {
    return {Kind::Start, waiting.front()};
}

TEST(Feeder, AtMostItsThreadsRunAtOnceAndEveryTaskIsAwaitedInTurn) {
    std::mutex m;
    std::condition_variable cv;
    int running = 0, most = 0;
    std::vector<int> ran(6, 0);
    {
        Feeder feeder(
            2,
            [&](std::size_t task) {
                std::unique_lock<std::mutex> lock(m);
                most = std::max(most, ++running);
                cv.notify_all();
                // The first two wait for each other: both threads are used.
                if (task < 2)
                    cv.wait(lock, [&] { return most == 2; });
                ++ran[task];
                --running;
            },
            First);
        for (std::size_t t = 0; t < 6; ++t)
            feeder.Offer(t);
        for (std::size_t t = 0; t < 6; ++t)
            EXPECT_EQ(feeder.Await(t, 10ms, {}), Feeder::End::Ran) << t;
    }
    EXPECT_EQ(most, 2);
    EXPECT_EQ(ran, std::vector<int>(6, 1));
}

TEST(Feeder, ItsPickChoosesTheOrderAmongTasksOfferedTogether) {
    std::vector<std::size_t> order;
    Feeder feeder(
        1, [&](std::size_t task) { order.push_back(task); },
        [](const std::vector<std::size_t>& waiting, std::size_t) -> Feeder::Choice {
            return {Kind::Start, *std::max_element(waiting.begin(), waiting.end())};
        });
    feeder.Offer({0, 1, 2});
    for (std::size_t t = 0; t < 3; ++t)
        EXPECT_EQ(feeder.Await(t, 10ms, {}), Feeder::End::Ran);
    const std::lock_guard<std::mutex> lock(feeder.Mutex());
    EXPECT_EQ(order, (std::vector<std::size_t>{2, 1, 0}));
}

// A pick that waits is asked again; one that drops or stops ends tasks that never ran.
TEST(Feeder, ADroppedTaskAndOnesAStopLeavesWaiting) {
    std::atomic<int> runs{0};
    std::atomic<bool> allOffered{false};
    Feeder feeder(
        1, [&](std::size_t) { ++runs; },
        [&](const std::vector<std::size_t>& waiting, std::size_t) -> Feeder::Choice {
            if (!allOffered)
                return {Kind::Wait};
            switch (waiting.front()) {
            case 0:
                return {Kind::Start, 0};
            case 1:
                return {Kind::Drop, 1};
            default:
                return {Kind::Stop};
            }
        });
    for (std::size_t t = 0; t < 4; ++t)
        feeder.Offer(t);
    allOffered = true;
    EXPECT_EQ(feeder.Await(0, 10ms, {}), Feeder::End::Ran);
    EXPECT_EQ(feeder.Await(1, 10ms, {}), Feeder::End::Dropped);
    EXPECT_EQ(feeder.Await(3, 10ms, {}), Feeder::End::NeverStarts);
    EXPECT_EQ(feeder.Await(2, 10ms, {}), Feeder::End::NeverStarts);
    EXPECT_EQ(runs.load(), 1);
    const std::lock_guard<std::mutex> lock(feeder.Mutex());
    EXPECT_TRUE(feeder.Started(0) && feeder.Ended(0));
    EXPECT_TRUE(!feeder.Started(1) && feeder.Ended(1));
    EXPECT_TRUE(!feeder.Started(2) && !feeder.Ended(2));
}

TEST(Feeder, TheCallerIsTickedOnItsOwnThreadWhileATaskRuns) {
    std::atomic<int> ticks{0};
    const auto caller = std::this_thread::get_id();
    bool tickedHere = true;
    Feeder feeder(
        1,
        [&](std::size_t) {
            // Ends only once the caller has been ticked three times.
            while (ticks.load() < 3)
                std::this_thread::sleep_for(1ms);
        },
        First);
    feeder.Offer(0);
    EXPECT_EQ(feeder.Await(0, 5ms,
                           [&] {
                               tickedHere &= std::this_thread::get_id() == caller;
                               ++ticks;
                           }),
              Feeder::End::Ran);
    EXPECT_GE(ticks.load(), 3);
    EXPECT_TRUE(tickedHere);
}

} // namespace
} // namespace odslift
