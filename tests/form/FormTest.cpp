// The window's decisions without a toolkit, on a view that records what it is told and
// answers its dialogs as a test says; the stand-in kit and real processes underneath.
#include "form/MainFormLogic.h"
#include "odslift/ToolPaths.h"
#include "support/TestSupport.h"
#include "tools/CommandRunner.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::form;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class FakeView : public IMainView {
public:
    std::vector<TListItem> items;
    std::map<TCheckBox, bool> checked{{TCheckBox::PassTxt, true}};
    std::map<TCheckBox, bool> enabled{{TCheckBox::CopyUsers, true}, {TCheckBox::BackupLog, true}};
    std::map<TCheckBox, std::string> captions;
    std::map<TLabel, std::pair<std::string, bool>> labels;
    std::string executeCaption;
    bool executeEnabled = true;
    std::vector<std::string> log, boxes, errors;
    std::string LogText() const {
        std::string all;
        for (const auto& l : log)
            all += l + "\n";
        return all;
    }
    // The dialogs' answers.
    std::optional<std::string> password;
    int passwordPrompts = 0;
    bool yes = false, parametersOk = false;
    std::string newBackup, newRestore;
    std::function<void()> onEvents;
    int closes = 0;

    void SetItems(const std::vector<TListItem>& i) override { items = i; }
    bool IsChecked(TCheckBox b) const override { return checked.count(b) && checked.at(b); }
    void SetChecked(TCheckBox b, bool c) override { checked[b] = c; }
    void SetEnabled(TCheckBox b, bool e) override { enabled[b] = e; }
    void SetCaption(TCheckBox b, const std::string& c) override { captions[b] = c; }
    void SetLabel(TLabel l, const std::string& t, bool e) override { labels[l] = {t, e}; }
    void SetExecuteButton(const std::string& c, bool e) override {
        executeCaption = c;
        executeEnabled = e;
    }
    void AppendLog(const std::string& t) override { log.push_back(t); }
    void ShowMessageBox(const std::string& caption, const std::string&, MessageIcon) override {
        boxes.push_back(caption);
    }
    void ShowInformation(const std::string& caption, const std::string&) override {
        boxes.push_back(caption);
    }
    void ShowError(const std::string& t) override { errors.push_back(t); }
    bool AskYesNo(const std::string&, const std::string&) override { return yes; }
    std::optional<std::string> InputPassword(const std::string&, const std::string&,
                                             const std::string&) override {
        ++passwordPrompts;
        return password;
    }
    std::vector<std::string> PickFiles() override { return {}; }
    std::optional<std::string> PickFolder() override { return std::nullopt; }
    bool newVerify = false, shownVerify = false, newFastUpgrade = false, shownFastUpgrade = false;
    bool EditParameters(TParameters& p) override {
        shownVerify = p.verify;
        shownFastUpgrade = p.fastUpgrade;
        if (parametersOk) {
            p.backup = newBackup;
            p.restore = newRestore;
            p.verify = newVerify;
            p.fastUpgrade = newFastUpgrade;
        }
        return parametersOk;
    }
    void SetWaitCursor(bool) override {}
    std::vector<std::string> progressTexts; // "" for a hidden row
    void SetProgress(bool visible, double, const std::string& t) override {
        progressText = t;
        progressTexts.push_back(visible ? t : "");
    }
    void ProcessEvents() override {
        if (onEvents)
            onEvents();
    }
    void Close() override { ++closes; }
    int abandoned = 0;
    std::function<void()> onAbandon;
    void Abandon() override {
        ++abandoned;
        if (onAbandon)
            onAbandon();
    }
    std::string progressText;
};

class Form : public ::testing::Test {
protected:
    TempDir work;
    ScopedEnv comspec{"COMSPEC", InterpreterPath()};
    std::optional<ScopedCwd> cwd;
    FakeView view;
    std::unique_ptr<TMainFormLogic> form;

