/*
 * Answers questions about paths and changes files through direct POSIX calls. The yes/no and value
 * queries mostly rest on stat, so they look through symbolic links, and a failed stat reads as
 * "no", -1 or an empty optional. Operations that change something return errno as an error code,
 * an empty code meaning success. Copying and writing open the descriptors themselves and leave the
 * loops over short or interrupted calls to private helpers. No state is kept here between calls.
 */
#include "../Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace odslift::platform {

// Works on the text alone: ".." drops the part before it even where that is a symbolic link, and
// the path need not exist. "/a/./b/../c/" becomes "/a/c/", and "/../x" becomes "/x".
std::string FullPath(const std::string& path) {
    std::string joined;
    if (!path.empty() && path.front() == '/') {
        joined = path;
    } else {
        char cwd[PATH_MAX];
        joined = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string("/");
        joined += "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= joined.size()) {
        // After the last separator find gives npos, which min turns into the length; i then passes
        // the length and ends the loop.
        const std::size_t next = std::min(joined.find('/', i), joined.size());
        const std::string part = joined.substr(i, next - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = next + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += "/" + p;
    // A trailing separator of the input is kept, as GetFullPathNameW keeps it.
    if (out.empty() || (!path.empty() && path.back() == '/'))
        out += "/";
    return out;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The plain-file test is needed because the execute right on a folder means that it may be
// entered, so access alone would accept folders.
bool IsRunnableFile(const std::string& path) {
    return FileExists(path) && ::access(path.c_str(), X_OK) == 0;
}

long long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    // One count of nanoseconds: 2 s and 5 ns make 2000000005.
    auto ns = [](const timespec& t) {
        return static_cast<unsigned long long>(t.tv_sec) * 1000000000ULL +
               static_cast<unsigned long long>(t.tv_nsec);
    };
    // The change time is included because a program can set the modification time back, while the
    // system sets the change time itself.
    return FileStamp{static_cast<unsigned long long>(st.st_dev),
                     static_cast<unsigned long long>(st.st_ino),
                     static_cast<unsigned long long>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

std::error_code RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

std::error_code HardLink(const std::string& existing, const std::string& newName) {
    if (::link(existing.c_str(), newName.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                        static_cast<unsigned long long>(st.st_ino)};
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::error_code CreateDirectoryChain(const std::string& path) {
    if (path.empty())
        return std::make_error_code(std::errc::invalid_argument);
    std::size_t pos = 0;
    for (;;) {
        // Starting at pos + 1 passes over a leading "/": "/a/b" is tried as "/a", then, with pos
        // at npos, as a whole.
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (!part.empty() && !DirectoryExists(part)) {
            // EEXIST is no failure yet: another process may have made the folder since the test
            // above. The second test tells that from a plain file of the same name.
            if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return {errno, std::generic_category()};
            if (!DirectoryExists(part))
                return std::make_error_code(std::errc::not_a_directory);
        }
        if (pos == std::string::npos)
            return {};
    }
}

// Replaces an existing file `to` in one step; RenameNoReplace is the variant that refuses.
std::error_code RenameFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

std::error_code RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int err = errno;
    // These two codes lead to the fallback; any other, such as EEXIST for a taken name, is the
    // answer itself.
    if (err != EINVAL && err != ENOSYS)
        return {err, std::generic_category()};
    // A file system without the flag: a second name fails on a taken name, then the first goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    if (::unlink(from.c_str()) != 0) {
        // The reason is kept before the next unlink can overwrite errno. Taking the new name away
        // again leaves the file under its old one.
        const int e = errno;
        ::unlink(to.c_str());
        return {e, std::generic_category()};
    }
    return {};
}

std::optional<std::string> ReadFilePart(const std::string& path, long long offset,
                                        std::size_t bytes) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one. The type is then tested on the descriptor, so it
    // is the opened file that is judged.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data(bytes, '\0');
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, data.data() + done, bytes - done,
                                  static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // The end of the file and a read error both stop here, and the caller gets what was read:
        // 100 bytes asked for at offset 950 of a 1000-byte file come back as 50.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(done);
    return data;
}

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// The copy through this process's memory, from both files' current offsets.
std::error_code CopyByReadAndWrite(int in, int out, std::size_t chunk,
                                   const std::function<bool()>& between) {
    std::vector<char> buffer(chunk);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return LastError();
        if (got == 0)
            return {};
        // write may take fewer bytes than offered, so the rest is offered again; an interrupted
        // call adds nothing and is repeated.
        for (ssize_t done = 0; done < got;) {
            const ssize_t n =
                ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno != EINTR)
                return LastError();
            if (n > 0)
                done += n;
        }
        if (between && !between())
            return std::make_error_code(std::errc::operation_canceled);
    }
}

} // namespace

// POSIX does not refuse to rename or delete a file because another process has it open, so no code
// stands for that here.
bool IsSharingViolation(const std::error_code&) {
    return false;
}

std::error_code CopyFileFlushed(const std::string& from, const std::string& to,
                                const std::function<bool()>& between) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return LastError();
    // With O_EXCL a taken name fails here, before the unlink at the end can apply, so a file that
    // was already there is neither overwritten nor removed.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (out < 0) {
        const auto ec = LastError();
        ::close(in);
        return ec;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr std::size_t Chunk = 8 << 20;
    std::error_code ec;
    // True means that the fallback has nothing to do, not that the copy succeeded: a real error or
    // a cancellation sets it too, with the reason in ec.
    bool copied = false;
