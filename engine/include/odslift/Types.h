// Types that the whole engine shares.
#pragma once

#include "platform/Platform.h"

#include <string>
#include <vector>

namespace odslift {

// A database's on-disk-structure generation as the probe reports it, numbered as its tag
// ("[FB2]"): Fb1 ODS 10 (Firebird 1.x), Fb2 ODS 11 (2.x), Fb3 ODS 12, Fb4 ODS 13.0, Fb5 any
// later ODS 13 minor. The rows of Versions.h say what each is.
enum class VersionCode : int { Unknown = 0, Fb1 = 1, Fb2 = 2, Fb3 = 3, Fb4 = 4, Fb5 = 5 };

// The destination, numbered as the window's radio buttons are (0 for Firebird 2.5).
enum class TargetVersion : int { Fb25 = 0, Fb30 = 1, Fb40 = 2, Fb50 = 3 };

// The kits of tools, by the number their folders use (2 for "2_5" ... 5 for "5_0").
enum class Kit : int { Fb25 = 2, Fb30 = 3, Fb40 = 4, Fb50 = 5 };

// The number of a generation's tag ("2" of "[FB2]"), 0 when not recognised.
constexpr int TagNumber(VersionCode code) {
    return static_cast<int>(code);
}
// The number of a kit's folder (2 for "2_5").
constexpr int FolderNumber(Kit kit) {
    return static_cast<int>(kit);
}
// A target's number (0 for Firebird 2.5 ... 3 for 5.0), as the radio buttons count them.
constexpr int TargetIndex(TargetVersion target) {
    return static_cast<int>(target);
}

using LineList = std::vector<std::string>;

// "12.3 MB": a size as the log and the batch show it.
std::string Megabytes(long long bytes);

} // namespace odslift
