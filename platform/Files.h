// Files and folders: full paths, existence, creation, renaming, reading and writing, identity,
// folder listings, and the file browser.
#pragma once

#include "Os.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace odslift::platform {

// Windows: GetFullPathNameW. POSIX: a lexical join with the working directory, "." and ".."
// resolved, no link followed.
std::string FullPath(const std::string& path);

bool FileExists(const std::string& path); // a plain file (POSIX: also through a link)
// A plain file that this process may run (POSIX: execute permission; Windows: it exists).
bool IsRunnableFile(const std::string& path);
bool DirectoryExists(const std::string& path); // a directory (POSIX: also through a link)
// Creates a directory with every missing parent.
std::error_code CreateDirectoryChain(const std::string& path);
// Replaces `to` when it exists (a file of the program's own written beside it and moved over).
std::error_code RenameFile(const std::string& from, const std::string& to);
// Never replaces anything: fails with errc::file_exists when `to` exists. POSIX:
// renameat2(RENAME_NOREPLACE), or a hard link and an unlink where the file system has no such
// rename. Windows: MoveFileExW without MOVEFILE_REPLACE_EXISTING.
std::error_code RenameNoReplace(const std::string& from, const std::string& to);
// RenameNoReplace to `to`, or where that name is taken to `to` + "-2", "-3" and so on: the name
// the file now has, or the error (other than a taken name) that stopped it.
struct MovedTo {
    std::string name;
    std::error_code error;
};
MovedTo RenameToFreeName(const std::string& from, const std::string& to);
// How many names RenameToFreeName tries: `to`, then "-2" up to "-999".
inline constexpr int FreeNameTries = 1000;
std::error_code RemoveFile(const std::string& path);
// A second name for an existing file (a hard link), on the same file system.
std::error_code HardLink(const std::string& existing, const std::string& newName);
// The size of a file in bytes, or -1 when it cannot be read.
long long FileSize(const std::string& path);
// What changes whenever a file is written or replaced: its size and times, and on POSIX its
// device and inode. Read without opening the file; empty when it cannot be read.
struct FileStamp {
    unsigned long long a = 0, b = 0, size = 0, written = 0, changed = 0;
    bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(const std::string& path);
// Up to `bytes` bytes of a file from `offset` on (fewer at its end); empty when it cannot be
// read. The file is opened for reading only and shared with every other user of it.
std::optional<std::string> ReadFilePart(const std::string& path, long long offset,
                                        std::size_t bytes);
// A copy of `from` as the new file `to` (never over an existing one: errc::file_exists), with
// large sequential reads and writes, flushed to disk before it returns. `between` is called
// after every chunk; false from it stops the copy (errc::operation_canceled), and the partial
// copy is removed on every failure. Windows: `from` is opened with read sharing only and held so
// for the whole copy, which fails (a sharing violation) while another process has it open for
// writing; POSIX has no such lock, the caller looks for holders itself.
std::error_code CopyFileFlushed(const std::string& from, const std::string& to,
                                const std::function<bool()>& between);
// Whether a failed open or copy failed because another process holds the file in a way that
// forbids it (Windows: a sharing violation); never on POSIX, which has no such lock.
bool IsSharingViolation(const std::error_code& ec);
// Replaces the file's content. POSIX: `ownerOnly` creates it with mode 0600.
std::error_code WriteWholeFile(const std::string& path, std::string_view bytes, bool ownerOnly);
// Adds `bytes` at the end of an existing file and hands them to the system before it returns,
// so that they stay when the program is killed a moment later.
std::error_code AppendToFile(const std::string& path, std::string_view bytes);

// What a path names, as the file system tells it apart from every other file: device and
// inode (POSIX), volume serial number and file index (Windows, GetFileInformationByHandle).
// Two paths name the same file or folder exactly when their identities are equal, whatever
// links, mounts or shares lead to them. Empty when the path cannot be opened.
struct FileIdentity {
    unsigned long long volume = 0;
    unsigned long long file = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// Whether a file system is mounted at `folder` (POSIX: a mount point of /proc/self/mountinfo,
// a bind mount of a folder of the same disk included, or a folder on another device than its
// parent). Windows: false.
bool IsMountPoint(const std::string& folder);

struct DirEntry {
    std::string name;
    bool isDirectory = false;
    bool isFile = false;   // a plain file (not a device, pipe or socket)
    bool isLink = false;   // a symbolic link (Windows: also a junction or other reparse point)
    bool isHidden = false; // POSIX: the name begins with "."
    bool isSystem = false; // POSIX: never
};
// Every entry of `folder` but "." and "..": Windows in the order the file system returns them
// (name order on NTFS), POSIX in name order; an empty list when the folder is missing or
// cannot be read; `error`, when given, then says why (left clear for a folder that is missing).
std::vector<DirEntry> ListDirectory(const std::string& folder, std::error_code* error = nullptr);

// Windows: ShellExecuteW("open", "explorer.exe", "/open,<folder>"). POSIX: xdg-open, not
// waited for and never left behind as a zombie.
void OpenInFileBrowser(const std::string& folder);

} // namespace odslift::platform
