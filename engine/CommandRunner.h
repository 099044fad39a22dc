#pragma once

#include "IEngineHost.h"
#include "Types.h"

#include <string>

namespace odslift {

struct ToolRunResult {
    bool started = false; // false: no pipe, or the interpreter could not be started
    int exitStatus = -1;  // the interpreter's exit status when started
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

    IEngineHost& Host() { return host_; }

private:
    IEngineHost& host_;
};

} // namespace odslift
