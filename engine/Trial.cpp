// The trial of the metadata only: every selected database backed up without its data into the
// target's restore, in a scratch folder of its own on the working folder's disk, and the result
// asked what the target does differently. Nothing is written into the results folder, and the
// scratch folder goes when the trial ends.
#include "Engine.h"
#include "Messages.h"
#include "ScopeExit.h"

#include "StepDiagnosis.h"
#include "ToolPaths.h"
#include "Versions.h"

#include <filesystem>

namespace odslift {

namespace fs = std::filesystem;

std::string TEngine::MakeScratchFolder() {
    // A name that is taken (a trial that was killed, anything else) is left alone.
    for (int n = 1; n < 100; ++n) {
        // Built up in place: GCC 12 warns falsely on a literal added to a temporary string here.
        std::string name = TrialFolderName;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        std::error_code ec;
        if (fs::create_directory(fs::path(name), ec) && !ec) {
            // Marked as this program's, so that what a killed run leaves can be told from a
            // folder of the same name that is someone else's.
            platform::WriteWholeFile(name + PathSeparator(HostOs) + TrialFolderMark,
                                     std::to_string(platform::CurrentProcessId()), false);
            return name;
        }
    }
    return {};
}

std::optional<TRefusal> TEngine::PrepareTrial(std::unique_ptr<platform::FolderLock>& lock) {
    const bool heldBefore = lock != nullptr;
    if (auto refusal = LockAndCheck(lock))
        return refusal;
    scratch_ = MakeScratchFolder();
    if (scratch_.empty()) {
        if (!heldBefore)
            lock.reset();
        return TRefusal{
            msg::TrialFolderNotCreated(msg::TShown(platform::FullPath(TrialFolderName))),
            msg::TrialStoppedCaption()};
    }
    // Every source folder gets a folder of its own there, so that equal names do not meet.
    Plan.clear();
    int n = 0;
    for (const auto& dir : SelectedDirectories())
        if (Plan.find(dir) == Plan.end())
            Plan[dir] = scratch_ + PathSeparator(HostOs) + std::to_string(++n);
    for (const auto& [dir, folder] : Plan)
        platform::CreateDirectoryChain(folder);
    return std::nullopt;
}

TRunSummary TEngine::RunTrial() {
    TWaitCursor cursor(host_);
    TRunSummary summary;
    summary.trial = true;
    trial_ = true;
    const bool verify = Settings.VerifyResults, copyUsers = Settings.CopyUsers;
    Settings.VerifyResults = Settings.CopyUsers = false;
    Settings.MetadataOnly = true;
    findings_ = std::make_unique<TFindingsQuery>(Runner, Settings.Target);
    const TScopeExit done([&] {
        findings_.reset();
        trial_ = false;
        Settings.MetadataOnly = false;
        Settings.VerifyResults = verify;
        Settings.CopyUsers = copyUsers;
        std::error_code ec;
        if (!scratch_.empty())
            fs::remove_all(fs::path(scratch_), ec); // this trial's own folder, links not followed
        scratch_.clear();
        Plan.clear();
    });
    RunOneByOne(summary);
    WriteSummary(summary);
    return summary;
}

void TEngine::StartTrial() {
    Runner.ResetStop();
    const TScopeExit stopReset([this] { Runner.ResetStop(); });
    std::unique_ptr<platform::FolderLock> lock;
    if (const auto refusal = PrepareTrial(lock)) {
        host_.ShowMessageBox(refusal->caption, refusal->text, MessageIcon::Warning);
        return;
    }
    RunTrial();
}

// Why a metadata restore failed, in the tool's first error lines.
std::string TEngine::TrialFailure(const ToolRunResult& run) const {
    std::string why;
    int lines = 0;
    for (const auto& l : SplitLines(run.tail)) {
        if (l.find("ERROR:") == std::string::npos || l.find("Exiting before completion") != l.npos)
            continue;
        std::string text = l.substr(l.find("ERROR:") + 6);
        const auto start = text.find_first_not_of(' ');
        text = start == std::string::npos ? std::string() : text.substr(start);
        why += (why.empty() ? "" : " / ") + text;
        if (++lines == 3)
            break;
    }
    return msg::TrialFailed(TargetDisplayName(Settings.Target), run.exitStatus, why);
}

} // namespace odslift