#ifdef __linux__
    // The kernel copies the chunks itself where the file systems let it, without a trip through
    // this process's memory; where they do not, the reads and writes below do it from the start.
    for (;;) {
        // The null offsets make the call use and advance the descriptors' own positions, so each
        // round goes on where the last one ended.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, Chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
                ec = LastError();
                copied = true;
            }
            break;
        }
        if (n == 0) {
            copied = true;
            break;
        }
        if (between && !between()) {
            ec = std::make_error_code(std::errc::operation_canceled);
            copied = true;
            break;
        }
    }
    // Chunks may have been copied before the refusal, so the source is wound back and the target
    // emptied; otherwise the fallback would start in the middle.
    if (!copied && (::lseek(in, 0, SEEK_SET) != 0 || ::ftruncate(out, 0) != 0 ||
                    ::lseek(out, 0, SEEK_SET) != 0)) {
        ec = LastError();
        copied = true;
    }
#endif
    if (!copied)
        ec = CopyByReadAndWrite(in, out, Chunk, between);
    // Flushed before success is reported; the first error is the one kept, and any error removes
    // the partial target below.
    if (!ec && ::fsync(out) != 0)
        ec = LastError();
    if (::close(out) != 0 && !ec)
        ec = LastError();
    ::close(in);
    if (ec)
        ::unlink(to.c_str());
    return ec;
}

namespace {
// Writes all of `bytes` to `fd` and closes it, on every path.
std::error_code WriteAllAndClose(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, since close may change errno.
            const int err = errno;
            ::close(fd);
            return {err, std::generic_category()};
        }
        done += static_cast<std::size_t>(n);
    }
    // close can be the first call to report a failed write, on a network file system for instance.
    if (::close(fd) != 0)
        return {errno, std::generic_category()};
    return {};
}
} // namespace

std::error_code WriteWholeFile(const std::string& path, std::string_view bytes, bool ownerOnly) {
    // The mode counts only when the file is created, less the umask. An existing file is emptied
    // at once, so its old content is gone before the first write.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return {errno, std::generic_category()};
    if (ownerOnly)
        ::fchmod(fd, 0600); // an older file of the same name may have been readable by others
    return WriteAllAndClose(fd, bytes);
}

std::error_code AppendToFile(const std::string& path, std::string_view bytes) {
    // Without O_CREAT a missing file is an error, not a new file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return {errno, std::generic_category()};
    return WriteAllAndClose(fd, bytes);
}

bool IsMountPoint(const std::string& folder) {
    char real[PATH_MAX];
    if (!::realpath(folder.c_str(), real))
        return false;
    const std::string wanted = real;
    struct stat self {
    }, parent{};
    // A bind mount within one file system has its parent's device, and "/" is its own parent, so
    // equal devices settle nothing and the mount list is read.
    if (::stat(real, &self) == 0 && ::stat((wanted + "/..").c_str(), &parent) == 0 &&
        self.st_dev != parent.st_dev)
        return true;
    // The fifth field of each line is a mount point, with blanks and the like written in octal.
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        // Ends on the fourth blank: in "41 25 8:1 / /data rw" at is 11 and end is 17, which leaves
        // the five characters "/data".
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field)
            at = line.find(' ', at + (field ? 1 : 0));
        if (at == std::string::npos)
            continue;
        const std::size_t end = line.find(' ', at + 1);
        const std::string raw =
            line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        std::string point;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // "\040" is octal for 32, a blank, so "/mnt/my\040disk" becomes "/mnt/my disk"; i += 3
            // and the loop's own step pass the four characters.
            if (raw[i] == '\\' && i + 3 < raw.size()) {
                point += static_cast<char>(std::stoi(raw.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                point += raw[i];
            }
        }
        if (point == wanted)
            return true;
    }
    return false;
}

// A missing folder gives an empty list and no error. `error` is not reset here, so it must come in
// cleared: a code already in it keeps later entry errors out.
std::vector<DirEntry> ListDirectory(const std::string& folder, std::error_code* error) {
    std::vector<DirEntry> entries;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) {
        if (error && errno != ENOENT)
            *error = {errno, std::generic_category()};
        return entries;
    }
    // An empty folder means the current one; base then stays empty, as a "/" would turn the names
    // into paths from the root.
    std::string base = folder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        DirEntry entry;
        entry.name = name;
        entry.isHidden = name.front() == '.';
        struct stat lst {};
        if (::lstat((base + name).c_str(), &lst) != 0) {
            // Gone meanwhile, or a path longer than the system takes: the second is said.
            if (error && !*error && errno != ENOENT)
                *error = {errno, std::generic_category()};
            continue;
        }
        entry.isLink = S_ISLNK(lst.st_mode);
        struct stat st {};
        // A link whose target cannot be reached is still listed, with isLink set and both kinds
        // false.
        const bool reachable = ::stat((base + name).c_str(), &st) == 0;
        entry.isDirectory = reachable && S_ISDIR(st.st_mode);
        entry.isFile = reachable && S_ISREG(st.st_mode);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    // Name order, as NTFS gives it on Windows, not the order of the directory's hash table: a
    // scan lists the same folder the same way on every machine.
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

void OpenInFileBrowser(const std::string& folder) {
    // Double fork: the grandchild runs xdg-open and is adopted by init, the child is reaped
    // at once, so nothing waits for the browser and nothing is left as a zombie.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            // The browser must not write into this program's output or read its input.
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, STDIN_FILENO);
                ::dup2(devnull, STDOUT_FILENO);
                ::dup2(devnull, STDERR_FILENO);
            }
            ::execlp("xdg-open", "xdg-open", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::_exit(0);
    }
    // A failed fork gives -1: there is no child to wait for, and the call ends silently.
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

} // namespace odslift::platform
