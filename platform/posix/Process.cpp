#include "../Platform.h"
#include "../TextUtil.h"
#include "OpenDescriptors.h"

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace odslift::platform {
namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

std::vector<std::string> ChildEnvironment(const EnvironmentAdditions& additions) {
    std::map<std::string, std::string> replaced;
    for (const auto& [name, value] : additions)
        replaced[name] = value;
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        const auto eq = entry.find('=');
        const std::string name(entry.substr(0, eq));
        if (replaced.count(name) == 0)
            env.emplace_back(entry);
    }
    for (const auto& [name, value] : replaced)
        env.push_back(name + "=" + value);
    return env;
}

ProcessResult Failed(ProcessResult::Failure failure, int err) {
    ProcessResult r;
    r.failure = failure;
    r.error = std::error_code(err, std::generic_category());
    r.errorText = SystemErrorText(r.error);
    return r;
}

} // namespace

namespace {

// Starts `program` (with `rest` as its one argument) in a session of its own, without a
// controlling terminal (a restore that meets a cut-short stream asks for the next volume on
// /dev/tty and would otherwise wait there for ever), its standard output and error on `output`,
// standard input the program's own, the signals the tools expect at their defaults. The
// system's error when it cannot.
int SpawnInOwnSession(std::string program, std::string rest, const EnvironmentAdditions& additions,
                      int output, pid_t& pid) {
    SpawnAttributes sa;
    posix_spawn_file_actions_adddup2(&sa.actions_, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&sa.actions_, output, STDERR_FILENO);
    sigset_t all;
    sigemptyset(&all);
    posix_spawnattr_setsigmask(&sa.attr_, &all);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&sa.attr_, &defaults);
    posix_spawnattr_setflags(
        &sa.attr_,
        static_cast<short>(POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    std::vector<std::string> env = ChildEnvironment(additions);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{program.data()};
    if (!rest.empty())
        argv.push_back(rest.data());
    argv.push_back(nullptr);
    return program.find('/') != std::string::npos
               ? posix_spawn(&pid, program.c_str(), &sa.actions_, &sa.attr_, argv.data(),
                             envp.data())
               : posix_spawnp(&pid, program.c_str(), &sa.actions_, &sa.attr_, argv.data(),
                              envp.data());
}

// "gbak (4711), odslift-cmd (4710)": every process but this one that holds the pipe whose read
// end is `readEnd`.
std::string HoldersOfPipe(int readEnd) {
    struct stat pipeStat {};
    if (::fstat(readEnd, &pipeStat) != 0)
        return {};
    std::string names;
    std::vector<int> seen;
    for (const auto& h : posix::DescriptorsOf({{pipeStat.st_dev, pipeStat.st_ino}}, false)) {
        if (std::find(seen.begin(), seen.end(), h.pid) != seen.end())
            continue;
        seen.push_back(h.pid);
        names += (names.empty() ? "" : ", ") + h.program + " (" + std::to_string(h.pid) + ")";
    }
    return names;
}

// Waits for `pid` to end: its exit status, or 128 + the signal that ended it.
int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 0;
}

} // namespace

ProcessResult RunCommandLine(std::string_view commandLine, const EnvironmentAdditions& additions,
                             const RunControl* control) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Failed(ProcessResult::Failure::PipeFailed, errno);
    Fd readEnd(fds[0]), writeEnd(fds[1]);

    auto [program, rest] = SplitCommandLine(commandLine);
    if (program.empty())
        return Failed(ProcessResult::Failure::StartFailed, ENOENT);
    pid_t pid = -1;
    if (const int err =
            SpawnInOwnSession(std::move(program), std::move(rest), additions, writeEnd.Get(), pid))
        return Failed(ProcessResult::Failure::StartFailed, err);
    // Our copy of the write end must go, or the pipe never reports its end.
    writeEnd.Close();

    ProcessResult result;
    OutputCollector output;
    auto readToEnd = [&] {
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(readEnd.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            output.Append(buffer, static_cast<std::size_t>(n));
        }
    };
    // The child leads a session, and so a process group, of its own: the interpreter and
    // every tool it starts.
    auto terminate = [pid](bool force) { ::kill(-pid, force ? SIGKILL : SIGTERM); };
    auto stillRunning = [&readEnd] { return HoldersOfPipe(readEnd.Get()); };
    try {
        result.stopped = SuperviseRun(readToEnd, control, terminate, stillRunning, &output);
    } catch (...) {
        WaitForExit(pid);
        throw;
    }
    readEnd.Close();
    result.output = output.Take();
    result.exitStatus = WaitForExit(pid);
    return result;
}

std::string ProgramFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

void EnsureStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free descriptor, which is this one.
        const int got = ::open("/dev/null", O_RDWR);
        if (got >= 0 && got != fd) {
            ::dup2(got, fd);
            ::close(got);
        }
    }
}

std::optional<std::string> GetEnv(const std::string& name) {
    if (const char* v = std::getenv(name.c_str()))
        return std::string(v);
    return std::nullopt;
}

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

bool ProcessRuns(int pid) {
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace odslift::platform
