// The Firebird versions as one table: the kits and the folders they lie in, the generations a
// probe tells apart and the kit whose tools read each, the targets with the generation each
// writes, the restore tool it takes for every generation (the special builds of downgrades),
// what it lists disabled, when it needs the 2.5 server's password and its security database.
// Every rule about a version below reads these rows; adding a version is a row in each table
// that concerns it, and the static_asserts and switches over the enums name what else must
// say something.
#pragma once

#include "odslift/Types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace odslift {

struct KitRow {
    Kit kit;
    std::string_view folder;  // "2_5"
    std::string_view version; // "2.5"
    // Whether its gbak backs up and restores with parallel workers (-par, since 5.0), as many as
    // its engine's MaxParallelWorkers allows.
    bool parallelWorkers;
};

inline constexpr std::array<KitRow, 4> Kits = {{
    {.kit = Kit::Fb25, .folder = "2_5", .version = "2.5", .parallelWorkers = false},
    {.kit = Kit::Fb30, .folder = "3_0", .version = "3.0", .parallelWorkers = false},
    {.kit = Kit::Fb40, .folder = "4_0", .version = "4.0", .parallelWorkers = false},
    {.kit = Kit::Fb50, .folder = "5_0", .version = "5.0", .parallelWorkers = true},
}};

// The generations a probe tells apart, the kit whose gbak backs each up (Firebird 1.x and 2.x
// databases are read by the 2.5 tools), and whether its engine keeps the metadata (and
// UNICODE_FSS data) as well-formed UTF-8, checked on every write.
// A generation holds the ODS of its major from its minor on, up to the next row's.
struct GenerationRow {
    VersionCode code;
    std::string_view ods;
    Kit readBy;
    bool metadataInUtf8;
    int odsMajor, odsMinor;
    // The header page's flag of a read-only database (ODS 12 renumbered the flags).
    unsigned readOnlyFlag;
};

// clang-format off
inline constexpr std::array<GenerationRow, 5> Generations = {{
    {.code = VersionCode::Fb1, .ods = "ODS 10", .readBy = Kit::Fb25, .metadataInUtf8 = false,
     .odsMajor = 10, .odsMinor = 0, .readOnlyFlag = 0x200},
    {.code = VersionCode::Fb2, .ods = "ODS 11", .readBy = Kit::Fb25, .metadataInUtf8 = false,
     .odsMajor = 11, .odsMinor = 0, .readOnlyFlag = 0x200},
    {.code = VersionCode::Fb3, .ods = "ODS 12", .readBy = Kit::Fb30, .metadataInUtf8 = true,
     .odsMajor = 12, .odsMinor = 0, .readOnlyFlag = 0x20},
    {.code = VersionCode::Fb4, .ods = "ODS 13.0", .readBy = Kit::Fb40, .metadataInUtf8 = true,
     .odsMajor = 13, .odsMinor = 0, .readOnlyFlag = 0x20},
    {.code = VersionCode::Fb5, .ods = "ODS 13.1", .readBy = Kit::Fb50, .metadataInUtf8 = true,
     .odsMajor = 13, .odsMinor = 1, .readOnlyFlag = 0x20},
}};
// clang-format on

// The one rule from an ODS to a generation, for the probe and the result check alike: the last
// row of that major at or below its minor. A minor not known (a newer gstat names only the
// major of an older file) tells the generation only where one row has that major. Unknown for a
// major that no row has (a newer version's database).
constexpr VersionCode GenerationOfOds(int major, std::optional<int> minor) {
    VersionCode found = VersionCode::Unknown;
    int rows = 0;
    for (const auto& g : Generations) {
        if (g.odsMajor != major)
            continue;
        ++rows;
        if (!minor || *minor >= g.odsMinor)
            found = g.code;
    }
    return !minor && rows != 1 ? VersionCode::Unknown : found;
}
// The same from the text a tool prints: "13.1", or "12" without the minor.
constexpr VersionCode GenerationOfOds(std::string_view text) {
    auto number = [&text](std::size_t& at) -> std::optional<int> {
        if (at >= text.size() || text[at] < '0' || text[at] > '9')
            return std::nullopt;
        int n = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && n < 1000; ++at)
            n = n * 10 + (text[at] - '0');
        return n;
    };
    std::size_t at = 0;
    const auto major = number(at);
    if (!major)
        return VersionCode::Unknown;
    std::optional<int> minor;
    if (at < text.size() && text[at] == '.') {
        ++at;
        minor = number(at);
    }
    return GenerationOfOds(*major, minor);
}

