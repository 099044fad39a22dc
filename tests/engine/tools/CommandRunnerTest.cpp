/*
 * Runs a real child process through CommandRunner and checks what the host's log, the caller's
 * captured lines, the returned result and the host's busy count hold afterwards. The runner
 * reports to the RecordingHost by callbacks, so most tests start one command and then read what
 * the host recorded. The start of a command depends on COMSPEC, which the fixture points at a
 * working interpreter and two tests override to make the start fail. SplitLines, the rule for
 * cutting text into lines, is checked on its own at the end.
 */
#include "tools/CommandRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace odslift;
using namespace odslift::test;

namespace {

class CommandRunnerTest : public ::testing::Test {
protected:
    // Members are built in this order: COMSPEC is set before the runner exists, and the host is
    // built before the runner that is given it.
    ScopedEnv comspec{"COMSPEC", InterpreterPath()};
    RecordingHost host;
    CommandRunner runner{host};

    // The arguments are joined to the path as plain text, so a test whose text has blanks or
    // control escapes puts its own quotes around it.
    ToolCommand Child(const std::string& args, EnvironmentAdditions env = {}) {
        return ToolCommandOf(TestChildPath() + " " + args, std::move(env));
    }
};

struct OutputCase {
    const char* name;
    const char* printed; // escapes as testchild decodes them
    // One text with its line ends as the child wrote them, after the noise is taken out.
    std::string logged;
    // The same output cut into lines, with the noise still in it.
    LineList captured;
};

// The filter touches the log alone. In the second case the match runs from "can't" through "not
// found", so the log keeps "gbak: " and the line end, while the capture still has the whole
// message.
TEST_F(CommandRunnerTest, LogsFilteredOutputAndCapturesItRaw) {
    const std::string noise =
        "can't format message 13:247 -- message file /fb/firebird.msg not found";
    // Backslashes in the printed column are doubled so that the child, not the compiler, turns
    // them into bytes; the expected columns hold the bytes themselves. In the zero byte case
    // everything after the zero is lost, the line end too, so both columns end at "ab".
    const OutputCase cases[] = {
        {"nothing", "", "", {}},
        {"noise on the second of three lines",
         "first\\ngbak: can't format message 13:247 -- message file /fb/firebird.msg not "
         "found\\nthird\\n",
         "first\ngbak: \nthird\n",
         {"first", "gbak: " + noise, "third"}},
        {"one match spans two messages and the line between",
         "a\\nX: can't format message 12:345 -- message file m not found\\nordinary\\n"
         "Y: can't format message 12:345 -- message file m not found\\nb",
         "a\nX: \nb",
         {"a", "X: can't format message 12:345 -- message file m not found", "ordinary",
          "Y: can't format message 12:345 -- message file m not found", "b"}},
        {"a code with two digits after the colon stays",
         "can't format message 13:24 -- message file m not found",
         "can't format message 13:24 -- message file m not found",
         {"can't format message 13:24 -- message file m not found"}},
        {"CR LF endings", "a\\r\\nb\\r\\n", "a\r\nb\r\n", {"a", "b"}},
        {"two line ends in a row", "a\\n\\nb\\rc", "a\n\nb\rc", {"a", "", "b", "c"}},
        {"a zero byte cuts its chunk", "ab\\0cd\\n", "ab", {"ab"}},
#ifndef _WIN32 // a single-byte ANSI code page has no invalid bytes
        {"invalid bytes become replacement characters",
         "x\\xff\\xfey",
         "x\xEF\xBF\xBD\xEF\xBF\xBDy",
         {"x\xEF\xBF\xBD\xEF\xBF\xBDy"}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host serves all cases, so the log and the event count start afresh here. The busy
        // count is left alone and must be back at 0 after the loop.
        host.log.clear();
        host.pendingEventCalls = 0;
        // Old content shows that a run replaces the list instead of adding to it; the case that
        // prints nothing must leave it empty.
        LineList capture{"old content"};
        const auto result = runner.RunToolCommand(Child(std::string("print \"") + c.printed + "\""),
                                                  true, &capture);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exitStatus, 0);
        // Even a run without output logs one entry, an empty one. This must be an ASSERT, because
        // the next check reads log[0].
        ASSERT_EQ(host.log.size(), 1u);
        EXPECT_EQ(host.log[0], c.logged);
        EXPECT_EQ(capture, c.captured);
        EXPECT_EQ(host.pendingEventCalls, 1);
    }
    EXPECT_EQ(host.busy, 0);
}

#ifndef _WIN32 // needs a multibyte code page, which the locale gives on Linux
// Decoding each read by itself would see half a character at the end of the first read and the
// other half at the start of the second, and neither half is valid alone.
TEST_F(CommandRunnerTest, MultibyteCharacterSplitBetweenReadsStaysWhole) {
    // 255 ASCII bytes put the two bytes of "ż" on both sides of the first 256-byte read.
    const std::string text = std::string(255, 'a') + "ż" + std::string(300, 'b') + "ó";
    LineList capture;
    runner.RunToolCommand(Child("print \"" + text + "\""), false, &capture);
    ASSERT_EQ(capture.size(), 1u);
    EXPECT_EQ(capture[0], text);
    EXPECT_TRUE(host.log.empty()); // logging off: nothing logged, no events processed
    EXPECT_EQ(host.pendingEventCalls, 0);
}
#endif

// The same runner gives 3 and then 0, so a status is not carried over from the run before.
TEST_F(CommandRunnerTest, ReturnsTheExitStatus) {
    EXPECT_EQ(runner.RunToolCommand(Child("exit 3"), false).exitStatus, 3);
    EXPECT_EQ(runner.RunToolCommand(Child("exit 0"), false).exitStatus, 0);
}

// With logging on, this failed start leaves one entry with empty text, which is not the same as an
// empty log. The capture is emptied although no child ran, so a caller cannot mistake old lines
// for new output.
TEST_F(CommandRunnerTest, UnsetComspecFailsToStartAndLogsOneEmptyLine) {
    ScopedEnv unset("COMSPEC", std::nullopt);
    LineList capture{"old"};
    const auto result = runner.RunToolCommand(Child("print hello"), true, &capture);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(host.log, std::vector<std::string>{""});
    EXPECT_TRUE(capture.empty());
    EXPECT_EQ(host.busy, 0);
}

// With logging off, a failed start shows only in the result's started flag.
TEST_F(CommandRunnerTest, WrongComspecFailsToStartQuietly) {
    ScopedEnv wrong("COMSPEC", std::string("/nonexistent/interpreter"));
    const auto result = runner.RunToolCommand(Child("print hello"), false);
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(host.log.empty());
}

// One name is missing from this process and the other already has a value, so both adding and
// replacing are covered. The last two checks read this process's own environment, which must be as
// it was before the runs.
TEST_F(CommandRunnerTest, EnvironmentAdditionsReachOnlyTheChild) {
    ScopedEnv absent("ODSLIFT_TEST_ADDED", std::nullopt);
    ScopedEnv present("ODSLIFT_TEST_REPLACED", std::string("program"));
    LineList a, b;
    runner.RunToolCommand(Child("env ODSLIFT_TEST_ADDED", {{"ODSLIFT_TEST_ADDED", "child-only"}}),
                          false, &a);
    runner.RunToolCommand(
        Child("env ODSLIFT_TEST_REPLACED", {{"ODSLIFT_TEST_REPLACED", "replaced"}}), false, &b);
    EXPECT_EQ(a, LineList{"ODSLIFT_TEST_ADDED=child-only"});
    EXPECT_EQ(b, LineList{"ODSLIFT_TEST_REPLACED=replaced"});
    EXPECT_FALSE(platform::GetEnv("ODSLIFT_TEST_ADDED").has_value());
    EXPECT_EQ(platform::GetEnv("ODSLIFT_TEST_REPLACED"), "program");
}

// The outer run raises busy to 1, logs, and then lets the host process events, from which the
// inner run starts. That run takes busy to 2 and back to 1, so 1 is seen on both sides of it, and
// 0 only once the outer run returns.
TEST_F(CommandRunnerTest, NestedRunsKeepTheBusyStateUntilTheOutermostEnds) {
    std::vector<int> busyDuringNested;
    host.onPendingEvents = [&] {
        host.onPendingEvents = nullptr;
        busyDuringNested.push_back(host.busy);
        runner.RunToolCommand(Child("print inner"), true);
        busyDuringNested.push_back(host.busy);
    };
    runner.RunToolCommand(Child("print outer"), true);
    EXPECT_EQ(busyDuringNested, (std::vector<int>{1, 1}));
    EXPECT_EQ(host.maxBusy, 2);
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.log, (std::vector<std::string>{"outer", "inner"}));
}

