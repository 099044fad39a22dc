#include "MainFormLogic.h"
#include "Captions.h"

#include "WindowFlows.h"
#include "odslift/Words.h"

#include "LayoutVersions.h"
#include "odslift/Versions.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace odslift::form {

namespace {

// Whole seconds elapsed, as m:ss below an hour and h:mm:ss from there on: 75 s gives "1:15", 3725
// s gives "1:02:05". The steady clock keeps a change of the system time out of the result.
std::string Duration(std::chrono::steady_clock::time_point since) {
    const auto s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since)
            .count();
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    return buf;
}

} // namespace

TMainFormLogic::TMainFormLogic(IMainView& view, std::string programFolder)
    : view_(view), engine_(*this, std::move(programFolder)) {
    const std::string file = engine_.ProgramFolder() + SettingsFileName;
    engine_.ChangeSettings([&file](TConversionSettings& s) {
        s.DefaultAdminPassword = ReadDefaultAdminPassword(file);
        s.VerifyResults = ReadVerifyResults(file);
        s.FastUpgrade = ReadFastUpgrade(file);
    });
    engine_.OnCatalogueChanged([this] { RedrawCheckList(); });
    EngineHooks hooks;
    hooks.OnStepDone = [this](const ConversionStep& step, StepOutcome& outcome) {
        RecordOutcome(step, outcome);
    };
    engine_.SetHooks(std::move(hooks));
}

void TMainFormLogic::RecordOutcome(const ConversionStep& step, const StepOutcome& outcome) {
    const bool trial = trial_;
    TOutcome o;
    if (outcome.converted) {
        o.label = trial ? captions::Checked : captions::Converted;
        if (!outcome.findings.empty()) {
            o.label += captions::WithWarnings;
            for (const auto& f : outcome.findings)
                o.why += (o.why.empty() ? "" : "; ") + FindingSummaryText(f);
        }
    } else {
        o.label = outcome.skipped ? captions::Skipped
                  : trial         ? captions::TrialFailed
                                  : captions::Failed;
        o.why = outcome.reason.pl;
    }
    outcomes_[step.path] = std::move(o);
    RedrawCheckList();
}

// With nothing stored the rows carry no outcome labels, so the redraw is spared.
void TMainFormLogic::ClearOutcomes() {
    if (outcomes_.empty())
        return;
    outcomes_.clear();
    RedrawCheckList();
}

void TMainFormLogic::CheckListBoxFilesSelected(int row) {
    selectedRow_ = row;
    std::string line;
    if (row >= 0 && row < engine_.Catalogue().Count()) {
        const auto o = outcomes_.find(engine_.Catalogue().Entry(row).Path);
        if (o != outcomes_.end())
            line = o->second.why.empty() ? o->second.label : o->second.label + ": " + o->second.why;
    }
    view_.SetLabel(TLabel::Outcome, line, true);
}

// The boundary between handlers and the view: what a handler throws is caught here and shown as an
// error. The catch-all comes second so that a std::exception keeps its own text.
void TMainFormLogic::Handle(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        view_.ShowError(e.what());
    } catch (...) {
        view_.ShowError(captions::UnknownError);
    }
}

void TMainFormLogic::FormCreate() {
    FCanClose = true;
    // What the start-up scan found is listed; a failure of it says nothing.
    try {
        // Started outside the kit's folder the list stays empty: the log says why.
        engine_.ReportMissingKit();
        engine_.ReportUnfinishedResults();
        engine_.ReportLeftovers(false);
        engine_.RecoverInterruptedTransfers(false);
        form::ScanProgramFolders(engine_, *this);
    } catch (...) {
    }
    UpdateCheckedCount();
}

// Tells the view whether it may close now. During a run the answer is false even after a yes: the
// request is kept in closeAfterStop_, and RunWithStopButton closes the window once the run has
// returned.
bool TMainFormLogic::FormClose() {
    // During a conversion the user decides: stop it and close, or go on.
    if (converting_) {
        // converting_ is tested again because the run can end while the question is open. Without
        // that, closeAfterStop_ would be set with no run left to use it up, and the window would
        // close after the next one.
        if (view_.AskYesNo("OdsLift", captions::CloseDuringRun) && converting_) {
            closeAfterStop_ = true;
            RequestStop();
            // Tools that a stop could not end keep the run waiting; the window does not.
            if (stopOverdue_)
                view_.Abandon();
        }
        return false;
    }
    // While a tool runs the window refuses to close, silently.
    return FCanClose;
}

