// The native window's dialogs: the system's message boxes, its file and folder pickers, and
// the password and parameters dialogs built by the dialog manager from their descriptions in
// form/Layout.h.
#include "Controls.h"
#include "Ids.h"
#include "MainWindow.h"

#include "platform/win32/Wide.h"

#include <commdlg.h>
#include <map>
#include <shobjidl.h>

namespace odslift::winui {
namespace {

using platform::Narrow;
using platform::Widen;

// The state that a caller and DialogProc share for one modal run; it must outlive that run. The
// map keys are views, so they must refer to names that last: here string literals and the layout's
// own names.
struct TDialogRun {
    const form::TWindow* layout;
    std::wstring title;
    std::map<std::string_view, std::wstring>
        texts;                               // by control name: first texts, then the typed ones
    std::map<std::string_view, bool> checks; // the check boxes, the same way
    TFaces faces;
    double scale;
};

// The run arrives as the parameter of WM_INITDIALOG and is kept in DWLP_USER for later messages.
// Before that `run` is null, so a message that can come earlier must not use it.
INT_PTR CALLBACK DialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    auto* run = reinterpret_cast<TDialogRun*>(GetWindowLongPtrW(h, DWLP_USER));
    switch (m) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<TDialogRun*>(l);
        SetWindowLongPtrW(h, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
        SetWindowTextW(h, run->title.c_str());
        const form::TWindow& layout = *run->layout;
        auto px = [run](int v) { return static_cast<int>(v * run->scale + 0.5); };
        // The layout gives the client size; the frame and title bar are added from the styles the
        // window really has.
        RECT r{0, 0, px(layout.width), px(layout.height)};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)));
        RECT o{};
        GetWindowRect(GetParent(h), &o);
        const int width = r.right - r.left, height = r.bottom - r.top;
        // For a popup GetParent gives the owner, over which the dialog is centred. With the owner
        // from 100 to 900 and a width of 300, the left edge is (1000 - 300) / 2 = 350.
        MoveWindow(h, (o.left + o.right - width) / 2, (o.top + o.bottom - height) / 2, width,
                   height, FALSE);
        HWND first = nullptr;
        CreateControls(
            h, layout, run->scale, run->faces,
            [&layout](int i) {
                return DialogControlId(layout, layout.controls[static_cast<std::size_t>(i)].name);
            },
            [run, &first](const form::TControl& c, HWND control) {
                // A control whose name is not in the maps keeps its caption and check mark from
                // the layout.
                if (const auto t = run->texts.find(c.name); t != run->texts.end())
                    SetWindowTextW(control, t->second.c_str());
                if (const auto b = run->checks.find(c.name); b != run->checks.end())
                    SendMessageW(control, BM_SETCHECK, b->second ? BST_CHECKED : BST_UNCHECKED, 0);
                if (!first && (c.kind == form::TKind::Edit || c.kind == form::TKind::SecretEdit))
                    first = control;
            });
        if (first)
            SetFocus(first);
        return first ? FALSE : TRUE; // FALSE: the focus is set here
    }
    case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
            // The controls are read before the dialog ends, as they are destroyed by the time
            // DialogBoxIndirectParamW returns. On Cancel the maps keep their first values.
            if (LOWORD(w) == IDOK)
                for (const form::TControl& c : run->layout->controls) {
                    // The identifier comes from the same function as at creation, so OK and Cancel
                    // buttons resolve to IDOK and IDCANCEL and the rest to their place in the
                    // layout.
                    HWND control = GetDlgItem(h, DialogControlId(*run->layout, c.name));
                    if (c.kind == form::TKind::Edit || c.kind == form::TKind::SecretEdit)
                        run->texts[c.name] = TextOf(control);
                    else if (c.kind == form::TKind::CheckBox)
                        run->checks[c.name] =
                            SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
                }
            // The identifier becomes the result that RunDialog compares with IDOK.
            EndDialog(h, LOWORD(w));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// Runs the dialog of `run` modally over `owner` through the dialog manager (Tab, Enter for OK,
// Esc and the title bar's close for Cancel); true on OK, with the typed texts in run.texts.
bool RunDialog(HWND owner, TDialogRun& run) {
    // An empty template: the controls are created from the description when the dialog starts.
    struct alignas(4) {
        // The zero words after the head stand for no menu, the standard dialog class and an empty
        // title, and the item count is zero too. The system requires the template to be aligned to
        // four bytes.
        DLGTEMPLATE head;
        WORD menu, windowClass, title;
    } tpl{};
    // Without DS_SETFONT no font data has to follow the title; the controls get their fonts from
    // the run. WS_VISIBLE is left out, so the dialog appears after WM_INITDIALOG has sized and
    // filled it.
    tpl.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
    tpl.head.dwExtendedStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &tpl.head, owner,
                                                   DialogProc, reinterpret_cast<LPARAM>(&run));
    // A dialog that could not be created returns 0 or -1 and so counts as not accepted.
    return result == IDOK;
}

} // namespace

