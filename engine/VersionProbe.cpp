#include "VersionProbe.h"

#include "ToolPaths.h"

namespace odslift {

VersionCode ClassifyGstatOutput(const TLineList& lines) {
    if (lines.empty())
        return 0;
    const std::string& first = lines[0];
    if (first.find("encountered 10") != std::string::npos)
        return 1;
    if (first.find("encountered 11") != std::string::npos)
        return 2;
    if (first.find("encountered 12") != std::string::npos)
        return 3;
    if (lines.size() < 13)
        return 0;
    const std::string& line13 = lines[12];
    if (line13.find("ODS version") == std::string::npos)
        return 0;
    return line13.find("13.0") != std::string::npos ? 4 : 5;
}

std::string ProbeCommandText(const std::string& path, OsType os) {
    return " /c " + KitPath(5, "gstat", os) + " \"" + path + "\"";
}

VersionCode ProbeDatabaseVersion(TCommandRunner& runner, const std::string& path) {
    if (!IsPathSafeForCommand(path))
        return 0;
    TLineList lines;
    runner.RunToolCommand(ProbeCommandText(path), false, &lines);
    return ClassifyGstatOutput(lines);
}

std::string FormatEntryText(const std::string& path, VersionCode code) {
    return path + "\t  [FB" + std::to_string(code) + "]";
}

} // namespace odslift
