// The one rule by which both views move and stretch the main window's controls.
#include "form/Layout.h"

#include <gtest/gtest.h>

using namespace odslift::form;

namespace {

// A rectangle is left, top, width, height, and dw and dh are how much the window grew. With dw
// 100, left and right together widen 349 to 449, while right alone moves the left edge from 8 to
// 108. At -500 the width would be 349 - 500 = -151, so it stops at 0.
TEST(Layout, ReanchorFollowsTheAnchoredEdges) {
    const TRect design{8, 456, 349, 141};
    const struct {
        const char* name;
        int anchors, dw, dh;
        TRect expected;
    } cases[] = {
        {"left and top stay", AnchorLeft | AnchorTop, 100, 50, {8, 456, 349, 141}},
        {"left and right stretch", AnchorLeft | AnchorTop | AnchorRight, 100, 50, {8, 456, 449, 141}},
        {"right alone moves", AnchorTop | AnchorRight, 100, 50, {108, 456, 349, 141}},
        {"bottom alone moves", AnchorLeft | AnchorBottom, 100, 50, {8, 506, 349, 141}},
        {"all four stretch both ways", AnchorLeft | AnchorTop | AnchorRight | AnchorBottom, 100, 50,
         {8, 456, 449, 191}},
        {"no anchor stays", 0, 100, 50, {8, 456, 349, 141}},
        {"shrunk below nothing stays at nothing", AnchorLeft | AnchorRight | AnchorTop | AnchorBottom, -500,
         -500, {8, 456, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reanchor(design, c.anchors, c.dw, c.dh), c.expected) << c.name;
}

// LabelProgress is held at the bottom but not at the top, so it moves down with the window and
// stretches only sideways.
TEST(Layout, TheMainWindowsAnchors) {
    EXPECT_EQ(MainWindowAnchors("MemoInfo"), AnchorLeft | AnchorTop | AnchorRight | AnchorBottom);
    EXPECT_EQ(MainWindowAnchors("LabelProgress"), AnchorLeft | AnchorRight | AnchorBottom);
    EXPECT_EQ(MainWindowAnchors("BitBtnExecute"), AnchorLeft | AnchorBottom);
    EXPECT_EQ(MainWindowAnchors("Label1"), AnchorLeft | AnchorTop);
}

} // namespace
