// A step as it is planned: the same for the plan a front end shows and for the run.
#include "conversion/StepPlanner.h"

#include "conversion/Kit.h"
#include "odslift/OwnNames.h"
#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/RunGuard.h"
#include "platform/TextUtil.h"
#include "results/ResultsFolder.h"
#include "tools/NameBridge.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "words/Messages.h"

#include <utility>

namespace odslift {

bool GoesDown(TargetVersion target, VersionCode code) {
    return IsTarget(target) && IsGeneration(code) &&
           TagNumber(code) > TagNumber(CodeOfTarget(target)) && TargetWriting(code);
}

ConversionCommand SourceCopyCommand(const ConversionStep& step, const std::string& folder) {
    TConversionSettings own;
    own.Target = *TargetWriting(step.code);
    return ComposeConversionCommand(step.bridge.empty() ? step.path : step.bridge, folder,
                                    step.code, own, {}, HostOs, {.metadataOnly = true});
}

std::string LeftOutNote(const ConversionStep& step) {
    return msg::SwitchLeftOut(step.command.leftOut, EntryTag(step.code));
}

StepPlanner::StepPlanner(TConversionSettings settings, const RunMode& mode, TOutputPlan folders,
                         int workers, Prober probe)
    : settings_(std::move(settings)), mode_(mode), folders_(std::move(folders)), workers_(workers),
      probe_(std::move(probe)) {}

ConversionCommand StepPlanner::Command(const std::string& path, const std::string& outputDir,
                                       const std::string& toolsName) const {
    // The probe runs nothing for a path that cannot be quoted; the composition names it.
    const VersionCode code = probe_(path);
    return ComposeConversionCommand(
        toolsName.empty() ? path : toolsName, outputDir, code, settings_, settings_.Switches,
        HostOs, {mode_.metadataOnly, workers_, GoesDownByTargetBackup(settings_.Target, code)});
}

std::vector<std::string> StepPlanner::ComparisonPlan(const ConversionStep& step) const {
    const ConversionCommand copy =
        SourceCopyCommand(step, std::string(TrialFolderName) + PathSeparator(HostOs) + "zrodlo-1");
    if (copy.commandText.empty())
        return {};
    const std::string script = detail::TemporaryScriptPattern(MetadataScriptPrefix);
    // The result's rows counted against the backup's (with what the target does differently),
    // then the comparison.
    return {
        IsqlScriptCommand(KitOfTarget(settings_.Target),
                          detail::TemporaryScriptPattern(CheckScriptPrefix),
                          step.command.workingPath)
            .text,
        copy.commandText, IsqlScriptCommand(KitOfCode(step.code), script, copy.workingPath).text,
        IsqlScriptCommand(KitOfTarget(settings_.Target), script, step.command.workingPath).text};
}

ConversionStep StepPlanner::Plan(const std::string& path) const {
    ConversionStep step;
    step.path = path;
    if (!IsPathSafeForCommand(path)) {
        step.Refuse(msg::UnsafePath(msg::Shown(path)));
        return step;
    }
    const std::string fileName = FileNameOf(path);
    if (fileName.size() + LongestOwnSuffix > LongestFileName) {
        step.Refuse(msg::FileNameTooLong(msg::Shown(fileName), fileName.size(), LongestOwnSuffix,
                                         LongestFileName));
        return step;
    }
    // Whatever way the switch texts came in, they never reach the interpreter as more than
    // switches.
    for (const auto& [text, backup] : {std::pair{&settings_.Switches.BackupParams, true},
                                       std::pair{&settings_.Switches.RestoreParams, false}})
        if (const auto c = CommandCharacterIn(*text)) {
            step.Refuse(msg::SwitchesUnsafe(backup, ShownCharacter(*c)));
            return step;
        }
    const auto planned = folders_.find(EntryDirectory(path));
    if (planned == folders_.end()) {
        step.Refuse(msg::CheckedDuringRun());
        return step;
    }
    step.run = true;
    step.outputDir = planned->second;
    if (NeedsBridge(path)) {
        // The tools see the source and the result under names they take; the result moves to
        // the name that mirrors the source's when the outcome is known.
        step.bridge = BridgeName(path, BridgeFolderName);
        step.command = Command(path, ResultsPath(BridgeFolderName), step.bridge);
        step.finalOutput = planned->second + PathSeparator(HostOs) + FileNameOf(path);
    } else {
        step.command = Command(path, planned->second, {});
    }
    step.code = step.command.code;
    // 5.0 raises a 4.0 database in place: a copy and gfix -upgrade, where the option is on.
    if (IsTarget(settings_.Target) && settings_.FastUpgrade && !mode_.metadataOnly &&
        !step.command.commandText.empty() && step.bridge.empty()) {
        const TargetRow& row = RowOf(settings_.Target);
        if (row.upgradesInPlace != VersionCode::Unknown && step.code == row.upgradesInPlace) {
            step.fast = true;
            step.upgradeCommand = ComposeUpgradeCommand(row.kit, step.command.workingPath);
        }
    }
    if (step.command.commandText.empty() && step.command.refusal.empty() &&
        step.code == VersionCode::Unknown) {
        // Listed, then moved away or replaced before the run reached it.
        const bool gone = !platform::StampOf(path);
        step.Refuse(gone ? msg::SourceGone(msg::Shown(path))
                         : msg::SourceNoLongerDatabase(msg::Shown(path), ProbeToolPath()));
    }
    if (!step.command.refusal.empty())
        step.notes.push_back(msg::UnsafePathNote(msg::Shown(step.command.refusal)));
    if (!step.command.leftOut.empty() && !step.fast)
        step.notes.push_back(LeftOutNote(step));
    if (step.command.workers > 1 && !step.fast)
        step.notes.push_back(msg::WorkersNote(step.command.workers));
    if (GoesDown(settings_.Target, step.code) && !step.command.commandText.empty() &&
        !mode_.metadataOnly)
        step.afterPipe = ComparisonPlan(step);
    return step;
}

} // namespace odslift
