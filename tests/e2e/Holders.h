// What holds a file system or a file for the length of a test: a bind mount, and a real isql
// attached to a database.
#pragma once

#include "platform/RunGuard.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace odslift::test {

inline int WaitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// A bind mount for the length of a test; `readOnly` remounts it read-only.
class BindMount {
public:
    BindMount(const std::string& from, const std::string& onto, bool readOnly = false)
        : onto_(onto) {
        ok_ = ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0;
        if (ok_ && readOnly)
            ok_ = ::mount(nullptr, onto.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                          nullptr) == 0;
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    ~BindMount() { ::umount2(onto_.c_str(), MNT_DETACH); }
    bool Ok() const { return ok_; }

private:
    std::string onto_;
    bool ok_ = false;
};

#define NEED_MOUNT(m)                                                                              \
    if (!(m).Ok())                                                                                 \
    GTEST_SKIP() << "a bind mount needs root: " << std::strerror(errno)

// A client attached to a database for as long as this lives: a real isql whose standard input
// stays open. `sql` is run first (a row committed, say); the wait ends when the client holds
// the file open and has run it, never on the first sight of the process.
class AttachedClient {
public:
    AttachedClient(const std::string& isql, const std::string& db, const std::string& sql = {}) {
        int in[2];
        if (::pipe(in) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::close(in[0]);
            ::close(in[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::setenv("ISC_USER", "SYSDBA", 1);
            ::execl(isql.c_str(), isql.c_str(), "-q", db.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        input_ = in[1];
        const std::string said = sql + "\nSELECT 1 FROM RDB$DATABASE;\n";
        if (::write(input_, said.data(), said.size()) < 0)
            return;
        const std::string real = std::filesystem::weakly_canonical(db).string();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!attached_ && std::chrono::steady_clock::now() < until) {
            for (const auto& f :
                 platform::FilesHeldOpen(std::filesystem::path(real).parent_path().string()))
                attached_ |= f.pid == pid_ && f.path == real;
            if (!attached_)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    AttachedClient(const AttachedClient&) = delete;
    AttachedClient& operator=(const AttachedClient&) = delete;
    ~AttachedClient() { Detach(); }
    bool Attached() const { return attached_; }
    pid_t Pid() const { return pid_; }
    // Ends the session as a person does (end of input) and waits for the client to go.
    void Detach() {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
        if (pid_ > 0)
            WaitFor(pid_);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    bool attached_ = false;
};

} // namespace odslift::test
