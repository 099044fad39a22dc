// The description of the window that both views build: the rule that re-anchors a control,
// and the table itself.
#include "form/Layout.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace odslift::form;

namespace {

TEST(Layout, ReanchorFollowsTheAnchoredEdges) {
    const TRect design{8, 456, 349, 141};
    const struct {
        const char* name;
        int anchors, dw, dh;
        TRect expected;
    } cases[] = {
        {"left and top stay", AnchorLeft | AnchorTop, 100, 50, {8, 456, 349, 141}},
        {"left and right stretch",
         AnchorLeft | AnchorTop | AnchorRight,
         100,
         50,
         {8, 456, 449, 141}},
        {"right alone moves", AnchorTop | AnchorRight, 100, 50, {108, 456, 349, 141}},
        {"bottom alone moves", AnchorLeft | AnchorBottom, 100, 50, {8, 506, 349, 141}},
        {"all four stretch both ways",
         AnchorLeft | AnchorTop | AnchorRight | AnchorBottom,
         100,
         50,
         {8, 456, 449, 191}},
        {"no anchor stays", 0, 100, 50, {8, 456, 349, 141}},
        {"shrunk below nothing stays at nothing",
         AnchorLeft | AnchorRight | AnchorTop | AnchorBottom,
         -500,
         -500,
         {8, 456, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reanchor(design, c.anchors, c.dw, c.dh), c.expected) << c.name;
}

TEST(Layout, TheMainWindowsAnchorsByName) {
    const auto anchors = [](std::string_view name) {
        return MainWindowLayout.controls[static_cast<std::size_t>(IndexOf(MainWindowLayout, name))]
            .anchors;
    };
    EXPECT_EQ(anchors("MemoInfo"), AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    EXPECT_EQ(anchors("CheckListBoxFiles"), AnchorLeft | AnchorTop | AnchorRight);
    EXPECT_EQ(anchors("LabelProgress"), AnchorLeft | AnchorRight | AnchorBottom);
    EXPECT_EQ(anchors("BitBtnExecute"), AnchorLeft | AnchorBottom);
    EXPECT_EQ(anchors("Label1"), AnchorLeft | AnchorTop);
    EXPECT_EQ(IndexOf(MainWindowLayout, "NoSuchControl"), -1);
}

// Every window of the table: unique names, every control inside its window and a group box's
// children inside the group box, and a dialog that can be both accepted and cancelled.
TEST(Layout, EveryWindowIsWhole) {
    for (const TWindow* w : {&MainWindowLayout, &ParamsDialogLayout, &PasswordDialogLayout}) {
        SCOPED_TRACE(std::string(w->name));
        std::set<std::string_view> names;
        for (const TControl& c : w->controls) {
            EXPECT_TRUE(names.insert(c.name).second) << c.name;
            const TRect r = ClientRect(*w, c);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left + r.width <= w->width &&
                        r.top + r.height <= w->height)
                << c.name;
            if (!c.parent.empty()) {
                const int p = IndexOf(*w, c.parent);
                ASSERT_GE(p, 0) << c.name;
                const TRect& box = w->controls[static_cast<std::size_t>(p)].rect;
                EXPECT_TRUE(c.rect.left + c.rect.width <= box.width &&
                            c.rect.top + c.rect.height <= box.height)
                    << c.name;
            }
        }
        if (w != &MainWindowLayout) {
            const auto gives = [w](TCommand cmd) {
                return std::count_if(w->controls.begin(), w->controls.end(),
                                     [cmd](const TControl& c) { return c.command == cmd; });
            };
            EXPECT_EQ(gives(TCommand::Accept), 1);
            EXPECT_EQ(gives(TCommand::Cancel), 1);
        }
    }
    // The radio group's buttons give the four targets in order.
    for (int t = 0; t < 4; ++t) {
        const int i = IndexOf(MainWindowLayout, "RadioDestVer" + std::to_string(t));
        ASSERT_GE(i, 0);
        EXPECT_EQ(TargetOfCommand(MainWindowLayout.controls[static_cast<std::size_t>(i)].command),
                  t);
    }
}

// The menu: one popup of file commands, then two commands in the bar; each command once.
TEST(Layout, TheMenuGivesEveryCommandOnce) {
    std::set<TCommand> seen;
    int popups = 0;
    for (const TMenuItem& m : MainMenuLayout) {
        if (m.caption.empty())
            continue; // a separator
        if (m.level == 0 && m.command == TCommand::None) {
            ++popups;
            continue;
        }
        EXPECT_NE(m.command, TCommand::None) << m.name;
        EXPECT_TRUE(seen.insert(m.command).second) << m.name;
    }
    EXPECT_EQ(popups, 1);
    for (int c = static_cast<int>(TCommand::AddFiles); c <= static_cast<int>(TCommand::Information);
         ++c)
        EXPECT_TRUE(seen.count(static_cast<TCommand>(c))) << c;
}

} // namespace