// A value per generation, in the order of the rows above. It is written whole: a list with a
// value fewer or more does not compile, so a new generation's value must be given in every row.
template <typename T> struct PerGeneration {
    std::array<T, Generations.size()> values;
    template <typename... V>
    requires(sizeof...(V) == Generations.size()) constexpr PerGeneration(V... v)
        : values{static_cast<T>(v)...} {}
    constexpr const T& operator[](std::size_t i) const { return values[i]; }
    constexpr auto begin() const { return values.begin(); }
    constexpr auto end() const { return values.end(); }
};

// The targets. For every generation: the suffix of the restoring gbak's name in the target's kit
// ("30" for 2_5/bin/gbak30), whether such a database is listed disabled, and whether its restore
// goes through the running 2.5 server, which needs its administrator's password.
struct TargetRow {
    TargetVersion target;
    Kit kit;
    VersionCode writes;
    PerGeneration<std::string_view> restoreSuffix;
    PerGeneration<bool> disabled;
    PerGeneration<bool> needsServerPassword;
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
    // Whether its catalogue gives functions an engine (a UDR or PSQL) or none (a UDF), and PSQL
    // functions BLR of their own (RDB$FUNCTIONS.RDB$ENGINE_NAME and RDB$VALID_BLR, since 3.0).
    bool functionsHaveEngines;
    // Whether it has triggers on DDL statements (since 3.0): an older gbak cannot even write one.
    bool ddlTriggers;
    // Whether it has partial indices (CREATE INDEX … WHERE, since 5.0).
    bool partialIndices;
    // The longest name its catalogue holds, in bytes: 31 of UNICODE_FSS to 3.0, 63 characters
    // of UTF8 (252 bytes) since 4.0.
    std::size_t longestNameBytes;
    // The generation whose databases the target's gfix -upgrade raises in place (a copy of the
    // file and its minor upgrade, where a rebuild is not needed); Unknown for none.
    VersionCode upgradesInPlace;
    // The other way down, where the kit has no special restore build: the target version's own
    // gbak, run over the source version's engine, writes a backup in the target's format, and
    // the target's plain gbak restores it. It lies in the source's kit as gbak<suffix>
    // ("5_0/bin/gbak30"); empty where the target's own restore reads the source's backup.
    PerGeneration<std::string_view> backupByTargetSuffix;
};

inline constexpr std::array<TargetRow, 4> Targets = {{
    {.target = TargetVersion::Fb25,
     .kit = Kit::Fb25,
     .writes = VersionCode::Fb2,
     .restoreSuffix = {"", "", "30", "40", "50"},
     .disabled = {false, false, false, true, true},
     .needsServerPassword = {true, false, true, true, true},
     .securityDatabase = "",
     .udfOffByDefault = false,
     .dialect1ForCompatibility = false,
     .listsKeywords = false,
     .functionsHaveEngines = false,
     .ddlTriggers = false,
     .partialIndices = false,
     .longestNameBytes = 31,
     .upgradesInPlace = VersionCode::Unknown,
     .backupByTargetSuffix = {"", "", "25", "", ""}},
    {.target = TargetVersion::Fb30,
     .kit = Kit::Fb30,
     .writes = VersionCode::Fb3,
     .restoreSuffix = {"", "", "", "40", "50"},
     .disabled = {false, false, false, false, false},
     .needsServerPassword = {false, false, false, false, false},
     .securityDatabase = "security3.fdb",
     .udfOffByDefault = false,
     .dialect1ForCompatibility = false,
     .listsKeywords = false,
     .functionsHaveEngines = true,
     .ddlTriggers = true,
     .partialIndices = false,
     .longestNameBytes = 31,
     .upgradesInPlace = VersionCode::Unknown,
     .backupByTargetSuffix = {"", "", "", "30", "30"}},
    {.target = TargetVersion::Fb40,
     .kit = Kit::Fb40,
     .writes = VersionCode::Fb4,
     .restoreSuffix = {"", "", "", "", ""},
     .disabled = {false, false, false, false, false},
     .needsServerPassword = {false, false, false, false, false},
     .securityDatabase = "security4.fdb",
     .udfOffByDefault = true,
     .dialect1ForCompatibility = true,
     .listsKeywords = false,
     .functionsHaveEngines = true,
     .ddlTriggers = true,
     .partialIndices = false,
     .longestNameBytes = 252,
     .upgradesInPlace = VersionCode::Unknown,
     .backupByTargetSuffix = {"", "", "", "", ""}},
    {.target = TargetVersion::Fb50,
     .kit = Kit::Fb50,
     .writes = VersionCode::Fb5,
     .restoreSuffix = {"", "", "", "", ""},
     .disabled = {false, false, false, false, false},
     .needsServerPassword = {false, false, false, false, false},
     .securityDatabase = "security5.fdb",
     .udfOffByDefault = true,
     .dialect1ForCompatibility = true,
     .listsKeywords = true,
     .functionsHaveEngines = true,
     .ddlTriggers = true,
     .partialIndices = true,
     .longestNameBytes = 252,
     .upgradesInPlace = VersionCode::Fb4,
     .backupByTargetSuffix = {"", "", "", "", ""}},
}};

