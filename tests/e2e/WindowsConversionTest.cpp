// The Windows build end to end: the cross-built stand-in kit, wine's own cmd.exe as the
// interpreter, drive letters and backslashes, rd, copy and the isql.exe quote rule.
#include "form/MainFormLogic.h"
#include "odslift/Engine.h"
#include "support/TestSupport.h"
#include "tools/CommandRunner.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class WindowsConversion : public KitWorkspace {
protected:
    bool Logged(const std::string& line) const { return Find(line) >= 0; }
};

TEST_F(WindowsConversion, ProbesScansConvertsAndTransfersUsers) {
    ASSERT_EQ(work.Path()[1], ':') << "a drive path: " << work.Path();
    fs::create_directories("dane\\A");
    fs::create_directories("dane\\B");
    MakeStandInDatabase("SECURITY.FDB", 11, 2, "legacy users");
    MakeStandInDatabase("dane\\A\\one.fdb", 11, 2, "one");
    MakeStandInDatabase("dane\\B\\two.fdb", 12, 0, "two");
    MakeStandInDatabase("dane\\B\\SECURITY.FDB", 11, 2); // another folder's: passed over

    ScanProgramFolders(*engine, host);
    AddFolderTree(*engine, host, work / "dane");
    std::vector<std::string> paths;
    for (int i = 0; i < engine->Catalogue().Count(); ++i)
        paths.push_back(form::CatalogueRowText(engine->Catalogue().Entry(i)));
    EXPECT_EQ(paths, (std::vector<std::string>{"SECURITY.FDB\t  [FB2]", "dane\\A\\one.fdb\t  [FB2]",
                                               "dane\\B\\two.fdb\t  [FB3]"}));
    engine->CheckAll(true);
    engine->SetTarget(TargetVersion::Fb40);
    const auto d = engine->CopyUsersRule(true);
    ASSERT_TRUE(d.PassFileAllowed);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = d.CopyUsers; });
    engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = d.WritePassFile; });

    fs::create_directories("wynik\\stale");
    WriteFile("wynik\\stale\\old.fdb", "old");
    StartConversion(*engine, host);
    const std::string log = host.LogText();

    EXPECT_FALSE(fs::exists("wynik\\stale")) << log; // rd emptied the results folder
    EXPECT_EQ(OdsMajorOf("wynik\\SECURITY.FDB"), 13);
    EXPECT_EQ(StandInData("wynik\\dane\\A\\one.fdb"), "one");
    EXPECT_EQ(StandInData("wynik\\dane\\B\\two.fdb"), "two");
    EXPECT_TRUE(Logged("Konwersja: dane\\A\\one.fdb"));
    EXPECT_TRUE(Logged("Przekonwertowane bazy: 3 z 3")) << log;
    EXPECT_TRUE(Logged("Kopiowanie użytkowników do security4.fdb"));
    // isql.exe ran after the interpreter removed the line's outer quotes, on the converted
    // SECURITY.FDB under its own name; copy put the kit's security
    // database into wynik and reset the kit's own from its copy.
    EXPECT_THAT(ReadFile("wynik\\pass.txt"),
                HasSubstr("\r\nJAN                             FEDCBA9876543210FEDC\r\n"));
    EXPECT_THAT(log, Not(HasSubstr("FEDCBA9876543210FEDC"))); // nowhere but in pass.txt
    EXPECT_THAT(ReadFile("wynik\\security4.fdb"), HasSubstr("users from wynik\\SECURITY.FDB"));
    EXPECT_EQ(ReadFile("4_0\\bin\\security4.fdb"), ReadFile("4_0\\bin\\security4.fdb.copy"));
    EXPECT_EQ(host.log.back(), "Konwwersja zakończona");
    EXPECT_EQ(opened, std::vector<std::string>{work.Path() + "\\wynik"});
}

TEST_F(WindowsConversion, UnsafeAndVanishedPaths) {
    MakeStandInDatabase("gone.fdb", 11, 2);
    MakeStandInDatabase("100%.fdb", 11, 2);
    AddFiles(*engine, host, {work / "gone.fdb", work / "100%.fdb"});
    ASSERT_EQ(engine->Catalogue().Count(), 1); // "%" cannot go into a command: not recognised
    ASSERT_EQ(host.boxes.size(), 1u);
    fs::remove("gone.fdb");
    StartConversion(*engine, host);
    EXPECT_TRUE(Logged("Błąd konwersji (kod -1): " + work / "gone.fdb" + ": pliku już nie ma"))
        << host.LogText();
}

