/*
 * Carries out the platform layer's file operations on Win32: paths are widened for the W calls,
 * and names that come back are narrowed. Operations that change the disk return an error_code,
 * empty on success, while queries answer with false, -1 or nullopt when the system refuses. Each
 * function opens and closes its own handles, so nothing is shared between calls. Writing a whole
 * file and appending to one share the loop in WriteAll, and CopyFileFlushed has its own loop so
 * that it can be cancelled between blocks.
 */
#include "../Platform.h"
#include "Wide.h"

#include <shellapi.h>
#include <vector>

namespace odslift::platform {

std::string FullPath(const std::string& path) {
    const std::wstring w = Widen(path);
    // Called without a buffer, it returns the size with the closing null; the second call returns
    // the length without it. For "C:\a" that is 5 and then 4, so the resize to got drops the spare
    // character.
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    full.resize(got);
    return Narrow(full);
}

bool FileExists(const std::string& path) {
    const DWORD a = GetFileAttributesW(Widen(path).c_str());
    // The failure value has all bits set, the directory bit among them, so it is tested by itself
    // first.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// There is no execute permission bit to look at here, so any existing file that is not a folder
// passes.
bool IsRunnableFile(const std::string& path) {
    return FileExists(path);
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data))
        return -1;
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 0 give 4294967296.
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                  data.nFileSizeLow);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    // A FILETIME counts steps of 100 nanoseconds in two 32-bit halves; joined into one number, two
    // stamps can be compared directly.
    auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    FileStamp s;
    s.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    s.written = ticks(data.ftLastWriteTime);
    // On this platform the field holds the creation time, which writing to the file in place does
    // not move; size and written show such a change.
    s.changed = ticks(data.ftCreationTime);
    return s;
}

std::error_code HardLink(const std::string& existing, const std::string& newName) {
    if (!CreateHardLinkW(Widen(newName).c_str(), Widen(existing).c_str(), nullptr))
        return {static_cast<int>(GetLastError()), std::system_category()};
    return {};
}

std::error_code RemoveFile(const std::string& path) {
    if (!DeleteFileW(Widen(path).c_str()))
        return {static_cast<int>(GetLastError()), std::system_category()};
    return {};
}

// The volume serial number and the file index together name the file itself, so two hard links to
// one file give equal identities. The path must exist and be openable, otherwise the result is
// nullopt.
std::optional<FileIdentity> IdentityOf(const std::string& path) {
    // FILE_FLAG_BACKUP_SEMANTICS opens folders too; no access right is asked for.
    HANDLE h =
        CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = GetFileInformationByHandle(h, &info);
    // Closed before ok is tested, so that the failing path releases the handle too.
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

bool DirectoryExists(const std::string& path) {
    const DWORD a = GetFileAttributesW(Widen(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates each missing folder of the path from the left, and treats folders that already exist as
// success. For "C:\a\b" the parts are "C:", "C:\a" and "C:\a\b"; the first is skipped because a
// bare drive cannot be created.
std::error_code CreateDirectoryChain(const std::string& path) {
    if (path.empty())
        return std::error_code(ERROR_PATH_NOT_FOUND, std::system_category());
    std::size_t pos = 0;
    for (;;) {
        // The search starts one past the last separator, so a leading separator never yields an
        // empty part. At the end pos is npos, and substr then gives the whole path.
        pos = path.find_first_of("\\/", pos + 1);
        const std::string part = path.substr(0, pos);
        const bool driveOrShare = part.size() == 2 && part[1] == ':';
        if (!part.empty() && !driveOrShare && !DirectoryExists(part)) {
            // Another process may create the folder between the check and this call, so
            // ERROR_ALREADY_EXISTS is not a failure.
            if (!CreateDirectoryW(Widen(part).c_str(), nullptr) &&
                GetLastError() != ERROR_ALREADY_EXISTS)
                return std::error_code(static_cast<int>(GetLastError()), std::system_category());
        }
        if (pos == std::string::npos)
            return DirectoryExists(path)
                       ? std::error_code()
                       : std::error_code(ERROR_PATH_NOT_FOUND, std::system_category());
    }
}

// Replaces an existing file at the new name. Copying is not allowed by the flags, so a move of a
// file to another volume fails instead of turning into a copy.
std::error_code RenameFile(const std::string& from, const std::string& to) {
    if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return {};
}

bool IsMountPoint(const std::string&) {
    return false;
}

std::error_code RenameNoReplace(const std::string& from, const std::string& to) {
    // Without the replace flag the system itself refuses an existing target, so no separate check
    // is needed that another process could slip past.
    if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), 0)) {
        const DWORD e = GetLastError();
        // Both codes become the portable file_exists, so callers can test for a taken name without
        // knowing Win32 numbers.
        if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
            return std::make_error_code(std::errc::file_exists);
        return std::error_code(static_cast<int>(e), std::system_category());
    }
    return {};
}

// Returns up to the given number of bytes from offset; a short result is not an error. From a
// 10-byte file, offset 8 and 4 bytes give 2 bytes, and an offset past the end gives an empty
// string. Only a failed open or seek gives nullopt, while a read that fails part-way returns what
// was read before it.
std::optional<std::string> ReadFilePart(const std::string& path, long long offset,
                                        std::size_t bytes) {
    ScopedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return std::nullopt;
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN))
        return std::nullopt;
    std::string data(bytes, '\0');
    std::size_t done = 0;
    while (done < bytes) {
        DWORD n = 0;
        // Pieces of at most 1 MiB keep the count within a DWORD however large the request is.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes - done, 1 << 20));
        if (!ReadFile(file.Get(), data.data() + done, chunk, &n, nullptr) || n == 0)
            break;
        done += n;
    }
    data.resize(done);
    return data;
}

