/*
 * Fits a control's rectangle to a resized window, treating each axis alone by its anchor bits.
 */
#include "Layout.h"

#include <algorithm>

namespace odslift::form {

TRect Reanchor(const TRect& design, int anchors, int dw, int dh) {
    TRect r = design;
    const bool left = anchors & AnchorLeft, right = anchors & AnchorRight;
    const bool top = anchors & AnchorTop, bottom = anchors & AnchorBottom;
    // With both sides anchored, width 349 and dw -400 give 0.
    if (left && right)
        r.width = std::max(0, r.width + dw);
    else if (right)
        r.left += dw;
    if (top && bottom)
        r.height = std::max(0, r.height + dh);
    else if (bottom)
        r.top += dh;
    return r;
}

} // namespace odslift::form
