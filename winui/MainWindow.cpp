// The main window with native Windows controls: a view of the form's decisions
// (form/MainFormLogic), placed at the layout's positions in Tahoma 8 pt. It shows what the
// form tells it and forwards every click, toggle and menu command to the form's handler.
#include "MainWindow.h"

#include "Ids.h"
#include "form/Layout.h"
#include "platform/win32/Wide.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shobjidl.h>
#include <windowsx.h>

namespace odslift::winui {
namespace {

using platform::Narrow;
using platform::Widen;

constexpr int DesignWidth = 365, DesignHeight = 650; // the layout and the progress row
constexpr int ItemHeight = 13;

// How a control follows a resized window is decided in form/Layout.h by its name, for both views.
struct ControlSpec {
    int id;
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style;
    int x, y, w, h;
    const char* name;
};

const ControlSpec Controls[] = {
    {IdLabel1, L"STATIC", L"Lista baz znajdujących się w katalogach do konwersji:", SS_LEFT, 8, 8, 257, 13, "Label1"},
    {IdLabelChecked, L"STATIC", L"0", SS_LEFT, 316, 8, 40, 13, "LabelChecked"},
    {IdCheckListBoxFiles, L"LISTBOX", L"",
     LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
     8, 27, 349, 289, "CheckListBoxFiles"},
    {IdRadioGroupDestVer, L"BUTTON", L"Konwertuj bazy do: ", BS_GROUPBOX, 8, 322, 349, 66, "RadioGroupDestVer"},
    {IdRadioDestVer0, L"BUTTON", L"Firebird 2.5", BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, 16, 350, 82, 17, "RadioDestVer0"},
    {IdRadioDestVer0 + 1, L"BUTTON", L"Firebird 3.0", BS_RADIOBUTTON, 101, 350, 82, 17, "RadioDestVer1"},
    {IdRadioDestVer0 + 2, L"BUTTON", L"Firebird 4.0", BS_RADIOBUTTON, 186, 350, 82, 17, "RadioDestVer2"},
    {IdRadioDestVer0 + 3, L"BUTTON", L"Firebird 5.0", BS_RADIOBUTTON, 271, 350, 82, 17, "RadioDestVer3"},
    {IdCheckBoxCopyUsers, L"BUTTON", L"Utwórz plik z security5.fdb i kopiuj użytkowników z bazy security.fdb",
     BS_CHECKBOX | WS_GROUP | WS_TABSTOP, 8, 390, 349, 17, "CheckBoxCopyUsers"},
    {IdLabelCopyUsers, L"STATIC",
     L"Uwaga! Kopiowanie wykonuje się z pliku security.fdb znajdującego się w katalogu programu OdsLift!",
     SS_LEFT | WS_DISABLED, 34, 409, 306, 24, "LabelCopyUsers"},
    {IdLabel2, L"STATIC", L"Logi:", SS_LEFT, 8, 437, 23, 13, "Label2"},
    {IdCheckBoxPassTxt, L"BUTTON", L"Twórz plik pass.txt", BS_CHECKBOX | WS_TABSTOP | WS_DISABLED, 95, 437, 121, 17, "CheckBoxPassTxt"},
    {IdCheckBoxBackupLog, L"BUTTON", L"Twórz plik backup.log", BS_CHECKBOX | WS_TABSTOP, 226, 437, 121, 17, "CheckBoxBackupLog"},
    {IdMemoInfo, L"EDIT", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
     8, 456, 349, 141, "MemoInfo"},
    {IdBitBtnExecute, L"BUTTON", L"Konwertuj", BS_PUSHBUTTON | WS_TABSTOP, 8, 602, 249, 25, "BitBtnExecute"},
    {IdBitBtn2, L"BUTTON", L"Zamknij", BS_PUSHBUTTON | WS_TABSTOP, 282, 602, 75, 25, "BitBtn2"},
    {IdProgressBar, PROGRESS_CLASSW, L"", 0, 8, 632, 120, 14, "ProgressBar"},
    {IdLabelProgress, L"STATIC", L"", SS_LEFT | SS_ENDELLIPSIS | SS_NOPREFIX, 134, 632, 223, 14, "LabelProgress"},
};

int CheckBoxId(form::TCheckBox box) {
    switch (box) {
    case form::TCheckBox::CopyUsers:
        return IdCheckBoxCopyUsers;
    case form::TCheckBox::PassTxt:
        return IdCheckBoxPassTxt;
    case form::TCheckBox::BackupLog:
        break;
    }
    return IdCheckBoxBackupLog;
}

// Message texts break lines at CR LF, which every control and box shows.
std::wstring Lines(const std::string& s) {
    std::wstring w = Widen(s), out;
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

// ---- a small modal form: the password box and the parameters dialog ----------------------

struct ModalState {
    bool done = false;
    bool ok = false;
};

LRESULT CALLBACK ModalProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* state = reinterpret_cast<ModalState*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    switch (m) {
    case DM_GETDEFID:
        return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_COMMAND:
        if (state && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
            state->ok = LOWORD(w) == IDOK;
            state->done = true;
            return 0;
        }
        break;
    case WM_CLOSE:
        if (state)
            state->done = true; // closing through the title bar counts as Cancel
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

struct Field {
    int id;
    const wchar_t* cls;
    std::wstring text;
    DWORD style;
    int x, y, w, h;
};

// Shows a modal window of `fields` over `owner`; true when it was closed with OK. `read`
// takes the field texts out before the window goes.
bool RunModal(HWND owner, HFONT font, double scale, const std::wstring& caption, int width,
              int height, const std::vector<Field>& fields,
              const std::function<void(HWND)>& read) {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ModalProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"OdsLiftModal";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    auto px = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    RECT r{0, 0, px(width), px(height)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME);
    RECT o{};
    GetWindowRect(owner, &o);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HWND dlg = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME, L"OdsLiftModal",
                               caption.c_str(), style, (o.left + o.right - w) / 2,
                               (o.top + o.bottom - h) / 2, w, h, owner, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ModalState state;
    SetWindowLongPtrW(dlg, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    for (const Field& f : fields) {
        HWND c = CreateWindowExW(0, f.cls, f.text.c_str(), WS_CHILD | WS_VISIBLE | f.style,
                                 px(f.x), px(f.y), px(f.w), px(f.h), dlg,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(f.id)),
                                 GetModuleHandleW(nullptr), nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    EnableWindow(owner, FALSE);
    ShowWindow(dlg, SW_SHOW);
    for (const Field& f : fields)
        if (f.style & WS_TABSTOP) {
            SetFocus(GetDlgItem(dlg, f.id));
            break;
        }
    MSG msg;
    while (!state.done && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageW(dlg, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (state.ok)
        read(dlg);
    EnableWindow(owner, TRUE);
    DestroyWindow(dlg);
    SetForegroundWindow(owner);
    return state.ok;
}

std::wstring TextOf(HWND h) {
    std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(GetWindowTextW(h, t.data(), static_cast<int>(t.size()))));
    return t;
}

} // namespace

TMainWindow::TMainWindow(std::string programFolder) {
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TMainWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"OdsLiftMain";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    scale_ = dpi_ / 96.0;
    auto font = [this](int tenthsOfPoint, int weight) {
        return CreateFontW(-MulDiv(tenthsOfPoint, dpi_, 720), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    };
    font_ = font(80, FW_NORMAL);
    bold_ = font(80, FW_BOLD);
    small_ = font(75, FW_NORMAL);

    HMENU files = CreatePopupMenu();
    AppendMenuW(files, MF_STRING, IdWskabazy1, L"Dodaj bazy");
    AppendMenuW(files, MF_STRING, IdDodajbazyzkataloguipodkatalogw1, L"Dodaj bazy z katalogu");
    AppendMenuW(files, MF_STRING, IdOdczytajbazyzpodkatalogwprogramumigracji2530401,
                L"Dodaj bazy z katalogu programu");
    AppendMenuW(files, MF_SEPARATOR, 0, nullptr); // N3
    AppendMenuW(files, MF_STRING, IdMenuItemCheckAll, L"Zaznacz wszystko");
    AppendMenuW(files, MF_STRING, IdMenuItemCheck25, L"Zaznacz bazy 2.5");
    AppendMenuW(files, MF_STRING, IdMenuItemCheck25 + 1, L"Zaznacz bazy 3.0");
    AppendMenuW(files, MF_STRING, IdMenuItemCheck25 + 2, L"Zaznacz bazy 4.0");
    AppendMenuW(files, MF_STRING, IdMenuItemCheck25 + 3, L"Zaznacz bazy 5.0");
    AppendMenuW(files, MF_STRING, IdMenuItemUncheckAll, L"Odznacz wszystko");
    AppendMenuW(files, MF_SEPARATOR, 0, nullptr); // N1
    AppendMenuW(files, MF_STRING, IdMenuItemClear, L"Wyczyść liste");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(files), L"Pliki");
    AppendMenuW(bar, MF_STRING, IdParametry1, L"Parametry");
    AppendMenuW(bar, MF_STRING, IdInformacja1, L"Informacja");

    // The client area is the layout's 365 x 632 and the progress row; centred on the screen.
    RECT r{0, 0, Px(DesignWidth), Px(DesignHeight)};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    AdjustWindowRectEx(&r, style, TRUE, 0);
    const int w = r.right - r.left, h = r.bottom - r.top;
    hwnd_ = CreateWindowExW(0, L"OdsLiftMain", L"OdsLift", style,
                            (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, bar,
                            GetModuleHandleW(nullptr), this);
    for (const ControlSpec& c : Controls) {
        HWND child = CreateWindowExW(0, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, Px(c.x),
                                     Px(c.y), Px(c.w), Px(c.h), hwnd_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                     GetModuleHandleW(nullptr), nullptr);
        SendMessageW(child, WM_SETFONT,
                     reinterpret_cast<WPARAM>(c.id == IdLabelChecked     ? bold_
                                              : c.id == IdLabelCopyUsers ? small_
                                                                         : font_),
                     TRUE);
        anchors_.push_back({child, form::MainWindowAnchors(c.name), {Px(c.x), Px(c.y), Px(c.x + c.w), Px(c.y + c.h)}});
    }
    SendMessageW(Item(IdCheckListBoxFiles), LB_SETITEMHEIGHT, 0, Px(ItemHeight));
    SendMessageW(Item(IdMemoInfo), EM_SETLIMITTEXT, 0, 0);
    SendMessageW(Item(IdProgressBar), PBM_SETRANGE32, 0, 1000);
    SendMessageW(Item(IdRadioDestVer0 + 3), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(Item(IdCheckBoxPassTxt), BM_SETCHECK, BST_CHECKED, 0);
    SetWindowSubclass(Item(IdCheckListBoxFiles), &TMainWindow::ListProc, 1,
                      reinterpret_cast<DWORD_PTR>(this));
    SetProgress(false, 0, "");

    logic_ = std::make_unique<form::TMainFormLogic>(*this, std::move(programFolder));
}

TMainWindow::~TMainWindow() {
    for (HFONT f : {font_, bold_, small_})
        DeleteObject(f);
}

int TMainWindow::Px(int v) const { return static_cast<int>(v * scale_ + 0.5); }
HWND TMainWindow::Item(int id) const { return GetDlgItem(hwnd_, id); }

void TMainWindow::Show() {
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
}

int TMainWindow::Run() {
    // When the queue is empty the application is idle: the checked-count label is refreshed.
    MSG msg;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return static_cast<int>(msg.wParam);
            if (!IsDialogMessageW(hwnd_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (hwnd_)
            logic_->Action1Update();
        WaitMessage();
    }
}

LRESULT CALLBACK TMainWindow::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        auto* self = static_cast<TMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    return self ? self->Handle(h, m, w, l) : DefWindowProcW(h, m, w, l);
}

LRESULT TMainWindow::Handle(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND:
        Command(LOWORD(w), HIWORD(w));
        return 0;
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
        mi->itemHeight = static_cast<UINT>(Px(ItemHeight));
        return TRUE;
    }
    case WM_DRAWITEM:
        DrawListItem(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
    case WM_CTLCOLORSTATIC: {
        // The warning is red while it applies and greyed like any disabled text otherwise.
        HDC dc = reinterpret_cast<HDC>(w);
        SetBkMode(dc, TRANSPARENT);
        if (reinterpret_cast<HWND>(l) == Item(IdLabelCopyUsers))
            SetTextColor(dc, IsWindowEnabled(Item(IdLabelCopyUsers)) ? RGB(255, 0, 0)
                                                                     : GetSysColor(COLOR_GRAYTEXT));
        if (reinterpret_cast<HWND>(l) == Item(IdMemoInfo))
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SIZE:
        Reanchor(LOWORD(l), HIWORD(l));
        return 0;
    case WM_CLOSE:
        if (logic_ && logic_->FormClose())
            DestroyWindow(h);
        return 0;
    case WM_DESTROY:
        logic_->FormDestroy();
        hwnd_ = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

void TMainWindow::Command(int id, int code) {
    form::TMainFormLogic& f = *logic_;
    if (id >= IdRadioDestVer0 && id < IdRadioDestVer0 + 4 && code == BN_CLICKED) {
        SetRadioIndex(id - IdRadioDestVer0);
        f.Handle([&f, id] { f.RadioGroupDestVerClick(id - IdRadioDestVer0); });
        return;
    }
    if (id >= IdMenuItemCheck25 && id < IdMenuItemCheck25 + 4) {
        f.Handle([&f, id] { f.MenuItemCheck40Click(id - IdMenuItemCheck25 + 2); });
        return;
    }
    auto toggle = [this](int box) {
        HWND b = Item(box);
        SendMessageW(b, BM_SETCHECK, SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    };
    switch (id) {
    case IdBitBtnExecute:
        f.Handle([&f] { f.BitBtnExecuteClick(); });
        break;
    case IdBitBtn2:
        SendMessageW(hwnd_, WM_CLOSE, 0, 0);
        break;
    case IdCheckBoxCopyUsers:
        toggle(id);
        f.Handle([&f] { f.CheckBoxCopyUsersClick(); });
        break;
    case IdCheckBoxPassTxt:
        toggle(id);
        f.CheckBoxPassTxtClick();
        break;
    case IdCheckBoxBackupLog:
        toggle(id);
        f.CheckBoxBackupLogClick();
        break;
    case IdWskabazy1:
        f.Handle([&f] { f.Wskabazy1Click(); });
        break;
    case IdDodajbazyzkataloguipodkatalogw1:
        f.Handle([&f] { f.Dodajbazyzkataloguipodkatalogw1Click(); });
        break;
    case IdOdczytajbazyzpodkatalogwprogramumigracji2530401:
        f.Handle([&f] { f.Odczytajbazyzpodkatalogwprogramumigracji2530401Click(); });
        break;
    case IdMenuItemCheckAll:
        f.Handle([&f] { f.MenuItemCheckAllClick(); });
        break;
    case IdMenuItemUncheckAll:
        f.Handle([&f] { f.MenuItemUncheckAllClick(); });
        break;
    case IdMenuItemClear:
        f.Handle([&f] { f.MenuItemClearClick(); });
        break;
    case IdParametry1:
        f.Handle([&f] { f.Parametry1Click(); });
        break;
    case IdInformacja1:
        f.Handle([&f] { f.Informacja1Click(); });
        break;
    default:
        break;
    }
}

// The check list: a check box and the entry text, greyed for a disabled entry; the tab in the
// text expands at the default tab stops.
void TMainWindow::DrawListItem(const DRAWITEMSTRUCT& d) {
    if (d.itemID == static_cast<UINT>(-1))
        return;
    const auto flags = static_cast<unsigned>(SendMessageW(d.hwndItem, LB_GETITEMDATA, d.itemID, 0));
    const bool checked = flags & 1, enabled = flags & 2;
    const bool selected = d.itemState & ODS_SELECTED;
    FillRect(d.hDC, &d.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    RECT box{d.rcItem.left + 1, d.rcItem.top + 1, d.rcItem.left + Px(ItemHeight) - 1,
             d.rcItem.bottom - 1};
    DrawFrameControl(d.hDC, &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0u) |
                         (enabled ? 0u : DFCS_INACTIVE));
    wchar_t text[1024];
    const auto n = SendMessageW(d.hwndItem, LB_GETTEXT, d.itemID, reinterpret_cast<LPARAM>(text));
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, !enabled  ? GetSysColor(COLOR_GRAYTEXT)
                        : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                   : GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(d.hDC, font_);
    TabbedTextOutW(d.hDC, d.rcItem.left + Px(ItemHeight) + 2, d.rcItem.top, text,
                   static_cast<int>(n > 0 ? n : 0), 0, nullptr, d.rcItem.left);
    SelectObject(d.hDC, old);
    if (d.itemState & ODS_FOCUS)
        DrawFocusRect(d.hDC, &d.rcItem);
}

LRESULT CALLBACK TMainWindow::ListProc(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<TMainWindow*>(data);
    auto toggle = [self, h](int row) {
        if (row < 0 || row >= static_cast<int>(SendMessageW(h, LB_GETCOUNT, 0, 0)))
            return;
        const auto flags = static_cast<unsigned>(SendMessageW(h, LB_GETITEMDATA, static_cast<WPARAM>(row), 0));
        if (!(flags & 2)) // the user toggles enabled entries only
            return;
        self->logic_->Handle([self, row, flags] {
            self->logic_->CheckListBoxFilesItemChanged(row, !(flags & 1));
        });
    };
    switch (m) {
    case WM_LBUTTONDOWN: {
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
            toggle(static_cast<int>(SendMessageW(h, LB_GETCURSEL, 0, 0)));
            return 0;
        }
        break;
    }
    return DefSubclassProc(h, m, w, l);
}

void TMainWindow::Reanchor(int width, int height) {
    const int dw = width - Px(DesignWidth), dh = height - Px(DesignHeight);
    for (const auto& a : anchors_) {
        const RECT& s = a.start;
        const form::TRect r = form::Reanchor({s.left, s.top, s.right - s.left, s.bottom - s.top},
                                             a.anchors, dw, dh);
        MoveWindow(a.hwnd, r.left, r.top, r.width, r.height, TRUE);
    }
}

// ---- IMainView --------------------------------------------------------------------------------

void TMainWindow::SetItems(const std::vector<form::TListItem>& items) {
    HWND list = Item(IdCheckListBoxFiles);
    const auto top = SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    const auto sel = SendMessageW(list, LB_GETCURSEL, 0, 0);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const auto& e : items) {
        const std::wstring text = Widen(e.text);
        const auto at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at),
                     (e.checked ? 1 : 0) | (e.enabled ? 2 : 0));
    }
    if (sel >= 0 && sel < static_cast<LRESULT>(items.size()))
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void TMainWindow::SetRadioIndex(int index) {
    for (int i = 0; i < 4; ++i)
        SendMessageW(Item(IdRadioDestVer0 + i), BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TMainWindow::IsChecked(form::TCheckBox box) const {
    return SendMessageW(Item(CheckBoxId(box)), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TMainWindow::SetChecked(form::TCheckBox box, bool checked) {
    SendMessageW(Item(CheckBoxId(box)), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TMainWindow::SetEnabled(form::TCheckBox box, bool enabled) {
    EnableWindow(Item(CheckBoxId(box)), enabled);
}

void TMainWindow::SetCaption(form::TCheckBox box, const std::string& caption) {
    SetWindowTextW(Item(CheckBoxId(box)), Widen(caption).c_str());
}

void TMainWindow::SetLabel(form::TLabel label, const std::string& text, bool enabled) {
    HWND l = Item(label == form::TLabel::Checked ? IdLabelChecked : IdLabelCopyUsers);
    const std::wstring t = Widen(text);
    if (TextOf(l) != t)
        SetWindowTextW(l, t.c_str());
    if ((IsWindowEnabled(l) != FALSE) != enabled) {
        EnableWindow(l, enabled);
        InvalidateRect(l, nullptr, TRUE);
    }
}

void TMainWindow::SetExecuteButton(const std::string& caption, bool enabled) {
    SetWindowTextW(Item(IdBitBtnExecute), Widen(caption).c_str());
    EnableWindow(Item(IdBitBtnExecute), enabled);
}

void TMainWindow::AppendLog(const std::string& text) {
    // The log starts with one empty line; every text stands on the lines below the last.
    HWND memo = Item(IdMemoInfo);
    const std::wstring add = L"\r\n" + Lines(text);
    const auto end = GetWindowTextLengthW(memo);
    SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(add.c_str()));
    SendMessageW(memo, EM_SCROLLCARET, 0, 0);
}

void TMainWindow::ShowMessageBox(const std::string& caption, const std::string& text,
                                 MessageIcon icon) {
    MessageBoxW(hwnd_, Lines(text).c_str(), Widen(caption).c_str(),
                MB_OK | MB_APPLMODAL |
                    (icon == MessageIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void TMainWindow::ShowError(const std::string& text) {
    MessageBoxW(hwnd_, Lines(text).c_str(), L"OdsLift", MB_OK | MB_APPLMODAL | MB_ICONERROR);
}

bool TMainWindow::AskYesNo(const std::string& caption, const std::string& text) {
    return MessageBoxW(hwnd_, Lines(text).c_str(), Widen(caption).c_str(),
                       MB_YESNO | MB_APPLMODAL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

std::optional<std::string> TMainWindow::InputPassword(const std::string& caption,
                                                      const std::string& prompt,
                                                      const std::string& initial) {
    std::optional<std::string> typed;
    RunModal(hwnd_, font_, scale_, Widen(caption), 360, 110,
             {{0, L"STATIC", Lines(prompt), SS_LEFT, 8, 8, 344, 40},
              {IdPasswordEdit, L"EDIT", Widen(initial), ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 52, 344, 21},
              {IDOK, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 196, 80, 75, 25},
              {IDCANCEL, L"BUTTON", L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP, 277, 80, 75, 25}},
             [&typed](HWND dlg) { typed = Narrow(TextOf(GetDlgItem(dlg, IdPasswordEdit))); });
    return typed;
}

std::vector<std::string> TMainWindow::PickFiles() {
    std::vector<wchar_t> buffer(65536, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    ofn.lpstrFilter = L"Firebird\0*.fdb;*.fdr;*.fdd;*.fdw;*.fdz\0Wszystkie pliki\0*.*\0";
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = L"Wskaż bazy Firebird";
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    std::vector<std::string> paths;
    if (!GetOpenFileNameW(&ofn))
        return paths;
    // One file: its full path. Several: the folder, then each name, each ended by a zero.
    const std::wstring first(buffer.data());
    const wchar_t* p = buffer.data() + first.size() + 1;
    if (*p == L'\0') {
        paths.push_back(Narrow(first));
        return paths;
    }
    for (; *p; p += wcslen(p) + 1)
        paths.push_back(Narrow(first + L"\\" + p));
    return paths;
}

std::optional<std::string> TMainWindow::PickFolder() {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return std::nullopt;
    DWORD options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    dialog->SetTitle(L"Wybierz katalog");
    dialog->SetOkButtonLabel(L"Dodaj bazy z katalogu i podkatalogów");
    std::optional<std::string> folder;
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(hwnd_)) && SUCCEEDED(dialog->GetResult(&item))) {
        wchar_t* path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            folder = Narrow(path);
            CoTaskMemFree(path);
        }
        item->Release();
    }
    dialog->Release();
    return folder;
}

bool TMainWindow::EditParameters(std::string& backup, std::string& restore) {
    std::string b = backup, r = restore;
    const bool ok = RunModal(
        hwnd_, font_, scale_, L"Parametry", 608, 131,
        {{0, L"STATIC", L"Parametry backup: -z -b -g -v -y", SS_LEFT, 8, 8, 593, 13},
         {IdLabeledEditBackup, L"EDIT", Widen(backup), ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 24, 593, 21},
         {0, L"STATIC", L"Parametry restore: -z -c -v", SS_LEFT, 8, 56, 593, 13},
         {IdLabeledEditRestore, L"EDIT", Widen(restore), ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 72, 593, 21},
         {IDOK, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 100, 75, 25},
         {IDCANCEL, L"BUTTON", L"Anuluj", BS_PUSHBUTTON | WS_TABSTOP, 526, 100, 75, 25}},
        [&b, &r](HWND dlg) {
            b = Narrow(TextOf(GetDlgItem(dlg, IdLabeledEditBackup)));
            r = Narrow(TextOf(GetDlgItem(dlg, IdLabeledEditRestore)));
        });
    if (ok) {
        backup = b;
        restore = r;
    }
    return ok;
}

void TMainWindow::SetWaitCursor(bool on) {
    SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void TMainWindow::SetProgress(bool visible, double fraction, const std::string& text) {
    ShowWindow(Item(IdProgressBar), visible ? SW_SHOW : SW_HIDE);
    SendMessageW(Item(IdProgressBar), PBM_SETPOS, visible ? static_cast<WPARAM>(fraction * 1000) : 0, 0);
    SetWindowTextW(Item(IdLabelProgress), visible ? Widen(text).c_str() : L"");
}

void TMainWindow::ProcessEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop that owns it
            return;
        }
        if (!hwnd_ || !IsDialogMessageW(hwnd_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void TMainWindow::Close() { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }

void TMainWindow::Abandon() {
    ShowWindow(hwnd_, SW_HIDE);
    // Nothing may wait for the tools now; the job that holds them ends them as the process goes.
    TerminateProcess(GetCurrentProcess(), 0);
}

} // namespace odslift::winui
