/*
 * Guards a folder with a lock file and finds out who holds files open. The lock is a flock on a
 * file that also carries the holder's process number and name, which a refused caller reads back.
 * Both searches for holders turn paths into device and inode pairs and hand them to one walk of
 * /proc, which compares them with the open descriptors of other processes. Their result is a
 * snapshot and may change right after.
 */
#include "../RunGuard.h"
#include "OpenDescriptors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace odslift::platform {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::string ProgramOf(int pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

std::unique_ptr<FolderLock> FolderLock::TryTake(const std::string& path, Refusal& refusal) {
    for (;;) {
        // Not truncated here, since the file may carry the line of a holder. O_CLOEXEC matters
        // too: a started program that inherited the descriptor would keep the lock alive.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            refusal.error = LastError();
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EWOULDBLOCK) {
                char buf[256];
                // The line "4711 name" is read without its line end. It may be empty when the
                // holder has the lock but has not written yet.
                const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
                std::string said = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
                while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
                    said.pop_back();
                refusal.holder = said;
            } else {
                refusal.error = {e, std::generic_category()};
            }
            ::close(fd);
            return nullptr;
        }
        // The holder before us may have removed the file between our open and our lock: the
        // lock is ours only if the name still leads to the file we locked.
        struct stat held {
        }, named{};
        // Say we opened inode 10 and its holder then removed it: the name now leads nowhere or to
        // a new inode 11, which another process can lock. Our lock on 10 would guard nothing, so
        // the loop starts again.
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            const std::string me = std::to_string(::getpid()) + " " + ProgramOf(::getpid()) + "\n";
            // Emptied first, or a shorter line would leave the tail of an older one.
            if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, me.data(), me.size(), 0) < 0) {
                // Only the holder's name is lost; the lock itself stands.
            }
            return std::unique_ptr<FolderLock>(new FolderLock(path, fd));
        }
        ::close(fd);
    }
}

FolderLock::~FolderLock() {
    // Removed while still held, so that nobody takes a lock on a file that is about to go.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
}

namespace {

using posix::IdentitySet;

// The plain files below `folder` (links inside it are not followed: emptying it removes the
// link, not what it leads to).
void CollectFiles(const std::string& folder, IdentitySet& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        // lstat reports a link as a link, so it matches neither case, and a link back to a parent
        // cannot make this run in circles.
        if (S_ISDIR(st.st_mode))
            CollectFiles(path, files);
        else if (S_ISREG(st.st_mode))
            files.insert({st.st_dev, st.st_ino});
    }
    ::closedir(dir);
}

} // namespace

std::vector<HeldFile> FilesHeldOpen(const std::string& folder) {
    IdentitySet files;
    CollectFiles(folder, files);
    return posix::DescriptorsOf(files, true);
}

std::vector<HeldFile> HoldersOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return posix::DescriptorsOf({{st.st_dev, st.st_ino}}, true);
}

std::optional<long long> FreeSpace(const std::string& path) {
    struct statvfs s {};
    if (::statvfs(path.c_str(), &s) != 0)
        return std::nullopt;
    // f_bavail leaves out the blocks reserved for root and counts in units of f_frsize: 1000 units
    // of 4096 bytes are 4096000 bytes.
    return static_cast<long long>(s.f_bavail) * static_cast<long long>(s.f_frsize);
}

std::error_code CheckOpensForWriting(const std::string& path) {
    // Neither O_CREAT nor O_TRUNC, so a missing file is an error and an existing one keeps its
    // content.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return LastError();
    ::close(fd);
    return {};
}

namespace posix {

std::vector<HeldFile> DescriptorsOf(const IdentitySet& identities, bool plainFilesOnly) {
    std::vector<HeldFile> held;
    if (identities.empty())
        return held;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return held;
    const int self = ::getpid();
    while (const dirent* p = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(p->d_name, &end, 10);
        // Only names that are numbers throughout are processes; "meminfo" stops strtol at its
        // first letter.
        if (*end != '\0' || pid <= 0 || pid == self)
            continue;
        const std::string fds = "/proc/" + std::string(p->d_name) + "/fd";
        DIR* dir = ::opendir(fds.c_str());
        if (!dir)
            continue; // gone, or another user's
        while (const dirent* f = ::readdir(dir)) {
            if (f->d_name[0] == '.')
                continue;
            const std::string fd = fds + "/" + f->d_name;
            struct stat st {};
            // stat goes through the /proc link to the open file itself, so a file whose name is
            // already deleted is still matched.
            if (::stat(fd.c_str(), &st) != 0 || (plainFilesOnly && !S_ISREG(st.st_mode)) ||
                !identities.count({st.st_dev, st.st_ino}))
                continue;
            char target[PATH_MAX];
            const ssize_t n = ::readlink(fd.c_str(), target, sizeof target - 1);
            // One entry for each matching descriptor: a process that opened a file twice is listed
            // twice, and HoldersOfPipe drops such repeats by pid.
            held.push_back({n > 0 ? std::string(target, static_cast<std::size_t>(n)) : fd,
                            static_cast<int>(pid), ProgramOf(static_cast<int>(pid))});
        }
        ::closedir(dir);
    }
    ::closedir(proc);
    return held;
}

} // namespace posix

} // namespace odslift::platform
