/*
 * Runs the engine under test against a recorded window, temporary folders and child programs, and
 * lets a test look at the files that come out. The host keeps log lines, boxes and counters as the
 * engine calls it, then runs a test's hook if one is set. Kits, databases and queries are made by
 * building a command line and handing it to Shell, which collects the output; the makers turn a
 * failure into an exception carrying that output. Working folder and environment belong to the
 * whole process, so scoped objects change them and put them back.
 */
#include "TestSupport.h"
#include "form/WindowFlows.h"

#include "kit/StandInDatabase.h"

#include "odslift/ToolPaths.h"
#include "platform/Platform.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace odslift::test {

#ifndef _WIN32
namespace {
// Every suite ends with no child process of its own left: a tool that outlives its run, or a
// start that was never waited for, fails the suite.
class NoChildrenLeft : public ::testing::Environment {
public:
    // With WNOHANG waitpid returns 0 while a child still runs and a process id when one ended
    // without being waited for. Only -1 with ECHILD means there are no children, so both kinds of
    // leftover fail here.
    void TearDown() override {
        errno = 0;
        const pid_t left = ::waitpid(-1, nullptr, WNOHANG);
        EXPECT_TRUE(left == -1 && errno == ECHILD) << "a child process is still alive: " << left;
    }
};
// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it, so nothing here may.
const auto* const noChildrenLeft = ::testing::AddGlobalTestEnvironment(new NoChildrenLeft);
} // namespace
#endif

// The line is stored before the hook runs, so a hook that looks at the log already finds it there.
void RecordingHost::AppendLog(const std::string& text) {
    log.push_back(text);
    if (onAppendLog)
        onAppendLog(text);
}
void RecordingHost::ProcessPendingEvents() {
    ++pendingEventCalls;
    if (onPendingEvents)
        onPendingEvents();
}
// Counts nesting instead of keeping a flag. From zero, the calls on, on, off, off leave busy at 0,
// maxBusy at 2 and busyCalls at 4; a busy other than 0 at the end means unpaired calls.
void RecordingHost::SetBusy(bool on) {
    ++busyCalls;
    busy += on ? 1 : -1;
    maxBusy = std::max(maxBusy, busy);
}
void RecordingHost::SetWaitCursor(bool on) {
    (on ? waitCursorOn : waitCursorOff)++;
    cursorShown = on;
}
void RecordingHost::ShowMessageBox(const std::string& caption, const std::string& text,
                                   MessageIcon icon) {
    boxes.push_back({caption, text, icon});
}
void RecordingHost::ScanProgress(int done, int total) {
    if (onScanProgress)
        onScanProgress(done, total);
}

// Measures the longest silence between two calls. The first call of a run normally comes with
// runSeconds near zero and is left out, so idle time between two runs does not count as a gap.
void RecordingHost::KeepAlive(const RunProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    // A gap spans two calls within one run.
    if (keepAliveCalls > 0 && progress.runSeconds > 0.1)
        longestKeepAliveGap = std::max(longestKeepAliveGap,
                                       std::chrono::duration<double>(now - lastKeepAlive).count());
    // Must follow the measurement above, which needs the time of the previous call.
    lastKeepAlive = now;
    ++keepAliveCalls;
    lastProgress = progress;
    if (onKeepAlive)
        onKeepAlive(progress);
}
std::string RecordingHost::LogText() const {
    std::string all;
    for (const auto& l : log)
        all += l + "\n";
    return all;
}

