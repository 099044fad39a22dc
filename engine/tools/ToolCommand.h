// How a tool command is written for the interpreter that runs it (COMSPEC: cmd.exe, or
// odslift-cmd on Linux), in this one place.
#pragma once

#include "odslift/ToolPaths.h"
#include "odslift/Types.h"

#include <string>
#include <utility>

namespace odslift {

// The file of a tool that a command names ("5_0/bin/gbak" is "5_0/bin/gbak.exe" on Windows).
inline std::string ToolFile(const std::string& commandName, OsType os = HostOs) {
    return os == OsType::Windows ? commandName + ".exe" : commandName;
}

// A tool command as a value: the text the interpreter (COMSPEC: cmd.exe, or odslift-cmd) runs,
// what it adds to the tool's environment, and the switch that hands it the text: " /C " (the
// probe's and the kit check's commands have always been written with a small "/c").
struct ToolCommand {
    std::string text;
    EnvironmentAdditions environment;
    char switchLetter = 'C';

    // " /C <text>": what follows the interpreter's path on its command line.
    std::string Arguments() const {
        std::string line = " /";
        line += switchLetter;
        line += ' ';
        line += text;
        return line;
    }
};

// A command of `text` with " /C ", and `environment` added.
inline ToolCommand ToolCommandOf(std::string text, EnvironmentAdditions environment = {}) {
    ToolCommand command;
    command.text = std::move(text);
    command.environment = std::move(environment);
    return command;
}

// "set ISC_USER=SYSDBA&& <command>": the tools work on the files as SYSDBA, without a server.
inline std::string AsSysdba(const std::string& command) {
    return "set ISC_USER=SYSDBA&& " + command;
}

// isql of `kit` running `script` on `database`: "set ISC_USER=SYSDBA&& "…isql" -q -ch UTF8
// -i "<script>" "<database>"" (the result check's count and the findings' questions).
ToolCommand IsqlScriptCommand(Kit kit, const std::string& script, const std::string& database);

} // namespace odslift
