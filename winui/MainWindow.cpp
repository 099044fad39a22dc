// The main window with native Windows controls: a view of the form's decisions
// (form/MainFormLogic), built from the layout's description in Tahoma 8 pt. It shows what the
// form tells it and forwards every click, toggle and menu command to the form.
#include "MainWindow.h"

#include "Ids.h"
#include "platform/win32/Wide.h"

#include <commctrl.h>

namespace odslift::winui {
namespace {

using platform::Widen;

constexpr const form::TWindow& Layout = form::MainWindowLayout;

// BackupLog leaves the switch for the last return, and so would a value without a case: a new
// check box needs its own case or it would drive CheckBoxBackupLog.
int CheckBoxId(form::TCheckBox box) {
    switch (box) {
    case form::TCheckBox::CopyUsers:
        return ControlId("CheckBoxCopyUsers");
    case form::TCheckBox::PassTxt:
        return ControlId("CheckBoxPassTxt");
    case form::TCheckBox::BackupLog:
        break;
    }
    return ControlId("CheckBoxBackupLog");
}

} // namespace

// The order matters: the scale and fonts come before the controls that use them, and the form's
// logic comes last. Until then `logic_` is null, so messages handled during creation must not need
// the form.
TMainWindow::TMainWindow(std::string programFolder) {
    // A local static is initialised once, so the window class is registered at the first
    // construction and not again.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TMainWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        // Windows takes a system colour index plus one in place of a brush handle.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"OdsLiftMain";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The layout's units are pixels at 96 dpi, so 120 dpi gives a scale of 1.25.
    scale_ = dpi_ / 96.0;
    auto font = [this](int tenthsOfPoint, int weight) {
        // Sizes are in tenths of a point: 80 is 8 pt, and at 96 dpi 80 * 96 / 720 = 10.67, which
        // MulDiv rounds to 11. The negative sign asks for that character height rather than cell
        // height.
        return CreateFontW(-MulDiv(tenthsOfPoint, dpi_, 720), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
    };
    faces_ = {font(80, FW_NORMAL), font(80, FW_BOLD), font(75, FW_NORMAL)};

    // The menu bar: a popup for each level 0 entry without a command, its items after it.
    HMENU bar = CreateMenu(), popup = nullptr;
    for (std::size_t i = 0; i < form::MainMenuLayout.size(); ++i) {
        const form::TMenuItem& m = form::MainMenuLayout[i];
        const std::wstring caption = Widen(m.caption);
        // The identifier is the entry's index plus a base, as in MenuId, so that Command can turn
        // it back into an index.
        const auto id = static_cast<UINT_PTR>(FirstMenuId + static_cast<int>(i));
        if (m.level == 0 && m.command == form::TCommand::None) {
            // The popup joins the bar at once and is filled through its handle afterwards. Deeper
            // entries go to the latest popup, so the order of the layout decides where they
            // appear; a level 0 entry with a command goes on the bar itself.
            popup = CreatePopupMenu();
            AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), caption.c_str());
        } else if (m.caption.empty()) {
            AppendMenuW(m.level == 0 ? bar : popup, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(m.level == 0 ? bar : popup, MF_STRING, id, caption.c_str());
        }
    }

    // The client area is the layout's, progress row included; centred on the screen.
    RECT r{0, 0, Px(Layout.width), Px(Layout.height)};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    // TRUE makes room for the menu bar, which would otherwise take its height from the client
    // area.
    AdjustWindowRectEx(&r, style, TRUE, 0);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const std::wstring title = Widen(Layout.title);
    // `this` travels as the creation parameter, for Proc to store at WM_NCCREATE. The window takes
    // over the menu bar and destroys it, popups included, when it is destroyed.
    hwnd_ = CreateWindowExW(0, L"OdsLiftMain", title.c_str(), style,
                            (GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, nullptr, bar,
                            GetModuleHandleW(nullptr), this);
    CreateControls(
        hwnd_, Layout, scale_, faces_, [](int i) { return FirstControlId + i; },
        [this](const form::TControl& c, HWND child) {
            // Each control's first rectangle, in pixels, is kept as the fixed base from which
            // Reanchor works.
            const form::TRect p = form::ClientRect(Layout, c);
            anchors_.push_back(
                {child,
                 c.anchors,
                 {Px(p.left), Px(p.top), Px(p.left + p.width), Px(p.top + p.height)}});
        });
    SendMessageW(Item(ControlId("CheckListBoxFiles")), LB_SETITEMHEIGHT, 0, Px(ItemHeight));
    // Zero raises the limit to the edit control's maximum, in place of a default that a long log
    // could reach.
    SendMessageW(Item(ControlId("MemoInfo")), EM_SETLIMITTEXT, 0, 0);
    SetWindowSubclass(Item(ControlId("CheckListBoxFiles")), &TMainWindow::ListProc, 1,
                      reinterpret_cast<DWORD_PTR>(this));
    SetProgress(false, 0, "");

    // Made last because the form is given this view, whose controls must exist before it calls
    // them.
    logic_ = std::make_unique<form::TMainFormLogic>(*this, std::move(programFolder));
}

// The fonts belong to this object; the controls merely borrow them through WM_SETFONT.
TMainWindow::~TMainWindow() {
    for (HFONT f : {faces_.normal, faces_.bold, faces_.small})
        DeleteObject(f);
}

int TMainWindow::Px(int v) const {
    return static_cast<int>(v * scale_ + 0.5);
}
HWND TMainWindow::Item(int id) const {
    return GetDlgItem(hwnd_, id);
}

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
            // Gives the main window the keyboard handling of a dialog, such as Tab and the arrow
            // keys. A message it has processed must not be dispatched again.
            if (!IsDialogMessageW(hwnd_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // `hwnd_` is null once the window is destroyed, and then no label is left to refresh.
        if (hwnd_)
            logic_->UpdateCheckedCount();
        // Sleeps until new messages arrive, so the label is refreshed once after each batch and
        // the loop does not spin.
        WaitMessage();
    }
}

// The object's pointer is stored at WM_NCCREATE. A message sent before that, such as
// WM_GETMINMAXINFO, finds none and gets the default handling.
LRESULT CALLBACK TMainWindow::Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        auto* self = static_cast<TMainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    return self ? self->Handle(h, m, w, l) : DefWindowProcW(h, m, w, l);
}

// Works with `h` for the default handling, because `hwnd_` is not set until CreateWindowExW has
// returned and messages arrive before then.
LRESULT TMainWindow::Handle(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    case WM_COMMAND:
        Command(LOWORD(w), HIWORD(w));
        return 0;
    // Sent while the list box is being created, so `scale_` must be set before the controls are
    // made.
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
        if (reinterpret_cast<HWND>(l) == Item(ControlId("LabelCopyUsers")))
            SetTextColor(dc, IsWindowEnabled(Item(ControlId("LabelCopyUsers")))
                                 ? RGB(255, 0, 0)
                                 : GetSysColor(COLOR_GRAYTEXT));
        // A read-only edit control asks for its colours with this message too. The log gets the
        // window colour here and not the grey of the labels.
        if (reinterpret_cast<HWND>(l) == Item(ControlId("MemoInfo")))
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SIZE:
        Reanchor(LOWORD(l), HIWORD(l));
        return 0;
    case WM_CLOSE:
        // If the form refuses, the window stays open. The message is not passed on, as the default
        // handling would destroy the window whatever the form said.
        if (logic_ && logic_->FormClose())
            DestroyWindow(h);
        return 0;
    case WM_DESTROY:
        // The form is told while the handle is still set. Clearing it afterwards tells Run and
        // ProcessEvents that the window has gone.
        logic_->FormDestroy();
        hwnd_ = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

// Turns an identifier back into a layout index. 203 is menu entry 2; 104 gives -97 for the menu
// and so falls through to control 3. Menu entries are tested first, so the main layout must stay
// at 100 controls or fewer to keep out of their range.
void TMainWindow::Command(int id, int code) {
    form::TCommand command = form::TCommand::None;
    const int menu = id - FirstMenuId, control = id - FirstControlId;
    if (menu >= 0 && menu < static_cast<int>(form::MainMenuLayout.size())) {
        command = form::MainMenuLayout[static_cast<std::size_t>(menu)].command;
    } else if (id == ControlId("CheckListBoxFiles") && code == LBN_SELCHANGE) {
        const int row = static_cast<int>(SendMessageW(Item(id), LB_GETCURSEL, 0, 0));
        logic_->Handle([this, row] { logic_->CheckListBoxFilesSelected(row); });
        return;
    } else if (control >= 0 && control < static_cast<int>(Layout.controls.size()) &&
               code == BN_CLICKED) {
        const form::TControl& c = Layout.controls[static_cast<std::size_t>(control)];
        command = c.command;
        // The buttons are not automatic: the click sets what the user sees, then the form decides.
        if (c.kind == form::TKind::Radio) {
            SetRadioIndex(form::TargetOfCommand(command));
        } else if (c.kind == form::TKind::CheckBox) {
            HWND b = Item(id);
            SendMessageW(
                b, BM_SETCHECK,
                SendMessageW(b, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        }
    }
    // Separators, controls without a command and notifications other than a click arrive here with
    // None and are dropped.
    if (command != form::TCommand::None)
        logic_->Command(command);
}

// Works from the first rectangles and not the present ones, so repeated sizing adds up no rounding
// errors and the first size brings back the first places. A client area 50 pixels wider than at
// the start gives dw = 50.
void TMainWindow::Reanchor(int width, int height) {
    const int dw = width - Px(Layout.width), dh = height - Px(Layout.height);
    for (const auto& a : anchors_) {
        const RECT& s = a.start;
        const form::TRect r =
            form::Reanchor({s.left, s.top, s.right - s.left, s.bottom - s.top}, a.anchors, dw, dh);
        MoveWindow(a.hwnd, r.left, r.top, r.width, r.height, TRUE);
    }
}

// ---- IMainView --------------------------------------------------------------------------------

void TMainWindow::SetRadioIndex(int index) {
    // A negative target marks a control outside the set. One pass checks the matching button and
    // clears the others, which these buttons do not do by themselves; an index that matches none
    // clears them all.
    for (std::size_t i = 0; i < Layout.controls.size(); ++i)
        if (const int t = form::TargetOfCommand(Layout.controls[i].command); t >= 0)
            SendMessageW(Item(FirstControlId + static_cast<int>(i)), BM_SETCHECK,
                         t == index ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TMainWindow::IsChecked(form::TCheckBox box) const {
    return SendMessageW(Item(CheckBoxId(box)), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK sends no click notification, so a change made by the form does not come back to it
// as a command.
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
    HWND l = Item(ControlId(label == form::TLabel::Checked            ? "LabelChecked"
                            : label == form::TLabel::CopyUsersWarning ? "LabelCopyUsers"
                                                                      : "LabelOutcome"));
    const std::wstring t = Widen(text);
    // The text is written only when it differs: Run refreshes a label whenever it is idle, and a
    // needless write would repaint it.
    if (TextOf(l) != t)
        SetWindowTextW(l, t.c_str());
    // IsWindowEnabled may return any non-zero value, so it is made a bool before the comparison.
    // The repaint makes WM_CTLCOLORSTATIC choose the text colour again for the new state.
    if ((IsWindowEnabled(l) != FALSE) != enabled) {
        EnableWindow(l, enabled);
        InvalidateRect(l, nullptr, TRUE);
    }
}

void TMainWindow::SetExecuteButton(const std::string& caption, bool enabled) {
    SetWindowTextW(Item(ControlId("BitBtnExecute")), Widen(caption).c_str());
    EnableWindow(Item(ControlId("BitBtnExecute")), enabled);
}

void TMainWindow::AppendLog(const std::string& text) {
    // The log starts with one empty line; every text stands on the lines below the last.
    HWND memo = Item(ControlId("MemoInfo"));
    const std::wstring add = L"\r\n" + Lines(text);
    const auto end = GetWindowTextLengthW(memo);
    // An empty selection at the end makes the replacement an insertion there, wherever the user
    // had left the caret. FALSE keeps the insertion out of the undo buffer.
    SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(add.c_str()));
    SendMessageW(memo, EM_SCROLLCARET, 0, 0);
}

void TMainWindow::SetWaitCursor(bool on) {
    SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

// `fraction` runs from 0 to 1 against the bar's range of 0 to 1000, so 0.25 sets position 250.
// When hidden, the bar returns to 0 and its text is emptied, so the next run does not start with
// old values.
void TMainWindow::SetProgress(bool visible, double fraction, const std::string& text) {
    ShowWindow(Item(ControlId("ProgressBarRun")), visible ? SW_SHOW : SW_HIDE);
    SendMessageW(Item(ControlId("ProgressBarRun")), PBM_SETPOS,
                 visible ? static_cast<WPARAM>(fraction * 1000) : 0, 0);
    SetWindowTextW(Item(ControlId("LabelProgress")), visible ? Widen(text).c_str() : L"");
}

// Empties the message queue without waiting, so that the window stays alive during long work.
// Clicks and even a close are handled inside this call, so a caller must expect the form's state
// to have changed when it returns.
void TMainWindow::ProcessEvents() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message is posted again for the outer loop, and this loop must then return at
        // once, or it would fetch the same message without end.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop that owns it
            return;
        }
        // The window may be destroyed by a message handled in this very loop; those after it are
        // then dispatched plainly.
        if (!hwnd_ || !IsDialogMessageW(hwnd_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// Takes the same path as the title bar's close and returns after the form has decided, so the
// window may still be open afterwards.
void TMainWindow::Close() {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

// Bypasses WM_CLOSE and WM_DESTROY, so neither FormClose nor FormDestroy is called, and no
// destructors run. The window is hidden first so that it leaves the screen before the process
// ends.
void TMainWindow::Abandon() {
    ShowWindow(hwnd_, SW_HIDE);
    // Nothing may wait for the tools now; the job that holds them ends them as the process goes.
    TerminateProcess(GetCurrentProcess(), 0);
}

} // namespace odslift::winui
