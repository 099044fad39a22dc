// Discovery: the files a scan offers, probed side by side, and what the catalogue takes.
#include "odslift/Engine.h"
#include "support/TestSupport.h"
#include "users/UserTransfer.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

#ifndef _WIN32 // the Windows build checks discovery in its own end-to-end test
class Discovery : public ::testing::Test {
protected:
    TempDir tmp;
    std::string prog = tmp / "Prog";
    ScopedEnv comspec{"COMSPEC", InterpreterPath()};
    RecordingHost host;
    std::optional<ScopedCwd> cwd;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        fs::create_directories(prog);
        LayOutKit(prog);
        cwd.emplace(prog);
        engine = std::make_unique<Engine>(host, prog + "/");
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> p;
        for (int i = 0; i < engine->Catalogue().Count(); ++i)
            p.push_back(engine->Catalogue().Entry(i).Path);
        return p;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(Discovery, ProgramFoldersAtStart) {
    MakeStandInDatabase(prog + "/SECURITY.FDB", 11, 2);
    MakeStandInDatabase(prog + "/KLIENT.FDB.bak", 12, 0);
    MakeStandInDatabase(prog + "/a.FdW", 13, 0);
    MakeStandInDatabase(prog + "/.hidden.fdb", 11, 2);
    MakeStandInDatabase(prog + "/nomask.gdb", 11, 2);
    WriteFile(prog + "/text.fdb", "not a database");
    ::mkfifo((prog + "/pipe.fdb").c_str(), 0600); // would block a probe for ever
    fs::create_directory(prog + "/dir.fdb");
    MakeStandInDatabase(prog + "/2_5/SECURITY.FDB", 11, 2); // another folder's: passed over
    MakeStandInDatabase(prog + "/2_5/x.fdb", 11, 2);
    MakeStandInDatabase(prog + "/5_0/y.fdb", 13, 1);
    fs::remove_all(prog + "/4_0"); // a missing version folder is passed over
    ScanProgramFolders(*engine, host);
    const auto paths = Paths();
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(Sorted({paths[0], paths[1], paths[2]}),
              (std::vector<std::string>{"KLIENT.FDB.bak", "SECURITY.FDB", "a.FdW"}));
    EXPECT_EQ(paths[3], "2_5/x.fdb");
    EXPECT_EQ(paths[4], "5_0/y.fdb");
    EXPECT_EQ(engine->Catalogue().CheckedCount(), 5);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.waitCursorOn, 1);
    EXPECT_FALSE(host.cursorShown);
}

