/*
 * Builds the command line that pipes a backup of one database straight into a restore, under the
 * same file name in the output folder. ComposeConversionCommand derives the paths and checks them,
 * picks the two gbak programs by source code and target, and then writes the text. Its early
 * returns leave the command text empty and clear the output path.
 */
#include "ConversionCommand.h"

#include "ToolPaths.h"

namespace odslift {

std::string SourceGbakPath(VersionCode code) {
    switch (code) {
    case 3:
        return "3_0/bin/gbak";
    case 4:
        return "4_0/bin/gbak";
    case 5:
        return "5_0/bin/gbak";
    default:
        // Codes 1 and 2 land here. A code out of range would too, but ComposeConversionCommand
        // returns before asking for it.
        return "2_5/bin/gbak";
    }
}

// For targets 0 and 1 a newer source selects a program with its code and a 0 appended: target 1
// with code 4 gives 3_0/bin/gbak40, with code 3 plain 3_0/bin/gbak. An unknown target gives an
// empty path, which the composer takes as a refusal.
std::string RestoreGbakPath(TargetVersion target, VersionCode code) {
    switch (target) {
    case 0:
        return code >= 3 ? "2_5/bin/gbak" + std::to_string(code) + "0" : "2_5/bin/gbak";
    case 1:
        return code >= 4 ? "3_0/bin/gbak" + std::to_string(code) + "0" : "3_0/bin/gbak";
    case 2:
        return "4_0/bin/gbak";
    case 3:
        return "5_0/bin/gbak";
    default:
        return {};
    }
}

TConversionCommand ComposeConversionCommand(const std::string& entryPath,
                                            const std::string& outputDir, VersionCode code,
                                            const TConversionSettings& settings,
                                            const TSwitchStrings& switches, OsType os) {
    TConversionCommand result;
    result.code = code;
    // The commands write forward slashes; on Linux a backslash is part of a name and stays.
    auto slashes = [os](std::string s) {
        if (os == OsType::Windows)
            for (auto& c : s)
                if (c == '\\')
                    c = '/';
        return s;
    };
    // On Windows a colon also ends the folder part, so C:base.fdb gives base.fdb.
    const auto nameStart = os == OsType::Windows ? entryPath.find_last_of("\\:")
                                                 : entryPath.rfind('/');
    const std::string fileName =
        nameStart == std::string::npos ? entryPath : entryPath.substr(nameStart + 1);
    const std::string out = slashes(outputDir) + "/" + fileName;
    const std::string src = slashes(PathForCommand(entryPath, os));
    result.outputPath = outputDir + PathSeparator(os) + fileName;

    for (const std::string* p : {&entryPath, static_cast<const std::string*>(&result.outputPath)}) {
        if (!IsPathSafeForCommand(*p, os)) {
            // Copied before outputPath is cleared, because p may point at that very string.
            result.refusal = *p;
            result.outputPath.clear();
            return result;
        }
    }
    const std::string restore = RestoreGbakPath(settings.Target, code);
    if (code < 1 || code > 5 || restore.empty()) {
        result.outputPath.clear();
        return result;
    }
    // The password travels in the environment and so does not appear in commandText.
    if (NeedsServerPassword(settings.Target, code) && !settings.FPassword25.empty())
        result.environmentAdditions.emplace_back("ISC_PASSWORD", settings.FPassword25);

    std::string& t = result.commandText;
    // No blank may stand before the &&: the value of set runs up to the operator, and the user
    // name would end in a blank.
    t = "set ISC_USER=SYSDBA&& ";
    t += "\"" + SourceGbakPath(code) + "\"";
    t += " -z -b -g -v ";
    // The backup's messages always go to a file: without them a failed backup leaves nothing
    // in the log but the restore's complaint about a stream that ended.
    const std::string logSuffix =
        settings.WriteBackupLog ? std::string(BackupLogSuffix) : std::string(BackupLogSuffix) + InProgressSuffix;
    result.backupLogPath = result.outputPath + logSuffix;
    result.backupLogAsked = settings.WriteBackupLog;
    t += "-y \"" + out + logSuffix + "\" ";
    t += switches.BackupParams;
    t += " \"" + src + "\" stdout| ";
    t += "\"" + restore + "\" -z -c " + switches.RestoreParams + " -v stdin \"" + out + "\"";
    return result;
}

} // namespace odslift