// Closes without asking: at once when idle, otherwise after the run has been stopped, by the same
// closeAfterStop_ path as FormClose.
void TMainFormLogic::Terminate() {
    if (!converting_) {
        view_.Close();
        return;
    }
    closeAfterStop_ = true;
    RequestStop();
}

void TMainFormLogic::FormDestroy() {
    engine_.OnCatalogueChanged(nullptr);
}

void TMainFormLogic::BitBtnExecuteClick() {
    // While a conversion runs the button stops it.
    if (converting_) {
        RequestStop();
        return;
    }
    RunWithStopButton([this] { form::StartConversion(engine_, *this, OpenFolder); });
}

void TMainFormLogic::CheckSelectedClick() {
    if (converting_)
        return; // one run at a time; the button stops the one that runs
    RunWithStopButton([this] {
        trial_ = true;
        const ScopedReset reset{trial_};
        form::StartTrial(engine_, *this);
    });
}

// Runs `run` to its end with the execute button serving as the stop button. The work is
// synchronous: it returns only when the conversion or trial is over. Callers check converting_
// first, as the flag is a plain bool and does not nest.
void TMainFormLogic::RunWithStopButton(const std::function<void()>& run) {
    struct Converting {
        TMainFormLogic& form;
        explicit Converting(TMainFormLogic& f) : form(f) {
            form.converting_ = true;
            form.UpdateExecuteButton();
        }
        // As a destructor this also runs when `run` throws. The stop flags are cleared before
        // UpdateExecuteButton, which would otherwise leave the button disabled with its stopping
        // caption.
        ~Converting() {
            form.converting_ = false;
            form.stopping_ = form.stopOverdue_ = false;
            form.overdue_.clear();
            form.runningPath_.clear();
            form.view_.SetProgress(false, 0, "");
            form.UpdateExecuteButton();
        }
    };
    {
        Converting scope(*this);
        // Done before the run, so labels from an earlier run are not mistaken for results of this
        // one.
        ClearOutcomes();
        run();
    }
    // Comes after the guard's block, so converting_ is already false and FormClose does not ask
    // about a running conversion.
    if (closeAfterStop_) {
        closeAfterStop_ = false;
        view_.Close();
    }
}

void TMainFormLogic::CheckListBoxFilesMouseDown(bool rightButton) {
    if (rightButton)
        engine_.ToggleAll();
}

void TMainFormLogic::CheckListBoxFilesItemChanged(int row, bool checked) {
    if (row < 0 || row >= engine_.Catalogue().Count())
        return;
    if (engine_.Catalogue().Entry(row).Checked != checked)
        engine_.SetChecked(row, checked);
}

void TMainFormLogic::RadioGroupDestVerClick(int index) {
    const std::optional<TargetVersion> chosen = TargetNumbered(index);
    // Selecting the target already selected changes nothing.
    if (!chosen || *chosen == engine_.Settings().Target)
        return;
    const TargetVersion t = *chosen;
    outcomes_.clear(); // the list is redrawn below
    if (AsksServerPassword(t)) {
        const std::string& initial = engine_.Settings().DefaultAdminPassword;
        // OK gives what was typed; Cancel, Esc and closing the box give the initial text.
        const std::string typed =
            view_.InputPassword(captions::PasswordCaption, captions::PasswordPrompt, initial)
                .value_or(initial);
        engine_.ChangeSettings([&typed](TConversionSettings& s) { s.FPassword25 = typed; });
        engine_.SetTarget(t);
        view_.SetEnabled(TCheckBox::CopyUsers, false);
        if (view_.IsChecked(TCheckBox::CopyUsers)) {
            view_.SetChecked(TCheckBox::CopyUsers, false);
            CheckBoxCopyUsersClick();
        }
    } else {
        engine_.SetTarget(t);
        view_.SetEnabled(TCheckBox::CopyUsers, true);
        view_.SetCaption(TCheckBox::CopyUsers, captions::CopyUsers(t));
    }
    RedrawCheckList();
}