// The exception passes through the runner to its caller, and the busy state must be undone on the
// way. A maximum of 1 proves that it had been raised, without which the final 0 would say nothing.
TEST_F(CommandRunnerTest, BusyStateEndsWhenTheHostThrows) {
    host.onAppendLog = [](const std::string&) { throw std::runtime_error("window gone"); };
    EXPECT_THROW(runner.RunToolCommand(Child("print x"), true), std::runtime_error);
    EXPECT_EQ(host.busy, 0);
    EXPECT_EQ(host.maxBusy, 1);
}

#ifndef _WIN32
// EXPECT_EXIT runs this in a process of its own, so the lowered limit and the used-up descriptors
// do not reach the other tests. The outcome travels back as the exit code. Logging is off, yet
// this failure must still be logged.
TEST_F(CommandRunnerTest, PipeFailureIsLoggedWithTheSystemText) {
    // With no descriptor left, the pipe cannot be made.
    auto starved = [this] {
        // A low limit lets the loop below use up the descriptors after a few dozen calls.
        rlimit lim{64, 64};
        setrlimit(RLIMIT_NOFILE, &lim);
        while (dup(0) >= 0) {
        }
        const auto r = runner.RunToolCommand(Child("print x"), false);
        const bool ok = !r.started && host.log.size() == 1 &&
                        host.log[0] == "Błąd podczas uruchamiania procesu: Too many open files" &&
                        host.busy == 0;
        std::_Exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(starved(), ::testing::ExitedWithCode(0), "");
}
#endif

// CR LF is one line end, but LF CR is two, which gives the empty line in the middle of "a\n\rb". A
// line end closes its line and opens no new one, so "a\r" is one line and "\n" is one empty line,
// while an empty text has no lines at all.
TEST(SplitLines, LineEnds) {
    EXPECT_EQ(SplitLines(""), LineList{});
    EXPECT_EQ(SplitLines("\n"), LineList{""});
    EXPECT_EQ(SplitLines("a\r\n\r\nb"), (LineList{"a", "", "b"}));
    EXPECT_EQ(SplitLines("a\n\rb"), (LineList{"a", "", "b"}));
    EXPECT_EQ(SplitLines("a\r"), LineList{"a"});
}

} // namespace
