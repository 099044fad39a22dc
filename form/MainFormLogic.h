// Everything the main window decides, without a toolkit: its handlers under their component
// names, its state, and the engine's host. A view shows it and forwards its events here; the
// Qt window and the native Windows window are two such views.
#pragma once

#include "IMainView.h"
#include "Layout.h"
#include "WindowFlows.h"
#include "odslift/Engine.h"
#include "odslift/IEngineHost.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace odslift::form {

// A database's row in the list: its path, a tab, two blanks, "[FB" code "]".
std::string CatalogueRowText(const TCatalogueEntry& entry);

class TMainFormLogic : public IWindowHost {
public:
    TMainFormLogic(IMainView& view, std::string programFolder);
    TMainFormLogic(const TMainFormLogic&) = delete;
    TMainFormLogic& operator=(const TMainFormLogic&) = delete;

    odslift::Engine& Engine() { return engine_; }
    bool FCanClose = true;
    // Opens a folder in the file browser after a run; tests replace it.
    std::function<void(const std::string&)> OpenFolder = platform::OpenInFileBrowser;
    bool Converting() const { return converting_; }

    // The handlers, under the window's component and event names.
    void FormCreate();
    // Whether the window may close now; during a conversion the user is asked first.
    bool FormClose();
    // The system asks the program to end (a closed terminal, a logout, kill): a conversion is
    // stopped as the user's stop does, with its summary, and the window closes after it,
    // without a question; without one the window closes at once.
    void Terminate();
    void FormDestroy();
    void BitBtnExecuteClick();
    // "Sprawdź zaznaczone bazy (bez konwersji)": the trial of the metadata only.
    void CheckSelectedClick();
    void CheckListBoxFilesMouseDown(bool rightButton);
    // The user toggled the check mark of the entry at `row`.
    void CheckListBoxFilesItemChanged(int row, bool checked);
    // The user selected target `t` in the radio group.
    void RadioGroupDestVerClick(int index);
    void CheckBoxCopyUsersClick();
    void CheckBoxBackupLogClick();
    void CheckBoxPassTxtClick();
    void AddFilesClick();
    void AddFolderTreeClick();
    void AddProgramFoldersClick();
    void MenuItemCheckAllClick();
    // The four "Zaznacz bazy" items share it: checks every entry of generation `tag` (2 to 5).
    void CheckGenerationClick(VersionCode tag);
    void MenuItemUncheckAllClick();
    void MenuItemClearClick();
    void ParametersClick();
    void InformationClick();
    // A click on a control or menu item of the layout (form/Layout.h): the handler it names,
    // through the default failure handler; the two settings-only boxes store their state.
    void Command(TCommand command);
    // When the application becomes idle: the checked-count label.
    void UpdateCheckedCount();
    // The selected row of the list changed: its outcome, when it has one, on the line below it.
    void CheckListBoxFilesSelected(int row);

    // Runs a handler; a failure that leaves it is shown in an error box, as the
    // application's default handler does, and the window stays open.
    void Handle(const std::function<void()>& handler);

    // IEngineHost
    void AppendLog(const std::string& text) override;
    void ProcessPendingEvents() override;
    void SetBusy(bool on) override;
    void SetWaitCursor(bool on) override;
    void ShowMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override;
    void KeepAlive(const RunProgress& progress) override;
    void StopOverdue(const std::string& stillRunning) override;
    void ScanProgress(int done, int total) override;

private:
    void RedrawCheckList();
    // After a run each database's outcome, by path, until the list is read again or the target
    // changes.
    struct TOutcome {
        std::string label, why;
    };
    std::map<std::string, TOutcome> outcomes_;
    int selectedRow_ = -1;
    bool trial_ = false; // while the trial from the menu runs
    struct ScopedReset {
        bool& flag;
        ~ScopedReset() { flag = false; }
    };
    void RecordOutcome(const ConversionStep& step, const StepOutcome& outcome);
    void ClearOutcomes();
    void UpdateExecuteButton();
    void ShowProgress(const RunProgress& progress);
    void RequestStop();

    IMainView& view_;
    odslift::Engine engine_;
    int busyCount_ = 0;
    // Runs a conversion or a trial with "Konwertuj" turned into "Przerwij" for its length.
    void RunWithStopButton(const std::function<void()>& run);
    bool converting_ = false;     // "Konwertuj" has started a run that has not ended
    bool closeAfterStop_ = false; // the user asked to close during that run
    bool stopping_ = false;       // a stop of that run was asked for
    std::string overdue_;         // the tools that did not end 5 s after the stop, once known
    bool stopOverdue_ = false;
    std::string runningPath_; // the database being converted
    std::chrono::steady_clock::time_point lastProgress_;
};

} // namespace odslift::form
