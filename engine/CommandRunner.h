#pragma once

#include "IEngineHost.h"
#include "Types.h"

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
    // The restore's own warning lines ("gbak: WARNING:..."), one per warning.
    std::vector<std::string> warnings;
};

// Splits output into lines: a line ends at CR, LF or CR LF; a last line without an end counts;
// an end at the very end adds no empty line.
TLineList SplitLines(std::string_view text);

// Runs every tool through the command interpreter named by COMSPEC and reports only through
// the host.
class TCommandRunner {
public:
    explicit TCommandRunner(IEngineHost& host) : host_(host) {}

    // Runs COMSPEC + `commandText` (read at every call). With `logOutput` the output, cleaned
    // of missing-message noise, goes to the log as one text and events are processed once;
    // `capture`, when given, receives the raw output split into lines. The busy state is on
    // for the whole call, on every path.
    ToolRunResult RunToolCommand(const std::string& commandText, bool logOutput,
                                 TLineList* capture = nullptr,
                                 const EnvironmentAdditions& environmentAdditions = {});

    // As RunToolCommand, for a step of several parts that `operation` runs itself under the
    // control it is given (the keep-alive calls, the stop, the overdue stop).
    ToolRunResult RunOperation(
        const std::function<platform::ProcessResult(const platform::RunControl&)>& operation,
        bool logOutput, TLineList* capture = nullptr);

    // What RunToolCommand does with a run that has ended: the error line of a pipe that
    // could not be made, the decoded output into `capture` and, with `logOutput`, cleaned
    // into the log. For a run that the caller started through the platform itself.
    ToolRunResult ReportRun(platform::ProcessResult run, bool logOutput,
                            TLineList* capture = nullptr);

    // Ends the running tool's process tree (and every tool started until ResetStop()).
    void RequestStop() { stop_ = true; }
    bool StopRequested() const { return stop_; }
    void ResetStop() { stop_ = false; }

    // What the keep-alive calls report about the conversion around the runs; the runner adds
    // the run's own time and the output file's size. Null outside a conversion.
    TRunProgress* Progress = nullptr;
    std::string ProgressOutputPath; // the file whose size is reported
    // The backup's message file, whose lines tell the table it is at (none: no phase).
    std::string ProgressBackupLogPath;

private:
    IEngineHost& host_;
    std::atomic<bool> stop_{false}; // may be set from a signal handler
};

} // namespace odslift
