/*
 * Runs a step's copy, optional row count and upgrade in that order, each going on only if the one
 * before was neither stopped nor, for the copy, failed or doubtful. The caller gets one process
 * result whichever way was taken, while the reasons for the summary go into the `fast` it passes
 * in. The same `control` reaches the copy and the tools, so a stop ends whichever is under way.
 */
#include "conversion/FastUpgrade.h"
#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/RunGuard.h"
#include "platform/TextUtil.h"
#include "tools/StepDiagnosis.h"
#include "tools/Text.h"
#include "words/Messages.h"

namespace odslift {

platform::ProcessResult RunFastUpgrade(const ConversionStep& step, FastWayRun& fast,
                                       const platform::RunControl& control,
                                       const ResultCheck* countCopy) {
    const std::string& source = step.path;
    const std::string& copy = step.command.workingPath;
    // Its result stands for the whole step: the caller learns that the pipe ran only from
    // `tookPipe` and the reason.
    auto pipe = [&](std::string why) {
        fast.tookPipe = true;
        fast.fellBackDuringRun = std::move(why);
        return CommandRunner::Start(
            ToolCommandOf(step.command.commandText, step.command.environmentAdditions), &control);
    };
    auto stopped = [&] { return control.stopRequested && control.stopRequested(); };
    // Stamped before the first byte is read, so that a write at any point of the copy shows as a
    // difference afterwards.
    const auto before = platform::StampOf(source);
    const std::error_code ec = platform::CopyFileFlushed(source, copy, [&] {
        if (control.keepAlive)
            control.keepAlive();
        return !stopped();
    });
    platform::ProcessResult result;
    // Tested ahead of the other errors, or a stop would be told as a failed copy. No tool ran, so
    // the nonzero status is set here.
    if (ec == std::errc::operation_canceled) {
        result.stopped = true;
        result.exitStatus = 1;
        return result;
    }
    // A server or a client has the database open for writing (Windows).
    if (platform::IsSharingViolation(ec))
        return pipe(msg::BecauseHeldForWriting(platform::SystemErrorText(ec)));
    if (ec) {
        result.exitStatus = 1;
        fast.failure = msg::CopyFailedReason(platform::SystemErrorText(ec));
        result.output = msg::CopyFailedOutput(msg::Shown(source), msg::Shown(copy),
                                              platform::SystemErrorText(ec));
        return result;
    }
    // Another process that opened it meanwhile, or a write, would have torn the copy.
    const auto holders = platform::HoldersOf(source);
    // A source whose first stamp could not be read counts as changed, since nothing proves
    // otherwise.
    if (!holders.empty() || !before || platform::StampOf(source) != before) {
        platform::RemoveFile(copy);
        return pipe(holders.empty() ? msg::BecauseChangedDuringCopy()
                                    : msg::BecauseOpenedDuringCopy(holders.front().program,
                                                                   holders.front().pid));
    }
    std::string text =
        msg::CopyDone(msg::Shown(source), msg::Shown(copy), Megabytes(platform::FileSize(copy)));
    if (countCopy) {
        // The rows as the copy holds them, counted by the source's own version before the upgrade.
        platform::ProcessResult count =
            CommandRunner::Start(countCopy->CountCommand(KitOfCode(step.code), copy), &control);
        if (count.stopped) {
            count.exitStatus = 1;
            return count;
        }
        platform::DecodeAnsiInPlace(count.output);
        // A count that did not run properly passes -1, so that a status of 0 left in its result is
        // not taken for success.
        fast.copy.rows = ResultCheck::CopyCounts(
            SplitLines(count.output),
            count.failure == platform::ProcessResult::Failure::None ? count.exitStatus : -1,
            fast.copy.failure);
        // Missing rows always carry a reason; the upgrade goes ahead without them.
        if (!fast.copy.rows && fast.copy.failure.empty())
            fast.copy.failure = "isql";
    }
    result = CommandRunner::Start(ToolCommandOf(step.upgradeCommand), &control);
    if (result.failure == platform::ProcessResult::Failure::None && result.exitStatus != 0 &&
        !result.stopped) {
        const std::string first = detail::FirstSaidLine(SplitLines(result.output));
        fast.failure = msg::UpgradeFailed(result.exitStatus, first);
    }
    result.output = text + result.output;
    return result;
}

} // namespace odslift