TEST_F(Discovery, FileDialogAddsCheckedFullPathsAndWarns) {
    MakeStandInDatabase(prog + "/2_5/SECURITY.FDB", 11, 2);
    MakeStandInDatabase(prog + "/v4.fdb", 13, 0);
    WriteFile(prog + "/text.fdb", "not a database");
    engine->SetTarget(TargetVersion::Fb25);
    AddFiles(*engine, host,
             {prog + "/2_5/SECURITY.FDB", prog + "/text.fdb", prog + "/v4.fdb",
              prog + "/2_5/SECURITY.FDB"});
    EXPECT_EQ(Paths(), (std::vector<std::string>{prog + "/2_5/SECURITY.FDB", prog + "/v4.fdb"}));
    EXPECT_TRUE(engine->Catalogue().Entry(1).Checked); // checked although disabled
    EXPECT_FALSE(engine->Catalogue().Entry(1).Enabled);
    ASSERT_EQ(host.boxes.size(), 1u); // the unreadable one only; the double says nothing
    EXPECT_EQ(host.boxes[0].caption, "Błąd podczas dodawania bazy");
    EXPECT_EQ(host.boxes[0].text, "Nie udało się rozpoznać wersji bazy: " + prog + "/text.fdb");
    EXPECT_EQ(host.boxes[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(host.cursorShown);
}

TEST_F(Discovery, FolderTreeBelowTheProgramFolder) {
    fs::create_directories(prog + "/dane/a/b");
    MakeStandInDatabase(prog + "/SECURITY.FDB", 11, 2);
    MakeStandInDatabase(prog + "/dane/top.fdb", 12, 0);
    MakeStandInDatabase(prog + "/dane/SECURITY.FDB", 11, 2);
    MakeStandInDatabase(prog + "/dane/a/b/deep.fdb", 11, 2);
    fs::create_directory_symlink(prog, prog + "/dane/a/up"); // a link to an ancestor
    AddFolderTree(*engine, host, prog + "/dane");
    EXPECT_EQ(Paths(), (std::vector<std::string>{"dane/top.fdb", "dane/a/b/deep.fdb"}));
    EXPECT_EQ(engine->Catalogue().CheckedCount(), 0); // a tree's entries stay unchecked
    // The same file through the file dialog, by its full path, is the one listed already, and
    // the log names it.
    AddFiles(*engine, host, {prog + "/dane/top.fdb"});
    EXPECT_EQ(engine->Catalogue().Count(), 2);
    EXPECT_THAT(host.LogText(),
                HasSubstr("Pominięto " + prog + "/dane/top.fdb: ta sama baza co dane/top.fdb"))
        << host.LogText();
    // The program folder itself as a tree lists its own SECURITY.FDB.
    AddFolderTree(*engine, host, prog);
    const auto paths = Paths();
    EXPECT_NE(std::find(paths.begin(), paths.end(), "SECURITY.FDB"), paths.end());
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "dane/SECURITY.FDB"), 0);
}

TEST_F(Discovery, ProgramFolderSpelledInAnotherCase) {
    // On Linux a folder spelled with other letter case is another folder, even where a link
    // leads to the same place: its SECURITY.FDB is not the program folder's.
    fs::create_directory_symlink(prog, tmp / "PROG");
    MakeStandInDatabase(prog + "/SECURITY.FDB", 11, 2);
    MakeStandInDatabase(prog + "/app.fdb", 11, 2);
    engine->ScanFolder(tmp / "PROG", false);
    EXPECT_EQ(Paths(), std::vector<std::string>{tmp / "PROG/app.fdb"});
}

TEST_F(Discovery, NamesThatDifferInCaseAreAllListed) {
    const std::string d = tmp / "dane";
    fs::create_directories(d + "/Bazy");
    fs::create_directories(d + "/BAZY");
    for (const char* f : {"/Bazy/a.fdb", "/BAZY/a.fdb", "/Bazy/x.fdb", "/Bazy/X.FDB"})
        MakeStandInDatabase(d + f, 11, 2);
    AddFolderTree(*engine, host, d);
    EXPECT_EQ(Sorted(Paths()), (std::vector<std::string>{d + "/BAZY/a.fdb", d + "/Bazy/X.FDB",
                                                         d + "/Bazy/a.fdb", d + "/Bazy/x.fdb"}));
}

// What a run leaves out comes back in its plan with its cause, for every front end to word.
TEST_F(Discovery, ThePlanNamesWhatItLeavesOutAndWhy) {
    MakeStandInDatabase(prog + "/v4.fdb", 13, 0);
    MakeStandInDatabase(prog + "/v2.fdb", 11, 2);
    WriteFile(prog + "/text.fdb", "not a database");
    fs::create_symlink(prog + "/v2.fdb", prog + "/also.fdb");
    engine->SetTarget(TargetVersion::Fb25);
    engine->AddFiles({prog + "/v2.fdb", prog + "/text.fdb", prog + "/also.fdb", prog + "/v4.fdb"});
    const RunPlan plan = engine->PlanRun(false);
    ASSERT_EQ(plan.skips.size(), 3u);
    EXPECT_EQ(plan.skips[0].cause, PlanSkip::Cause::NotRecognised);
    EXPECT_EQ(plan.skips[0].path, prog + "/text.fdb");
    EXPECT_EQ(plan.skips[1].cause, PlanSkip::Cause::SameFileAs);
    EXPECT_EQ(plan.skips[1].other, prog + "/v2.fdb");
    EXPECT_EQ(plan.skips[2].cause, PlanSkip::Cause::DisabledUnderTarget);
    EXPECT_EQ(plan.skips[2].code, VersionCode::Fb4);
    // The one database it takes, composed as the run composes it.
    ASSERT_EQ(plan.steps.size(), 1u);
    EXPECT_EQ(plan.steps[0].path, prog + "/v2.fdb");
    EXPECT_THAT(plan.steps[0].command.commandText, HasSubstr("2_5/bin/gbak"));
    EXPECT_FALSE(plan.needsServerPassword); // an FB2 database goes to 2.5 without the server
    EXPECT_TRUE(plan.unfinished.empty());
}

