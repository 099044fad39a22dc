#include "Layout.h"

#include <algorithm>

namespace odslift::form {

TRect Reanchor(const TRect& design, int anchors, int dw, int dh) {
    TRect r = design;
    const bool left = anchors & AnchorLeft, right = anchors & AnchorRight;
    const bool top = anchors & AnchorTop, bottom = anchors & AnchorBottom;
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

int MainWindowAnchors(std::string_view control) {
    struct Entry {
        std::string_view name;
        int anchors;
    };
    static constexpr Entry Table[] = {
        {"CheckListBoxFiles", AnchorLeft | AnchorTop | AnchorRight},
        {"RadioGroupDestVer", AnchorLeft | AnchorTop | AnchorRight},
        {"MemoInfo", AnchorLeft | AnchorTop | AnchorRight | AnchorBottom},
        {"BitBtnExecute", AnchorLeft | AnchorBottom},
        {"BitBtn2", AnchorLeft | AnchorBottom},
        {"ProgressBar", AnchorLeft | AnchorBottom},
        {"LabelProgress", AnchorLeft | AnchorRight | AnchorBottom},
    };
    for (const Entry& e : Table)
        if (e.name == control)
            return e.anchors;
    return AnchorLeft | AnchorTop;
}

} // namespace odslift::form