void TMainFormLogic::CheckBoxCopyUsersClick() {
    const bool checked = view_.IsChecked(TCheckBox::CopyUsers);
    const TCopyUsersDecision d = engine_.CopyUsersRule(checked);
    if (!d.CopyUsers && checked)
        view_.SetChecked(TCheckBox::CopyUsers, false); // does not run this handler again
    const bool nowChecked = view_.IsChecked(TCheckBox::CopyUsers);
    engine_.ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = nowChecked; });
    if (d.ShowUnavailable)
        ShowMessageBox(captions::UnavailableCaption, captions::UnavailableText,
                       MessageIcon::Information);
    view_.SetEnabled(TCheckBox::PassTxt, d.PassFileAllowed);
    view_.SetChecked(TCheckBox::PassTxt, d.WritePassFile);
    engine_.ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = d.WritePassFile; });
    view_.SetLabel(TLabel::CopyUsersWarning, captions::CopyUsersWarningText, nowChecked);
}

void TMainFormLogic::CheckBoxBackupLogClick() {
    engine_.ChangeSettings(
        [&](TConversionSettings& s) { s.WriteBackupLog = view_.IsChecked(TCheckBox::BackupLog); });
}

void TMainFormLogic::CheckBoxPassTxtClick() {
    engine_.ChangeSettings(
        [&](TConversionSettings& s) { s.WritePassFile = view_.IsChecked(TCheckBox::PassTxt); });
}

void TMainFormLogic::AddFilesClick() {
    const std::vector<std::string> paths = view_.PickFiles();
    if (!paths.empty()) {
        ClearOutcomes();
        form::AddFiles(engine_, *this, paths);
    }
}

void TMainFormLogic::AddFolderTreeClick() {
    if (const auto folder = view_.PickFolder()) {
        ClearOutcomes();
        form::AddFolderTree(engine_, *this, *folder);
    }
}

void TMainFormLogic::AddProgramFoldersClick() {
    ClearOutcomes();
    form::ScanProgramFolders(engine_, *this);
}

void TMainFormLogic::MenuItemCheckAllClick() {
    engine_.CheckAll(true);
}

void TMainFormLogic::CheckGenerationClick(VersionCode tag) {
    engine_.CheckByVersion(tag);
}

void TMainFormLogic::MenuItemUncheckAllClick() {
    engine_.CheckAll(false);
}

void TMainFormLogic::MenuItemClearClick() {
    ClearOutcomes();
    engine_.ClearCatalogue();
}

void TMainFormLogic::ParametersClick() {
    // The dialog shows the two program-wide strings and stores both on OK only, as typed.
    TParameters p{engine_.Settings().Switches.BackupParams,
                  engine_.Settings().Switches.RestoreParams, engine_.Settings().VerifyResults,
                  engine_.Settings().FastUpgrade};
    if (!view_.EditParameters(p))
        return;
    // Switches as typed, but never what would make the command line more than one command:
    // such a text is refused and the earlier one stays.
    TConversionSettings settings = engine_.Settings();
    const auto take = [this](std::string& setting, const std::string& typed, const char* field) {
        if (const auto c = CommandCharacterIn(typed)) {
            view_.ShowError(captions::SwitchesRefused(field, ShownCharacter(*c)));
            return;
        }
        setting = typed;
    };
    take(settings.Switches.BackupParams, p.backup, captions::BackupField);
    take(settings.Switches.RestoreParams, p.restore, captions::RestoreField);
    // The check boxes outlive the program: they are kept in the settings file.
    const auto keep = [this](bool& setting, bool value, const char* key) {
        if (value == setting)
            return;
        setting = value;
        const std::string file = engine_.ProgramFolder() + SettingsFileName;
        if (const std::string why = WriteSetting(file, key, value ? "1" : "0"); !why.empty())
            view_.ShowError(captions::SettingNotSaved(platform::ShownText(file), why));
    };
    keep(settings.VerifyResults, p.verify, VerifyResultsKey);
    keep(settings.FastUpgrade, p.fastUpgrade, FastUpgradeKey);
    engine_.ChangeSettings([&settings](TConversionSettings& s) { s = settings; });
}

void TMainFormLogic::InformationClick() {
    view_.ShowInformation(std::string(captions::InformationCaption), captions::InformationText);
}

