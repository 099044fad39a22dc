// The main window: owns the engine (catalogue, settings, output plan) and the log, implements
// the engine's host and turns menu commands, clicks and check-box changes into engine calls.
// Nothing here builds a command or touches a file.
#pragma once

#include "engine/Engine.h"
#include "engine/IEngineHost.h"

#include <QMainWindow>
#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QListWidgetItem;
class QProgressBar;

namespace Ui {
class MainForm;
}

namespace odslift::ui {

class TAnchors;

// The face that both windows use: Tahoma 8 pt where there is a Tahoma.
QFont WindowFont();

class TMainForm : public QMainWindow, public IEngineHost {
    Q_OBJECT
public:
    explicit TMainForm(std::string programFolder = platform::ProgramFolder(),
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    // IEngineHost
    void AppendLog(const std::string& text) override;
    void ProcessPendingEvents() override;
    void SetBusy(bool on) override;
    void SetWaitCursor(bool on) override;
    void ShowMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override;
    void KeepAlive(const TRunProgress& progress) override;

    TEngine& Engine() { return engine_; }
    bool FCanClose = true;

    // The application's default handler for a failure that leaves a handler: its message in
    // a message box; the window stays open.
    static void ShowException(const std::exception& e);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose(QCloseEvent* event);
    void FormDestroy();
    void BitBtnExecuteClick();
    void CheckListBoxFilesMouseDown(Qt::MouseButton button);
    void CheckListBoxFilesItemChanged(QListWidgetItem* item);
    void RadioGroupDestVerClick(int t);
    void CheckBoxCopyUsersClick();
    void Wskabazy1Click();
    void Dodajbazyzkataloguipodkatalogw1Click();
    void Odczytajbazyzpodkatalogwprogramumigracji2530401Click();
    void MenuItemCheckAllClick();
    void MenuItemCheck40Click(QObject* Sender);
    void MenuItemUncheckAllClick();
    void MenuItemClearClick();
    void Parametry1Click();
    void Informacja1Click();
    void Action1Update();
    void Action1Execute() {}

    void RedrawCheckList();
    void ShowProgress(const TRunProgress& progress);
    void ClearProgress();
    void UpdateExecuteButton();
    // Runs a handler; a failure goes to the default handler.
    void Handle(const std::function<void()>& handler);

    std::unique_ptr<Ui::MainForm> ui_;
    TEngine engine_;
    TAnchors* anchors_ = nullptr;
    int busyCount_ = 0;
    bool converting_ = false;     // "Konwertuj" has started a run that has not ended
    bool closeAfterStop_ = false; // the user asked to close during that run
    std::chrono::steady_clock::time_point lastProgress_;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressText_ = nullptr;
    int targetIndex_ = 3;
    bool redrawing_ = false;
};

} // namespace odslift::ui
