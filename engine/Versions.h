// The Firebird versions by name, in one place: the generation each target writes, the kit
// folder whose tools serve a generation, the tag of a listed entry, the names people read, and
// what a target asks of a generation (disabled, or the 2.5 server's password).
#pragma once

#include "Types.h"

#include <optional>
#include <string>
#include <string_view>

namespace odslift {

// Targets 0 to 3: Firebird 2.5, 3.0, 4.0, 5.0.
inline constexpr int TargetCount = 4;

// The generation that a target writes: 2.5 writes code 2 (ODS 11), 3.0 code 3, and so on.
constexpr VersionCode CodeOfTarget(TargetVersion target) { return target + 2; }

// The number of the kit folder (2 for "2_5" ... 5 for "5_0") whose tools serve a generation:
// Firebird 1.x and 2.x databases are read by the 2.5 tools.
constexpr int KitFolderOfCode(VersionCode code) { return code <= 2 ? 2 : code; }
constexpr int KitFolderOfTarget(TargetVersion target) { return CodeOfTarget(target); }

// "2_5", "3_0", "4_0", "5_0".
inline std::string KitFolderName(int folderNumber) {
    return folderNumber == 2 ? "2_5" : std::to_string(folderNumber) + "_0";
}

// "2.5", "3.0", "4.0", "5.0": the version that a kit folder holds.
inline std::string VersionNumberText(int folderNumber) {
    return folderNumber == 2 ? "2.5" : std::to_string(folderNumber) + ".0";
}

// "Firebird 2.5" ... "Firebird 5.0".
inline std::string TargetDisplayName(TargetVersion target) {
    return "Firebird " + VersionNumberText(KitFolderOfTarget(target));
}

// The target named "2.5" ... "5.0", if any.
inline std::optional<TargetVersion> TargetOfText(std::string_view text) {
    for (TargetVersion t = 0; t < TargetCount; ++t)
        if (text == VersionNumberText(KitFolderOfTarget(t)))
            return t;
    return std::nullopt;
}

// "[FB2]": the tag behind a listed entry's path.
inline std::string EntryTag(VersionCode code) { return "[FB" + std::to_string(code) + "]"; }

// Under the target Firebird 2.5, databases of 4.0 and 5.0 cannot be converted: they are
// listed disabled.
constexpr bool DisabledUnder(TargetVersion target, VersionCode code) {
    return target == 0 && (code == 4 || code == 5);
}

// A downgrade of a generation newer than 2.x to Firebird 2.5 restores through the running 2.5
// server, which needs its administrator's password.
constexpr bool NeedsServerPassword(TargetVersion target, VersionCode code) {
    return target == 0 && code != 2;
}

} // namespace odslift