// Routes a command in three stages: the target range, the range of "Zaznacz bazy" items, then the
// switch. Target40, for example, becomes 2 and goes to RadioGroupDestVerClick(2). The two ranges
// are computed from the enum's order, so their members must stay consecutive. Commands the form
// has no handler for, such as Accept and Cancel, do nothing.
void TMainFormLogic::Command(TCommand command) {
    if (const int t = TargetOfCommand(command); t >= 0) {
        Handle([this, t] { RadioGroupDestVerClick(t); });
        return;
    }
    if (const VersionCode tag = CodeOfCheckCommand(command); tag != VersionCode::Unknown) {
        // The "Zaznacz bazy" items share one handler, which takes the item's code.
        Handle([this, tag] { CheckGenerationClick(tag); });
        return;
    }
    // The cases only choose a member function, so that one Handle call at the end covers them.
    // Cases that do their work directly return and never reach it with a null pointer.
    void (TMainFormLogic::*handler)() = nullptr;
    switch (command) {
    case TCommand::AddFiles:
        handler = &TMainFormLogic::AddFilesClick;
        break;
    case TCommand::AddFolder:
        handler = &TMainFormLogic::AddFolderTreeClick;
        break;
    case TCommand::AddProgramFolder:
        handler = &TMainFormLogic::AddProgramFoldersClick;
        break;
    case TCommand::CheckAll:
        handler = &TMainFormLogic::MenuItemCheckAllClick;
        break;
    case TCommand::UncheckAll:
        handler = &TMainFormLogic::MenuItemUncheckAllClick;
        break;
    case TCommand::ClearList:
        handler = &TMainFormLogic::MenuItemClearClick;
        break;
    case TCommand::CheckSelected:
        handler = &TMainFormLogic::CheckSelectedClick;
        break;
    case TCommand::Parameters:
        handler = &TMainFormLogic::ParametersClick;
        break;
    case TCommand::Information:
        handler = &TMainFormLogic::InformationClick;
        break;
    case TCommand::Execute:
        handler = &TMainFormLogic::BitBtnExecuteClick;
        break;
    case TCommand::CopyUsers:
        handler = &TMainFormLogic::CheckBoxCopyUsersClick;
        break;
    case TCommand::CloseWindow:
        view_.Close(); // asks, as the title bar's close does, while a conversion runs
        return;
    case TCommand::PassTxt:
        CheckBoxPassTxtClick();
        return;
    case TCommand::BackupLog:
        CheckBoxBackupLogClick();
        return;
    default:
        return;
    }
    Handle([this, handler] { (this->*handler)(); });
}

void TMainFormLogic::UpdateCheckedCount() {
    view_.SetLabel(TLabel::Checked, std::to_string(engine_.Catalogue().CheckedCount()), true);
}

std::string CatalogueRowText(const TCatalogueEntry& entry) {
    return entry.Path + "\t  " + EntryTag(entry.Code);
}

void TMainFormLogic::RedrawCheckList() {
    std::vector<TListItem> items;
    items.reserve(static_cast<std::size_t>(engine_.Catalogue().Count()));
    for (int i = 0; i < engine_.Catalogue().Count(); ++i) {
        const TCatalogueEntry& e = engine_.Catalogue().Entry(i);
        const auto o = outcomes_.find(e.Path);
        if (o == outcomes_.end())
            items.push_back({CatalogueRowText(e), e.Checked, e.Enabled, {}});
        else
            items.push_back({CatalogueRowText(e) + "  " + o->second.label, e.Checked, e.Enabled,
                             o->second.why});
    }
    view_.SetItems(items);
    CheckListBoxFilesSelected(selectedRow_);
}

// The button has three states. While stopping it is disabled; during a run it offers the stop and
// stays enabled although the engine may be busy; otherwise it starts a conversion and is enabled
// only when busyCount_ is 0.
void TMainFormLogic::UpdateExecuteButton() {
    if (stopping_)
        view_.SetExecuteButton(std::string(captions::Stopping), false);
    else
        view_.SetExecuteButton(std::string(converting_ ? captions::Stop : captions::Execute),
                               converting_ || busyCount_ == 0);
}

// A repeated request does nothing until the run ends, when RunWithStopButton clears stopping_.
void TMainFormLogic::RequestStop() {
    if (stopping_)
        return;
    stopping_ = true;
    engine_.RequestStop();
    // Acknowledged at once; the row says what the stop waits for.
    UpdateExecuteButton();
    view_.SetProgress(true, 0, captions::StopWaits(platform::ShownText(runningPath_)));
}