TEST_F(WindowsConversion, BatchConvertsAFolder) {
    fs::create_directories("dane\\A");
    MakeStandInDatabase("dane\\A\\one.fdb", 11, 2, "one\n");
    MakeStandInDatabase("dane\\two.fdb", 13, 0, "two\n");
    int status = -1;
    const std::string out = Shell("\"" + std::string(ODSLIFT_BATCH) +
                                      "\" --to 5.0 --jobs 2 --verify --report r.json dane 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_THAT(out, HasSubstr("converted 2 of 2, failed 0")) << out;
    EXPECT_EQ(StandInData("wynik\\A\\one.fdb"), "one\n");
    EXPECT_EQ(StandInData("wynik\\two.fdb"), "two\n");
    EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"checks\":{\"generation\":\"ok\",\"rows\":\"ok\"}"))
        << ReadFile("r.json");
    EXPECT_THAT(ReadFile("wynik\\odslift-batch.log"), HasSubstr("Przekonwertowane bazy: 2 z 2"));
}

// A tool copied without the DLL it needs (as an older gbak.exe copied alone into a newer kit's
// bin) does not start: tried at start-up, it is named with Windows' status, and its databases
// are skipped before anything starts, in the window as in the batch.
TEST_F(WindowsConversion, AToolWithoutItsDllIsNamed) {
    MakeStandInDatabase("piec.fdb", 13, 1);
    // The build's own path, as wine's Z: drive reaches it.
    std::string program = ODSLIFT_NEEDSLIBRARY;
    if (!program.empty() && program[0] == '/') {
        std::replace(program.begin(), program.end(), '/', '\\');
        program = "Z:" + program;
    }
    fs::copy_file(program, "4_0\\bin\\gbak.exe", fs::copy_options::overwrite_existing);
    engine->ReportMissingKit();
    EXPECT_THAT(host.LogText(), HasSubstr("Narzędzie 4_0/bin/gbak.exe nie uruchamia się (kod "
                                          "0xC0000135"))
        << host.LogText();
    engine->SetTarget(TargetVersion::Fb40);
    engine->ClearCatalogue();
    AddFiles(*engine, host, {work / "piec.fdb"});
    engine->CheckAll(true);
    StartConversion(*engine, host);
    EXPECT_THAT(host.LogText(), HasSubstr("Pominięto: narzędzie 4_0/bin/gbak.exe nie uruchamia "
                                          "się (kod 0xC0000135"))
        << host.LogText();
    EXPECT_FALSE(fs::exists("wynik\\piec.fdb"));
    int status = -1;
    const std::string out =
        Shell("\"" + std::string(ODSLIFT_BATCH) + "\" --to 4.0 --clean piec.fdb 2>&1", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_THAT(out, HasSubstr("note: 4_0/bin/gbak.exe does not start (status 0xC0000135")) << out;
    EXPECT_THAT(out,
                HasSubstr("skipped " + (work / "piec.fdb") + ": 4_0/bin/gbak.exe does not start"))
        << out;
}

TEST_F(WindowsConversion, StopEndsARestoreThatNeverEnds) {
    MakeStandInDatabase("a.fdb", 12, 0, "a");
    MakeStandInDatabase("b.fdb", 12, 0, "b");
    ScanProgramFolders(*engine, host);
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("1"));
    host.onKeepAlive = [&](const RunProgress& p) {
        if (p.database == 1 && p.runSeconds > 1.0)
            engine->RequestStop();
    };
    StartConversion(*engine, host);
    EXPECT_TRUE(Logged("Konwersja przerwana przez użytkownika.")) << host.LogText();
    EXPECT_TRUE(Logged("Przekonwertowane bazy: 0 z 1")) << host.LogText();
    EXPECT_EQ(host.log.back(), "Konwwersja zakończona");
    // The job ended the stalled restore: its half-written file is marked failed.
    EXPECT_TRUE(fs::exists("wynik\\a.fdb.nieudana")) << host.LogText();
}

TEST_F(WindowsConversion, RunnerBasics) {
    LineList capture;
    CommandRunner runner(host);
    const auto r = runner.RunToolCommand(
        ToolCommandOf("set X=1&& " + TestChildPath() + " env X", {{"ODSLIFT_ADDED", "child"}}),
        true, &capture);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(capture, LineList{"X=1"});
    EXPECT_FALSE(platform::GetEnv("ODSLIFT_ADDED").has_value());
    LineList env;
    runner.RunToolCommand(
        ToolCommandOf(TestChildPath() + " env ODSLIFT_ADDED", {{"ODSLIFT_ADDED", "child"}}), false,
        &env);
    EXPECT_EQ(env, LineList{"ODSLIFT_ADDED=child"});
    EXPECT_EQ(runner.RunToolCommand(ToolCommandOf(TestChildPath() + " exit 7"), false).exitStatus,
              7);
}

} // namespace
