// Native controls built from a window's description in form/Layout.h, and the text helpers
// that the window and its dialogs share.
#pragma once

#include "form/Layout.h"

#include <functional>
#include <string>
#include <windows.h>

namespace odslift::winui {

struct TFaces {
    HFONT normal = nullptr, bold = nullptr, small = nullptr;
};

// Creates every control of `window` as a child of `parent` at the layout's places scaled by
// `scale` (a group box's children at their places inside it), captioned, in its first state,
// in its face; `idOf` gives the identifier of the control at each index. Calls `made` for each.
void CreateControls(HWND parent, const form::TWindow& window, double scale, const TFaces& faces,
                    const std::function<int(int index)>& idOf,
                    const std::function<void(const form::TControl&, HWND)>& made = {});

// Text with CR LF between its lines, which every control and box shows as line breaks.
std::wstring Lines(const std::string& s);
std::wstring TextOf(HWND h);

} // namespace odslift::winui
