/*
 * Turns a layout's control descriptions into native child windows and holds the text conversions
 * used with them. For each description the window class and style are chosen, the rectangle is
 * scaled, and the child is created, given its font and first state, and handed to the caller's
 * callback. Children are created in layout order, which also settles the tab order and the extent
 * of a radio group.
 */
#include "Controls.h"

#include "platform/win32/Wide.h"

#include <commctrl.h>

namespace odslift::winui {
namespace {

struct TNative {
    const wchar_t* cls;
    DWORD style;
};

// `firstOfGroup` matters to radio buttons alone. The first of a run carries WS_GROUP and
// WS_TABSTOP, so Tab stops once at the run and the arrow keys move inside it, up to the next
// control with WS_GROUP, such as a check box.
TNative NativeOf(const form::TControl& c, bool firstOfGroup) {
    switch (c.kind) {
    case form::TKind::Label:
        return {L"STATIC", c.wrap ? DWORD{SS_LEFT} : DWORD{SS_LEFT | SS_ENDELLIPSIS | SS_NOPREFIX}};
    case form::TKind::CheckList:
        return {L"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
                                LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP};
    case form::TKind::GroupBox:
        return {L"BUTTON", BS_GROUPBOX};
    case form::TKind::Radio:
        // The form decides which button is selected, so the buttons are not automatic.
        return {L"BUTTON",
                BS_RADIOBUTTON | (firstOfGroup ? DWORD{WS_GROUP | WS_TABSTOP} : DWORD{0})};
    case form::TKind::CheckBox:
        // A box that gives a command is toggled by the window before the form decides; one
        // that gives none (a dialog's) toggles itself.
        return {L"BUTTON",
                (c.command == form::TCommand::None ? DWORD{BS_AUTOCHECKBOX} : DWORD{BS_CHECKBOX}) |
                    WS_GROUP | WS_TABSTOP};
    case form::TKind::Memo:
        return {L"EDIT",
                ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP};
    case form::TKind::Button:
        return {L"BUTTON", (c.command == form::TCommand::Accept ? DWORD{BS_DEFPUSHBUTTON}
                                                                : DWORD{BS_PUSHBUTTON}) |
                               WS_TABSTOP};
    case form::TKind::ProgressBar:
        return {PROGRESS_CLASSW, 0};
    case form::TKind::Edit:
        return {L"EDIT", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
    case form::TKind::SecretEdit:
        return {L"EDIT", ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
    }
    return {L"STATIC", 0};
}

} // namespace

void CreateControls(HWND parent, const form::TWindow& window, double scale, const TFaces& faces,
                    const std::function<int(int)>& idOf,
                    const std::function<void(const form::TControl&, HWND)>& made) {
    // Rounds to the nearest pixel: 13 at scale 1.25 is 16.25, plus 0.5 is 16.75, cut to 16.
    auto px = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    form::TKind previous = form::TKind::Label;
    for (std::size_t i = 0; i < window.controls.size(); ++i) {
        const form::TControl& c = window.controls[i];
        // A radio button begins a group when the control before it is of another kind: three in a
        // row give true, false, false. Buttons of one group must therefore stand together in the
        // layout.
        const TNative n = NativeOf(c, previous != form::TKind::Radio);
        previous = c.kind;
        const form::TRect r = form::ClientRect(window, c);
        const std::wstring caption = platform::Widen(c.caption);
        // A control inside a group box is also a direct child of `parent`, so its rectangle is in
        // the parent's client coordinates. For a child window the menu argument carries the
        // identifier that GetDlgItem and WM_COMMAND use.
        HWND h = CreateWindowExW(
            0, n.cls, caption.c_str(),
            WS_CHILD | WS_VISIBLE | n.style | (c.enabled ? DWORD{0} : DWORD{WS_DISABLED}),
            px(r.left), px(r.top), px(r.width), px(r.height), parent,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(idOf(static_cast<int>(i)))),
            GetModuleHandleW(nullptr), nullptr);
        HFONT face = c.face == form::TFace::Bold    ? faces.bold
                     : c.face == form::TFace::Small ? faces.small
                                                    : faces.normal;
        // The control borrows the font and does not own it: the caller must keep it alive as long
        // as the control and delete it afterwards.
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(face), TRUE);
        if (c.checked)
            SendMessageW(h, BM_SETCHECK, BST_CHECKED, 0);
        // TMainWindow::SetProgress sends thousandths to match this range.
        if (c.kind == form::TKind::ProgressBar)
            SendMessageW(h, PBM_SETRANGE32, 0, 1000);
        // Called last, so that a text or check mark set by the callback replaces the one from the
        // layout; DialogProc relies on this.
        if (made)
            made(c, h);
    }
}

// A CR LF pair is taken as one break, and a lone CR or LF becomes a pair: a LF b CR LF c gives
// three lines. Text that has been through here once is not changed by a second pass.
std::wstring Lines(const std::string& s) {
    std::wstring w = platform::Widen(s), out;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i] == L'\r' && i + 1 < w.size() && w[i + 1] == L'\n') {
            out += L"\r\n";
            ++i;
        } else if (w[i] == L'\n' || w[i] == L'\r') {
            out += L"\r\n";
        } else {
            out += w[i];
        }
    }
    return out;
}

std::wstring TextOf(HWND h) {
    // The extra character is room for the closing zero. The length reported can exceed the real
    // one, so the string is then cut to the count actually copied.
    std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
    return t;
}

} // namespace odslift::winui
