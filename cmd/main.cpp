// odslift-cmd: stands in for the Windows command interpreter on Linux. It understands exactly
// the commands that OdsLift issues (see CmdLine.h) with the Windows meaning, and refuses
// anything else with a message on stderr and a nonzero status rather than guess.
#include "CmdLine.h"

#include "platform/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace odslift::cmd;

namespace {

constexpr int NotFoundStatus = 127;
constexpr int SyntaxStatus = 255;

bool IsWord(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

void Say(const std::string& text) {
    std::fputs((text + "\n").c_str(), stderr);
}

int StatusOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

enum class Builtin { None, Set, Rd, Copy };

Builtin BuiltinOf(const SimpleCommand& c) {
    if (c.words.empty())
        return Builtin::None;
    const std::string& w = c.words[0];
    if (IsWord(w, "set"))
        return Builtin::Set;
    if (IsWord(w, "rd") || IsWord(w, "rmdir"))
        return Builtin::Rd;
    if (IsWord(w, "copy"))
        return Builtin::Copy;
    return Builtin::None;
}

// The value of "set NAME=VALUE" runs up to the operator, trailing blanks included.
int RunSet(const SimpleCommand& c) {
    std::string rest = c.raw.substr(3);
    rest.erase(0, rest.find_first_not_of(" \t"));
    const auto eq = rest.find('=');
    if (eq == std::string::npos || eq == 0 || rest.find('"') != std::string::npos) {
        Say("odslift-cmd: only \"set NAME=VALUE\" is supported");
        return SyntaxStatus;
    }
    const std::string name = rest.substr(0, eq), value = rest.substr(eq + 1);
    if (value.empty())
        ::unsetenv(name.c_str());
    else
        ::setenv(name.c_str(), value.c_str(), 1);
    return 0;
}

int RunRd(const SimpleCommand& c) {
    bool s = false, q = false;
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < c.words.size(); ++i) {
        if (IsWord(c.words[i], "/s"))
            s = true;
        else if (IsWord(c.words[i], "/q"))
            q = true;
        else
            paths.push_back(c.words[i]);
    }
    if (!s || !q || paths.size() != 1) {
        Say("odslift-cmd: only \"rd /s /q folder\" is supported");
        return SyntaxStatus;
    }
    std::error_code ec;
    const auto st = fs::symlink_status(paths[0], ec);
    if (ec || !fs::exists(st)) {
        Say("The system cannot find the file specified.");
        return 2;
    }
    if (!fs::is_directory(st) && !fs::is_symlink(st)) {
        Say("The directory name is invalid.");
        return 267 & 0xFF;
    }
    // remove_all never follows a link: a link inside the tree goes, its target stays.
    fs::remove_all(paths[0], ec);
    if (ec) {
        Say(paths[0] + " - " + ec.message());
        return 1;
    }
    return 0;
}

int RunCopy(const SimpleCommand& c) {
    std::vector<std::string> paths;
    bool overwrite = false;
    for (std::size_t i = 1; i < c.words.size(); ++i) {
        if (IsWord(c.words[i], "/y"))
            overwrite = true;
        else
            paths.push_back(c.words[i]);
    }
    if (!overwrite || paths.size() != 2) {
        Say("odslift-cmd: only \"copy /Y source target\" is supported");
        return SyntaxStatus;
    }
    fs::path source = paths[0], target = paths[1];
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        Say("The system cannot find the file specified.");
        std::puts("        0 file(s) copied.");
        return 1;
    }
    if (fs::is_directory(target, ec))
        target /= source.filename();
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) {
        Say("The file cannot be copied onto itself.");
        std::puts("        0 file(s) copied.");
        return 1;
    }
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        Say(ec.message());
        std::puts("        0 file(s) copied.");
        return 1;
    }
    std::puts("        1 file(s) copied.");
    return 0;
}

