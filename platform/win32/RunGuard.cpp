/*
 * Lets one process at a time hold a lock file, and answers questions about disk space and write
 * access. The lock is an exclusive byte range taken through the file handle, and the FolderLock
 * object owns that handle, so destroying the object releases the lock. The holder writes its
 * process id and program name into the file, which a refused process reads back to say who is in
 * the way.
 */
#include "../RunGuard.h"

#include "Wide.h"

#include <windows.h>

namespace odslift::platform {

namespace {

std::error_code LastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

// The lock covers a byte beyond the holder's line, so that the line stays readable.
constexpr DWORD LockOffset = 0x40000000;

} // namespace

std::unique_ptr<FolderLock> FolderLock::TryTake(const std::string& path, Refusal& refusal) {
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        refusal.error = LastError();
        return nullptr;
    }
    OVERLAPPED at{};
    at.Offset = LockOffset;
    // Fails at once instead of waiting. The system also drops the lock when the holding process
    // ends, so a file left behind does not block the next run.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD e = GetLastError();
        // Only a lock held elsewhere fills refusal.holder; other failures go into refusal.error.
        if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) {
            char buf[256];
            DWORD n = 0;
            if (ReadFile(h, buf, sizeof buf - 1, &n, nullptr)) {
                std::string said(buf, n);
                while (!said.empty() &&
                       (said.back() == '\n' || said.back() == '\r' || said.back() == ' '))
                    said.pop_back();
                refusal.holder = said;
            }
        } else {
            refusal.error = {static_cast<int>(e), std::system_category()};
        }
        CloseHandle(h);
        return nullptr;
    }
    wchar_t exe[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring name = exe;
    name = name.substr(name.find_last_of(L"\\/") + 1);
    const std::string me = std::to_string(GetCurrentProcessId()) + " " + Narrow(name) + "\r\n";
    DWORD written = 0;
    // Written only with the lock held, so a refused process cannot overwrite the holder's line.
    // The file is cut to zero first, or the tail of a longer earlier line would remain.
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    WriteFile(h, me.data(), static_cast<DWORD>(me.size()), &written, nullptr);
    return std::unique_ptr<FolderLock>(new FolderLock(path, reinterpret_cast<long long>(h)));
}

FolderLock::~FolderLock() {
    // The file stays: another run may have it open already, waiting for the lock.
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::vector<HeldFile> FilesHeldOpen(const std::string&) {
    return {};
}
std::vector<HeldFile> HoldersOf(const std::string&) {
    return {};
}

// Reports the bytes available to the calling user, which a disk quota can make smaller than the
// volume's free space.
std::optional<long long> FreeSpace(const std::string& path) {
    ULARGE_INTEGER free{};
    if (!GetDiskFreeSpaceExW(Widen(path).c_str(), &free, nullptr, nullptr))
        return std::nullopt;
    return static_cast<long long>(free.QuadPart);
}

// Opens for writing and closes again without changing the contents; OPEN_EXISTING makes a missing
// file an error.
std::error_code CheckOpensForWriting(const std::string& path) {
    HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return LastError();
    CloseHandle(h);
    return {};
}

} // namespace odslift::platform