inline constexpr int TargetCount = static_cast<int>(Targets.size());
// The target a run takes until one is chosen: the newest.
inline constexpr TargetVersion DefaultTarget = Targets.back().target;

constexpr bool IsGeneration(VersionCode code) {
    return TagNumber(code) >= 1 && TagNumber(code) <= static_cast<int>(Generations.size());
}
constexpr bool IsTarget(TargetVersion t) {
    return TargetIndex(t) >= 0 && TargetIndex(t) < TargetCount;
}

// The target of a number (a radio button's), if any.
constexpr std::optional<TargetVersion> TargetNumbered(int number) {
    const auto target = static_cast<TargetVersion>(number);
    return IsTarget(target) ? std::optional(target) : std::nullopt;
}

// The position of a generation in the per-generation columns (it must be one).
constexpr std::size_t IndexOf(VersionCode code) {
    return static_cast<std::size_t>(TagNumber(code) - 1);
}

constexpr const KitRow& RowOf(Kit kit) {
    for (const auto& k : Kits)
        if (k.kit == kit)
            return k;
    return Kits[0];
}
constexpr const TargetRow& RowOf(TargetVersion target) {
    return Targets[static_cast<std::size_t>(TargetIndex(target))];
}

// The kit whose tools serve a generation (2.5's for anything unrecognised).
constexpr Kit KitOfCode(VersionCode code) {
    return IsGeneration(code) ? Generations[IndexOf(code)].readBy : Kit::Fb25;
}
// The generation that a target writes: 2.5 writes Fb2 (ODS 11), 3.0 Fb3, and so on.
constexpr VersionCode CodeOfTarget(TargetVersion target) {
    return RowOf(target).writes;
}
// The target that writes a generation's own databases (Firebird 3.0 writes Fb3); none for the
// generations no target writes.
constexpr std::optional<TargetVersion> TargetWriting(VersionCode code) {
    for (const auto& t : Targets)
        if (t.writes == code)
            return t.target;
    return std::nullopt;
}
constexpr Kit KitOfTarget(TargetVersion target) {
    return RowOf(target).kit;
}

// "2_5", "3_0", "4_0", "5_0".
inline std::string KitFolderName(Kit kit) {
    return std::string(RowOf(kit).folder);
}

// "2.5", "3.0", "4.0", "5.0": the version that a kit folder holds.
inline std::string VersionNumberText(Kit kit) {
    return std::string(RowOf(kit).version);
}

// "Firebird 2.5" ... "Firebird 5.0".
inline std::string TargetDisplayName(TargetVersion target) {
    return "Firebird " + VersionNumberText(KitOfTarget(target));
}

// "Firebird 4.0": the version whose own databases are of generation `code`.
inline std::string GenerationDisplayName(VersionCode code) {
    return "Firebird " + VersionNumberText(KitOfCode(code));
}

