// How the main window's controls follow a resized window, for both views: which edges each
// control keeps its distance to, and the one rule that places it. Toolkit-free.
#pragma once

#include <string_view>

namespace odslift::form {

enum TAnchor { AnchorLeft = 1, AnchorTop = 2, AnchorRight = 4, AnchorBottom = 8 };

struct TRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const TRect&) const = default;
};

// Where a control laid out at `design` goes when its window is `dw` wider and `dh` higher than
// the layout: anchored to both sides of an axis it stretches (never below zero), to the far side
// only it moves, to the near side only (or neither) it stays.
TRect Reanchor(const TRect& design, int anchors, int dw, int dh);

// The anchors of a main-window control by its name (the names both views give their controls,
// "ProgressBar" and "LabelProgress" for the progress row); left and top for all others.
int MainWindowAnchors(std::string_view control);

} // namespace odslift::form
