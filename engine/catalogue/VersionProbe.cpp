/*
 * Asks gstat for the header of a database file and turns the printed ODS into a VersionCode, for
 * one file or for many at once. Both ways build the command with ProbeCommand and hand the output
 * lines to ClassifyGstatOutput and MissingMessageFile. ProbeDatabase runs through the caller's
 * CommandRunner, while ProbeSideBySide starts its processes from worker threads that share an
 * index and a counter under one mutex.
 */
#include "catalogue/VersionProbe.h"
#include "tools/WorkerPool.h"

#include "tools/NameBridge.h"
#include "tools/ToolCommand.h"

#include "odslift/ToolPaths.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace odslift {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

VersionCode ClassifyGstatOutput(const LineList& lines) {
    if (lines.empty())
        return VersionCode::Unknown;
    // An older file than the tool reads: "Wrong ODS version, expected 13, encountered 11".
    constexpr std::string_view Encountered = "encountered ";
    // Only the first line is looked at for this message, and all that follows the word goes to
    // GenerationOfOds.
    if (const auto at = lines[0].find(Encountered); at != std::string::npos)
        return GenerationOfOds(std::string_view(lines[0]).substr(at + Encountered.size()));
    constexpr std::string_view Label = "ODS version";
    for (const auto& line : lines) {
        const std::string_view text = TrimBlanks(line);
        // A line shorter than the label is no danger: substr cuts the length to what is there, and
        // the comparison fails.
        if (text.substr(0, Label.size()) == Label)
            return GenerationOfOds(TrimBlanks(text.substr(Label.size())));
    }
    return VersionCode::Unknown;
}

std::string MissingMessageFile(const LineList& lines) {
    constexpr std::string_view Head = "can't format message ";
    constexpr std::string_view Middle = " -- message file ";
    constexpr std::string_view Tail = " not found";
    for (const auto& line : lines) {
        const auto h = line.find(Head);
        if (h == std::string::npos)
            continue;
        const auto m = line.find(Middle, h + Head.size());
        // Searched from the end, so that a path which itself holds " not found" is kept whole.
        const auto t = line.rfind(Tail);
        if (m != std::string::npos && t != std::string::npos && t > m + Middle.size())
            return line.substr(m + Middle.size(), t - m - Middle.size());
    }
    return {};
}

ToolCommand ProbeCommand(const std::string& path, OsType os) {
    ToolCommand command =
        ToolCommandOf(ProbeToolPath(os) + " -h \"" + PathForCommand(path, os) + "\"");
    command.switchLetter = 'c';
    return command;
}

ProbeResult ProbeDatabase(CommandRunner& runner, const std::string& path) {
    ProbeResult result;
    if (!IsPathSafeForCommand(path) || !platform::FileExists(path))
        return result;
    const NameBridge name(path);
    LineList lines;
    runner.RunToolCommand(ProbeCommand(name.Path()), false, &lines);
    result.code = ClassifyGstatOutput(lines);
    result.missingMessageFile = MissingMessageFile(lines);
    result.bridgeError = name.Error();
    return result;
}

std::vector<SideBySideProbe> ProbeSideBySide(const std::vector<std::string>& paths,
                                             const std::function<void(int done)>& waiting,
                                             std::chrono::seconds timeLimit) {
    // Sized before the workers start: each writes only to the slot of its own index, so the
    // results need no lock.
    std::vector<SideBySideProbe> results(paths.size());
    std::mutex m;
    std::condition_variable cv;
    std::size_t next = 0;
    int done = 0;
    auto probeOne = [&](std::size_t i) {
        const std::string& path = paths[i];
        if (!IsPathSafeForCommand(path) || !platform::FileExists(path))
            return;
        // The time runs from the start of this file's own probe, not from the time it spent
        // waiting for a worker.
        const auto deadline = std::chrono::steady_clock::now() + timeLimit;
        platform::RunControl control;
        control.stopRequested = [deadline] { return std::chrono::steady_clock::now() > deadline; };
        const NameBridge name(path);
        platform::ProcessResult run = CommandRunner::Start(ProbeCommand(name.Path()), &control);
        results[i].notAnswering = run.stopped;
        platform::DecodeAnsiInPlace(run.output);
        const LineList lines = SplitLines(run.output);
        // The output of a stopped run may be cut short, so its code stays Unknown.
        if (!run.stopped)
            results[i].result.code = ClassifyGstatOutput(lines);
        results[i].result.missingMessageFile = MissingMessageFile(lines);
        results[i].result.bridgeError = name.Error();
    };
    auto worker = [&] {
        for (;;) {
            std::size_t i;
            {
                const std::lock_guard<std::mutex> lock(m);
                if (next >= paths.size())
                    return;
                i = next++;
            }
            probeOne(i);
            // A path that probeOne turned away is counted too, or the loop below would never reach
            // paths.size().
            const std::lock_guard<std::mutex> lock(m);
            ++done;
            cv.notify_all();
        }
    };
    WorkerPool pool(WorkerPool::ForTasks(paths.size()), worker);
    // Declared after the pool, so on return the mutex is released before the pool is destroyed,
    // and a worker can still take it to see that no path is left.
    std::unique_lock<std::mutex> lock(m);
    while (done < static_cast<int>(paths.size())) {
        // Wakes for a finished file as well as after the 30 ms. With no paths the loop is not
        // entered and `waiting` is not called.
        cv.wait_for(lock, std::chrono::milliseconds(30));
        const int now = done;
        // The callback runs without the lock, on a copy of the count, so a slow one does not hold
        // up the workers.
        lock.unlock();
        if (waiting)
            waiting(now);
        lock.lock();
    }
    return results;
}

VersionCode ProbeDatabaseVersion(CommandRunner& runner, const std::string& path) {
    return ProbeDatabase(runner, path).code;
}

} // namespace odslift
