// Every name that the program itself writes, beside a result or in the working folder, spelled
// in this one place, and how much longer than its source's name the longest of them makes a
// result's file: the check of a source's name before its run adds up the same names that the
// run writes.
#pragma once

#include "platform/Files.h"
#include "platform/Os.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace odslift {

// The folder of the results, in the working folder.
inline constexpr std::string_view ResultsFolderName = "wynik";

// Beside a result: its working name while its restore runs, the backup tool's own messages,
// and the name of a result that must not pass for one.
inline constexpr const char* InProgressSuffix = ".w-toku";
inline constexpr const char* BackupLogSuffix = "_BACKUP.log";
inline constexpr const char* FailedSuffix = ".nieudana";

// In the working folder: the lock a run holds (hidden on POSIX, as the program's own files
// are), the second names of sources the tools cannot take, a trial's scratch folder, the
// program's settings, and the user transfer's output below the results.
inline constexpr const char* RunLockFileName =
    HostOs == OsType::Windows ? "odslift.lock" : ".odslift.lock";
inline constexpr const char* BridgeFolderName = ".odslift-nazwy";
inline constexpr const char* TrialFolderName = ".odslift-proba";
inline constexpr const char* SettingsFileName = "odslift.ini";
inline constexpr const char* PassFileName = "pass.txt";
// Beside a kit's own security database while a user transfer may write to it: the run's mark,
// which the next start finds when the run was killed before it put the database back.
inline constexpr const char* TransferMarkSuffix = ".odslift-konta";
// In the system's temporary folder: the scripts that isql runs on the results, each named
// "<prefix><pid>-<time>.sql" and beginning with ScriptMark.
inline constexpr const char* FindingsScriptPrefix = "odslift-findings-";
inline constexpr const char* CheckScriptPrefix = "odslift-verify-";
inline constexpr const char* MetadataScriptPrefix = "odslift-metadata-";
inline constexpr const char* AccountsScriptPrefix = "odslift-konta-";
inline constexpr const char* ScriptMark = "-- odslift:";
// In a trial's scratch folder (or a run's, for the metadata of the sources that go down a
// generation): the mark that the folder is the program's own.
inline constexpr const char* TrialFolderMark = ".odslift-proba-pid";

namespace names {

constexpr std::size_t Length(const char* text) {
    return std::char_traits<char>::length(text);
}

// "-999": the longest number that a taken name is given when a file moves to a free one.
constexpr std::size_t NumberLength() {
    std::size_t digits = 1;
    for (int n = platform::FreeNameTries - 1; n >= 10; n /= 10)
        ++digits;
    return 1 + digits;
}

} // namespace names

// The most bytes that the program adds to a source's file name for a file of its own beside
// the result: the working name of the backup's messages ("_BACKUP.log.w-toku"), a result or
// its messages moved to a numbered free name (".nieudana-999", "_BACKUP.log-999").
inline constexpr std::size_t LongestOwnSuffix = std::max({
    names::Length(InProgressSuffix),
    names::Length(BackupLogSuffix) + names::Length(InProgressSuffix),
    names::Length(FailedSuffix) + names::NumberLength(),
    names::Length(BackupLogSuffix) + names::NumberLength(),
    names::NumberLength(),
});
// The longest file name, in bytes, that the file systems take.
inline constexpr std::size_t LongestFileName = 255;

} // namespace odslift