TEST_F(Discovery, ProgramFolderTextInsideAnotherPathStays) {
    TempDir other;
    const std::string nested = other.Path() + prog; // holds the program folder's text inside
    fs::create_directories(nested);
    MakeStandInDatabase(nested + "/x.fdb", 11, 2);
    engine->ScanFolder(nested, false);
    EXPECT_EQ(Paths(), std::vector<std::string>{nested + "/x.fdb"});
}

TEST_F(Discovery, ScanProbesSideBySideAndListsInNameOrder) {
    // Made in the reverse of their names' order; listed in name order, folders' files first.
    fs::create_directories("drzewo/b");
    fs::create_directories("drzewo/a");
    for (const char* f :
         {"drzewo/b/z.fdb", "drzewo/a/y.fdb", "drzewo/c.fdb", "drzewo/b.fdb", "drzewo/a.fdb"})
        MakeStandInDatabase(f, 12, 0);
    // Every probe takes a while, so that side-by-side probes are seen running together.
    ScopedEnv slow("ODSLIFT_STANDIN_SLEEP_MS", std::string("400"));
    std::size_t together = 0;
    std::vector<std::pair<int, int>> progress;
    host.onScanProgress = [&](int done, int total) {
        progress.emplace_back(done, total);
        std::size_t probes = 0;
        for (const int pid : ProcessesIn(prog))
            probes += ReadFile("/proc/" + std::to_string(pid) + "/comm").rfind("gstat", 0) == 0;
        together = std::max(together, probes);
    };
    AddFolderTree(*engine, host, prog + "/drzewo");
    std::vector<std::string> listed;
    for (int i = 0; i < engine->Catalogue().Count(); ++i)
        listed.push_back(engine->Catalogue().Entry(i).Path);
    EXPECT_EQ(listed, (std::vector<std::string>{"drzewo/a.fdb", "drzewo/b.fdb", "drzewo/c.fdb",
                                                "drzewo/a/y.fdb", "drzewo/b/z.fdb"}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0, 5));
    EXPECT_EQ(progress.back(), std::make_pair(5, 5));
#ifndef _WIN32
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_GE(together, std::min<std::size_t>(cores, 5)); // one probe a core, seen running together
#endif
}

TEST_F(Discovery, AProbeThatDoesNotAnswerIsEndedAndNamed) {
    MakeStandInDatabase("dobra.fdb", 12, 0);
    MakeStandInDatabase("zawieszona.fdb", 12, 0);
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_GSTAT", std::string("zawieszona.fdb"));
    engine->ChangeSettings([&](TConversionSettings& s) { s.ProbeTimeLimitSeconds = 1; });
    ScanProgramFolders(*engine, host);
    ASSERT_EQ(engine->Catalogue().Count(), 1);
    EXPECT_EQ(engine->Catalogue().Entry(0).Path, "dobra.fdb");
    EXPECT_EQ(host.log, (std::vector<std::string>{
                            "Baza zawieszona.fdb nie odpowiada: 5_0/bin/gstat -h nie zakończył się "
                            "w ciągu 1 s i został zatrzymany; plik pominięto."}));
    EXPECT_TRUE(ProcessesIn(prog).empty());
}

#endif

} // namespace
