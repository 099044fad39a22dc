// Where the kit's tools and files lie, and the texts of the paths that commands name (the
// versions' own folders are in Versions.h). The place that knows how Windows and Linux spell
// them: Windows uses the texts as they
// have always been (backslashes, "isql.exe"); Linux uses "/" and no ".exe". The gbak pipeline
// writes forward slashes on both.
#pragma once

#include "odslift/OwnNames.h"
#include "odslift/Versions.h"
#include "platform/Platform.h"

#include <string>
#include <string_view>

namespace odslift {

constexpr char PathSeparator(OsType os) {
    return os == OsType::Windows ? '\\' : '/';
}
constexpr bool IsSeparator(char c, OsType os) {
    return c == '/' || (os == OsType::Windows && c == '\\');
}

// The one rule that cuts a file name from a path: after its last separator ("\", "/" or a
// drive's ":" on Windows; "/" on POSIX). The whole path when it has none.
inline std::string FileNameOf(const std::string& path, OsType os = HostOs) {
    const auto cut = path.find_last_of(os == OsType::Windows ? "\\/:" : "/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// "5_0\bin\gstat" (Windows) or "5_0/bin/gstat".
inline std::string KitPath(Kit kit, std::string_view file, OsType os = HostOs) {
    const char sep = PathSeparator(os);
    return KitFolderName(kit) + sep + "bin" + sep + std::string(file);
}

// Every file is probed with the newest kit's gstat, which reads every generation's header.
inline constexpr Kit ProbeKit = Kits.back().kit;
// "5_0/bin/gstat", as commands and messages name it.
inline std::string ProbeToolPath(OsType os = HostOs) {
    return KitPath(ProbeKit, "gstat", os);
}
// The probe tool's file ("5_0\bin\gstat.exe" on Windows).
inline std::string ProbeToolFile(OsType os = HostOs) {
    return KitPath(ProbeKit, os == OsType::Windows ? "gstat.exe" : "gstat", os);
}

inline std::string IsqlPath(Kit kit, OsType os = HostOs) {
    return KitPath(kit, os == OsType::Windows ? "isql.exe" : "isql", os);
}

// "5_0/bin/gfix" as a command names it; the file ("5_0\bin\gfix.exe" on Windows) for a check
// that it is there.
inline std::string GfixPath(Kit kit, OsType os = HostOs) {
    return KitPath(kit, "gfix", os);
}
inline std::string GfixFile(Kit kit, OsType os = HostOs) {
    return KitPath(kit, os == OsType::Windows ? "gfix.exe" : "gfix", os);
}

// "4_0\bin\security4.fdb" (Windows) or "4_0/bin/security4.fdb": the target's own security
// database, which the user transfer fills.
inline std::string SecurityDatabasePath(TargetVersion target, OsType os = HostOs) {
    return KitPath(KitOfTarget(target), RowOf(target).securityDatabase, os);
}

// "wynik\pass.txt" (Windows) or "wynik/pass.txt"; "wynik\" for an empty name.
inline std::string ResultsPath(std::string_view name, OsType os = HostOs) {
    return std::string(ResultsFolderName) + PathSeparator(os) + std::string(name);
}

// Whether a path can stand between double quotes in a command for the interpreter: a double
// quote would end the quoting, a control character would break the line, and on Windows a
// "%" would be expanded as a variable.
inline bool IsPathSafeForCommand(std::string_view path, OsType os = HostOs) {
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || u < 32 || u == 127 || (os == OsType::Windows && c == '%'))
            return false;
    }
    return true;
}

// `text` between double quotes, for a path that IsPathSafeForCommand let through. (Built in
// steps: GCC 12 at -O3 warns of an overlap in "\"" + a temporary string that cannot happen.)
inline std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// A relative path that begins with "-" would be read by the tools as a switch; it is written
// with a leading "./" (Windows ".\") instead. Every other path stays as it is.
inline std::string PathForCommand(const std::string& path, OsType os = HostOs) {
    if (path.empty() || path[0] != '-')
        return path;
    return std::string(".") + PathSeparator(os) + path;
}

} // namespace odslift