void TMainWindow::ShowMessageBox(const std::string& caption, const std::string& text,
                                 MessageIcon icon) {
    MessageBoxW(hwnd_, Lines(text).c_str(), Widen(caption).c_str(),
                MB_OK | MB_APPLMODAL |
                    (icon == MessageIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

void TMainWindow::ShowInformation(const std::string& caption, const std::string& text) {
    ShowMessageBox(caption, text, MessageIcon::Information);
}

// The caller gives no caption, so the main window's title is used.
void TMainWindow::ShowError(const std::string& text) {
    MessageBoxW(hwnd_, Lines(text).c_str(), Widen(form::MainWindowLayout.title).c_str(),
                MB_OK | MB_APPLMODAL | MB_ICONERROR);
}

// No is the default button, so Enter alone declines. A result other than IDYES, including the 0 of
// a failed call, counts as no.
bool TMainWindow::AskYesNo(const std::string& caption, const std::string& text) {
    return MessageBoxW(hwnd_, Lines(text).c_str(), Widen(caption).c_str(),
                       MB_YESNO | MB_APPLMODAL | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The prompt replaces the label's caption and `initial` is put in the edit field. An empty
// optional means the dialog was not accepted; an empty string means OK with nothing typed, so
// callers must keep the two apart.
std::optional<std::string> TMainWindow::InputPassword(const std::string& caption,
                                                      const std::string& prompt,
                                                      const std::string& initial) {
    TDialogRun run{&form::PasswordDialogLayout,
                   Widen(caption),
                   {{"PasswordPrompt", Lines(prompt)}, {"PasswordEdit", Widen(initial)}},
                   {},
                   faces_,
                   scale_};
    if (!RunDialog(hwnd_, run))
        return std::nullopt;
    return Narrow(run.texts["PasswordEdit"]);
}

// Changes `parameters` on OK alone; otherwise it is left as it was and the result is false. The
// map keys must equal the layout's control names, because DialogProc fills and reads the controls
// by those names.
bool TMainWindow::EditParameters(form::TParameters& parameters) {
    TDialogRun run{
        &form::ParamsDialogLayout,
        Widen(form::ParamsDialogLayout.title),
        {{"LabeledEditBackup", Widen(parameters.backup)},
         {"LabeledEditRestore", Widen(parameters.restore)}},
        {{"CheckBoxVerify", parameters.verify}, {"CheckBoxFastUpgrade", parameters.fastUpgrade}},
        faces_,
        scale_};
    if (!RunDialog(hwnd_, run))
        return false;
    // Kept as typed: no trimming, no checks.
    parameters.backup = Narrow(run.texts["LabeledEditBackup"]);
    parameters.restore = Narrow(run.texts["LabeledEditRestore"]);
    parameters.verify = run.checks["CheckBoxVerify"];
    parameters.fastUpgrade = run.checks["CheckBoxFastUpgrade"];
    return true;
}

std::vector<std::string> TMainWindow::PickFiles() {
    // The filter list: each name and its patterns, each ended by a zero, the list by another.
    std::wstring filter;
    for (const form::TFileFilter& f : form::DatabaseFileFilters) {
        filter += Widen(f.name);
        filter += L'\0';
        filter += Widen(f.patterns);
        filter += L'\0';
    }
    const std::wstring title = Widen(form::PickFilesTitle);
    std::vector<wchar_t> buffer(65536, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd_;
    // Each part already ends with its own zero, and c_str() supplies the second zero that closes
    // the list.
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrTitle = title.c_str();
    // With OFN_EXPLORER several chosen names come back separated by zeros, as the parsing below
    // expects; the older style separates them with spaces.
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    std::vector<std::string> paths;
    // Cancel and failure, such as a selection too long for the buffer, both give an empty list.
    if (!GetOpenFileNameW(&ofn))
        return paths;
    // One file: its full path. Several: the folder, then each name, each ended by a zero.
    const std::wstring first(buffer.data());
    // Points just past the first string's zero. With one file the list ends there, so the next
    // character is zero as well.
    const wchar_t* p = buffer.data() + first.size() + 1;
    if (*p == L'\0') {
        paths.push_back(Narrow(first));
        return paths;
    }
    // For the strings C:\db, a.x, b.x and a closing zero this gives C:\db\a.x and C:\db\b.x; the
    // empty string at the end stops the loop.
    for (; *p; p += wcslen(p) + 1)
        paths.push_back(Narrow(first + L"\\" + p));
    return paths;
}

// Gives an empty optional on cancel and on any failed step. COM must be initialised on the calling
// thread beforehand, or CoCreateInstance fails.
std::optional<std::string> TMainWindow::PickFolder() {
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return std::nullopt;
    DWORD options = 0;
    dialog->GetOptions(&options);
    // Added to the dialog's default options, not put in their place. FOS_FORCEFILESYSTEM limits
    // the choice to items with a file system path, which SIGDN_FILESYSPATH needs.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    dialog->SetTitle(Widen(form::PickFolderTitle).c_str());
    dialog->SetOkButtonLabel(Widen(form::PickFolderAccept).c_str());
    std::optional<std::string> folder;
    IShellItem* item = nullptr;
    // Show returns a failure code when the user cancels, so the result is asked for after a real
    // choice alone.
    if (SUCCEEDED(dialog->Show(hwnd_)) && SUCCEEDED(dialog->GetResult(&item))) {
        wchar_t* path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            // The shell allocates the path and the caller must free it with CoTaskMemFree, here
            // after its conversion.
            folder = Narrow(path);
            CoTaskMemFree(path);
        }
        item->Release();
    }
    dialog->Release();
    return folder;
}

} // namespace odslift::winui
