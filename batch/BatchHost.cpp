#include "BatchHost.h"

#include "odslift/ToolPaths.h"
#include "odslift/Types.h"

#include <cstdio>
#include <filesystem>

namespace odslift::batch {

using Clock = std::chrono::steady_clock;

namespace {

// The cast cuts the fraction off, so 59.9 seconds read "59 s". The steady clock keeps changes of
// the system time out of the figure.
std::string Elapsed(Clock::time_point since) {
    return std::to_string(static_cast<long long>(
               std::chrono::duration<double>(Clock::now() - since).count())) +
           " s";
}

} // namespace

void BatchHost::AppendLog(const std::string& text) {
    if (!noLogFile)
        pending_ += text + "\n";
    if (verbose)
        std::fwrite((text + "\n").data(), 1, text.size() + 1, stdout);
    Flush();
}

void BatchHost::Warn(const std::string& caption, const std::string& text) {
    std::fprintf(stderr, "odslift-batch: %s: %s\n", caption.c_str(), text.c_str());
}

namespace {

// "table 12 of 40: KLIENCI ", "indices " once the backup has ended; nothing before its first table.
std::string PhaseWords(const BackupPhase& phase) {
    if (phase.ended)
        return "indices ";
    if (phase.table == 0)
        return {};
    return "table " + std::to_string(phase.table) + " of " + std::to_string(phase.tables) + ": " +
           phase.name + " ";
}

} // namespace

void BatchHost::KeepAlive(const RunProgress& p) {
    if (p.database == 0)
        return;
    ShowStatus(p.path + " " + PhaseWords(p.phase) + Megabytes(p.outputBytes) + " " +
               Elapsed(p.databaseStart));
}

void BatchHost::JobsRunning(const std::vector<RunProgress>& running) {
    std::string line;
    for (const auto& p : running)
        line += p.path + " " + PhaseWords(p.phase) + Megabytes(p.outputBytes) + " " +
                Elapsed(p.databaseStart) + "  ";
    ShowStatus(line);
}

void BatchHost::ShowStatus(const std::string& line) {
    // On a terminal only, twice a second at most.
    if (!terminal || Clock::now() - lastStatus_ < std::chrono::milliseconds(500))
        return;
    lastStatus_ = Clock::now();
    // Padding to 100 characters covers a longer line drawn before, and cutting there bounds what
    // must be wiped later. The closing carriage return lets the next output start over this text.
    std::printf("\r%-100.100s\r", line.c_str());
    std::fflush(stdout);
    statusShown_ = true;
}

void BatchHost::PrintLine(const std::string& line) {
    if (statusShown_)
        std::printf("\r%-100s\r", "");
    statusShown_ = false;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void BatchHost::Flush() {
    if (pending_.empty() || !resultsReady)
        return;
    // Opened at the first write and then kept open; append mode leaves what the file already
    // holds.
    if (!log_.is_open())
        log_.open(std::filesystem::path(ResultsPath("odslift-batch.log")),
                  std::ios::binary | std::ios::app);
    log_ << pending_;
    log_.flush();
    pending_.clear();
}

} // namespace odslift::batch
