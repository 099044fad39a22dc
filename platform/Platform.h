// The operating system behind one narrow interface. Strings are UTF-8 throughout; the Windows
// implementation converts to UTF-16 only at its own system calls.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace odslift {

enum class OsType { Windows, Posix };

#ifdef _WIN32
inline constexpr OsType HostOs = OsType::Windows;
#else
inline constexpr OsType HostOs = OsType::Posix;
#endif

// Variables that a started process sees on top of the program's own environment.
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

namespace platform {

struct ProcessResult {
    enum class Failure {
        None,        // the process ran; output and exitStatus are valid
        PipeFailed,  // no pipe could be made; nothing was started
        StartFailed, // the pipe existed but the process could not be started
    };
    Failure failure = Failure::None;
    std::error_code error;  // the native code of a failure (GetLastError / errno)
    std::string errorText;  // the system's text for it, trailing blanks and full stops cut
    std::string output;     // raw bytes, every 256-byte chunk cut at its first zero byte
    int exitStatus = 0;     // POSIX: a signal's death shows as 128 + signal number
    bool stopped = false;   // the run was ended on request (RunControl::stopRequested)
};

// What the caller of a run does while the command runs. Both are called on the calling
// thread, never on another: the output is read on a thread of the platform's own.
struct RunControl {
    // Every few tens of milliseconds while the command runs (a window handles its events).
    std::function<void()> keepAlive;
    // Asked as often; once true, the command's whole process tree is ended. POSIX: SIGTERM to
    // its process group, SIGKILL 2 s later if it is still there. Windows: its job is ended.
    std::function<bool()> stopRequested;
    // Once, when the command's output has not ended 5 s after the stop: what still runs
    // ("gbak (4711), odslift-cmd (4710)"; empty when the system cannot tell).
    std::function<void(const std::string& stillRunning)> stopOverdue;
};

// Starts `commandLine` with stdout and stderr both on the write end of one pipe, stdin
// inherited, reads the pipe in 256-byte chunks until it ends, then waits without a limit.
// Windows: CreateProcessW splits the line itself; the additions go into the program's own
// environment for the call and are restored right after. POSIX: the line is split the same
// way (a quoted first token, else up to the first blank; the rest, from that blank on, is the
// single argument), the child runs in a new session without a controlling terminal, and the
// additions exist only in the child's environment.
ProcessResult RunCommandLine(std::string_view commandLine, const EnvironmentAdditions& additions,
                             const RunControl* control = nullptr);

// Splits a command line into program and the rest as CreateProcessW does: a leading quoted
// token (quotes removed) or everything up to the first blank; the rest starts at that blank
// (after the closing quote for a quoted token) and is kept verbatim.
std::pair<std::string, std::string> SplitCommandLine(std::string_view commandLine);

// The folder of the running executable, with a trailing separator.
std::string ProgramFolder();

std::optional<std::string> GetEnv(const std::string& name);
// An empty optional removes the variable.
void SetEnv(const std::string& name, const std::optional<std::string>& value);

// Text in the system's "ANSI" code page (Windows: CP_ACP; POSIX: the character set of the
// locale that the environment names, UTF-8 on any modern system). Decoding never throws:
// bytes that are not valid become U+FFFD.
std::string DecodeAnsi(std::string_view bytes);
// The same, on a text of any size held once: valid UTF-8 under a UTF-8 locale stays where it
// is, untouched; anything else is replaced by its decoded form.
void DecodeAnsiInPlace(std::string& text);
std::string EncodeAnsi(std::string_view utf8);

// Case-insensitive comparisons. Windows: CompareStringW with NORM_IGNORECASE (locale-aware) and
// CompareStringOrdinal (file names). POSIX: both use simple Unicode case folding of the C.UTF-8
// locale, so the result does not depend on the process locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool EqualsOrdinalIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
// A key that two texts share exactly when EqualsIgnoreCase holds for them.
std::string CaseFoldKey(std::string_view text);
// Orders without regard to letter case: negative, zero or positive.
int CompareIgnoreCase(std::string_view a, std::string_view b);

// Windows: GetFullPathNameW. POSIX: a lexical join with the working directory, "." and ".."
// resolved, no link followed.
std::string FullPath(const std::string& path);

bool FileExists(const std::string& path);      // a plain file (POSIX: also through a link)
bool DirectoryExists(const std::string& path); // a directory (POSIX: also through a link)
// Creates a directory with every missing parent.
std::error_code CreateDirectoryChain(const std::string& path);
std::error_code RenameFile(const std::string& from, const std::string& to);
std::error_code RemoveFile(const std::string& path);
// The size of a file in bytes, or -1 when it cannot be read.
long long FileSize(const std::string& path);
// Up to `bytes` bytes of a file from `offset` on (fewer at its end); empty when it cannot be
// read. The file is opened for reading only and shared with every other user of it.
std::optional<std::string> ReadFilePart(const std::string& path, long long offset, std::size_t bytes);
// Replaces the file's content. POSIX: `ownerOnly` creates it with mode 0600.
std::error_code WriteWholeFile(const std::string& path, std::string_view bytes, bool ownerOnly);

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

// Makes sure descriptors 0, 1 and 2 are open (onto /dev/null where one is closed), so that a
// pipe made later never lands on a standard descriptor. POSIX only; nothing on Windows.
void EnsureStandardDescriptors();

// The interpreter that the program runs its tools through when COMSPEC is unset (Linux: the
// odslift-cmd beside the program), quoted when its path holds a blank, so that the start of
// a command line splits where it should. Windows: the system's own, always set.
std::string DefaultInterpreter(const std::string& programFolder);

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
// cannot be read.
std::vector<DirEntry> ListDirectory(const std::string& folder);

// Windows: ShellExecuteW("open", "explorer.exe", "/open,<folder>"). POSIX: xdg-open, not
// waited for and never left behind as a zombie.
void OpenInFileBrowser(const std::string& folder);

// Whether standard output is a terminal (POSIX isatty, Windows _isatty).
bool StdoutIsTerminal();
// Asks on the terminal, without echo, and returns the line typed; empty when there is no
// terminal. POSIX: /dev/tty with echo off. Windows: the console with ENABLE_ECHO_INPUT off.
std::optional<std::string> ReadSecretFromTerminal(const std::string& prompt);

// The system's text for an error code, trailing characters below 33 and full stops cut.
std::string SystemErrorText(const std::error_code& code);

} // namespace platform
} // namespace odslift
