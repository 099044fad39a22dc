/*
 * Decides where under the results folder the output of each source directory goes. The
 * directories' common root is found first, then each directory is cut down to what lies below that
 * root and put under the results folder, which gives a map from directory to output folder and a
 * list of folders to create. The system is a parameter throughout, so separators, drives and
 * letter case follow `os`. Nothing here touches the disk.
 */
#include "results/OutputPlan.h"

#include "odslift/ToolPaths.h"

#include <set>
#include <stdexcept>

namespace odslift::outputplan {
namespace {

bool IsDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

std::string Strip(const std::string& s, char sep) {
    const auto first = s.find_first_not_of(sep);
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(sep);
    return s.substr(first, last - first + 1);
}

// Empty pieces are skipped, so leading, doubled and trailing separators do not count: "/a//b/"
// gives a and b.
std::vector<std::string> Names(const std::string& path, char sep) {
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < path.size()) {
        const auto next = std::min(path.find(sep, i), path.size());
        if (next > i)
            names.push_back(path.substr(i, next - i));
        i = next + 1;
    }
    return names;
}

// One level up: drop the trailing separator, keep what precedes the last remaining separator
// or (Windows) colon, that separator included. From a drive's root the bare drive remains.
std::string Up(std::string prefix, OsType os) {
    const char sep = PathSeparator(os);
    if (!prefix.empty() && prefix.back() == sep)
        prefix.pop_back();
    const auto pos = os == OsType::Windows ? prefix.find_last_of("\\:") : prefix.rfind(sep);
    return pos == std::string::npos ? std::string() : prefix.substr(0, pos + 1);
}

// Windows file names ignore letter case; POSIX names are what they are.
bool SameName(const std::string& a, const std::string& b, OsType os) {
    return os == OsType::Windows ? platform::EqualsOrdinalIgnoreCase(a, b) : a == b;
}
bool StartsWithName(const std::string& text, const std::string& prefix, OsType os) {
    return os == OsType::Windows ? platform::StartsWithIgnoreCase(text, prefix)
                                 : text.rfind(prefix, 0) == 0;
}

// Orders names under the same case rule as SameName, so that on Windows a set takes "Data" and
// "data" for one folder.
struct NameLess {
    OsType os;
    bool operator()(const std::string& a, const std::string& b) const {
        return os == OsType::Windows ? platform::CompareIgnoreCase(a, b) < 0 : a < b;
    }
};

} // namespace

// The part that two paths must share to have a common root: "C:" of "C:\data", "\\srv\share" of
// "\\srv\share\a". A path with neither form, and any path outside Windows, gives an empty text.
std::string DrivePart(const std::string& path, OsType os) {
    if (os != OsType::Windows)
        return {};
    if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':')
        return path.substr(0, 2);
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const auto server = path.find('\\', 2);
        if (server == std::string::npos)
            return path;
        const auto share = path.find('\\', server + 1);
        return path.substr(0, share);
    }
    return {};
}

std::string FindCommonRoot(const std::vector<std::string>& dirs, OsType os) {
    if (dirs.empty())
        return {};
    std::string prefix = dirs[0];
    for (std::size_t i = 1; i < dirs.size(); ++i) {
        const std::string& d = dirs[i];
        // This check has to come before the loop below: Up leaves a bare "C:" as it is, so for a
        // directory on another drive the loop would never end.
        if (Lower(DrivePart(prefix, os)) != Lower(DrivePart(d, os)))
            return {};
        // Climbs until the directory starts with the prefix: for "C:\data\a" and "C:\data\b" one
        // step up leaves "C:\data\", returned as "C:\data".
        while (!prefix.empty() && !StartsWithName(d, prefix, os))
            prefix = Up(prefix, os);
        if (prefix.empty())
            return {};
    }
    // On Linux, directories that share only "/" end with an empty root here, the same answer as
    // for different drives.
    return Strip(prefix, PathSeparator(os));
}

std::string JoinResults(const std::string& rel, OsType os) {
    if (rel.empty())
        return std::string(ResultsFolderName);
    for (const char c : rel) {
        // Where char is signed, a byte of a UTF-8 name above 127 is negative and would pass for a
        // control character without the cast.
        const auto u = static_cast<unsigned char>(c);
        // Linux allows <, > and | in names, and the commands quote them safely.
        if (u < 32 || c == '"' || (os == OsType::Windows && (c == '<' || c == '>' || c == '|')))
            throw std::runtime_error("Invalid characters in path");
    }
    return std::string(ResultsFolderName) + PathSeparator(os) + rel;
}

PlanLayout PlanOutput(const std::vector<std::string>& dirs, OsType os) {
    const char sep = PathSeparator(os);
    PlanLayout layout;
    std::set<std::string, NameLess> relatives(NameLess{os});
    const std::string root = FindCommonRoot(dirs, os);
    for (const std::string& d : dirs) {
        std::string rel;
        if (!root.empty()) {
            const std::string base = root + sep;
            // Strip took the leading backslashes from a share's root, so its drive part is empty
            // and differs: "\\srv\share\a" then keeps its whole path, as "srv\share\a".
            if (!SameName(DrivePart(base, os), DrivePart(d, os), os)) {
                rel = d;
            } else {
                const auto baseNames = Names(base, sep);
                const auto dNames = Names(d, sep);
                std::size_t shared = 0;
                // With the root "C:\data", the directory "C:\data\a\b" shares two names, and "a\b"
                // remains.
                while (shared < baseNames.size() && shared < dNames.size() &&
                       SameName(baseNames[shared], dNames[shared], os))
                    ++shared;
                for (std::size_t k = shared; k < dNames.size(); ++k)
                    rel += dNames[k] + sep;
            }
        } else {
            // Without a common root the whole path is kept, so that the drives stay apart: "C:\a"
            // becomes "C_\a".
            rel = d;
            if (os == OsType::Windows) // a drive's colon cannot stand inside a path
                for (auto& c : rel)
                    if (c == ':')
                        c = '_';
        }
        rel = Strip(rel, sep);
        // The root itself leaves nothing: its output goes straight into the results folder, which
        // is not listed for creation. A single directory is its own root and ends here too.
        if (!rel.empty())
            relatives.insert(rel);
        layout.plan[d] = JoinResults(rel, os);
    }
    // Parents are not added: for "a/b" alone the list has no entry for "a".
    for (const auto& rel : relatives)
        layout.foldersToCreate.push_back(JoinResults(rel, os));
    return layout;
}

} // namespace odslift::outputplan