[[noreturn]] void ExecProgram(const SimpleCommand& c) {
    std::vector<char*> argv;
    for (const auto& w : c.words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
        Say("'" + c.words[0] +
            "' is not recognized as an internal or external command,\n"
            "operable program or batch file.");
    else
        Say("'" + c.words[0] + "': " + std::strerror(err));
    std::fflush(stderr);
    ::_exit(NotFoundStatus);
}

// Every side starts at once; between two sides there is a real pipe, so the bytes flow from
// one tool to the other without passing through this process.
int RunPipeline(const Pipeline& p) {
    std::vector<pid_t> pids;
    int inFd = -1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        int fds[2] = {-1, -1};
        const bool last = i + 1 == p.size();
        if (!last && ::pipe(fds) != 0) {
            Say(std::string("odslift-cmd: pipe: ") + std::strerror(errno));
            return 1;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (inFd >= 0) {
                ::dup2(inFd, STDIN_FILENO);
                ::close(inFd);
            }
            if (!last) {
                ::dup2(fds[1], STDOUT_FILENO);
                ::close(fds[0]);
                ::close(fds[1]);
            }
            ExecProgram(p[i]);
        }
        if (pid < 0) {
            Say(std::string("odslift-cmd: fork: ") + std::strerror(errno));
            return 1;
        }
        pids.push_back(pid);
        if (inFd >= 0)
            ::close(inFd);
        if (!last) {
            ::close(fds[1]);
            inFd = fds[0];
        }
    }
    int lastStatus = 0;
    for (std::size_t i = 0; i < pids.size(); ++i) {
        int status = 0;
        while (::waitpid(pids[i], &status, 0) < 0 && errno == EINTR) {
        }
        if (i + 1 == pids.size())
            lastStatus = StatusOf(status);
    }
    return lastStatus;
}

int RunSingle(const SimpleCommand& c, bool lastInChain) {
    switch (BuiltinOf(c)) {
    case Builtin::Set:
        return RunSet(c);
    case Builtin::Rd:
        return RunRd(c);
    case Builtin::Copy:
        return RunCopy(c);
    case Builtin::None:
        break;
    }
    if (lastInChain) {
        // Nothing follows: become the program, so a probe costs one process at most.
        std::fflush(stdout);
        ExecProgram(c);
    }
    return RunPipeline(Pipeline{c});
}

// The program starts this interpreter in a session of its own, so the interpreter and every
// tool it starts form one process group. When the program ends without waiting for them (it
// was killed, or it crashed), the group goes with it: a backup and a restore left running
// would go on writing a result that nobody will look at under its final name.
void EndGroup(int) {
    ::kill(0, SIGKILL);
}

void EndWithParent() {
    struct sigaction sa {};
    sa.sa_handler = EndGroup;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    const pid_t parent = ::getppid();
    // Linux sends the signal when the thread that started us ends; the program starts its
    // tools from its main thread, whose end is the program's end.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        EndGroup(0);
}

} // namespace

int main(int argc, char** argv) {
    // A standard descriptor that was closed when we were started would be taken by the first
    // pipe, and a tool would then read or write the wrong end.
    odslift::platform::EnsureStandardDescriptors();
    // Only a group of our own is ended; typed in a shell, the interpreter shares the shell's.
    if (::getpgrp() == ::getpid())
        EndWithParent();
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    const ParseResult parsed = Parse(text);
    if (!parsed.chain) {
        Say("odslift-cmd: " + parsed.error + ": " + text);
        return SyntaxStatus;
    }
    const Chain& chain = *parsed.chain;
    for (const auto& pipeline : chain) {
        if (pipeline.size() > 1) {
            for (const auto& c : pipeline) {
                if (BuiltinOf(c) != Builtin::None) {
                    Say("odslift-cmd: a built-in command cannot be part of a pipe: " + text);
                    return SyntaxStatus;
                }
            }
        }
    }
    int status = 0;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const bool last = i + 1 == chain.size();
        status = chain[i].size() == 1 ? RunSingle(chain[i][0], last) : RunPipeline(chain[i]);
        std::fflush(stdout);
        if (status != 0)
            return status;
    }
    return status;
}