// The target named "2.5" ... "5.0", if any.
inline std::optional<TargetVersion> TargetOfText(std::string_view text) {
    for (const auto& t : Targets)
        if (text == RowOf(t.kit).version)
            return t.target;
    return std::nullopt;
}

// "2_5, 3_0, 4_0 and 5_0": every kit's folder, the last joined by `last`.
inline std::string KitFolderList(const char* last) {
    std::string folders;
    for (std::size_t i = 0; i < Kits.size(); ++i)
        folders += (i == 0 ? "" : i + 1 == Kits.size() ? last : ", ") + std::string(Kits[i].folder);
    return folders;
}

// The oldest target that lists the words it reserves (5.0).
constexpr TargetVersion KeywordsListedSince() {
    for (const auto& t : Targets)
        if (t.listsKeywords)
            return t.target;
    return Targets.back().target;
}

// "2.5, 3.0, 4.0 or 5.0": every target's version.
inline std::string TargetList() {
    std::string list;
    for (std::size_t i = 0; i < Targets.size(); ++i) {
        if (i > 0)
            list += i + 1 == Targets.size() ? " or " : ", ";
        list += RowOf(Targets[i].kit).version;
    }
    return list;
}

// "3.0 to 5.0": the first and the last target of which `holds` holds (they lie in a row).
template <typename Predicate> std::string TargetRange(Predicate holds) {
    std::string first, last;
    for (const auto& t : Targets)
        if (holds(t.target)) {
            if (first.empty())
                first = RowOf(t.kit).version;
            last = RowOf(t.kit).version;
        }
    return first == last ? first : first + " to " + last;
}

// "FB2": the generation's short name, as its tag and the batch's report write it.
inline std::string GenerationTag(VersionCode code) {
    std::string tag = "FB";
    tag += std::to_string(TagNumber(code));
    return tag;
}

// "[FB2]": the tag behind a listed entry's path. (Built in steps: GCC 12 at -O3 warns of an
// overlap in "[" + a temporary string that cannot happen.)
inline std::string EntryTag(VersionCode code) {
    std::string tag = "[";
    tag += GenerationTag(code);
    tag += ']';
    return tag;
}

// Whether a per-generation column holds true for some generation.
constexpr bool AnyOf(const PerGeneration<bool>& column) {
    for (const bool b : column)
        if (b)
            return true;
    return false;
}

// Under the target Firebird 2.5, databases of 4.0 and 5.0 cannot be converted: they are
// listed disabled.
constexpr bool DisabledUnder(TargetVersion target, VersionCode code) {
    return IsTarget(target) && IsGeneration(code) && RowOf(target).disabled[IndexOf(code)];
}

// Whether some generation is listed disabled under `target` (a target that disables none
// enables every entry again).
constexpr bool DisablesAny(TargetVersion target) {
    return IsTarget(target) && AnyOf(RowOf(target).disabled);
}

// A downgrade of a generation other than 2.x's own to Firebird 2.5 restores through the running
// 2.5 server, which needs its administrator's password.
constexpr bool NeedsServerPassword(TargetVersion target, VersionCode code) {
    return IsTarget(target) && IsGeneration(code) &&
           RowOf(target).needsServerPassword[IndexOf(code)];
}

// Whether choosing `target` asks for the 2.5 server's password: some generation restores
// through that server.
constexpr bool AsksServerPassword(TargetVersion target) {
    return IsTarget(target) && AnyOf(RowOf(target).needsServerPassword);
}

// Whether a conversion to `target` may end with the user transfer (a target of its own kind of
// security database).
constexpr bool TransfersUsers(TargetVersion target) {
    return IsTarget(target) && !RowOf(target).securityDatabase.empty();
}

// The rows agree with each other: each row stands at its key's place, each target writes the
// generation of its own kit, and its kit's tools read that generation.
static_assert([] {
    for (const auto& t : Targets)
        if (KitOfCode(t.writes) != t.kit || TargetIndex(t.target) != &t - Targets.data())
            return false;
    for (const auto& g : Generations)
        if (TagNumber(g.code) != &g - Generations.data() + 1)
            return false;
    for (const auto& k : Kits)
        if (FolderNumber(k.kit) != &k - Kits.data() + 2)
            return false;
    return true;
}());

} // namespace odslift
