// The main window with native Windows controls, a view of form/MainFormLogic built from the
// window's description in form/Layout.h. Window and dispatch in MainWindow.cpp, the check list
// in CheckList.cpp, the dialogs in Dialogs.cpp.
#pragma once

#include "Controls.h"
#include "form/IMainView.h"
#include "form/MainFormLogic.h"

#include <memory>
#include <windows.h>

namespace odslift::winui {

class TMainWindow : public form::IMainView {
public:
    explicit TMainWindow(std::string programFolder);
    ~TMainWindow() override;
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    form::TMainFormLogic& Logic() { return *logic_; }
    void Show();
    // The message loop; the form's idle update runs whenever the queue is empty.
    int Run();

    // Selects a target without running the radio group's handler.
    void SetRadioIndex(int index);

    // IMainView
    void SetItems(const std::vector<form::TListItem>& items) override;
    bool IsChecked(form::TCheckBox box) const override;
    void SetChecked(form::TCheckBox box, bool checked) override;
    void SetEnabled(form::TCheckBox box, bool enabled) override;
    void SetCaption(form::TCheckBox box, const std::string& caption) override;
    void SetLabel(form::TLabel label, const std::string& text, bool enabled) override;
    void SetExecuteButton(const std::string& caption, bool enabled) override;
    void AppendLog(const std::string& text) override;
    void ShowInformation(const std::string& caption, const std::string& text) override;
    void ShowMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override;
    void ShowError(const std::string& text) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    std::optional<std::string> InputPassword(const std::string& caption, const std::string& prompt,
                                             const std::string& initial) override;
    std::vector<std::string> PickFiles() override;
    std::optional<std::string> PickFolder() override;
    bool EditParameters(form::TParameters& parameters) override;
    void SetWaitCursor(bool on) override;
    void SetProgress(bool visible, double fraction, const std::string& text) override;
    void ProcessEvents() override;
    void Close() override;
    void Abandon() override;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l);
    static LRESULT CALLBACK ListProc(HWND h, UINT m, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data);
    LRESULT Handle(HWND h, UINT m, WPARAM w, LPARAM l);
    void Command(int id, int code);
    static constexpr int ItemHeight = 13; // of a check list entry, in layout pixels
    void DrawListItem(const DRAWITEMSTRUCT& d);
    void Reanchor(int width, int height);
    int Px(int v) const; // layout pixels at 96 dpi to the screen's
    HWND Item(int id) const;

    struct Anchored {
        HWND hwnd;
        int anchors;
        RECT start;
    };
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    double scale_ = 1;
    TFaces faces_;
    std::vector<Anchored> anchors_;
    std::unique_ptr<form::TMainFormLogic> logic_;
};

} // namespace odslift::winui
