/*
 * Runs kit tools with their version switch and records which ones cannot be used. TryTools picks
 * the runnable tools not tried before, hands them to worker threads and turns each one's exit
 * status and output into a verdict through JudgeToolTry, which compares PrintedVersion with
 * ExpectedToolVersion. Verdicts are kept by tool path under one mutex, so Failed, Failures and
 * FailedTools can be asked from other threads; they report only what earlier TryTools calls have
 * recorded.
 */
#include "conversion/ToolTrial.h"

#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/Platform.h"
#include "platform/TextUtil.h"
#include "tools/CommandRunner.h"
#include "tools/Text.h"
#include "tools/WorkerPool.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>

namespace odslift {
namespace {

// "25" or "2_5" to its kit's version ("2.5"); empty for anything else.
std::string VersionOfDigits(const std::string& digits) {
    for (const auto& k : Kits) {
        std::string folder(k.folder);
        // The second form drops the folder's second character, so "2_5" also matches "25"; this
        // relies on a major version of one digit.
        if (digits == folder || digits == folder.substr(0, 1) + folder.substr(2))
            return std::string(k.version);
    }
    return {};
}

// The statuses with which a program's loader, not the program, ends: the interpreter's for a
// command it cannot find, POSIX's for a file it cannot run, and Windows' for a DLL, an entry
// point or an image it cannot load.
bool LoaderStatus(int status) {
    if (HostOs != OsType::Windows)
        return status == 126 || status == 127;
    // Windows statuses of this kind arrive as negative ints: 0xC0000135 is -1073741515, so the
    // comparison needs the unsigned value.
    const auto s = static_cast<unsigned>(status);
    return status == 9009 || s == 0xC0000135u || s == 0xC0000139u || s == 0xC000007Bu ||
           s == 0xC0000142u || s == 0xC0000417u;
}

} // namespace

std::string ExpectedToolVersion(const std::string& tool) {
    // The kit's tools are named with "/" in commands, and with the system's separator in paths.
    auto bin = tool.find("/bin/");
    if (bin == std::string::npos)
        bin = tool.find("\\bin\\");
    if (bin == std::string::npos)
        return {};
    // Everything before "/bin/" must be a kit folder's name, as in "5_0/bin/gbak"; with a longer
    // path in front no version is expected.
    std::string folder = VersionOfDigits(tool.substr(0, bin));
    const std::string name = tool.substr(tool.find_last_of("/\\") + 1);
    const auto digits = name.find_first_of("0123456789");
    if (folder.empty() || digits == std::string::npos)
        return folder;
    // For "gbak30" no character follows the digits, so the length comes out huge and substr cuts
    // it at the end of the name; for "gbak30.exe" it stops at the dot.
    const std::string named =
        VersionOfDigits(name.substr(digits, name.find_first_not_of("0123456789", digits) - digits));
    // The versions are compared as text, which orders them rightly while their numbers have one
    // digit: "3.0" sorts before "5.0".
    return named.empty() ? folder : std::min(folder, named);
}

std::string PrintedVersion(const LineList& lines) {
    for (const auto& l : lines) {
        // Leaving out the first letter finds both "version" and "Version".
        const auto word = l.find("ersion");
        if (word == std::string::npos)
            continue;
        // "LI-V5.0.4.1812", "WI-V3.0.11", "ODSLIFT-STANDIN-V5.0": the V and its first two numbers.
        for (auto v = l.find('V', word); v != std::string::npos; v = l.find('V', v + 1)) {
            std::size_t at = v + 1;
            // Reads digits from `at` and leaves `at` on the first character after them, so the
            // calls for major and minor continue one another.
            const auto digits = [&] {
                const std::size_t from = at;
                while (at < l.size() && std::isdigit(static_cast<unsigned char>(l[at])))
                    ++at;
                return l.substr(from, at - from);
            };
            const std::string major = digits();
            // A V not followed by a number and a dot is no version; the search goes on with the
            // next V of the line.
            if (major.empty() || at >= l.size() || l[at] != '.')
                continue;
            ++at;
            const std::string minor = digits();
            if (!minor.empty())
                return major + "." + minor;
        }
    }
    return {};
}

std::optional<UnstartableTool> JudgeToolTry(const std::string& tool, bool started, bool timedOut,
                                            int exitStatus, const LineList& lines) {
    UnstartableTool u;
    u.tool = tool;
    u.status = exitStatus;
    u.said = platform::ShownText(detail::FirstSaidLine(lines));
    const std::string version = PrintedVersion(lines);
    // A printed version outweighs a loader status: a tool that ended with 127 but named its
    // version did start, and is judged by that version. Other exit statuses decide nothing here.
    if (!started || timedOut || (version.empty() && LoaderStatus(exitStatus))) {
        u.cause = timedOut ? UnstartableTool::Cause::NoAnswer : UnstartableTool::Cause::DidNotStart;
        return u;
    }
    if (version.empty()) {
        u.cause = UnstartableTool::Cause::NoVersion;
        return u;
    }
    u.expected = ExpectedToolVersion(tool);
    if (!u.expected.empty() && version != u.expected) {
        u.cause = UnstartableTool::Cause::WrongVersion;
        u.said = version;
        return u;
    }
    return std::nullopt;
}

void ToolTrial::TryTools(const std::vector<std::string>& tools,
                         const std::function<void()>& waiting,
                         std::chrono::milliseconds timeLimit) {
    // A tool that is not there is left out without being marked as tried, so a later call tries it
    // once it exists. Duplicates in `tools` are run once.
    std::vector<std::string> untried;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& t : tools)
            if (!tried_.count(t) && platform::IsRunnableFile(t) &&
                std::find(untried.begin(), untried.end(), t) == untried.end())
                untried.push_back(t);
    }
    if (untried.empty())
        return;
    // isql without a database reads its statements from stdin: an empty script of its own ends it.
    const std::string empty = detail::WriteTemporaryScript("odslift-empty", "");
    // `taking` guards only `next` and `done`; the verdicts have mutex_.
    std::mutex taking;
    std::condition_variable ended;
    std::size_t next = 0, done = 0;
    auto tryOne = [&](const std::string& tool) {
        const bool isql = FileNameOf(tool).rfind("isql", 0) == 0;
        ToolCommand command = ToolCommandOf(
            tool + " -z" + (isql ? " -i \"" + PathForCommand(empty, HostOs) + "\"" : ""));
        command.switchLetter = 'c';
        // Counted from the tool's own start, so time spent waiting for a free worker is not held
        // against it.
        const auto deadline = std::chrono::steady_clock::now() + timeLimit;
        bool timedOut = false;
        platform::RunControl control;
        control.stopRequested = [&] {
            // Once the deadline has passed the answer stays true, and the same flag later tells
            // JudgeToolTry that the tool gave no answer.
            timedOut = timedOut || std::chrono::steady_clock::now() > deadline;
            return timedOut;
        };
        platform::ProcessResult run = CommandRunner::Start(command, &control);
        platform::DecodeAnsiInPlace(run.output);
        LineList lines = SplitLines(run.output);
        if (run.failure != platform::ProcessResult::Failure::None)
            lines.insert(lines.begin(), run.errorText);
        const auto failed =
            JudgeToolTry(tool, run.failure == platform::ProcessResult::Failure::None,
                         timedOut || run.stopped, run.exitStatus, lines);
        // Taken only to record the verdict, never while the tool runs. A tool that passed is
        // marked as tried too, so it is not run again.
        const std::lock_guard<std::mutex> lock(mutex_);
        tried_.insert(tool);
        if (failed)
            failed_[tool] = *failed;
    };
    {
        // The pool is declared before `lock`, so at the end of the block `taking` is released
        // before the pool is destroyed: each worker needs it once more to see that no tool is
        // left.
        WorkerPool pool(WorkerPool::ForTasks(untried.size()), [&] {
            for (;;) {
                std::string tool;
                {
                    const std::lock_guard<std::mutex> lock(taking);
                    if (next >= untried.size())
                        return;
                    tool = untried[next++];
                }
                tryOne(tool);
                // Counted after tryOne has stored its verdict, so when `done` reaches the number
                // of tools every result is in place.
                const std::lock_guard<std::mutex> lock(taking);
                ++done;
                ended.notify_all();
            }
        });
        std::unique_lock<std::mutex> lock(taking);
        while (done < untried.size()) {
            // Wakes when a tool ends or after 30 ms, whichever is first; the loop condition is
            // checked again, so an early wake does no harm.
            ended.wait_for(lock, std::chrono::milliseconds(30));
            // Released during the callback, so that workers can take and finish tools however long
            // it lasts.
            lock.unlock();
            if (waiting)
                waiting();
            lock.lock();
        }
    }
    // Only now has every isql that reads the script ended.
    platform::RemoveFile(empty);
}

std::optional<UnstartableTool> ToolTrial::Failed(const std::string& tool) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto f = failed_.find(tool);
    if (f == failed_.end())
        return std::nullopt;
    // A copy made under the lock, so it stays valid while other threads record more verdicts.
    return f->second;
}

std::vector<UnstartableTool> ToolTrial::Failures() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<UnstartableTool> all;
    for (const auto& [tool, f] : failed_)
        all.push_back(f);
    return all;
}

std::set<std::string> ToolTrial::FailedTools() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> tools;
    for (const auto& [tool, f] : failed_)
        tools.insert(tool);
    return tools;
}

} // namespace odslift
