// Shared helpers for the engine, interpreter and end-to-end tests: a host that records what
// the engine tells the window, temporary folders, scoped environment and working directory,
// the stand-in kit and real Firebird 3 databases.
#pragma once

#include "form/WindowFlows.h"
#include "odslift/Engine.h"
#include "odslift/IEngineHost.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace odslift::test {

struct MessageBoxCall {
    std::string caption, text;
    MessageIcon icon;
};

class RecordingHost : public form::IWindowHost {
public:
    void AppendLog(const std::string& text) override;
    void ProcessPendingEvents() override;
    void SetBusy(bool on) override;
    void SetWaitCursor(bool on) override;
    void ShowMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override;
    void KeepAlive(const RunProgress& progress) override;
    void JobsRunning(const std::vector<RunProgress>& running) override {
        if (onJobsRunning)
            onJobsRunning(running);
    }
    void ScanProgress(int done, int total) override;
    void StopOverdue(const std::string& stillRunning) override {
        if (onStopOverdue)
            onStopOverdue(stillRunning);
    }

    // The log as the window would show it: every appended text followed by a line break.
    std::string LogText() const;

    std::vector<std::string> log;
    std::vector<MessageBoxCall> boxes;
    int busy = 0, maxBusy = 0, busyCalls = 0, pendingEventCalls = 0;
    int waitCursorOn = 0, waitCursorOff = 0;
    bool cursorShown = false;
    std::function<void()> onPendingEvents; // runs inside ProcessPendingEvents
    std::function<void(const std::string&)> onAppendLog;
    // Keep-alive calls: how many, the longest time between two of them (or from the first
    // one's run start), and what the last one said.
    int keepAliveCalls = 0;
    double longestKeepAliveGap = 0;
    RunProgress lastProgress;
    std::function<void(const RunProgress&)> onKeepAlive;
    std::function<void(const std::vector<RunProgress>&)> onJobsRunning;
    std::function<void(const std::string& stillRunning)> onStopOverdue;
    std::function<void(int done, int total)> onScanProgress;
    std::vector<std::string> opened; // the folders a window run would have opened
    std::chrono::steady_clock::time_point lastKeepAlive;
};

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& Path() const { return path_; }
    // Joined with the platform's separator.
    std::string operator/(const std::string& name) const;

private:
    std::string path_;
};

class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

class ScopedCwd {
public:
    explicit ScopedCwd(const std::string& dir);
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;
    ~ScopedCwd();

private:
    std::string old_;
};

std::string StandInPath();
std::string TestChildPath();
std::string InterpreterPath(); // odslift-cmd (Linux) or the system's cmd.exe (Windows)

// Lays out the stand-in kit (2_5, 3_0, 4_0, 5_0 with their bin folders) in `dir`; with
// `realFirebird3`, 3_0/bin/gbak and isql run Debian's real Firebird 3 tools.
void LayOutKit(const std::string& dir, bool realFirebird3 = false);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// A stand-in database of the given ODS with `data` as its content.
void MakeStandInDatabase(const std::string& path, int odsMajor, int odsMinor,
                         const std::string& data = "data");
// The data part of a stand-in database file.
std::string StandInData(const std::string& path);

bool HaveRealFirebird3();
// Creates a real Firebird 3 database with isql-fb, running `sql` after the CREATE DATABASE.
void MakeRealFb3Database(const std::string& path, const std::string& sql);
// Runs a query with the real isql-fb and returns its output.
std::string RealIsqlQuery(const std::string& path, const std::string& sql);