    void SetUp() override {
        LayOutKit(work.Path());
        cwd.emplace(work.Path());
        MakeStandInDatabase("SECURITY.FDB", 11, 2);
        MakeStandInDatabase("klienci.fdb", 12, 0, "klienci");
        MakeStandInDatabase(work / "4_0/magazyn.fdb", 13, 0, "magazyn");
        WriteFile("odslift.ini", "DefaultAdminPassword=geheim\r\n");
        form = std::make_unique<TMainFormLogic>(view, work.Path() +
                                                          std::string(1, PathSeparator(HostOs)));
        form->OpenFolder = [](const std::string&) {};
        form->FormCreate();
    }
    // The list's entry of `path` alone checked.
    void CheckOnly(const std::string& path) {
        form->Engine().CheckAll(false);
        for (int i = 0; i < form->Engine().Catalogue().Count(); ++i)
            if (form->Engine().Catalogue().Entry(i).Path == path)
                form->Engine().SetChecked(i, true);
    }
    int CodeFourRow() const {
        for (std::size_t i = 0; i < view.items.size(); ++i)
            if (view.items[i].text.find("[FB4]") != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }
};

TEST(CatalogueRowText, PathTabTwoBlanksTag) {
    TCatalogueEntry e;
    e.Path = "SECURITY.FDB";
    e.Code = VersionCode::Fb2;
    EXPECT_EQ(form::CatalogueRowText(e), "SECURITY.FDB\t  [FB2]");
    e.Path = "/data/a b.fdb";
    e.Code = VersionCode::Fb5;
    EXPECT_EQ(form::CatalogueRowText(e), "/data/a b.fdb\t  [FB5]");
}

TEST_F(Form, TargetRulesAndThePasswordPrompt) {
    ASSERT_EQ(view.items.size(), 3u);
    // The start-up scan showed how far it had got, and hid its row at the end.
    ASSERT_FALSE(view.progressTexts.empty());
    EXPECT_EQ(view.progressTexts.front(), "Szukanie baz: 0 z 3");
    EXPECT_EQ(view.progressTexts.back(), "");
    EXPECT_EQ(view.labels[TLabel::Checked].first, "3");
    const int v4 = CodeFourRow();
    ASSERT_GE(v4, 0);
    // 2.5, the prompt cancelled: the password is the configured default.
    view.checked[TCheckBox::CopyUsers] = true;
    form->CheckBoxCopyUsersClick();
    form->RadioGroupDestVerClick(0);
    EXPECT_EQ(view.passwordPrompts, 1);
    EXPECT_EQ(form->Engine().Settings().FPassword25, "geheim");
    EXPECT_FALSE(view.items[static_cast<std::size_t>(v4)].checked);
    EXPECT_FALSE(view.items[static_cast<std::size_t>(v4)].enabled);
    EXPECT_FALSE(view.checked[TCheckBox::CopyUsers]);
    EXPECT_FALSE(view.enabled[TCheckBox::CopyUsers]);
    EXPECT_FALSE(view.checked[TCheckBox::PassTxt]);
    EXPECT_FALSE(view.labels[TLabel::CopyUsersWarning].second);
    // The same target again: no prompt, nothing changes.
    form->RadioGroupDestVerClick(0);
    EXPECT_EQ(view.passwordPrompts, 1);
    // 4.0: every entry enabled again, the 4.0 one still unchecked; the caption names 4.
    form->RadioGroupDestVerClick(2);
    EXPECT_TRUE(view.items[static_cast<std::size_t>(v4)].enabled);
    EXPECT_FALSE(view.items[static_cast<std::size_t>(v4)].checked);
    EXPECT_TRUE(view.enabled[TCheckBox::CopyUsers]);
    EXPECT_EQ(view.captions[TCheckBox::CopyUsers],
              "Utwórz plik z security4.fdb i kopiuj użytkowników z bazy security.fdb");
    // 2.5 again, with a typed password.
    view.password = "tajne";
    form->RadioGroupDestVerClick(0);
    EXPECT_EQ(form->Engine().Settings().FPassword25, "tajne");
    EXPECT_EQ(form->Engine().Settings().Target, TargetVersion::Fb25);
}

TEST_F(Form, CopyUsersRule) {
    // With the program folder's Firebird 2 SECURITY.FDB: the pass file may be chosen.
    view.checked[TCheckBox::CopyUsers] = true;
    form->CheckBoxCopyUsersClick();
    EXPECT_TRUE(view.checked[TCheckBox::CopyUsers]);
    EXPECT_TRUE(view.enabled[TCheckBox::PassTxt]);
    EXPECT_TRUE(view.checked[TCheckBox::PassTxt]);
    EXPECT_TRUE(view.labels[TLabel::CopyUsersWarning].second);
    EXPECT_TRUE(form->Engine().Settings().CopyUsers);
    // Without it the option turns itself off and says why.
    form->MenuItemClearClick();
    view.checked[TCheckBox::CopyUsers] = true;
    form->CheckBoxCopyUsersClick();
    EXPECT_FALSE(view.checked[TCheckBox::CopyUsers]);
    EXPECT_EQ(view.boxes, std::vector<std::string>{"Informacja"});
    EXPECT_FALSE(view.enabled[TCheckBox::PassTxt]);
    EXPECT_FALSE(form->Engine().Settings().CopyUsers);
}

TEST_F(Form, BusyStateAndCloseRequests) {
    std::vector<bool> closeAllowed;
    std::string captionMeanwhile;
    bool enabledMeanwhile = false;
    view.onEvents = [&] {
        if (captionMeanwhile.empty() && form->Converting()) {
            captionMeanwhile = view.executeCaption;
            enabledMeanwhile = view.executeEnabled;
            view.yes = false; // "Nie": the run goes on
            closeAllowed.push_back(form->FormClose());
        }
    };
    form->BitBtnExecuteClick();
    EXPECT_EQ(captionMeanwhile, "Przerwij");
    EXPECT_TRUE(enabledMeanwhile);
    EXPECT_EQ(closeAllowed, std::vector<bool>{false});
    EXPECT_EQ(view.closes, 0);
    EXPECT_EQ(view.executeCaption, "Konwertuj");
    EXPECT_TRUE(view.executeEnabled);
    EXPECT_EQ(view.log.back(), "Konwwersja zakończona");
    EXPECT_TRUE(form->FormClose()); // nothing runs
    // A tool run outside a conversion: closing is refused silently, the button is disabled.
    bool refused = false, disabled = false;
    view.onEvents = [&] {
        refused = !form->FormClose();
        disabled = !view.executeEnabled;
    };
    CommandRunner(*form).RunToolCommand(ToolCommandOf(TestChildPath() + " print x"), true);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(form->FormClose());
}

// The system's request to end (SIGTERM, SIGHUP): the conversion stops as at "Przerwij", with
// its summary, and the window closes after it without a question.
TEST_F(Form, TerminationStopsTheRunAndClosesWithoutAsking) {
    bool told = false;
    view.yes = false; // a question, if one were asked, would keep the window
    view.onEvents = [&] {
        if (!told && form->Converting()) {
            told = true;
            form->Terminate();
        }
    };
    form->BitBtnExecuteClick();
    EXPECT_TRUE(told);
    EXPECT_EQ(view.closes, 1);
    EXPECT_NE(std::find(view.log.begin(), view.log.end(), "Konwersja przerwana przez użytkownika."),
              view.log.end());
    EXPECT_EQ(view.log.back(), "Konwwersja zakończona");
    // Without a conversion the window closes at once.
    form->Terminate();
    EXPECT_EQ(view.closes, 2);
}

TEST_F(Form, ParametersOkAndCancel) {
    view.parametersOk = false;
    view.newBackup = "-ig";
    form->ParametersClick();
    EXPECT_EQ(form->Engine().Settings().Switches.BackupParams, "");
    EXPECT_EQ(form->Engine().Settings().Switches.RestoreParams, "-fix_fss_m WIN1250");
    view.parametersOk = true;
    view.newBackup = " -ig -nt ";
    view.newRestore = "";
    form->ParametersClick();
    EXPECT_EQ(form->Engine().Settings().Switches.BackupParams, " -ig -nt ");
    EXPECT_EQ(form->Engine().Settings().Switches.RestoreParams, "");
    // A text that would make the command line more than one command is refused with a word,
    // and the earlier text stays; the other field takes what was typed.
    view.newBackup = "\"bazy/k.fdb\" \"x.fbk\" && rd /s /q victim &&";
    view.newRestore = "-par 2";
    view.errors.clear();
    form->ParametersClick();
    EXPECT_EQ(form->Engine().Settings().Switches.BackupParams, " -ig -nt ");
    EXPECT_EQ(form->Engine().Settings().Switches.RestoreParams, "-par 2");
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_THAT(view.errors[0], HasSubstr("Parametry kopii (backup) zawierają znak '\"'"))
        << view.errors[0];
}

// The result check's box: off at first, kept in the settings file beside the other lines, read
// at the next start, and every converted database is then checked.
TEST_F(Form, TheResultCheckIsKeptAndRuns) {
    EXPECT_FALSE(form->Engine().Settings().VerifyResults);
    view.parametersOk = true;
    view.newRestore = "-fix_fss_m WIN1250";
    view.newVerify = true;
    view.newFastUpgrade = true;
    form->ParametersClick();
    EXPECT_FALSE(view.shownVerify);
    EXPECT_EQ(ReadFile("odslift.ini"),
              "DefaultAdminPassword=geheim\r\nSprawdzajWyniki=1\r\nKopiaIGfix=1\r\n");
    TMainFormLogic again(view, work.Path() + std::string(1, PathSeparator(HostOs)));
    again.OpenFolder = [](const std::string&) {};
    again.FormCreate();
    EXPECT_TRUE(again.Engine().Settings().VerifyResults);
    EXPECT_TRUE(again.Engine().Settings().FastUpgrade);
    EXPECT_EQ(again.Engine().Settings().DefaultAdminPassword, "geheim");
    view.parametersOk = false;
    again.ParametersClick();
    EXPECT_TRUE(view.shownVerify);
    EXPECT_TRUE(view.shownFastUpgrade);
    view.log.clear();
    again.BitBtnExecuteClick();
    const auto has = [this](const std::string& line) {
        return std::find(view.log.begin(), view.log.end(), line) != view.log.end();
    };
    // What the window said, for a run that did not get as far as its summary.
    std::string said;
    for (const auto& l : view.log)
        said += l + "\n";
    for (const auto& b : view.boxes)
        said += "[box] " + b + "\n";
    EXPECT_TRUE(has("Przekonwertowane bazy: 3 z 3")) << said;
    EXPECT_TRUE(has("Sprawdzone wyniki: 3 z 3")) << said;
    EXPECT_TRUE(has("Sprawdzenie wyniku: 1 tabel, liczba wierszy każdej zgodna z backupem."));
}

// The menu's trial checks the selected databases and touches neither wynik nor the list; the
// button stops it as it stops a conversion.
TEST_F(Form, TheTrialFromTheMenuWritesNothingIntoWynik) {
    fs::create_directories("wynik");
    WriteFile("wynik/earlier.fdb", "an earlier result");
    const int listed = form->Engine().Catalogue().Count();
    view.log.clear();
    form->Command(TCommand::CheckSelected);
    const auto has = [this](const std::string& line) {
        return std::find(view.log.begin(), view.log.end(), line) != view.log.end();
    };
    EXPECT_TRUE(has("Próba metadanych: klienci.fdb")) << view.LogText();
    EXPECT_TRUE(has("Sprawdzone bazy (próba metadanych): 3 z 3")) << view.LogText();
    EXPECT_TRUE(has("Sprawdzenie zakończone")) << view.LogText();
    EXPECT_FALSE(has("Konwwersja zakończona"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(work.Path()))
        if (e.path().filename().string().rfind(".odslift-proba", 0) == 0)
            left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << left.size();
    EXPECT_EQ(ReadFile("wynik/earlier.fdb"), "an earlier result");
    EXPECT_EQ(std::distance(fs::directory_iterator("wynik"), fs::directory_iterator()), 1);
    EXPECT_EQ(form->Engine().Catalogue().Count(), listed);
    EXPECT_FALSE(form->Converting());
    EXPECT_TRUE(view.errors.empty());
}

// After a run each database shows its outcome beside its tag, and a failed one's reason is on
// the line under the list while it is selected; the outcomes go with a change of the target.
TEST_F(Form, OutcomesInTheList) {
    const auto row = [this](const std::string& path) {
        for (std::size_t i = 0; i < view.items.size(); ++i)
            if (view.items[i].text.rfind(path + "\t", 0) == 0)
                return static_cast<int>(i);
        return -1;
    };
    std::filesystem::remove("klienci.fdb"); // listed, then gone before the run
    form->BitBtnExecuteClick();
    const int gone = row("klienci.fdb"), converted = row("SECURITY.FDB");
    ASSERT_GE(gone, 0);
    ASSERT_GE(converted, 0);
    const std::string tag = form::CatalogueRowText(form->Engine().Catalogue().Entry(gone));
    EXPECT_EQ(view.items[static_cast<std::size_t>(gone)].text, tag + "  błąd");
    EXPECT_EQ(view.items[static_cast<std::size_t>(gone)].tip, "pliku już nie ma");
    EXPECT_EQ(view.items[static_cast<std::size_t>(converted)].text,
              form::CatalogueRowText(form->Engine().Catalogue().Entry(converted)) +
                  "  przekonwertowana");
    EXPECT_EQ(view.items[static_cast<std::size_t>(converted)].tip, "");
    form->CheckListBoxFilesSelected(gone);
    EXPECT_EQ(view.labels[TLabel::Outcome].first, "błąd: pliku już nie ma");
    form->CheckListBoxFilesSelected(converted);
    EXPECT_EQ(view.labels[TLabel::Outcome].first, "przekonwertowana");
    form->Command(TCommand::Target40);
    EXPECT_EQ(view.items[static_cast<std::size_t>(gone)].text, tag);
    EXPECT_EQ(view.labels[TLabel::Outcome].first, "");
}

// The progress row names the table the backup is at, beside the megabytes and the times.
TEST_F(Form, TheProgressRowNamesTheTable) {
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_BACKUP", std::string("1"));
    CheckOnly("klienci.fdb");
    std::string row;
    view.onEvents = [&] {
        if (row.empty() && view.progressText.find("tabela 1 z 1: DATA") != std::string::npos) {
            row = view.progressText;
            form->BitBtnExecuteClick(); // stops the run
        }
    };
    form->BitBtnExecuteClick();
    EXPECT_EQ(row.rfind("1 z 1  klienci.fdb  tabela 1 z 1: DATA  0.", 0), 0u) << row;
}

// The layout's commands reach their handlers: what each one changes, from the same state.
TEST_F(Form, TheLayoutsCommandsReachTheirHandlers) {
    const auto checkedCodes = [this] {
        std::vector<int> codes;
        for (int i = 0; i < form->Engine().Catalogue().Count(); ++i)
            if (form->Engine().Catalogue().Entry(i).Checked)
                codes.push_back(TagNumber(form->Engine().Catalogue().Entry(i).Code));
        return codes;
    };
    form->Command(TCommand::UncheckAll);
    EXPECT_TRUE(checkedCodes().empty());
    form->Command(TCommand::Check40);
    EXPECT_EQ(checkedCodes(), std::vector<int>{4});
    form->Command(TCommand::CheckAll);
    EXPECT_EQ(checkedCodes().size(), 3u);
    form->Command(TCommand::Information);
    EXPECT_EQ(view.boxes, std::vector<std::string>{"Informacja"});
    view.parametersOk = true;
    view.newRestore = "-fix_fss_d WIN1250";
    form->Command(TCommand::Parameters);
    EXPECT_EQ(form->Engine().Settings().Switches.RestoreParams, "-fix_fss_d WIN1250");
    form->Command(TCommand::Target25);
    EXPECT_EQ(view.passwordPrompts, 1);
    EXPECT_EQ(form->Engine().Settings().Target, TargetVersion::Fb25);
    form->Command(TCommand::Target40);
    EXPECT_EQ(form->Engine().Settings().Target, TargetVersion::Fb40);
    view.checked[TCheckBox::BackupLog] = true;
    form->Command(TCommand::BackupLog);
    EXPECT_TRUE(form->Engine().Settings().WriteBackupLog);
    form->Command(TCommand::CloseWindow);
    EXPECT_EQ(view.closes, 1);
    form->Command(TCommand::ClearList);
    EXPECT_EQ(form->Engine().Catalogue().Count(), 0);
    form->Command(TCommand::AddProgramFolder);
    EXPECT_EQ(form->Engine().Catalogue().Count(), 3);
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(Form, AFailureInAHandlerIsShown) {
    form->Handle([] { throw std::runtime_error("Invalid characters in path"); });
    EXPECT_EQ(view.errors, std::vector<std::string>{"Invalid characters in path"});
}

#ifndef _WIN32
TEST_F(Form, AStopThatTheSystemCannotCarryOutAtOnce) {
    // A restore that no signal ends (a file system that does not answer): the click is
    // acknowledged at once, the log names what does not end, and a confirmed close takes the
    // window away without waiting for it.
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("unstoppable"));
    CheckOnly("klienci.fdb");
    view.yes = true;
    bool clicked = false, asked = false;
    std::string captionAfterClick, progressAfterClick;
    bool enabledAfterClick = true;
    int eventsAfterOverdue = 0;
    auto overdue = [&] {
        for (const auto& l : view.log)
            if (l.rfind("Przerwane narzędzia nie zakończyły się w ciągu 5 s: ", 0) == 0)
                return true;
        return false;
    };
    view.onEvents = [&] {
        if (!clicked && std::filesystem::exists("wynik/klienci.fdb.w-toku.stuck")) {
            clicked = true;
            form->BitBtnExecuteClick();
            captionAfterClick = view.executeCaption;
            enabledAfterClick = view.executeEnabled;
            progressAfterClick = view.progressText;
        } else if (clicked && overdue()) {
            ++eventsAfterOverdue;
            if (!asked) {
                asked = true;
                EXPECT_FALSE(form->FormClose());
            }
        }
    };
    // The view would end the program here; the test ends the stuck process instead.
    view.onAbandon = [&] {
        for (const int pid : ProcessesIn(work.Path()))
            ::kill(pid, SIGKILL);
    };
    form->BitBtnExecuteClick();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(captionAfterClick, "Przerywanie…");
    EXPECT_FALSE(enabledAfterClick);
    EXPECT_EQ(progressAfterClick.rfind("Przerywanie: czekam na zakończenie narzędzi", 0), 0u)
        << progressAfterClick;
    ASSERT_TRUE(overdue()) << ::testing::PrintToString(view.log);
    std::string line;
    for (const auto& l : view.log)
        if (l.rfind("Przerwane narzędzia", 0) == 0)
            line = l;
    EXPECT_THAT(line, HasSubstr("gbak (")) << line;
    EXPECT_EQ(view.abandoned, 1);
    EXPECT_GE(eventsAfterOverdue, 1);
    EXPECT_EQ(view.executeCaption, "Konwertuj");
    EXPECT_TRUE(view.executeEnabled);
}
#endif

} // namespace
