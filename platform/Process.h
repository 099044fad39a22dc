// Processes: a command line run with its output on a pipe, the program's folder and
// environment, the interpreter it runs its tools through.
#pragma once

#include "Os.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace odslift::platform {

struct ProcessResult {
    enum class Failure {
        None,        // the process ran; output and exitStatus are valid
        PipeFailed,  // no pipe could be made; nothing was started
        StartFailed, // the pipe existed but the process could not be started
    };
    Failure failure = Failure::None;
    std::error_code error; // the native code of a failure (GetLastError / errno)
    std::string errorText; // the system's text for it, trailing blanks and full stops cut
    std::string output;    // raw bytes, every 256-byte chunk cut at its first zero byte
    int exitStatus = 0;    // POSIX: a signal's death shows as 128 + signal number
    bool stopped = false;  // the run was ended on request (RunControl::stopRequested)
};

// What the caller of a run does while the command runs. Both are called on the calling
// thread, never on another: the output is read on a thread of the platform's own.
struct RunControl {
    // Every few tens of milliseconds while the command runs (a window handles its events).
    std::function<void()> keepAlive;
    // Asked as often; once true, the command's whole process tree is ended. POSIX: SIGTERM to
    // its process group, SIGKILL 2 s later if it is still there. Windows: its job is ended.
    std::function<bool()> stopRequested;
    // Once, when the command's output has not ended 5 s after the stop: what still runs
    // ("gbak (4711), odslift-cmd (4710)"; empty when the system cannot tell).
    std::function<void(const std::string& stillRunning)> stopOverdue;
    // When set, hears the output as it arrives: the bytes read since its last call, on the
    // calling thread as keepAlive is, and once more with the rest after the output ended. The
    // result's output holds it all the same.
    std::function<void(std::string_view fresh)> output;
};

// Starts `commandLine` with stdout and stderr both on the write end of one pipe, stdin
// inherited, reads the pipe in 256-byte chunks until it ends, then waits without a limit.
// Windows: CreateProcessW splits the line itself; the additions go into the program's own
// environment for the call and are restored right after. POSIX: the line is split the same
// way (a quoted first token, else up to the first blank; the rest, from that blank on, is the
// single argument), the child runs in a new session without a controlling terminal, and the
// additions exist only in the child's environment.
ProcessResult RunCommandLine(std::string_view commandLine, const EnvironmentAdditions& additions,
                             const RunControl* control = nullptr);

// Splits a command line into program and the rest as CreateProcessW does: a leading quoted
// token (quotes removed) or everything up to the first blank; the rest starts at that blank
// (after the closing quote for a quoted token) and is kept verbatim.
std::pair<std::string, std::string> SplitCommandLine(std::string_view commandLine);

// The folder of the running executable, with a trailing separator.
std::string ProgramFolder();
// This process's id, and whether a process of `pid` runs now (a process that is gone, or an id
// never given, does not).
int CurrentProcessId();
bool ProcessRuns(int pid);

std::optional<std::string> GetEnv(const std::string& name);
// An empty optional removes the variable.
void SetEnv(const std::string& name, const std::optional<std::string>& value);

// Makes sure descriptors 0, 1 and 2 are open (onto /dev/null where one is closed), so that a
// pipe made later never lands on a standard descriptor. POSIX only; nothing on Windows.
void EnsureStandardDescriptors();

// The interpreter that the program runs its tools through when COMSPEC is unset (Linux: the
// odslift-cmd beside the program), quoted when its path holds a blank, so that the start of
// a command line splits where it should. Windows: the system's own, always set.
std::string DefaultInterpreter(const std::string& programFolder);

} // namespace odslift::platform
