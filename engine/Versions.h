// The Firebird versions as one table: the kits and the folders they lie in, the generations a
// probe tells apart and the kit whose tools read each, the targets with the generation each
// writes, the restore tool it takes for every generation (the special builds of downgrades),
// what it lists disabled, when it needs the 2.5 server's password and its security database.
// Every rule about a version below reads these rows; adding a version is a row in each table
// that concerns it, and the static_asserts and switches over the enums name what else must
// say something.
#pragma once

#include "Types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace odslift {

// The kits, by the number their folder and tags use (2 for "2_5" ... 5 for "5_0").
enum class Kit { Fb25 = 2, Fb30 = 3, Fb40 = 4, Fb50 = 5 };

struct TKitRow {
    Kit kit;
    std::string_view folder;  // "2_5"
    std::string_view version; // "2.5"
};

inline constexpr std::array<TKitRow, 4> Kits = {{
    {Kit::Fb25, "2_5", "2.5"},
    {Kit::Fb30, "3_0", "3.0"},
    {Kit::Fb40, "4_0", "4.0"},
    {Kit::Fb50, "5_0", "5.0"},
}};

// The generations a probe tells apart (VersionCode 1 to 5) and the kit whose gbak backs each up:
// Firebird 1.x and 2.x databases are read by the 2.5 tools.
struct TGenerationRow {
    VersionCode code;
    std::string_view ods;
    Kit readBy;
};

inline constexpr std::array<TGenerationRow, 5> Generations = {{
    {1, "ODS 10", Kit::Fb25},
    {2, "ODS 11", Kit::Fb25},
    {3, "ODS 12", Kit::Fb30},
    {4, "ODS 13.0", Kit::Fb40},
    {5, "ODS 13.1", Kit::Fb50},
}};

// The targets (TargetVersion 0 to 3). For every generation 1 to 5 (index code - 1): the suffix of
// the restoring gbak's name in the target's kit ("30" for 2_5/bin/gbak30), whether such a
// database is listed disabled, and whether its restore goes through the running 2.5 server,
// which needs its administrator's password.
struct TTargetRow {
    TargetVersion target;
    Kit kit;
    VersionCode writes;
    std::array<std::string_view, 5> restoreSuffix;
    std::array<bool, 5> disabled;
    std::array<bool, 5> needsServerPassword;
    // The security database of the new kind that the user transfer fills; empty: the target
    // keeps accounts as 2.x does, and there is no transfer.
    std::string_view securityDatabase;
    // What a converted database meets there: external functions (UDFs) that the server does not
    // call by default (UdfAccess = None), and dialect 1 kept for compatibility only.
    bool udfOffByDefault;
    bool dialect1ForCompatibility;
    // Whether the target lists the words it reserves (RDB$KEYWORDS), so that names of the
    // result that are such words can be found.
    bool listsKeywords;
    // The generation whose databases the target's gfix -upgrade raises in place (a copy of the
    // file and its minor upgrade, where a rebuild is not needed); 0 for none.
    VersionCode upgradesInPlace;
};

inline constexpr std::array<TTargetRow, 4> Targets = {{
    {0,
     Kit::Fb25,
     2,
     {"", "", "30", "40", "50"},
     {false, false, false, true, true},
     {true, false, true, true, true},
     "",
     false,
     false,
     false,
     0},
    {1, Kit::Fb30, 3, {"", "", "", "40", "50"}, {}, {}, "security3.fdb", false, false, false, 0},
    {2, Kit::Fb40, 4, {"", "", "", "", ""}, {}, {}, "security4.fdb", true, true, false, 0},
    {3, Kit::Fb50, 5, {"", "", "", "", ""}, {}, {}, "security5.fdb", true, true, true, 4},
}};

inline constexpr int TargetCount = static_cast<int>(Targets.size());

constexpr bool IsGeneration(VersionCode code) {
    return code >= 1 && code <= static_cast<int>(Generations.size());
}
constexpr bool IsTarget(TargetVersion t) {
    return t >= 0 && t < TargetCount;
}

constexpr const TKitRow& KitRow(Kit kit) {
    for (const auto& k : Kits)
        if (k.kit == kit)
            return k;
    return Kits[0];
}

