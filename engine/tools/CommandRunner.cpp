#include "tools/CommandRunner.h"
#include "tools/BackupProgress.h"
#include "tools/StepDiagnosis.h"

#include "tools/LogFilter.h"
#include "words/Messages.h"

#include <algorithm>
#include <chrono>

namespace odslift {

LineList SplitLines(std::string_view text) {
    LineList lines;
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

ToolRunResult CommandRunner::ReportRun(platform::ProcessResult run, bool logOutput,
                                       LineList* capture) {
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
    if (logOutput) {
        host_.AppendLog(RemoveMissingMessageNoise(std::move(output)));
        host_.ProcessPendingEvents();
    }
    return result;
}

platform::ProcessResult CommandRunner::Start(const ToolCommand& command,
                                             const platform::RunControl* control) {
    return platform::RunCommandLine(platform::GetEnv("COMSPEC").value_or("") + command.Arguments(),
                                    command.environment, control);
}

ToolRunResult CommandRunner::RunToolCommand(const ToolCommand& command, bool logOutput,
                                            LineList* capture, const ProgressWatch* watch,
                                            const std::function<void(std::string_view)>& onOutput) {
    return RunOperation(
        [&](const platform::RunControl& control) { return Start(command, &control); }, logOutput,
        capture, watch, onOutput);
}

ToolRunResult CommandRunner::RunOperation(
    const std::function<platform::ProcessResult(const platform::RunControl&)>& operation,
    bool logOutput, LineList* capture, const ProgressWatch* asked,
    const std::function<void(std::string_view)>& onOutput) {
    BusyScope busy(host_);
    static const ProgressWatch none;
    const ProgressWatch& watch = asked ? *asked : watching_ ? *watching_ : none;
    const auto started = std::chrono::steady_clock::now();
    auto lastSize = started - std::chrono::seconds(1);
    RunProgress own;
    BackupProgress backup(watch.backupLogPath);
    platform::RunControl control;
    control.keepAlive = [&] {
        const auto now = std::chrono::steady_clock::now();
        RunProgress& p = watch.progress ? *watch.progress : own;
        p.runSeconds = std::chrono::duration<double>(now - started).count();
        // The file's size a few times a second is enough for a person to watch.
        if (!watch.outputPath.empty() && now - lastSize > std::chrono::milliseconds(200)) {
            lastSize = now;
            p.outputBytes = std::max(0LL, platform::FileSize(watch.outputPath));
            backup.Update();
            p.phase = backup.Phase();
        }
        host_.KeepAlive(p);
    };
    control.stopRequested = [this] { return stop_.load(); };
    control.output = onOutput;
    control.stopOverdue = [this](const std::string& stillRunning) {
        host_.AppendLog(msg::StoppedToolsStillRunning(stillRunning));
        host_.StopOverdue(stillRunning);
    };
    ToolRunResult result = ReportRun(operation(control), logOutput, capture);
    busy.End();
    return result;
}

} // namespace odslift