TempDir::TempDir() {
#ifdef _WIN32
    // Shared by all objects of the process, so two folders alive together get different numbers;
    // the process id keeps parallel test programs apart.
    static int counter = 0;
    for (;;) {
        path_ =
            (fs::temp_directory_path() / ("odslift-test-" + std::to_string(GetCurrentProcessId()) +
                                          "-" + std::to_string(++counter)))
                .string();
        // Returns false when the folder already exists, for instance left by an earlier process
        // with the same id; the loop then tries the next number. Other errors throw.
        if (fs::create_directory(path_))
            break;
    }
    if (!path_.empty() && (path_.back() == '\\' || path_.back() == '/'))
        path_.pop_back();
#else
    std::string templ = (fs::temp_directory_path() / "odslift-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs the string's own writable buffer,
    // and templ holds the real path afterwards.
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
#endif
}
TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken write access from the folder, which would stop the removal of its
    // entries. The error codes are ignored because a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Tests write names with forward slashes on every platform; on Windows "a/b.fdb" becomes "a\b.fdb"
// under the folder.
std::string TempDir::operator/(const std::string& name) const {
#ifdef _WIN32
    std::string n = name;
    for (auto& c : n)
        if (c == '/')
            c = '\\';
    return path_ + "\\" + n;
#else
    return path_ + "/" + name;
#endif
}

// The old value is read before the new one is set. It stays an optional, so a variable that was
// not set is handed back as an empty optional and not as an empty string.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(platform::GetEnv(name_)) {
    platform::SetEnv(name_, value);
}
ScopedEnv::~ScopedEnv() {
    platform::SetEnv(name_, old_);
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(fs::current_path().string()) {
    fs::current_path(dir);
}
// The old folder must still exist at this point: current_path throws on failure, and an exception
// leaving a destructor ends the program.
ScopedCwd::~ScopedCwd() {
    fs::current_path(old_);
}

std::string StandInPath() {
    return ODSLIFT_STANDIN;
}
std::string TestChildPath() {
    return ODSLIFT_TESTCHILD;
}
std::string InterpreterPath() {
#ifdef ODSLIFT_CMD
    return ODSLIFT_CMD;
#else
    return platform::GetEnv("ODSLIFT_TEST_COMSPEC").value_or("C:\\windows\\system32\\cmd.exe");
#endif
}

int OwnProcessId() {
#ifdef _WIN32
    return static_cast<int>(::GetCurrentProcessId());
#else
    return static_cast<int>(::getpid());
#endif
}

// Finds processes by their working folder, including ones that are not children of this program.
// The link in /proc is compared as written, so dir must be absolute and free of symbolic links. On
// Windows the answer is always empty and proves nothing.
std::vector<int> ProcessesIn(const std::string& dir) {
    std::vector<int> found;
#ifndef _WIN32
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int pid = std::stoi(name);
        std::error_code gone;
        // A process may end between the listing and this read, or its link may be unreadable; the
        // error code then skips it without throwing.
        if (pid != ::getpid() && fs::read_symlink(e.path() / "cwd", gone) == fs::path(dir) && !gone)
            found.push_back(pid);
    }
#else
    (void)dir;
#endif
    return found;
}

// Nothing can be escaped inside single quotes in a POSIX shell, so each quote closes the string,
// adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Returns standard output only; callers add 2>&1 when they want the messages too. A command that
// fails does not throw, its exit code goes to status if given. Only a failed popen throws.
std::string Shell(const std::string& command, int* status) {
    std::string out;
#ifdef _WIN32
    // cmd.exe drops the first and the last quote of a line that begins with one. Under wine the
    // first start of cmd.exe in a fresh prefix has been seen to fail once while the prefix's
    // own services were still coming up; a few more tries tell that apart from a real fault.
    FILE* p = nullptr;
    for (int attempt = 1; attempt <= 5 && !p; ++attempt) {
        errno = 0;
        p = ::popen(("\"" + command + "\"").c_str(), "rb");
        if (!p) {
            std::fprintf(stderr, "popen try %d failed (errno %d, GetLastError %lu): %s\n", attempt,
                         errno, static_cast<unsigned long>(::GetLastError()), command.c_str());
            ::Sleep(300);
        }
    }
#else
    FILE* p = ::popen(command.c_str(), "r");
#endif
    if (!p)
        throw std::runtime_error("popen failed (errno " + std::to_string(errno) + "): " + command);
    char buf[4096];
    std::size_t n;
    // Reads to the end before closing, so a tool with much output is neither blocked on a full
    // pipe nor cut off.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // Also waits for the child, so none is left for the check at the end of the suite.
    const int rc = ::pclose(p);
#ifndef _WIN32
    // A shell ended by a signal has no exit code and is reported as -1.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
#else
    if (status)
        *status = rc;
#endif
    return out;
}

void LayOutKit(const std::string& dir, bool realFirebird3) {
    int status = 0;
    const std::string out = Shell("\"" + StandInPath() + "\" layout \"" + dir + "\"" +
                                      (realFirebird3 ? " --real-fb3" : "") + " 2>&1",
                                  &status);
    if (status != 0)
        throw std::runtime_error("kit layout failed: " + out);
}

namespace {
// Paths are UTF-8 throughout; on Windows a narrow path would be read as the ANSI code page.
fs::path U8(const std::string& path) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}
} // namespace

