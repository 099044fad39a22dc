#include "conversion/ConversionCommand.h"

#include <cctype>
#include <sstream>
#include <string_view>
#include <utility>

#include "odslift/ToolPaths.h"
#include "tools/Text.h"

namespace odslift {

// The pipeline names its tools with forward slashes on every system.
std::string SourceGbakPath(VersionCode code) {
    return KitFolderName(KitOfCode(code)) + "/bin/gbak";
}

std::string RestoreGbakPath(TargetVersion target, VersionCode code) {
    if (!IsTarget(target))
        return {};
    const TargetRow& t = RowOf(target);
    const std::string_view suffix = IsGeneration(code) ? t.restoreSuffix[IndexOf(code)] : "";
    return KitFolderName(t.kit) + "/bin/gbak" + std::string(suffix);
}

std::string BackupByTargetGbakPath(TargetVersion target, VersionCode code) {
    if (!IsTarget(target) || !IsGeneration(code))
        return {};
    const std::string_view suffix = RowOf(target).backupByTargetSuffix[IndexOf(code)];
    if (suffix.empty())
        return {};
    return KitFolderName(KitOfCode(code)) + "/bin/gbak" + std::string(suffix);
}

bool GoesDownByTargetBackup(TargetVersion target, VersionCode code) {
    const std::string byTarget = BackupByTargetGbakPath(target, code);
    return !byTarget.empty() &&
           !platform::IsRunnableFile(ToolFile(RestoreGbakPath(target, code))) &&
           platform::IsRunnableFile(ToolFile(byTarget));
}

std::string OtherWayDown(const ConversionCommand& command, TargetVersion target,
                         const std::string& missing) {
    const std::string other = BackupByTargetGbakPath(target, command.code);
    if (other.empty() || command.backupByTarget ||
        missing != ToolFile(RestoreGbakPath(target, command.code)))
        return {};
    return ToolFile(other);
}

namespace {

// Whether gbak reads `token` as the switch `full`: a prefix of it in either case, at least as
// long as the shortest form gbak accepts.
bool ReadsAsSwitch(std::string_view token, std::string_view full, std::size_t shortest) {
    return token.size() >= shortest && token.size() <= full.size() &&
           detail::EqualsAsciiIgnoreCase(token, full.substr(0, token.size()));
}

// The commands write forward slashes; on Linux a backslash is part of a name and stays.
std::string ForwardSlashes(std::string s, OsType os) {
    if (os == OsType::Windows)
        for (auto& c : s)
            if (c == '\\')
                c = '/';
    return s;
}

// The workers of the target's own gbak; the special restore builds have none.
std::string RestoreWorkers(const TConversionSettings& settings, int workers,
                           const std::string& restore, const std::string& typed) {
    if (!IsTarget(settings.Target))
        return {};
    const Kit kit = RowOf(settings.Target).kit;
    return restore == KitFolderName(kit) + "/bin/gbak" ? WorkersSwitch(kit, workers, typed)
                                                       : std::string();
}

} // namespace

ConversionCommand ComposeConversionCommand(const std::string& entryPath,
                                           const std::string& outputDir, VersionCode code,
                                           const TConversionSettings& settings,
                                           const SwitchStrings& switches, OsType os,
                                           const RunChoices& choices) {
    const bool backupByTarget = choices.backupByTarget;
    ConversionCommand result;
    result.code = code;
    const auto slashes = [os](std::string s) { return ForwardSlashes(std::move(s), os); };
    const std::string fileName = FileNameOf(entryPath, os);
    const std::string out = slashes(outputDir) + "/" + fileName;
    const std::string src = slashes(PathForCommand(entryPath, os));
    result.outputPath = outputDir + PathSeparator(os) + fileName;

    for (const std::string* p : {&entryPath, static_cast<const std::string*>(&result.outputPath)}) {
        if (!IsPathSafeForCommand(*p, os)) {
            result.refusal = *p;
            result.outputPath.clear();
            return result;
        }
    }
    // Down by the target's own backup: that gbak writes the target's format, and the target's
    // plain gbak restores it.
    const std::string backupTool =
        backupByTarget ? BackupByTargetGbakPath(settings.Target, code) : SourceGbakPath(code);
    const std::string restore = backupByTarget && IsTarget(settings.Target)
                                    ? KitFolderName(RowOf(settings.Target).kit) + "/bin/gbak"
                                    : RestoreGbakPath(settings.Target, code);
    if (!IsGeneration(code) || restore.empty()) {
        result.outputPath.clear();
        return result;
    }
    if (NeedsServerPassword(settings.Target, code) && !settings.FPassword25.empty())
        result.environmentAdditions.emplace_back("ISC_PASSWORD", settings.FPassword25);

    result.backupByTarget = backupByTarget && !backupTool.empty();
    result.tools = {ToolFile(backupTool, os), ToolFile(restore, os)};
    std::string& t = result.commandText;
    t = AsSysdba(Quoted(backupTool));
    t += choices.metadataOnly ? " -z -b -g -m -v " : " -z -b -g -v ";
    // The backup's messages always go to a file: without them a failed backup leaves nothing
    // in the log but the restore's complaint about a stream that ended.
    const std::string logSuffix = settings.WriteBackupLog
                                      ? std::string(BackupLogSuffix)
                                      : std::string(BackupLogSuffix) + InProgressSuffix;
    result.backupLogPath = result.outputPath + logSuffix;
    result.workingPath = result.outputPath + InProgressSuffix;
    result.backupLogAsked = settings.WriteBackupLog;
    t += "-y \"" + out + logSuffix + "\" ";
    t += switches.BackupParams;
    const std::string backupWorkers =
        result.backupByTarget
            ? std::string()
            : WorkersSwitch(KitOfCode(code), choices.workers, switches.BackupParams);
    t += backupWorkers;
    t += " \"" + src + "\" stdout| ";
    // A database that keeps its metadata (and UNICODE_FSS data) as well-formed UTF-8, which its
    // engine checks on every write: the repair switches find nothing to repair there and would
    // read that UTF-8 as the given character set, garbling it.
    const std::string restoreParams = Generations[IndexOf(code)].metadataInUtf8
                                          ? WithoutFssFixes(switches.RestoreParams, result.leftOut)
                                          : switches.RestoreParams;
    const std::string restoreWorkers =
        RestoreWorkers(settings, choices.workers, restore, restoreParams);
    if (!backupWorkers.empty() || !restoreWorkers.empty())
        result.workers = choices.workers;
    t += "\"" + restore + "\" -z -c " + restoreParams + restoreWorkers + " -v stdin \"" + out +
         InProgressSuffix + "\"";
    return result;
}

bool NamesWorkers(const std::string& params) {
    // gbak takes -parallel and every prefix of it down to -par.
    std::istringstream tokens(params);
    for (std::string token; tokens >> token;)
        if (ReadsAsSwitch(token, "-parallel", 4))
            return true;
    return false;
}

std::string WorkersSwitch(Kit kit, int workers, const std::string& typed) {
    if (!RowOf(kit).parallelWorkers || workers <= 1 || NamesWorkers(typed))
        return {};
    return " -par " + std::to_string(workers);
}

std::string ComposeUpgradeCommand(Kit kit, const std::string& workingPath, OsType os) {
    std::string path = PathForCommand(workingPath, os);
    if (os == OsType::Windows)
        for (auto& c : path)
            if (c == '\\')
                c = '/';
    return AsSysdba(Quoted(GfixPath(kit, os)) + " -upgrade " + Quoted(path));
}

std::string WithoutFssFixes(const std::string& params, std::string& removed) {
    removed.clear();
    auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    auto isFix = [](std::string_view token) {
        return ReadsAsSwitch(token, "-fix_fss_metadata", 10) ||
               ReadsAsSwitch(token, "-fix_fss_data", 10);
    };
    // The bounds of the next token from `from` on: blanks skipped, then up to the next blank.
    auto token = [&](std::size_t from) {
        while (from < params.size() && isSpace(params[from]))
            ++from;
        std::size_t end = from;
        while (end < params.size() && !isSpace(params[end]))
            ++end;
        return std::pair{from, end};
    };
    std::string kept;
    std::size_t i = 0;
    while (i < params.size()) {
        const auto [start, end] = token(i);
        if (start < end && isFix(params.substr(start, end - start))) {
            // The switch and the character set after it.
            const std::size_t argEnd = token(end).second;
            if (!removed.empty())
                removed += ' ';
            removed.append(params, start, argEnd - start);
            i = argEnd;
            continue;
        }
        kept += params.substr(i, end - i);
        i = end;
    }
    return kept;
}

} // namespace odslift