// The real Firebird kits: 2.5, 4.0 and 5.0 unpacked from ../shared/firebird into the build
// folder (scripts/test does it), 3.0 Debian's. Empty when any of them is missing here.
std::string RealKitsFolder();
// Where the kits are expected, in one line, for a skipped test.
std::string RealKitsMissingText();
// ODSLIFT_REQUIRE_REAL_KITS=1 (set by CI) turns a missing kit from a skip into a failure.
bool RealKitsRequired();
// Lays out `dir` as a kit whose gbak, gstat and isql of every version are the real ones; the
// downgrade builds stay stand-ins.
void LayOutRealKit(const std::string& dir);
// The real tool of a kit version (2: 2.5, 3, 4, 5) outside any working folder.
std::string RealTool(int version, const std::string& tool);
// Creates a real database with that version's own isql (default character set WIN1250, the
// script read as UTF-8), running `sql` after the CREATE DATABASE, in SQL dialect `dialect`.
void MakeRealDatabase(int version, const std::string& path, const std::string& sql,
                      int dialect = 3);
// Runs a script with that version's real isql (-ch UTF8) and returns what it printed.
std::string RealQuery(int version, const std::string& path, const std::string& sql);

// At the start of a test that needs the real kits.
#define ODSLIFT_NEED_REAL_KITS()                                                                   \
    do {                                                                                           \
        if (::odslift::test::RealKitsFolder().empty()) {                                           \
            if (::odslift::test::RealKitsRequired())                                               \
                FAIL() << ::odslift::test::RealKitsMissingText();                                  \
            GTEST_SKIP() << ::odslift::test::RealKitsMissingText();                                \
        }                                                                                          \
    } while (0)

// The ODS major version in a database file's header page, or -1.
int OdsMajorOf(const std::string& path);

// This process's id (getpid, GetCurrentProcessId).
int OwnProcessId();

// The processes, other than this one, whose working folder is `dir` (POSIX: /proc).
std::vector<int> ProcessesIn(const std::string& dir);

// `text` as one word of a POSIX shell's command line, whatever it holds.
std::string ShellQuoted(const std::string& text);

// Runs a shell command and returns its output (for checks outside the program).
std::string Shell(const std::string& command, int* status = nullptr);

// A probe for the catalogue without a tool: each path's generation by its number, and how many
// times it was asked.
struct FakeProbe {
    std::map<std::string, int> codes; // the generations' numbers
    int calls = 0;
    TDatabaseCatalogue::Prober Fn() {
        return [this](const std::string& p) {
            ++calls;
            const auto it = codes.find(p);
            return static_cast<VersionCode>(it == codes.end() ? 0 : it->second);
        };
    }
};

// The window's commands, as the form runs them over an engine: refusals and files that could
// not be added in boxes, the wait cursor, the folder opened after a run (into host.opened).
// The others (StartTrial, AddFiles, AddFolderTree, ScanProgramFolders) are the form's own,
// found by the host's type.
void StartConversion(Engine& engine, RecordingHost& host);
void StartConversion(Engine& engine, form::IWindowHost& host);

// A working folder with the stand-in kit in it, the interpreter as COMSPEC, and an engine
// whose program folder it is; the folder-browser call is recorded instead of made.
class KitWorkspace : public ::testing::Test {
protected:
    TempDir work;
    // The system's temporary folder of this test's processes (POSIX: TMPDIR), where their isql
    // scripts go: a run clears the scripts of processes that are gone, and those of a test that
    // kills its program are no other test's business.
    TempDir scripts;
    ScopedEnv tmpdir{"TMPDIR", scripts.Path()};
    ScopedEnv comspec{"COMSPEC", InterpreterPath()};
    RecordingHost host;
    std::optional<ScopedCwd> cwd;
    std::unique_ptr<Engine> engine;
    std::vector<std::string>& opened = host.opened;

    void SetUp() override;
    // Lays out the kit in `work`: the stand-ins here.
    virtual void LayOut();
    // Index of a log line, or -1.
    int Find(const std::string& line) const;
    void SetTarget(TargetVersion t);
    // The catalogue holding `db` only, converted as "Konwertuj" does; the log of that run.
    std::string ConvertOnly(const std::string& db);
};

// The pages of two database files that differ, by number.
std::set<std::size_t> ChangedPages(const std::string& a, const std::string& b,
                                   std::size_t pageSize = 8192);

} // namespace odslift::test
