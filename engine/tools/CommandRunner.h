// The one runner of the program's tools: every tool starts here, through the command interpreter
// that COMSPEC names (read at every start), and reports only through the host.
#pragma once

#include "odslift/IEngineHost.h"
#include "odslift/Types.h"
#include "tools/ToolCommand.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace odslift {

struct ToolRunResult {
    bool started = false; // false: no pipe, or the interpreter could not be started
    int exitStatus = -1;  // the interpreter's exit status when started
    bool stopped = false; // ended on request, with its whole process tree
    std::string tail;     // the output's last few kilobytes, decoded and unfiltered
};

// Splits output into lines: a line ends at CR, LF or CR LF; a last line without an end counts;
// an end at the very end adds no empty line.
LineList SplitLines(std::string_view text);

// What the keep-alive calls report of a conversion around a run: the runner adds the run's own
// time, the output file's size and the backup's phase.
struct ProgressWatch {
    RunProgress* progress = nullptr; // none: the run's own time only
    std::string outputPath;          // the file whose size is reported
    // The backup's message file, whose lines tell the table it is at (none: no phase).
    std::string backupLogPath;
};

class CommandRunner {
public:
    explicit CommandRunner(IEngineHost& host) : host_(host) {}

    // Starts `command` and waits for it under `control`, on any thread: the one place where the
    // program starts a process. Reports nothing.
    static platform::ProcessResult Start(const ToolCommand& command,
                                         const platform::RunControl* control = nullptr);

    // Runs `command` on the host's thread. With `logOutput` the output, cleaned of
    // missing-message noise, goes to the log as one text and events are processed once;
    // `capture`, when given, receives the raw output split into lines. The busy state is on for
    // the whole call, on every path.
    // `watch`: what the keep-alive calls report (none: what a Watching in force says, else the
    // run's own time only). `onOutput`, when set, hears the raw output as it arrives (see
    // platform::RunControl::output), for a tool whose every line matters the moment it is printed.
    ToolRunResult RunToolCommand(const ToolCommand& command, bool logOutput,
                                 LineList* capture = nullptr, const ProgressWatch* watch = nullptr,
                                 const std::function<void(std::string_view)>& onOutput = {});

    // As RunToolCommand, for a step of several parts that `operation` runs itself (through Start)
    // under the control it is given (the keep-alive calls, the stop, the overdue stop).
    ToolRunResult RunOperation(
        const std::function<platform::ProcessResult(const platform::RunControl&)>& operation,
        bool logOutput, LineList* capture = nullptr, const ProgressWatch* watch = nullptr,
        const std::function<void(std::string_view)>& onOutput = {});

    // What RunToolCommand does with a run that has ended: the error line of a pipe that could not
    // be made, the decoded output into `capture` and, with `logOutput`, cleaned into the log. For a
    // run that a job started on a thread of its own.
    ToolRunResult ReportRun(platform::ProcessResult run, bool logOutput,
                            LineList* capture = nullptr);

    // Ends the running tool's process tree (and every tool started until ResetStop()).
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    void ResetStop() { stop_ = false; }

    // For as long as it lives, every run of `runner` without a watch of its own reports `watch`
    // (a conversion's progress, for the tools that run between its databases' pipes).
    class Watching {
    public:
        Watching(CommandRunner& runner, const ProgressWatch& watch)
            : runner_(runner), before_(runner.watching_) {
            runner_.watching_ = &watch;
        }
        Watching(const Watching&) = delete;
        Watching& operator=(const Watching&) = delete;
        ~Watching() { runner_.watching_ = before_; }

    private:
        CommandRunner& runner_;
        const ProgressWatch* before_;
    };

private:
    IEngineHost& host_;
    const ProgressWatch* watching_ = nullptr;
    std::atomic<bool> stop_{false}; // may be set from a signal handler
};

} // namespace odslift
