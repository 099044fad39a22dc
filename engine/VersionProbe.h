#pragma once

#include "CommandRunner.h"
#include "Types.h"

#include <string>

namespace odslift {

// Reads gstat's output: "encountered 10/11/12" on the first line gives 1/2/3; otherwise the
// thirteenth line must name the "ODS version": 13.0 gives 4, anything else 5; else 0.
VersionCode ClassifyGstatOutput(const TLineList& lines);

// " /c 5_0\bin\gstat "path"" (Linux: 5_0/bin/gstat).
std::string ProbeCommandText(const std::string& path, OsType os = HostOs);

// Probes with the Firebird 5.0 gstat of the kit. A path that cannot be quoted safely is never
// put into a command and counts as not recognised.
VersionCode ProbeDatabaseVersion(TCommandRunner& runner, const std::string& path);

// The path, a tab, two blanks, "[FB" code "]".
std::string FormatEntryText(const std::string& path, VersionCode code);

} // namespace odslift
