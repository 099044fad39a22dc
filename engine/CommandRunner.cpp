#include "CommandRunner.h"
#include "BackupProgress.h"
#include "Findings.h"

#include "LogFilter.h"
#include "Messages.h"

#include <algorithm>
#include <chrono>

namespace odslift {

TLineList SplitLines(std::string_view text) {
    TLineList lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

namespace {

class BusyScope {
public:
    explicit BusyScope(IEngineHost& host) : host_(host) { host_.SetBusy(true); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    // Ends the busy state on the normal path, where a failure of the host may propagate.
    void End() {
        ended_ = true;
        host_.SetBusy(false);
    }
    ~BusyScope() {
        if (!ended_) {
            try {
                host_.SetBusy(false);
            } catch (...) {
                // Already unwinding from another failure; that one is the one to report.
            }
        }
    }

private:
    IEngineHost& host_;
    bool ended_ = false;
};

} // namespace

ToolRunResult TCommandRunner::ReportRun(platform::ProcessResult run, bool logOutput,
                                        TLineList* capture) {
    ToolRunResult result;
    std::string output;
    switch (run.failure) {
    case platform::ProcessResult::Failure::PipeFailed:
        host_.AppendLog(msg::ProcessNotStarted(run.errorText));
        break;
    case platform::ProcessResult::Failure::StartFailed:
        break; // nothing is reported; the output stays empty
    case platform::ProcessResult::Failure::None:
        result.started = true;
        result.exitStatus = run.exitStatus;
        result.stopped = run.stopped;
        // Decoded as a whole, so a character split between two reads stays whole, and held
        // once: the raw bytes become the text.
        output = std::move(run.output);
        platform::DecodeAnsiInPlace(output);
        break;
    }
    // What a caller looks for in the end of the output (the reason of a failure) is kept
    // apart from the text that goes on to the log.
    constexpr std::size_t TailBytes = 8192;
    result.tail = output.size() > TailBytes ? output.substr(output.size() - TailBytes) : output;
    if (capture)
        *capture = SplitLines(output);
    result.warnings = RestoreWarningLines(output);
    if (logOutput) {
        host_.AppendLog(RemoveMissingMessageNoise(std::move(output)));
        host_.ProcessPendingEvents();
    }
    return result;
}

ToolRunResult TCommandRunner::RunToolCommand(const std::string& commandText, bool logOutput,
                                             TLineList* capture,
                                             const EnvironmentAdditions& environmentAdditions) {
    const std::string commandLine = platform::GetEnv("COMSPEC").value_or("") + commandText;
    return RunOperation(
        [&](const platform::RunControl& control) {
            return platform::RunCommandLine(commandLine, environmentAdditions, &control);
        },
        logOutput, capture);
}

ToolRunResult TCommandRunner::RunOperation(
    const std::function<platform::ProcessResult(const platform::RunControl&)>& operation,
    bool logOutput, TLineList* capture) {
    BusyScope busy(host_);
    const auto started = std::chrono::steady_clock::now();
    auto lastSize = started - std::chrono::seconds(1);
    TRunProgress own;
    TBackupProgress backup(ProgressBackupLogPath);
    platform::RunControl control;
    control.keepAlive = [&] {
        const auto now = std::chrono::steady_clock::now();
        TRunProgress& p = Progress ? *Progress : own;
        p.runSeconds = std::chrono::duration<double>(now - started).count();
        // The file's size a few times a second is enough for a person to watch.
        if (!ProgressOutputPath.empty() && now - lastSize > std::chrono::milliseconds(200)) {
            lastSize = now;
            p.outputBytes = std::max(0LL, platform::FileSize(ProgressOutputPath));
            backup.Update();
            p.phase = backup.Text();
        }
        host_.KeepAlive(p);
    };
    control.stopRequested = [this] { return stop_.load(); };
    control.stopOverdue = [this](const std::string& stillRunning) {
        host_.AppendLog(msg::StoppedToolsStillRunning(stillRunning));
        host_.StopOverdue(stillRunning);
    };
    ToolRunResult result = ReportRun(operation(control), logOutput, capture);
    busy.End();
    return result;
}

} // namespace odslift