// The number of the kit folder (2 for "2_5" ... 5 for "5_0") whose tools serve a generation.
constexpr int KitFolderOfCode(VersionCode code) {
    return static_cast<int>(
        IsGeneration(code) ? Generations[static_cast<std::size_t>(code - 1)].readBy : Kit::Fb25);
}
// The generation that a target writes: 2.5 writes code 2 (ODS 11), 3.0 code 3, and so on.
constexpr VersionCode CodeOfTarget(TargetVersion target) {
    return Targets[static_cast<std::size_t>(target)].writes;
}
constexpr int KitFolderOfTarget(TargetVersion target) {
    return static_cast<int>(Targets[static_cast<std::size_t>(target)].kit);
}

// "2_5", "3_0", "4_0", "5_0".
inline std::string KitFolderName(int folderNumber) {
    return std::string(KitRow(static_cast<Kit>(folderNumber)).folder);
}

// "2.5", "3.0", "4.0", "5.0": the version that a kit folder holds.
inline std::string VersionNumberText(int folderNumber) {
    return std::string(KitRow(static_cast<Kit>(folderNumber)).version);
}

// "Firebird 2.5" ... "Firebird 5.0".
inline std::string TargetDisplayName(TargetVersion target) {
    return "Firebird " + VersionNumberText(KitFolderOfTarget(target));
}

// "Firebird 4.0": the version whose own databases are of generation `code`.
inline std::string GenerationDisplayName(VersionCode code) {
    return "Firebird " + VersionNumberText(KitFolderOfCode(code));
}

// The target named "2.5" ... "5.0", if any.
inline std::optional<TargetVersion> TargetOfText(std::string_view text) {
    for (const auto& t : Targets)
        if (text == KitRow(t.kit).version)
            return t.target;
    return std::nullopt;
}

// "2.5, 3.0, 4.0 or 5.0".
inline std::string TargetList() {
    std::string list;
    for (std::size_t i = 0; i < Targets.size(); ++i) {
        if (i > 0)
            list += i + 1 == Targets.size() ? " or " : ", ";
        list += KitRow(Targets[i].kit).version;
    }
    return list;
}

// "[FB2]": the tag behind a listed entry's path.
inline std::string EntryTag(VersionCode code) {
    return "[FB" + std::to_string(code) + "]";
}

// Under the target Firebird 2.5, databases of 4.0 and 5.0 cannot be converted: they are
// listed disabled.
constexpr bool DisabledUnder(TargetVersion target, VersionCode code) {
    return IsTarget(target) && IsGeneration(code) &&
           Targets[static_cast<std::size_t>(target)].disabled[static_cast<std::size_t>(code - 1)];
}

// A downgrade of a generation other than 2.x's own to Firebird 2.5 restores through the running
// 2.5 server, which needs its administrator's password.
constexpr bool NeedsServerPassword(TargetVersion target, VersionCode code) {
    return IsTarget(target) && IsGeneration(code) &&
           Targets[static_cast<std::size_t>(target)]
               .needsServerPassword[static_cast<std::size_t>(code - 1)];
}

// Whether choosing `target` asks for the 2.5 server's password: some generation restores
// through that server.
constexpr bool AsksServerPassword(TargetVersion target) {
    if (!IsTarget(target))
        return false;
    for (const bool b : Targets[static_cast<std::size_t>(target)].needsServerPassword)
        if (b)
            return true;
    return false;
}

// Whether a conversion to `target` may end with the user transfer (a target of its own kind of
// security database).
constexpr bool TransfersUsers(TargetVersion target) {
    return IsTarget(target) && !Targets[static_cast<std::size_t>(target)].securityDatabase.empty();
}

// The rows agree with each other: each target writes the generation of its own kit, and its
// kit's tools read that generation.
static_assert([] {
    for (const auto& t : Targets)
        if (KitFolderOfCode(t.writes) != static_cast<int>(t.kit) ||
            t.target != static_cast<int>(&t - Targets.data()))
            return false;
    for (const auto& g : Generations)
        if (g.code != static_cast<int>(&g - Generations.data()) + 1)
            return false;
    return true;
}());

} // namespace odslift