bool IsSharingViolation(const std::error_code& ec) {
    // The category is compared as well, since the same number means something else in another
    // category.
    return ec.value() == ERROR_SHARING_VIOLATION && ec.category() == std::system_category();
}

// Copies into a new file and flushes it to the disk before reporting success. The callback between
// runs after each written block, and its false ends the copy with operation_canceled.
std::error_code CopyFileFlushed(const std::string& from, const std::string& to,
                                const std::function<bool()>& between) {
    const auto lastError = [] {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    };
    // Read sharing only, held to the end: a server that has the file open for writing makes
    // this fail, and none can open it for writing while the copy is read.
    ScopedHandle in(CreateFileW(Widen(from).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (in.Get() == INVALID_HANDLE_VALUE)
        return lastError();
    std::error_code ec;
    {
        // CREATE_NEW refuses an existing target, and that return leaves before the deletion below,
        // so a file that was there earlier is not removed. Share mode 0 keeps others out while the
        // copy is incomplete.
        ScopedHandle out(CreateFileW(Widen(to).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (out.Get() == INVALID_HANDLE_VALUE)
            return lastError();
        std::vector<char> buffer(8 << 20);
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(in.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                          nullptr)) {
                ec = lastError();
                break;
            }
            // A successful read of zero bytes is the end of the file.
            if (got == 0)
                break;
            DWORD done = 0;
            while (done < got) {
                DWORD n = 0;
                if (!WriteFile(out.Get(), buffer.data() + done, got - done, &n, nullptr)) {
                    ec = lastError();
                    break;
                }
                done += n;
            }
            if (ec)
                break;
            if (between && !between()) {
                ec = std::make_error_code(std::errc::operation_canceled);
                break;
            }
        }
        if (!ec && !FlushFileBuffers(out.Get()))
            ec = lastError();
    }
    // The inner block has closed out by now; with the handle still open in share mode 0, the
    // deletion would be refused. What is removed is the partial copy this call created.
    if (ec)
        DeleteFileW(Widen(to).c_str());
    return ec;
}

namespace {
// WriteFile may take fewer bytes than asked, so done moves by what was really written. On an error
// the bytes already written stay in the file.
std::error_code WriteAll(HANDLE file, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file, bytes.data() + done, chunk, &n, nullptr))
            return std::error_code(static_cast<int>(GetLastError()), std::system_category());
        done += n;
    }
    return {};
}
} // namespace

// Creates the file or empties an existing one before writing, so a failed write leaves partial
// content. The last parameter has no effect on this platform.
std::error_code WriteWholeFile(const std::string& path, std::string_view bytes, bool) {
    ScopedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return WriteAll(file.Get(), bytes);
}

std::error_code AppendToFile(const std::string& path, std::string_view bytes) {
    // Append access without general write access makes each write land at the current end of the
    // file. OPEN_EXISTING means that a missing file is an error and is not created.
    ScopedHandle file(CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    return WriteAll(file.Get(), bytes);
}

// Lists the names directly in the folder, in the order the system gives them. An empty folder
// argument gives the pattern "*", which is the current directory. On success error is left
// untouched, so the caller must pass it in cleared.
std::vector<DirEntry> ListDirectory(const std::string& folder, std::error_code* error) {
    std::vector<DirEntry> entries;
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(Widen(pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // A folder that is missing counts as empty; other failures, such as denied access, are
        // reported if the caller gave a place for them.
        if (error && e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND)
            *error = std::error_code(static_cast<int>(e), std::system_category());
        return entries;
    }
    do {
        const std::string name = Narrow(data.cFileName);
        if (name == "." || name == "..")
            continue;
        DirEntry e;
        e.name = name;
        const DWORD a = data.dwFileAttributes;
        e.isDirectory = a & FILE_ATTRIBUTE_DIRECTORY;
        e.isFile = !e.isDirectory && !(a & FILE_ATTRIBUTE_DEVICE);
        e.isHidden = a & FILE_ATTRIBUTE_HIDDEN;
        e.isSystem = a & FILE_ATTRIBUTE_SYSTEM;
        e.isLink = a & FILE_ATTRIBUTE_REPARSE_POINT; // symbolic links and junctions
        entries.push_back(std::move(e));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return entries;
}

void OpenInFileBrowser(const std::string& folder) {
    ShellExecuteW(nullptr, L"open", L"explorer.exe", (L"/open," + Widen(folder)).c_str(), nullptr,
                  SW_SHOWNORMAL);
}

} // namespace odslift::platform
