// The native Windows window as a person's tools drive one: odslift.exe started in a folder
// with the stand-in kit, found by its title, read and clicked through window messages.
#include "support/TestSupport.h"
#include "winui/Ids.h"

#include <chrono>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <initializer_list>
#include <thread>
#include <windows.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using namespace odslift::winui;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

template <class F> bool WaitFor(F done, int seconds = 30) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The top-level window of that class and title once it is shown with every control asked for.
// FindWindowW alone also finds a window that is still hidden while its controls are made, so
// the controls are looked up inside the wait, never once after a first sighting.
HWND WaitForShownWindow(const wchar_t* cls, const wchar_t* title,
                        std::initializer_list<int> controls, int seconds = 30) {
    HWND found = nullptr;
    const bool shown = WaitFor(
        [&] {
            found = FindWindowW(cls, title);
            if (!found || !IsWindowVisible(found))
                return false;
            for (int id : controls)
                if (!GetDlgItem(found, id))
                    return false;
            return true;
        },
        seconds);
    return shown ? found : nullptr;
}

std::wstring TextOf(HWND h) {
    std::wstring t(static_cast<std::size_t>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    t.resize(static_cast<std::size_t>(
        SendMessageW(h, WM_GETTEXT, t.size(), reinterpret_cast<LPARAM>(t.data()))));
    return t;
}

std::wstring W(const std::string& s) {
    return std::wstring(s.begin(), s.end()); // ASCII paths of the test folder
}

class Win32View : public KitWorkspace {
protected:
    PROCESS_INFORMATION pi{};
    HWND main = nullptr;

    void StartProgram() {
        for (const char* f : {ODSLIFT_WIN32_EXE, ODSLIFT_WIN32_INI})
            fs::copy_file(f, fs::path(work.Path()) / fs::path(f).filename(),
                          fs::copy_options::overwrite_existing);
        std::wstring line = L"\"" + W(work / "odslift.exe") + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // Wine now and then refuses to start a program just copied into place; it is started
        // once it can be, and the system's code says why when it never can.
        DWORD error = 0;
        bool started = false;
        for (int i = 0; i < 50 && !started; ++i) {
            started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                     W(work.Path()).c_str(), &si, &pi) != 0;
            if (!started) {
                error = GetLastError();
                Sleep(200);
            }
        }
        ASSERT_TRUE(started) << "CreateProcessW failed with " << error;
        // A fresh wine prefix makes the first start slow.
        main = WaitForShownWindow(L"OdsLiftMain", L"OdsLift",
                                  {ControlId("CheckListBoxFiles"), ControlId("LabelChecked"),
                                   ControlId("BitBtnExecute"), ControlId("MemoInfo")},
                                  120);
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        if (pi.hProcess) {
            if (main && IsWindow(main))
                PostMessageW(main, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(pi.hProcess, 1);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
    HWND Item(int id) const { return GetDlgItem(main, id); }
};

TEST_F(Win32View, ListsConvertsAndOpensItsDialogs) {
    MakeStandInDatabase("SECURITY.FDB", 11, 2, "users\n");
    MakeStandInDatabase("klienci.fdb", 12, 0, "klienci\n");
    MakeStandInDatabase("4_0\\magazyn.fdb", 13, 0, "magazyn\n");
    StartProgram();
    ASSERT_NE(main, nullptr);

    // The start-up scan listed and checked all three. It may take as long as the kit's check
    // and a probe's own time limit (30 s each) on a loaded machine, so the wait allows more.
    HWND list = Item(ControlId("CheckListBoxFiles"));
    const bool listed = WaitFor([&] { return SendMessageW(list, LB_GETCOUNT, 0, 0) == 3; }, 120);
    const std::wstring scanLog = TextOf(Item(ControlId("MemoInfo")));
    ASSERT_TRUE(listed) << "listed: " << SendMessageW(list, LB_GETCOUNT, 0, 0) << "; the log:\n"
                        << std::string(scanLog.begin(), scanLog.end());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) & 3, 3) << i;
    ASSERT_TRUE(WaitFor([&] { return TextOf(Item(ControlId("LabelChecked"))) == L"3"; }));
    EXPECT_EQ(TextOf(Item(ControlId("BitBtnExecute"))), L"Konwertuj");

    // "Informacja" opens the information box; OK closes it.
    PostMessageW(main, WM_COMMAND, MenuId("Informacja1"), 0);
    HWND box = WaitForShownWindow(L"#32770", L"Informacja", {});
    ASSERT_NE(box, nullptr);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return FindWindowW(L"#32770", L"Informacja") == nullptr; }));

    // "Parametry": a switch typed into the restore field, OK.
    PostMessageW(main, WM_COMMAND, MenuId("Parametry1"), 0);
    HWND params =
        WaitForShownWindow(L"#32770", L"Parametry",
                           {DialogControlId(form::ParamsDialogLayout, "LabeledEditBackup"),
                            DialogControlId(form::ParamsDialogLayout, "LabeledEditRestore")});
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(
        TextOf(GetDlgItem(params, DialogControlId(form::ParamsDialogLayout, "LabeledEditRestore"))),
        L"-fix_fss_m WIN1250");
    SendMessageW(GetDlgItem(params, DialogControlId(form::ParamsDialogLayout, "LabeledEditBackup")),
                 WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"-ig"));
    // The result check's box toggles itself; checked, every result is checked after its restore.
    HWND verify = GetDlgItem(params, DialogControlId(form::ParamsDialogLayout, "CheckBoxVerify"));
    EXPECT_EQ(SendMessageW(verify, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    SendMessageW(verify, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(verify, BM_GETCHECK, 0, 0), BST_CHECKED);
    PostMessageW(params, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return FindWindowW(L"#32770", L"Parametry") == nullptr; }));

    // "Konwertuj": the log fills and ends with the summary; wynik holds the results.
    PostMessageW(Item(ControlId("BitBtnExecute")), BM_CLICK, 0, 0);
    std::wstring log;
    ASSERT_TRUE(WaitFor(
        [&] {
            log = TextOf(Item(ControlId("MemoInfo")));
            return log.find(L"Konwwersja zako") != std::wstring::npos;
        },
        60))
        << std::string(log.begin(), log.end());
    EXPECT_NE(log.find(L"Przekonwertowane bazy: 3 z 3"), std::wstring::npos);
    EXPECT_NE(log.find(L"Sprawdzone wyniki: 3 z 3"), std::wstring::npos);
    EXPECT_THAT(ReadFile("odslift.ini"), HasSubstr("SprawdzajWyniki=1"));
    // Below the log's first, empty line: the ways down the kit offers, said at start (and, on a
    // machine of more cores, that its 5.0 engine allows one worker), then the run.
    EXPECT_EQ(log.rfind(L"\r\nZestaw narz", 0), 0u);
    std::size_t next = log.find(L"\r\n", 2);
    if (log.compare(next, 22, L"\r\n5_0: MaxParallelWork") == 0)
        next = log.find(L"\r\n", next + 2);
    EXPECT_EQ(log.find(L"\r\nUsuwanie plik"), next);
    EXPECT_EQ(StandInData("wynik\\klienci.fdb"), "klienci\n");
    EXPECT_EQ(StandInData("wynik\\4_0\\magazyn.fdb"), "magazyn\n");
    ASSERT_TRUE(WaitFor([&] { return TextOf(Item(ControlId("BitBtnExecute"))) == L"Konwertuj"; }));

    // Each row shows its outcome; the selected one's is on the line under the list.
    wchar_t row[512] = {};
    ASSERT_LT(SendMessageW(list, LB_GETTEXTLEN, 0, 0), 512);
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
    const std::wstring first(row);
    EXPECT_EQ(first.size() > 18 ? first.substr(first.size() - 18) : first, L"  przekonwertowana");
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    PostMessageW(main, WM_COMMAND, MAKEWPARAM(ControlId("CheckListBoxFiles"), LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    EXPECT_TRUE(
        WaitFor([&] { return TextOf(Item(ControlId("LabelOutcome"))) == L"przekonwertowana"; }));

    // Closing ends the program.
    PostMessageW(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
}

} // namespace
