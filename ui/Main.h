// The main window in Qt: a view of the form's decisions (form/MainFormLogic), which it shows
// and to which it forwards every click, toggle and menu command. Nothing here decides,
// builds a command or touches a file.
#pragma once

#include "form/IMainView.h"
#include "form/MainFormLogic.h"
#include "odslift/Versions.h"

#include <QHash>
#include <QMainWindow>
#include <memory>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace odslift::ui {

// QMainWindow has to stay the first base, as Qt's meta-object compiler expects the QObject class
// there.
class TMainForm : public QMainWindow, public form::IMainView {
    Q_OBJECT
public:
    // The logic exists as soon as the constructor returns, but the start-up scan waits for the
    // first show.
    explicit TMainForm(std::string programFolder = platform::ProgramFolder(),
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    // This reference and the one from Logic() are good only while the window lives.
    odslift::Engine& Engine() { return logic_->Engine(); }
    form::TMainFormLogic& Logic() { return *logic_; }
    // Whether the start-up scan, which runs once the window is first shown, has ended.
    bool StartupDone() const { return startupDone_; }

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
    // `fraction` runs from 0 to 1; it and `text` are ignored when `visible` is false.
    void SetProgress(bool visible, double fraction, const std::string& text) override;
    void ProcessEvents() override;
    void Close() override;
    // Does not return: the process ends inside the call.
    void Abandon() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenu(form::TMainFormLogic& f);
    void ConnectControls(const form::TWindow& layout, const QHash<QString, QWidget*>& made,
                         form::TMainFormLogic& f);
    QCheckBox* Box(form::TCheckBox box) const;

    // The signal handlers hold plain references to this object, so it must not be replaced while
    // the window lives.
    std::unique_ptr<form::TMainFormLogic> logic_;
    // The widgets belong to their Qt parents, so these pointers are never deleted here. The
    // constructor looks them up by their layout names.
    QListWidget* list_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QLabel *labelChecked_ = nullptr, *labelCopyUsers_ = nullptr, *labelOutcome_ = nullptr;
    QCheckBox *copyUsers_ = nullptr, *passTxt_ = nullptr, *backupLog_ = nullptr;
    // Indexed by target, the same number as the button's id in its group. The entries are null
    // until ConnectControls fills them, so SetRadioIndex may be called only after that.
    QRadioButton* radios_[TargetCount] = {};
    QPushButton* execute_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressText_ = nullptr;
    // True only while SetItems changes the list; the list's handlers then return at once.
    bool redrawing_ = false;
    // The first is set at the first show, the second when FormCreate has returned; in between the
    // scan is waiting or running.
    bool created_ = false, startupDone_ = false;
};

} // namespace odslift::ui
