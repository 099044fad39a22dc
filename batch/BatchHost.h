// What the engine tells odslift-batch: the log goes to wynik/odslift-batch.log once wynik is
// the run's own, a refusal to standard error, and on a terminal a status line of the running
// databases, redrawn in place.
#pragma once

#include "odslift/IEngineHost.h"

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace odslift::batch {

class BatchHost : public IEngineHost {
public:
    bool verbose = false;
    bool terminal = false;
    // Set once wynik is the run's own (emptied or new): the log file goes there from then on.
    bool resultsReady = false;
    // A trial writes nothing into wynik: its log goes to standard output with --verbose only.
    bool noLogFile = false;

    void AppendLog(const std::string& text) override;
    void ProcessPendingEvents() override {}
    void SetBusy(bool) override {}
    void Warn(const std::string& caption, const std::string& text) override;
    void KeepAlive(const RunProgress& p) override;
    void JobsRunning(const std::vector<RunProgress>& running) override;

    // Prints a plain line, clearing the status line first.
    void PrintLine(const std::string& line);
    // The log file is written once wynik exists; what comes before waits for it.
    void Flush();
    void Discard() { pending_.clear(); }

private:
    void ShowStatus(const std::string& line);

    std::string pending_;
    std::ofstream log_;
    bool statusShown_ = false;
    std::chrono::steady_clock::time_point lastStatus_;
};

} // namespace odslift::batch
