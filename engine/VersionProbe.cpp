/*
 * Finds a database's generation by running gstat on it and reading the text it prints.
 * ProbeDatabase checks the path, runs the command and hands the same lines to two parsers, one for
 * the version code and one for a message file that was not found.
 */
#include "VersionProbe.h"

#include "ToolPaths.h"

namespace odslift {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

VersionCode ClassifyGstatOutput(const TLineList& lines) {
    if (lines.empty())
        return 0;
    // Every probe uses the same gstat, so an older structure shows in its first line as the
    // version it met: "encountered 11" gives 2.
    const std::string& first = lines[0];
    if (first.find("encountered 10") != std::string::npos)
        return 1;
    if (first.find("encountered 11") != std::string::npos)
        return 2;
    if (first.find("encountered 12") != std::string::npos)
        return 3;
    constexpr std::string_view Label = "ODS version";
    for (const auto& line : lines) {
        const std::string_view text = TrimBlanks(line);
        if (text.substr(0, Label.size()) != Label)
            continue;
        // "ODS version 13.0" gives 4; any other value after the label, such as 13.1, gives 5.
        return TrimBlanks(text.substr(Label.size())) == "13.0" ? 4 : 5;
    }
    return 0;
}

std::string MissingMessageFile(const TLineList& lines) {
    constexpr std::string_view Head = "can't format message ";
    constexpr std::string_view Middle = " -- message file ";
    constexpr std::string_view Tail = " not found";
    for (const auto& line : lines) {
        const auto h = line.find(Head);
        if (h == std::string::npos)
            continue;
        const auto m = line.find(Middle, h + Head.size());
        // Searching from the end keeps a name whole that itself contains " not found"; the test
        // below also demands that the name is not empty.
        const auto t = line.rfind(Tail);
        if (m != std::string::npos && t != std::string::npos && t > m + Middle.size())
            return line.substr(m + Middle.size(), t - m - Middle.size());
    }
    return {};
}

std::string ProbeCommandText(const std::string& path, OsType os) {
    return " /c " + KitPath(5, "gstat", os) + " -h \"" + PathForCommand(path, os) + "\"";
}

TProbeResult ProbeDatabase(TCommandRunner& runner, const std::string& path) {
    TProbeResult result;
    // The path becomes part of a command line, so it is tested before the command is built.
    if (!IsPathSafeForCommand(path) || !platform::FileExists(path))
        return result;
    TLineList lines;
    runner.RunToolCommand(ProbeCommandText(path), false, &lines);
    result.code = ClassifyGstatOutput(lines);
    result.missingMessageFile = MissingMessageFile(lines);
    return result;
}

VersionCode ProbeDatabaseVersion(TCommandRunner& runner, const std::string& path) {
    return ProbeDatabase(runner, path).code;
}

// SecuritySourceKind searches entry texts for this same tab, two blanks and [FB, so the spacing
// must match there.
std::string FormatEntryText(const std::string& path, VersionCode code) {
    return path + "\t  [FB" + std::to_string(code) + "]";
}

} // namespace odslift
