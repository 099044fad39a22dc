// What a run needs to know of the file system before it touches it: that no other run works in
// the same folder, that nothing below the results folder is in use, whether a file fits and
// whether a source can be opened for writing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace odslift::platform {

// An exclusive lock on a file, held until the object goes or the process ends (the system drops
// it then, so a crash leaves nothing stale). POSIX: flock on the file, which is removed when the
// lock is given up. Windows: LockFileEx on a byte range of the file.
class FolderLock {
public:
    struct Refusal {
        std::error_code error; // the lock could not even be asked for (no error: it is held)
        std::string holder;    // "<pid> <program>" of the process that holds it, when known
    };
    // Takes the lock of `path` (creating the file), or says why it could not.
    static std::unique_ptr<FolderLock> TryTake(const std::string& path, Refusal& refusal);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

private:
    FolderLock(std::string path, long long handle) : path_(std::move(path)), handle_(handle) {}
    std::string path_;
    long long handle_; // a descriptor (POSIX) or a HANDLE (Windows)
};

struct HeldFile {
    std::string path; // as the system names it
    int pid = 0;
    std::string program;
};
// The files below `folder` that another process holds open, known by their identity (device
// and inode), whatever path the holder opened them by. POSIX: the open descriptors of every
// process whose /proc entries this one may read (all of the user's; all, as root). Windows:
// empty; the system itself refuses to delete a file in use, and the run says so.
std::vector<HeldFile> FilesHeldOpen(const std::string& folder);
// The processes that hold the file `path` open, by its identity, as FilesHeldOpen tells them.
std::vector<HeldFile> HoldersOf(const std::string& path);

// The bytes that this process may still write on the file system of `path`; empty when the
// system cannot tell.
std::optional<long long> FreeSpace(const std::string& path);

// Opens `path` for reading and writing and closes it again, changing nothing; the system's
// reason when that is refused (read-only file or mount, no right, in use exclusively).
std::error_code CheckOpensForWriting(const std::string& path);

} // namespace odslift::platform