// A file that cannot be opened gives an empty string, not an error, so a missing file and an empty
// one look the same to callers.
std::string ReadFile(const std::string& path) {
    std::ifstream in(U8(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(U8(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing here brings out a failed write or open while it can still be reported; the stream's
    // destructor would hide it.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

void MakeStandInDatabase(const std::string& path, int odsMajor, int odsMinor,
                         const std::string& data) {
    WriteFile(path, kit::MakeHeaderPage({odsMajor, odsMinor}) + data);
}

// The counterpart of MakeStandInDatabase: skips the header page and returns what follows. A file
// of one page or less, or a missing one, gives an empty string.
std::string StandInData(const std::string& path) {
    const std::string all = ReadFile(path);
    return all.size() > kit::StandInPageSize ? all.substr(kit::StandInPageSize) : std::string();
}

bool HaveRealFirebird3() {
#ifdef _WIN32
    return false;
#endif
    return fs::exists("/usr/bin/isql-fb") && fs::exists("/usr/bin/gbak");
}

// An empty string means the real kits cannot be used. All nine tools, three for each of three
// versions, must be there as well as the system's 3.0 tools, so a half-unpacked set counts as
// none.
std::string RealKitsFolder() {
#if defined(_WIN32) || !defined(ODSLIFT_REAL_KITS_DIR)
    return {};
#else
    // The environment variable wins over the folder fixed at build time.
    const std::string dir = platform::GetEnv("ODSLIFT_REAL_KITS").value_or(ODSLIFT_REAL_KITS_DIR);
    for (const char* v : {"2_5", "4_0", "5_0"})
        for (const char* t : {"gbak", "gstat", "isql"})
            if (!fs::exists(fs::path(dir) / v / "bin" / t))
                return {};
    if (!HaveRealFirebird3() || !fs::exists("/usr/bin/fbstat"))
        return {};
    return dir;
#endif
}

std::string RealKitsMissingText() {
#ifdef ODSLIFT_REAL_KITS_DIR
    const std::string dir = ODSLIFT_REAL_KITS_DIR;
#else
    const std::string dir = "(none on this platform)";
#endif
    return "real Firebird kits not found: expected 2_5, 4_0 and 5_0 in " +
           platform::GetEnv("ODSLIFT_REAL_KITS").value_or(dir) +
           " (scripts/test unpacks ../shared/firebird/*.tar.xz there) and Debian's "
           "firebird3.0-utils";
}

bool RealKitsRequired() {
    return platform::GetEnv("ODSLIFT_REQUIRE_REAL_KITS") == "1";
}

// Needs a non-empty RealKitsFolder, whose answer goes onto the command line unchecked.
void LayOutRealKit(const std::string& dir) {
    int status = 0;
    const std::string out = Shell("\"" + StandInPath() + "\" layout \"" + dir +
                                      "\" --real-kits \"" + RealKitsFolder() + "\" 2>&1",
                                  &status);
    if (status != 0)
        throw std::runtime_error("real kit layout failed: " + out);
}

// Version 3 comes from the system, where two tools have other names. The others come from the kits
// folder: 2 with gbak gives 2_5/bin/gbak, 5 gives 5_0/bin/gbak.
std::string RealTool(int version, const std::string& tool) {
    if (version == 3)
        return tool == "isql"    ? "/usr/bin/isql-fb"
               : tool == "gstat" ? "/usr/bin/fbstat"
                                 : "/usr/bin/" + tool;
    return (fs::path(RealKitsFolder()) / (version == 2 ? "2_5" : std::to_string(version) + "_0") /
            "bin" / tool)
        .string();
}

namespace {
// The variable before the command and the single quotes are POSIX shell syntax, and the paths must
// not contain a single quote. An empty db is for scripts that create their own database.
std::string RunIsql(const std::string& isql, const std::string& script, const std::string& db,
                    int* status) {
    // 2.5's wrapper connects as the local user; the later versions take the user name.
    return Shell("ISC_USER=SYSDBA '" + isql + "' -q -ch UTF8 -i '" + script + "'" +
                     (db.empty() ? "" : " '" + db + "'") + " 2>&1",
                 status);
}

void CreateWith(const std::string& isql, const std::string& path, const std::string& sql,
                bool namedUser, int dialect = 3) {
    const std::string script = path + ".create.sql";
    // The dialect is set first because CREATE DATABASE takes it over for the new database. The
    // path stands inside an SQL string here.
    WriteFile(script, "SET SQL DIALECT " + std::to_string(dialect) + ";\nCREATE DATABASE '" + path +
                          "'" + (namedUser ? " USER 'SYSDBA'" : "") +
                          " PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1250;\n" + sql + "\nCOMMIT;\n");
    int status = 0;
    const std::string out = RunIsql(isql, script, "", &status);
    // Removed before the check, so a failure leaves no script in the test's folder either.
    fs::remove(script);
    if (status != 0 || !fs::exists(path))
        throw std::runtime_error(isql + " could not create " + path + ": " + out);
}

// The exit status is dropped, so a failing statement does not throw; its message is part of the
// returned text.
std::string QueryWith(const std::string& isql, const std::string& path, const std::string& sql) {
    const std::string script = path + ".query.sql";
    WriteFile(script, sql + "\n");
    const std::string out = RunIsql(isql, script, path, nullptr);
    fs::remove(script);
    return out;
}
} // namespace

void MakeRealDatabase(int version, const std::string& path, const std::string& sql, int dialect) {
    CreateWith(RealTool(version, "isql"), path, sql, version != 2, dialect);
}

std::string RealQuery(int version, const std::string& path, const std::string& sql) {
    return QueryWith(RealTool(version, "isql"), path, sql);
}

void MakeRealFb3Database(const std::string& path, const std::string& sql) {
    CreateWith("/usr/bin/isql-fb", path, sql, true);
}

std::string RealIsqlQuery(const std::string& path, const std::string& sql) {
    return QueryWith("/usr/bin/isql-fb", path, sql);
}

// Reads the 16-bit little-endian value at bytes 18 and 19 and clears the top bit, which Firebird
// sets to mark its own files. Bytes 0D 80 make 0x800D, which gives 13. Files of 20 bytes or fewer,
// missing ones included, give -1.
int OdsMajorOf(const std::string& path) {
    const std::string b = ReadFile(path);
    if (b.size() <= 20)
        return -1;
    return (static_cast<unsigned char>(b[18]) | (static_cast<unsigned char>(b[19]) << 8)) & 0x7FFF;
}

// Chosen by the static type: a RecordingHost passed as an IWindowHost reference takes the other
// overload, and nothing is added to opened.
void StartConversion(Engine& engine, RecordingHost& host) {
    form::StartConversion(engine, host,
                          [&host](const std::string& f) { host.opened.push_back(f); });
}
void StartConversion(Engine& engine, form::IWindowHost& host) {
    form::StartConversion(engine, host, {});
}

void KitWorkspace::LayOut() {
    LayOutKit(work.Path());
}

// The kit is laid out first, then its folder becomes the working folder, and the engine gets the
// same path with a trailing separator.
void KitWorkspace::SetUp() {
    LayOut();
    cwd.emplace(work.Path());
    engine = std::make_unique<Engine>(host, work.Path() + std::string(1, PathSeparator(HostOs)));
}

// Matches a whole line exactly and returns the index of the first one, or -1. Comparing two
// indexes shows which line was logged earlier.
int KitWorkspace::Find(const std::string& line) const {
    const auto it = std::find(host.log.begin(), host.log.end(), line);
    return it == host.log.end() ? -1 : static_cast<int>(it - host.log.begin());
}

void KitWorkspace::SetTarget(TargetVersion t) {
    engine->SetTarget(t);
}

std::string KitWorkspace::ConvertOnly(const std::string& db) {
    engine->ClearCatalogue();
    AddFiles(*engine, host, {db});
    // Drops what adding the file logged, so the returned text holds the conversion alone.
    host.log.clear();
    StartConversion(*engine, host);
    return host.LogText();
}

// Pages count from zero: with a pageSize of 8192, a difference at byte 20000 reports page 2.
// pageSize must not be zero, or the loop would not advance.
std::set<std::size_t> ChangedPages(const std::string& a, const std::string& b,
                                   std::size_t pageSize) {
    const std::string x = ReadFile(a), y = ReadFile(b);
    std::set<std::size_t> changed;
    for (std::size_t p = 0; p * pageSize < std::max(x.size(), y.size()); ++p)
        if (x.compare(p * pageSize, pageSize, y, p * pageSize, pageSize) != 0)
            changed.insert(p);
    return changed;
}

} // namespace odslift::test
