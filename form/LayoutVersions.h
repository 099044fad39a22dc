// The window's captions and commands that name versions, held against the version table at
// compile time: a row added to the table and not to the layout (or the other way round) does
// not build.
#pragma once

#include "Layout.h"
#include "odslift/Versions.h"

#include <string_view>

namespace odslift::form {

namespace versioncheck {

constexpr bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every target's radio button says "Firebird <version>" and selects that target.
constexpr bool RadiosMatchTargets() {
    int radios = 0;
    for (const auto& c : layout::MainControls) {
        const int index = TargetOfCommand(c.command);
        if (index < 0)
            continue;
        ++radios;
        const auto t = TargetNumbered(index);
        if (!t || c.caption.substr(0, 9) != "Firebird " ||
            !EndsWith(c.caption, RowOf(KitOfTarget(*t)).version))
            return false;
    }
    return radios == TargetCount;
}

// Every "Zaznacz bazy <version>" item checks the generation that version writes.
constexpr bool CheckItemsMatchTargets() {
    int items = 0;
    for (const auto& m : layout::MainMenu) {
        if (m.command < TCommand::Check25 || m.command > TCommand::Check50)
            continue;
        const auto t =
            TargetNumbered(static_cast<int>(m.command) - static_cast<int>(TCommand::Check25));
        ++items;
        if (!t || !EndsWith(m.caption, RowOf(KitOfTarget(*t)).version))
            return false;
    }
    return items == TargetCount;
}

// The fast way's box names the generation a target raises in place and that target ("Bazy 4.0
// do 5.0: ..."), as the one row that does says.
constexpr bool FastWayCaptionMatchesRows() {
    int targets = 0;
    std::string_view from, to;
    for (const auto& t : Targets)
        if (t.upgradesInPlace != VersionCode::Unknown) {
            ++targets;
            from = RowOf(KitOfCode(t.upgradesInPlace)).version;
            to = RowOf(t.kit).version;
        }
    for (const auto& c : layout::ParamsControls) {
        if (c.name != "CheckBoxFastUpgrade")
            continue;
        const std::string_view caption = c.caption;
        const std::size_t head = 5 + from.size() + 4 + to.size() + 1; // "Bazy 4.0 do 5.0:"
        return targets == 1 && caption.size() > head && caption.substr(0, 5) == "Bazy " &&
               caption.substr(5, from.size()) == from &&
               caption.substr(5 + from.size(), 4) == " do " &&
               caption.substr(9 + from.size(), to.size()) == to && caption[head - 1] == ':';
    }
    return false;
}

static_assert(FastWayCaptionMatchesRows(),
              "the fast way's box of Layout.h and the in-place upgrade of Versions.h differ");
static_assert(RadiosMatchTargets(),
              "the radio buttons of Layout.h and the targets of Versions.h differ");
static_assert(CheckItemsMatchTargets(),
              "the \"Zaznacz bazy\" items of Layout.h and the targets of Versions.h differ");

} // namespace versioncheck

// The generation a "Zaznacz bazy" item checks, or Unknown.
constexpr VersionCode CodeOfCheckCommand(TCommand c) {
    const auto t = c >= TCommand::Check25 && c <= TCommand::Check50
                       ? TargetNumbered(static_cast<int>(c) - static_cast<int>(TCommand::Check25))
                       : std::nullopt;
    return t ? CodeOfTarget(*t) : VersionCode::Unknown;
}

} // namespace odslift::form
