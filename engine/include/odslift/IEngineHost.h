// What the engine needs of its front end (a window, or odslift-batch), and nothing more.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace odslift {

// Where a backup is, from its own lines: the table whose data it writes (the `table`th of
// `tables`, named `name`), or `ended`, after which the restore builds the indices. Nothing
// before the first table's data. Each front end words it.
struct BackupPhase {
    int table = 0, tables = 0;
    std::string name;
    bool ended = false;
    bool Known() const { return ended || table > 0; }
    bool operator==(const BackupPhase&) const = default;
};

// Where a running tool and the conversion around it stand, for a window to show.
struct RunProgress {
    double runSeconds = 0; // since this tool run started
    // During a conversion (database is 0 otherwise):
    int database = 0;          // its number in the run, from 1
    int databases = 0;         // how many the run takes
    std::string path;          // the database being converted
    long long outputBytes = 0; // written to its output file so far
    long long sourceBytes = 0; // the source file's size
    BackupPhase phase;         // the backup's table, or its end
    std::chrono::steady_clock::time_point databaseStart, runStart;
};

class IEngineHost {
public:
    virtual ~IEngineHost() = default;
    // Adds `text` at the end of the log, followed by a line break.
    virtual void AppendLog(const std::string& text) = 0;
    // Lets the event loop handle what is pending once, then returns.
    virtual void ProcessPendingEvents() = 0;
    // Nested: the busy state ends with the SetBusy(false) matching the first SetBusy(true).
    virtual void SetBusy(bool on) = 0;
    // A warning that must not wait in the log: the run left something of the kit changed (the
    // account transfer could not put the kit's security database back). A window shows it in a
    // box of its own and returns when the box is closed; the batch prints it.
    virtual void Warn(const std::string& caption, const std::string& text) = 0;
    // Called every few tens of milliseconds while a tool runs, on the thread that started
    // it: a window handles its events here, so it repaints and takes input all through a
    // long run. What input may start here nests inside the run, as at ProcessPendingEvents.
    virtual void KeepAlive(const RunProgress& progress) { (void)progress; }
    // A stop was asked for and the tools have not ended 5 s later (the log says which); the
    // run still waits for them.
    virtual void StopOverdue(const std::string& stillRunning) { (void)stillRunning; }
    // While databases convert side by side, every tenth of a second: the pipelines that run.
    virtual void JobsRunning(const std::vector<RunProgress>& running) { (void)running; }
    // While a scan probes its files side by side, every few tens of milliseconds on the thread
    // that started it: `done` of `total` probed. A window shows it and handles its events here.
    virtual void ScanProgress(int done, int total) { (void)done, (void)total; }
};

} // namespace odslift
