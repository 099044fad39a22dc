/*
 * Gives a database file whose name is not valid UTF-8 a hard link with a plain name while a
 * NameBridge lives. The constructor derives that name from a hash of the full path and makes the
 * link; the destructor removes it. After construction link_ is non-empty only when the link was
 * made, and the destructor goes by that.
 */
#include "tools/NameBridge.h"

#include "odslift/ToolPaths.h"
#include "platform/Platform.h"
#include "platform/TextUtil.h"

#include <cstdio>
#include <filesystem>

namespace odslift {

bool NeedsBridge(const std::string& path, OsType os) {
    // Windows names are UTF-16, always valid once turned into UTF-8.
    return os == OsType::Posix && !platform::IsValidUtf8(path);
}

std::string BridgeName(const std::string& path, const std::string& folder) {
    // FNV-1a of the full path's bytes: a short name that two sources hardly ever share.
    unsigned long long h = 14695981039346656037ULL;
    for (const unsigned char c : platform::FullPath(path)) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.fdb", h);
    return folder + PathSeparator(HostOs) + name;
}

std::error_code MakeBridge(const std::string& path, const std::string& link) {
    const auto slash = link.find_last_of(HostOs == OsType::Windows ? "\\/" : "/");
    if (slash != std::string::npos)
        if (const auto ec = platform::CreateDirectoryChain(link.substr(0, slash)))
            return ec;
    // A hard link cannot be made over an existing name, so one left there goes first.
    platform::RemoveFile(link);
    return platform::HardLink(path, link);
}

NameBridge::NameBridge(const std::string& path) : path_(path) {
    if (!NeedsBridge(path))
        return;
    link_ = BridgeName(path, BridgeFolderName);
    // On failure path_ stays the original name, so callers have to look at Error() before using
    // Path().
    if (const auto ec = MakeBridge(path, link_)) {
        error_ = platform::SystemErrorText(ec);
        link_.clear();
        return;
    }
    path_ = link_;
}

NameBridge::~NameBridge() {
    if (link_.empty())
        return;
    platform::RemoveFile(link_);
    std::error_code ec;
    // The overload with an error code does not throw: a folder still holding other links stays.
    std::filesystem::remove(std::filesystem::path(BridgeFolderName), ec); // once it is empty
}

} // namespace odslift
