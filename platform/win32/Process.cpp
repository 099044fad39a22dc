#include "../Platform.h"
#include "../TextUtil.h"
#include "Wide.h"

#include <cstdio>
#include <cstring>
#include <io.h>
#include <mutex>
#include <optional>
#include <shellapi.h>

namespace odslift::platform {
namespace {

ProcessResult Failed(ProcessResult::Failure failure, DWORD err) {
    ProcessResult r;
    r.failure = failure;
    r.error = std::error_code(static_cast<int>(err), std::system_category());
    r.errorText = SystemErrorText(r.error);
    return r;
}

// Puts the additions into the program's own environment for the start of a child and puts
// back the earlier state (earlier value, or absent) when it goes, on every path.
class EnvironmentOverride {
public:
    explicit EnvironmentOverride(const EnvironmentAdditions& additions) {
        for (const auto& [name, value] : additions) {
            saved_.emplace_back(name, GetEnv(name));
            SetEnv(name, value);
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;
    ~EnvironmentOverride() { Restore(); }
    void Restore() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            SetEnv(it->first, it->second);
        saved_.clear();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

namespace {

// A job that ends every process in it when its last handle closes: ours, at the end of the run
// or when the program itself ends, killed or not. Null where the program runs in a job that
// forbids it; the tools then run as before.
HANDLE NewKillOnCloseJob() {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    return job;
}

// Starts the line with a hidden window, standard input the program's own, standard output and
// error on `output` (inheritable only for the start, under the start lock: a child that another
// thread starts meanwhile would otherwise hold it too, and this run's output would not end
// before that child does), suspended until it is in `job`. The system's error when it cannot.
DWORD StartInJob(std::string_view commandLine, const EnvironmentAdditions& additions, HANDLE output,
                 HANDLE job, PROCESS_INFORMATION& pi) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = output;
    si.hStdError = output;
    std::wstring line = Widen(commandLine); // CreateProcessW may write into its buffer
    line.push_back(L'\0');
    BOOL started = FALSE;
    DWORD startError = 0;
    {
        // The additions live in the program's own environment for the start: one start at a
        // time, when runs go side by side on threads of their own.
        static std::mutex startMutex;
        const std::lock_guard<std::mutex> one(startMutex);
        EnvironmentOverride environment(additions);
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        // No application name: the line's first token names the program. A new process
        // group, so that a console break meant for the program does not reach the tools.
        // Suspended, so that it is in the job before it can start anything of its own.
        // No environment block and no directory: the child inherits ours.
        started =
            CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                           CREATE_NEW_PROCESS_GROUP | NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED,
                           nullptr, nullptr, &si, &pi);
        startError = GetLastError();
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
    }
    if (!started)
        return startError ? startError : ERROR_GEN_FAILURE;
    if (job)
        AssignProcessToJobObject(job, pi.hProcess);
    ResumeThread(pi.hThread);
    return 0;
}

// "gbak.exe (4711), cmd.exe (4710)": the processes of the job.
std::string ProcessesOfJob(HANDLE job) {
    std::string names;
    if (!job)
        return names;
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST head;
        ULONG_PTR more[63];
    } list{};
    list.head.NumberOfAssignedProcesses = 64;
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &list, sizeof list, nullptr))
        return names;
    for (DWORD i = 0; i < list.head.NumberOfProcessIdsInList; ++i) {
        const auto id = static_cast<DWORD>(list.head.ProcessIdList[i]);
        std::string name = "?";
        if (HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id)) {
            wchar_t path[MAX_PATH];
            DWORD size = MAX_PATH;
            if (QueryFullProcessImageNameW(h, 0, path, &size)) {
                std::wstring w(path, size);
                name = Narrow(w.substr(w.find_last_of(L"\\/") + 1));
            }
            CloseHandle(h);
        }
        names += (names.empty() ? "" : ", ") + name + " (" + std::to_string(id) + ")";
    }
    return names;
}

} // namespace

ProcessResult RunCommandLine(std::string_view commandLine, const EnvironmentAdditions& additions,
                             const RunControl* control) {
    // Inheritable handles: no security descriptor, the inherit flag set, default size.
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.lpSecurityDescriptor = nullptr;
    sa.bInheritHandle = TRUE;
    HANDLE rd = nullptr, wr = nullptr;
    if (!CreatePipe(&rd, &wr, &sa, 0))
        return Failed(ProcessResult::Failure::PipeFailed, GetLastError());
    ScopedHandle readEnd(rd), writeEnd(wr);
    // The child must not hold the read end, or the pipe could never report its end; the write
    // end is made inheritable for the start only.
    SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(wr, HANDLE_FLAG_INHERIT, 0);

    ScopedHandle job(NewKillOnCloseJob());
    PROCESS_INFORMATION pi{};
    if (const DWORD error = StartInJob(commandLine, additions, wr, job.Get(), pi))
        return Failed(ProcessResult::Failure::StartFailed, error);
    ScopedHandle process(pi.hProcess), thread(pi.hThread);
    writeEnd.Close();

    ProcessResult result;
    OutputCollector output;
    auto readToEnd = [&] {
        char buffer[256];
        DWORD n = 0;
        while (ReadFile(rd, buffer, sizeof buffer, &n, nullptr) && n > 0)
            output.Append(buffer, n);
    };
    // Everything the run started is in its job; without a job, only the interpreter is ended.
    auto terminate = [&](bool) {
        if (!job.Get() || !TerminateJobObject(job.Get(), 1))
            TerminateProcess(pi.hProcess, 1);
    };
    auto stillRunning = [&] { return ProcessesOfJob(job.Get()); };
    try {
        result.stopped = SuperviseRun(readToEnd, control, terminate, stillRunning, &output);
    } catch (...) {
        WaitForSingleObject(process.Get(), INFINITE);
        throw;
    }
    result.output = output.Take();
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    result.exitStatus = static_cast<int>(code);
    return result;
}

std::string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return Narrow(path.substr(0, path.find_last_of(L'\\') + 1));
}

std::optional<std::string> GetEnv(const std::string& name) {
    const std::wstring w = Widen(name);
    const DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0)
        return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt
                                                        : std::optional<std::string>("");
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(w.c_str(), value.data(), n);
    value.resize(got);
    return Narrow(value);
}

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableW(Widen(name).c_str(), value ? Widen(*value).c_str() : nullptr);
}

void EnsureStandardDescriptors() {}

int CurrentProcessId() {
    return static_cast<int>(GetCurrentProcessId());
}

bool ProcessRuns(int pid) {
    if (pid <= 0)
        return false;
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED; // there, but not ours to open
    const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return runs;
}

} // namespace odslift::platform
