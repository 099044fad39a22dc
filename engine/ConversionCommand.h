#pragma once

#include "ConversionSettings.h"
#include "Types.h"

#include <string>
#include <vector>

namespace odslift {

struct TConversionCommand {
    std::string commandText; // without the leading " /C "; empty: the entry cannot be converted
    EnvironmentAdditions environmentAdditions;
    std::string outputPath; // the result's final name, in the platform's spelling
    // The name the restore writes: beside the final one, which the result takes only once it is
    // one. A killed run leaves the file under this name, where nobody takes it for a result.
    std::string workingPath;
    std::string refusal; // why a path cannot go into a command, when it cannot
    // Where the backup tool writes its own messages, in the platform's spelling. Without the
    // backup log option it is a file of the run's own (with the in-progress suffix), removed
    // when the database converts and kept as the backup log when it fails.
    std::string backupLogPath;
    bool backupLogAsked = false; // the user asked for the backup log: it stays in any case
    VersionCode code = VersionCode::Unknown; // the generation the command was composed for
    std::string leftOut; // restore switches the command leaves out for this source, as typed
    // The files of the tools the command runs ("3_0/bin/gbak", "5_0/bin/gbak.exe" on Windows),
    // for a check that each is there before the command starts.
    std::vector<std::string> tools;
    // Down by the target's gbak over the source's engine, not by a special restore build.
    bool backupByTarget = false;
};

// The file of a tool that a command names ("5_0/bin/gbak" is "5_0/bin/gbak.exe" on Windows).
inline std::string ToolFile(const std::string& commandName, OsType os = HostOs) {
    return os == OsType::Windows ? commandName + ".exe" : commandName;
}

// The restore switches without "-fix_fss_metadata" and "-fix_fss_data" (in any abbreviation gbak
// takes, any letter case) and the character set after each; what was taken out, as typed, in
// `removed`. Everything else stays exactly as it is.
std::string WithoutFssFixes(const std::string& params, std::string& removed);

// How a tool command reaches the interpreter, written in this one place: " /C <command>" after
// COMSPEC (cmd.exe's switch, which odslift-cmd takes as well). The probe's and the kit check's
// commands have always been written with a small "/c", which is their `switchLetter`.
inline std::string ForInterpreter(const std::string& command, char switchLetter = 'C') {
    std::string text = " /";
    text += switchLetter;
    text += ' ';
    text += command;
    return text;
}
// The whole command line: the interpreter's path (COMSPEC), then ForInterpreter(command).
inline std::string InterpreterLine(const std::string& comspec, const std::string& command) {
    return comspec + ForInterpreter(command);
}
// "set ISC_USER=SYSDBA&& <command>": the tools work on the files as SYSDBA, without a server.
inline std::string AsSysdba(const std::string& command) {
    return "set ISC_USER=SYSDBA&& " + command;
}

// isql of `kit` running `script` on `database`: " /C set ISC_USER=SYSDBA&& "…isql" -q -ch UTF8
// -i "<script>" "<database>"" (the result check's count and the findings' questions).
std::string IsqlScriptCommand(Kit kit, const std::string& script, const std::string& database);

// The gbak that backs up a database of `code`.
std::string SourceGbakPath(VersionCode code);
// The gbak that restores a `code` backup for `target`; empty for an unknown target.
std::string RestoreGbakPath(TargetVersion target, VersionCode code);
// The other way down (Versions.h): the target's gbak over the source's engine, in the source's
// kit ("5_0/bin/gbak30"); empty where the pair has no such way.
std::string BackupByTargetGbakPath(TargetVersion target, VersionCode code);
// Which way a database goes down where both exist in the table: the special restore build when
// the kit has it, else the target's gbak over the source's engine when the kit has that.
bool GoesDownByTargetBackup(TargetVersion target, VersionCode code);
// The tool that would do instead of `missing`, a tool of `command` for `target`: the other way
// down's backup tool when `missing` is the special restore build; empty for any other tool.
std::string OtherWayDown(const TConversionCommand& command, TargetVersion target,
                         const std::string& missing);

// The minor upgrade in place of a copy at `workingPath` by the gfix of `kit`
// (without the leading " /C ").
std::string ComposeUpgradeCommand(Kit kit, const std::string& workingPath, OsType os = HostOs);

// The whole backup-and-restore pipe for one database whose generation is already known.
TConversionCommand ComposeConversionCommand(const std::string& entryPath,
                                            const std::string& outputDir, VersionCode code,
                                            const TConversionSettings& settings,
                                            const TSwitchStrings& switches, OsType os = HostOs,
                                            bool backupByTarget = false);

} // namespace odslift
