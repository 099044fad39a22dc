// The native window's check list: an owner-drawn list box whose entries carry their check
// mark and state in the item data (1 checked, 2 enabled); a click on the box or Space toggles
// an enabled entry through the form, a right click goes to the form's handler.
#include "Ids.h"
#include "MainWindow.h"

#include "platform/win32/Wide.h"

#include <commctrl.h>
#include <windowsx.h>

namespace odslift::winui {

void TMainWindow::DrawListItem(const DRAWITEMSTRUCT& d) {
    // A list box with no entries asks for its focus to be drawn with item -1; there is no text or
    // item data to read then.
    if (d.itemID == static_cast<UINT>(-1))
        return;
    const auto flags = static_cast<unsigned>(SendMessageW(d.hwndItem, LB_GETITEMDATA, d.itemID, 0));
    // Item data 3 is checked and enabled, 2 is enabled and clear, 1 is checked but greyed.
    const bool checked = flags & 1, enabled = flags & 2;
    const bool selected = d.itemState & ODS_SELECTED;
    FillRect(d.hDC, &d.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The box takes a square as wide as the row is high, less one pixel on each side. ListProc
    // tests clicks against the same Px(ItemHeight), so the two must change together.
    RECT box{d.rcItem.left + 1, d.rcItem.top + 1, d.rcItem.left + Px(ItemHeight) - 1,
             d.rcItem.bottom - 1};
    DrawFrameControl(d.hDC, &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0u) |
                         (enabled ? 0u : DFCS_INACTIVE));
    wchar_t text[1024];
    const auto n = SendMessageW(d.hwndItem, LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(text));
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, !enabled   ? GetSysColor(COLOR_GRAYTEXT)
                        : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                   : GetSysColor(COLOR_WINDOWTEXT));
    // The tab in the text expands at the default tab stops.
    HGDIOBJ old = SelectObject(d.hDC, faces_.normal);
    // A failed LB_GETTEXT gives a negative count, which is drawn as no text. Tab stops count from
    // the row's left edge, not from where the text starts, so columns line up from row to row.
    TabbedTextOutW(d.hDC, d.rcItem.left + Px(ItemHeight) + 2, d.rcItem.top, text,
                   static_cast<int>(n > 0 ? n : 0), 0, nullptr, d.rcItem.left);
    SelectObject(d.hDC, old);
    if (d.itemState & ODS_FOCUS)
        DrawFocusRect(d.hDC, &d.rcItem);
}

// Subclass procedure of the list box, with the window as its reference data. A toggle does not
// write the item data here: it hands the form the row and the opposite of the present mark.
LRESULT CALLBACK TMainWindow::ListProc(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR,
                                       DWORD_PTR data) {
    auto* self = reinterpret_cast<TMainWindow*>(data);
    auto toggle = [self, h](int row) {
        if (row < 0 || row >= static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0)))
            return;
        const auto flags =
            static_cast<unsigned>(SendMessageW(h, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
        if (!(flags & 2)) // the user toggles enabled entries only
            return;
        self->logic_->Handle(
            [self, row, flags] { self->logic_->CheckListBoxFilesItemChanged(row, !(flags & 1)); });
    };
    switch (m) {
    case WM_LBUTTONDOWN: {
        // The low word is the nearest entry's index; a non-zero high word means the point is
        // outside. After the toggle the click still goes on to the list box, which moves the
        // selection.
        const auto hit = SendMessageW(h, LB_ITEMFROMPOINT, 0, l);
        if (HIWORD(hit) == 0 && GET_X_LPARAM(l) < self->Px(ItemHeight))
            toggle(LOWORD(hit));
        break;
    }
    case WM_RBUTTONDOWN:
        self->logic_->Handle([self] { self->logic_->CheckListBoxFilesMouseDown(true); });
        return 0;
    case WM_KEYDOWN:
        if (w == VK_SPACE) {
            // With nothing selected LB_GETCURSEL gives -1, which toggle drops.
            toggle(static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0)));
            return 0;
        }
        break;
    }
    return DefSubclassProc(h, m, w, l);
}

// Rebuilds the whole list with drawing switched off. The scroll position and selection are read
// first, because LB_RESETCONTENT loses both.
void TMainWindow::SetItems(const std::vector<form::TListItem>& items) {
    HWND list = Item(ControlId("CheckListBoxFiles"));
    const auto top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    const auto sel = SendMessageW(list, LB_GETCURSEL, 0, 0);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const auto& e : items) {
        const std::wstring text = platform::Widen(e.text);
        const auto at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // A checked, enabled entry stores 1 | 2 = 3, the bits that DrawListItem and ListProc read.
        // The list box has no sort style, so its rows keep the order of `items` and a row number
        // means the same entry to the form.
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at),
                     (e.checked ? 1 : 0) | (e.enabled ? 2 : 0));
    }
    // LB_SETCURSEL sends no LBN_SELCHANGE, so the form is not told of a new selection. If row 5
    // was selected and four entries remain, nothing is selected.
    if (sel >= 0 && sel < static_cast<LRESULT>(items.size()))
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    // Set after the selection, since selecting a row can scroll it into view.
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

} // namespace odslift::winui