void TMainFormLogic::ScanProgress(int done, int total) {
    // A conversion's row stays its own; a scan started meanwhile only keeps the window alive.
    if (!converting_) {
        const auto now = std::chrono::steady_clock::now();
        // Tested first, so an empty scan, 0 of 0, hides the row instead of opening one. The first
        // report is drawn at once and later ones at most every 100 ms; 30 of 120 gives 0.25.
        if (done == total)
            view_.SetProgress(false, 0, "");
        else if (done == 0 || now - lastProgress_ >= std::chrono::milliseconds(100)) {
            lastProgress_ = now;
            view_.SetProgress(true, total > 0 ? static_cast<double>(done) / total : 0,
                              captions::Scanning(done, total));
        }
    }
    view_.ProcessEvents();
}

// Keeps the names of the processes still running, so that ShowProgress can go on showing them. If
// closing was already requested, the window is abandoned here; if the request comes later,
// FormClose sees stopOverdue_ and does it.
void TMainFormLogic::StopOverdue(const std::string& stillRunning) {
    stopOverdue_ = true;
    overdue_ = stillRunning.empty() ? captions::UnknownProcesses : stillRunning;
    view_.SetProgress(true, 0, captions::StopOverdue(overdue_));
    if (closeAfterStop_)
        view_.Abandon();
}

void TMainFormLogic::ShowProgress(const RunProgress& p) {
    if (!converting_ || p.database == 0)
        return;
    // Stored before the check for a stop, because RequestStop names this path in its message.
    runningPath_ = p.path;
    // Once a stop is requested the row keeps its waiting message; the normal progress text would
    // overwrite it.
    if (stopping_) {
        view_.SetProgress(true, 0,
                          stopOverdue_ ? captions::StopOverdue(overdue_)
                                       : captions::StopWaits(platform::ShownText(p.path)));
        return;
    }
    // The output's size against the source's, below 100 % until the database is done.
    const double share =
        p.sourceBytes > 0 ? static_cast<double>(p.outputBytes) / static_cast<double>(p.sourceBytes)
                          : 0.0;
    char mb[32];
    // Bytes are divided by 1048576, so 1572864 bytes read "1.5 MB".
    std::snprintf(mb, sizeof mb, "%.1f MB", static_cast<double>(p.outputBytes) / (1 << 20));
    // An output of 30 MB from a source of 120 MB gives 0.25. An output larger than its source is
    // held at 0.99, and a source size of 0 gives 0 instead of a division by zero.
    view_.SetProgress(true, std::min(share, 0.99),
                      std::to_string(p.database) + " z " + std::to_string(p.databases) + "  " +
                          platform::ShownText(p.path) + "  " +
                          (p.phase.Known() ? msg::PhaseText(p.phase) + "  " : "") + mb + "  " +
                          Duration(p.databaseStart) + " / " + Duration(p.runStart));
}

// ---- IEngineHost ------------------------------------------------------------------------------

void TMainFormLogic::AppendLog(const std::string& text) {
    view_.AppendLog(text);
}

void TMainFormLogic::ProcessPendingEvents() {
    view_.ProcessEvents();
}

// Calls nest: after two with true and one with false the form is still busy. The count does not
// fall below zero, so a surplus false cannot cancel a later true.
void TMainFormLogic::SetBusy(bool on) {
    busyCount_ = std::max(0, busyCount_ + (on ? 1 : -1));
    FCanClose = busyCount_ == 0;
    UpdateExecuteButton();
}

void TMainFormLogic::SetWaitCursor(bool on) {
    view_.SetWaitCursor(on);
}

void TMainFormLogic::ShowMessageBox(const std::string& caption, const std::string& text,
                                    MessageIcon icon) {
    view_.ShowMessageBox(caption, text, icon);
}

void TMainFormLogic::KeepAlive(const RunProgress& progress) {
    // The row a few times a second; the events at every call.
    const auto now = std::chrono::steady_clock::now();
    // Calls without a current database do not use up the interval, so the first one that has a
    // database is not delayed by them.
    if (progress.database > 0 && now - lastProgress_ >= std::chrono::milliseconds(250)) {
        lastProgress_ = now;
        ShowProgress(progress);
    }
    view_.ProcessEvents();
}

} // namespace odslift::form
