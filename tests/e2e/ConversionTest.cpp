// Whole conversions without a window: a recording host, real processes through the
// interpreter, the stand-in kit, and Debian's real Firebird 3 tools.
#include "odslift/Engine.h"
#include "support/TestSupport.h"
#include "users/UserTransfer.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Runs the engine through complete conversions and judges them by the lines the host recorded, the
// files left under wynik and the folders opened. A test lays out source files, lists them in the
// engine's catalogue, adjusts target, settings or environment, and then calls StartConversion. The
// catalogue and the host's log carry over from one run to the next inside a test, so tests that
// convert more than once clear the log in between. Sep is the exact line that opens a database's
// block in that log, so counting it counts the blocks.
const std::string Sep(38, '=');

class Conversion : public KitWorkspace {
protected:
    // Three databases in two directories, listed in this order and all checked.
    void ThreeDatabases() {
        fs::create_directories("dane/A");
        fs::create_directories("dane/B");
        MakeStandInDatabase("dane/A/one.fdb", 11, 2, "rows of one ż");
        MakeStandInDatabase("dane/A/two.fdb", 12, 0, std::string(100000, 'x'));
        MakeStandInDatabase("dane/B/three.fdb", 13, 0, "rows of three");
        AddFiles(*engine, host, {"dane/A/one.fdb", "dane/A/two.fdb", "dane/B/three.fdb"});
        // An ASSERT leaves only this helper, not the test that called it, and it compiles here
        // because the helper returns void. The count also pins the indices 0 to 2 that the tests
        // use for one, two and three.
        ASSERT_EQ(engine->Catalogue().Count(), 3);
        engine->CheckAll(true);
    }
};

TEST_F(Conversion, ThreeDatabasesToEveryTarget) {
    ThreeDatabases();
    const std::string one = ReadFile("dane/A/one.fdb"), two = ReadFile("dane/A/two.fdb"),
                      three = ReadFile("dane/B/three.fdb");
    // Indexed by target: 2.5 writes ODS 11, 3.0 writes 12, and 4.0 and 5.0 both write major 13, so
    // this check alone cannot tell the last two targets apart.
    const int odsOfTarget[] = {11, 12, 13, 13};
    for (int t = 0; t <= 3; ++t) {
        SCOPED_TRACE("target " + std::to_string(t));
        // The checks below look at the first and last log lines and at the exact list of opened
        // folders, so whatever the previous pass left must go first.
        host.log.clear();
        opened.clear();
        SetTarget(static_cast<TargetVersion>(t));
        engine->ChangeSettings([&](TConversionSettings& s) { s.FPassword25 = "tajne"; });
        if (t == 0) // the 4.0 database is disabled under 2.5; check it anyway
            engine->CheckByVersion(VersionCode::Fb4);
        StartConversion(*engine, host);

        const std::vector<std::string> paths = {engine->Catalogue().Entry(0).Path,
                                                engine->Catalogue().Entry(1).Path,
                                                engine->Catalogue().Entry(2).Path};
        // Emptying wynik is the first thing a run logs. It also keeps the passes apart: the
        // one.fdb that the 2.5 pass puts straight into wynik cannot be taken for a result of a
        // later pass.
        EXPECT_EQ(host.log.front(), "Usuwanie plików z katalogu \"wynik\"");
        EXPECT_EQ(host.log.back(), "Konwwersja zakończona");
        const int blocks = static_cast<int>(std::count(host.log.begin(), host.log.end(), Sep));
        // Although three.fdb was checked by version just before, the 2.5 pass must still produce
        // only two blocks.
        EXPECT_EQ(blocks, t == 0 ? 2 : 3);
        for (const auto& p : paths) {
            const bool skipped = t == 0 && p.find("three") != std::string::npos;
            // Find gives the line's index in host.log, negative when it is absent. The guard below
            // therefore keeps at - 1 from indexing before the start of the log.
            const int at = Find("Konwersja: " + p);
            EXPECT_EQ(at < 0, skipped) << p;
            if (at > 0)
                EXPECT_EQ(host.log[static_cast<std::size_t>(at - 1)], Sep);
        }
        // The summary must be the last line but one, directly before the closing line. Its total
        // counts only the databases taking part, hence 2 z 2 under 2.5 rather than 2 z 3.
        EXPECT_EQ(Find(std::string("Przekonwertowane bazy: ") + (t == 0 ? "2 z 2" : "3 z 3")),
                  static_cast<int>(host.log.size()) - 2);
        // Under 2.5 only dane/A takes part, so it is the root and its files go straight
        // into wynik.
        const std::string a = t == 0 ? "wynik/" : "wynik/A/";
        EXPECT_EQ(OdsMajorOf(a + "one.fdb"), odsOfTarget[t]);
        EXPECT_EQ(StandInData(a + "one.fdb"), "rows of one ż");
        // 100000 bytes are more than a pipe usually buffers at once, so this payload arrives whole
        // only if the data are passed on while both ends run.
        EXPECT_EQ(StandInData(a + "two.fdb"), std::string(100000, 'x'));
        EXPECT_EQ(fs::exists("wynik/B/three.fdb"), t != 0);
        EXPECT_EQ(opened, std::vector<std::string>{work / "wynik"});
        EXPECT_EQ(host.busy, 0);
        EXPECT_FALSE(host.cursorShown);
    }
    // Under 2.5 the password went to the downgrades of newer generations only.
    EXPECT_EQ(ReadFile("dane/A/one.fdb"), one);
    // The copies were read before the first pass, so equality here covers all four conversions.
    EXPECT_EQ(ReadFile("dane/A/two.fdb"), two);
    EXPECT_EQ(ReadFile("dane/B/three.fdb"), three);
}

TEST_F(Conversion, PasswordOnlyForNewerGenerationsUnderTwoFive) {
    ThreeDatabases();
    SetTarget(TargetVersion::Fb25);
    engine->ChangeSettings([&](TConversionSettings& s) { s.FPassword25 = "tajne"; });
    StartConversion(*engine, host);
    const std::string log = host.LogText();
    const auto first = log.find("Konwersja: dane/A/one.fdb"),
               second = log.find("Konwersja: dane/A/two.fdb");
    // This must be an ASSERT: with second at npos, the less-than check below would hold for any
    // position found.
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(log.find("password from ISC_PASSWORD: no", first), std::string::npos);
    // Being found after first and before second places the "no" inside the block of one.fdb, the
    // ODS 11 source. The "yes" is searched from second on, so it belongs to the ODS 12 one.
    EXPECT_LT(log.find("password from ISC_PASSWORD: no", first), second);
    EXPECT_NE(log.find("password from ISC_PASSWORD: yes", second), std::string::npos);
    EXPECT_THAT(log, Not(HasSubstr("tajne"))); // never in the log
}

TEST_F(Conversion, BackupLogsAndNoiseFilter) {
    ScopedEnv noise("ODSLIFT_STANDIN_NOISE", std::string("1"));
    ThreeDatabases();
    engine->ChangeSettings([&](TConversionSettings& s) { s.WriteBackupLog = true; });
    StartConversion(*engine, host);
    EXPECT_THAT(ReadFile("wynik/A/one.fdb_BACKUP.log"), HasSubstr("readied database"));
    EXPECT_TRUE(fs::exists("wynik/B/three.fdb_BACKUP.log"));
    const std::string log = host.LogText();
    EXPECT_THAT(log, Not(HasSubstr("can't format message")));
    // Shows that gbak's ordinary messages still come through; without it, an empty log would
    // satisfy the noise check above.
    EXPECT_THAT(log, HasSubstr("gbak: created database"));
    host.log.clear();
    engine->ChangeSettings([&](TConversionSettings& s) { s.WriteBackupLog = false; });
    StartConversion(*engine, host);
    // The first run did write this file, so its absence shows both that the switch is off and that
    // the second run cleared the old results.
    EXPECT_FALSE(fs::exists("wynik/A/one.fdb_BACKUP.log"));
}

TEST_F(Conversion, VanishedFileAndFailedRestoreAreReported) {
    fs::create_directories("d");
    MakeStandInDatabase("d/gone.fdb", 11, 2);
    MakeStandInDatabase("d/broken.fdb", 12, 0, std::string(50000, 'b'));
    MakeStandInDatabase("d/fine.fdb", 13, 1);
    AddFolderTree(*engine, host, work / "d");
    engine->CheckAll(true);
    // Removed after listing and checking, so the entry is still in the catalogue when the run
    // reaches it.
    fs::remove("d/gone.fdb");
    // The limit of 20000 bytes lies below broken.fdb's payload of 50000, so that backup stops
    // midway, while fine.fdb stays under it and completes.
    ScopedEnv fail("ODSLIFT_STANDIN_FAIL_BACKUP_AFTER", std::string("20000"));
    StartConversion(*engine, host);
    // The vanished file: separator, its line, what became of it, an empty line.
    const int gone = Find("Konwersja: d/gone.fdb");
    // Guards the index arithmetic below; a missing line would give a negative position.
    ASSERT_GT(gone, 0);
    EXPECT_EQ(host.log[static_cast<std::size_t>(gone + 1)],
              "Pliku d/gone.fdb już nie ma (przeniesiony lub usunięty po dodaniu do listy).");
    EXPECT_EQ(host.log[static_cast<std::size_t>(gone + 2)], "");
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 3"), 0) << host.LogText();
    // Code -1 goes with a source that was given up before any backup, while code 1 below goes with
    // a backup that started and failed. Both still count in the total of 3.
    EXPECT_GE(Find("Błąd konwersji (kod -1): d/gone.fdb: pliku już nie ma"), 0) << host.LogText();
    // The backup's own reason ends the failure's line; its messages are kept beside the output.
    EXPECT_GE(Find("Błąd konwersji (kod 1): d/broken.fdb: simulated failure after 20000 bytes"), 0)
        << host.LogText();
    // The backup log is kept for the failed database although this test never sets WriteBackupLog;
    // fine.fdb, which succeeded, must have none. The .w-toku names belong to work in progress and
    // must be gone in either case.
    EXPECT_THAT(ReadFile("wynik/broken.fdb_BACKUP.log"), HasSubstr("simulated failure"));
    EXPECT_FALSE(fs::exists("wynik/broken.fdb_BACKUP.log.w-toku"));
    EXPECT_FALSE(fs::exists("wynik/fine.fdb_BACKUP.log.w-toku"));
    EXPECT_FALSE(fs::exists("wynik/fine.fdb_BACKUP.log"));
    EXPECT_TRUE(fs::exists("wynik/fine.fdb")); // smaller than the point of failure
    // Nothing half-restored passes for a result.
    EXPECT_FALSE(fs::exists("wynik/broken.fdb"));
    // The partial restore is set aside under .nieudana, so the plain result name exists only for a
    // conversion that succeeded.
    EXPECT_TRUE(fs::exists("wynik/broken.fdb.nieudana"));
    EXPECT_THAT(host.LogText(), HasSubstr("unexpected end of file on backup stream"));
}

// A file the scan recognised is not probed again while it stays as it was; a file written or
// replaced since is. Here the probe's tool recognises nothing any more by the time of the run.
TEST_F(Conversion, OnlyAChangedFileIsProbedAgain) {
    fs::create_directories("d");
    MakeStandInDatabase("d/same.fdb", 12, 0, "same");
    MakeStandInDatabase("d/changed.fdb", 12, 0, "old");
    AddFolderTree(*engine, host, work / "d");
    engine->CheckAll(true);
    ASSERT_EQ(engine->Catalogue().Count(), 2);
    MakeStandInDatabase("d/changed.fdb.new", 12, 0, "new");
    // The rename puts a different file under the listed path. Its payload is as long as the old
    // one ("old" and "new"), so the change cannot be noticed from the payload's length.
    fs::rename("d/changed.fdb.new", "d/changed.fdb");
    // Removed first so that the script becomes a new file; if the name were a link, writing to it
    // would change the link's target instead.
    fs::remove("5_0/bin/gstat");
    WriteFile("5_0/bin/gstat", "#!/bin/sh\nexit 1\n");
    // The script needs the execute permission; without it the probe would fail because it could
    // not start, not because the tool answered with status 1.
    fs::permissions("5_0/bin/gstat", fs::perms::owner_all);
    StartConversion(*engine, host);
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 2"), 0) << host.LogText();
    // With gstat now failing for everything, same.fdb can be converted only if the recognition
    // from the scan was reused.
    EXPECT_EQ(StandInData("wynik/same.fdb"), "same");
    EXPECT_GE(
        Find("Plik d/changed.fdb nie jest już rozpoznawany jako baza danych (5_0/bin/gstat -h); "
             "został zmieniony po dodaniu do listy."),
        0);
    EXPECT_GE(Find("Błąd konwersji (kod -1): d/changed.fdb: plik nie jest już bazą danych"), 0)
        << host.LogText();
    EXPECT_FALSE(fs::exists("wynik/changed.fdb"));
}

// One file under two names (relative from the program folder, full from the file dialog, a
// hard link, a symbolic link) is listed once and converted once; the log names the others.
TEST_F(Conversion, OneFileUnderManyNamesIsListedOnce) {
    MakeStandInDatabase("k.fdb", 12, 0, "first");
    fs::create_directories("inne");
    // A hard link has no target to resolve, so comparing resolved paths would treat it as another
    // database; only the identity of the file itself matches.
    fs::create_hard_link("k.fdb", "inne/twarde.fdb");
    // The target is given in full because a relative one would be resolved from inne, where there
    // is no k.fdb.
    fs::create_symlink(work / "k.fdb", "inne/miekkie.fdb");
    // The scan comes first, so the entry carries the relative name k.fdb, which the messages below
    // give as the one already listed.
    ScanProgramFolders(*engine, host);
    AddFiles(*engine, host,
             {work / "k.fdb", work / "inne/twarde.fdb", work / "inne/miekkie.fdb",
              work / "inne/../k.fdb"});
    ASSERT_EQ(engine->Catalogue().Count(), 1);
    for (const char* other : {"k.fdb", "inne/twarde.fdb", "inne/miekkie.fdb"})
        EXPECT_GE(Find("Pominięto " + work / other +
                       ": ta sama baza co k.fdb (ten sam plik pod inną nazwą)."),
                  0)
            << other << "\n"
            << host.LogText();
    // Duplicates are reported in the log only, without a message box.
    EXPECT_TRUE(host.boxes.empty());
    engine->CheckAll(true);
    StartConversion(*engine, host);
    EXPECT_EQ(StandInData("wynik/k.fdb"), "first");
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
}

// A failed result's ".nieudana" never replaces another database's result of that name.
TEST_F(Conversion, AFailedResultNeverReplacesAnotherFile) {
    fs::create_directories("d");
    MakeStandInDatabase("d/x.fdb.nieudana", 13, 1, "other database");
    MakeStandInDatabase("d/x.fdb", 12, 0, std::string(50000, 'x'));
    // The order matters: the first source converts to wynik/x.fdb.nieudana, so that name is
    // already taken when x.fdb fails and needs it. The short payload of the first stays under the
    // 20000 byte limit, the 50000 bytes of the second do not.
    AddFiles(*engine, host, {work / "d/x.fdb.nieudana", work / "d/x.fdb"});
    ScopedEnv fail("ODSLIFT_STANDIN_FAIL_BACKUP_AFTER", std::string("20000"));
    StartConversion(*engine, host);
    EXPECT_EQ(StandInData("wynik/x.fdb.nieudana"), "other database");
    EXPECT_TRUE(fs::exists("wynik/x.fdb.nieudana-2"));
    EXPECT_FALSE(fs::exists("wynik/x.fdb"));
    EXPECT_GE(Find("Plik wynik/x.fdb.nieudana już istnieje, więc wynik/x.fdb.w-toku otrzymał nazwę "
                   "wynik/x.fdb.nieudana-2."),
              0)
        << host.LogText();
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 2"), 0) << host.LogText();
}

TEST_F(Conversion, SourceInsideTheResultsFolderIsRefused) {
    fs::create_directories("wynik/old");
    MakeStandInDatabase("wynik/old/keep.fdb", 12, 0, "precious");
    MakeStandInDatabase("other.fdb", 12, 0);
    AddFiles(*engine, host, {work / "other.fdb", "wynik/old/keep.fdb"});
    StartConversion(*engine, host);
    // One source under wynik refuses the whole run, other.fdb included, since a run begins by
    // emptying that folder and would delete the source before reading it. The empty log below
    // shows that the refusal comes before that step.
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].icon, MessageIcon::Warning);
    EXPECT_THAT(host.boxes[0].text, HasSubstr("wynik/old/keep.fdb"));
    EXPECT_EQ(StandInData("wynik/old/keep.fdb"), "precious");
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(Conversion, CatalogueChangedDuringTheRun) {
    ThreeDatabases();
    // With three.fdb unchecked, the run is planned for dane/A alone and has no output directory
    // for dane/B.
    engine->SetChecked(2, false);
    // While the first database's output is shown, the user checks an entry whose directory
    // the plan does not hold.
    int pumps = 0;
    // Stands in for a user acting while the engine handles pending events. The counter is captured
    // by reference, so the change happens on one chosen call only, and resetting it to 0 later
    // starts the count afresh.
    host.onPendingEvents = [&] {
        if (++pumps == 1)
            engine->SetChecked(2, true);
    };
    StartConversion(*engine, host);
    const int late = Find("Konwersja: dane/B/three.fdb");
    ASSERT_GE(late, 0) << host.LogText();
    // rfind with position 0 can match only at the start, so this asks whether the next line begins
    // with the prefix.
    EXPECT_EQ(host.log[static_cast<std::size_t>(late + 1)].rfind("Pominięto:", 0), 0u);
    // Neither the program folder nor the root of wynik may receive the late database, which is
    // where a missing directory in the plan could have sent it.
    EXPECT_FALSE(fs::exists("three.fdb"));
    EXPECT_FALSE(fs::exists("wynik/three.fdb"));
    EXPECT_GE(Find("Pominięto: dane/B/three.fdb: zaznaczona w trakcie konwersji"), 0)
        << host.LogText();
    // Clearing the list during the run ends the walk safely.
    host.log.clear();
    pumps = 0;
    host.onPendingEvents = [&] {
        // Acts on the second call, when the run is already under way, so the remaining entries
        // disappear while the engine is still walking them.
        if (++pumps == 2)
            engine->ClearCatalogue();
    };
    StartConversion(*engine, host);
    EXPECT_EQ(host.log.back(), "Konwwersja zakończona");
}

// Holds no engine, unlike the fixture above: the test creates one itself after laying out the kit
// and changing directory. The temporary directory is declared first and so is destroyed last.
class RealFirebird3 : public ::testing::Test {
protected:
    TempDir work;
    ScopedEnv comspec{"COMSPEC", InterpreterPath()};
    RecordingHost host;
};

TEST_F(RealFirebird3, ConvertsThroughTheRealGbakPipeline) {
    if (!HaveRealFirebird3())
        GTEST_SKIP() << "Debian's firebird3.0-utils is not installed";
    LayOutKit(work.Path(), true);
    // As a local of the test it is destroyed before the fixture's TempDir, so the working
    // directory is no longer inside the tree when that is removed.
    ScopedCwd cwd(work.Path());
    fs::create_directories("dane");
    const std::string db = work / "dane/klienci.fdb";
    // Fills IDs 0 to 2999, so COUNT is 3000 and SUM(ID) is 2999 * 3000 / 2 = 4498500. The WIN1250
    // column with Polish letters shows whether the character set survives backup and restore. SET
    // TERM is needed because the block contains semicolons of its own.
    MakeRealFb3Database(db, "CREATE TABLE KLIENCI (ID INTEGER NOT NULL PRIMARY KEY, "
                            "NAZWA VARCHAR(60) CHARACTER SET WIN1250);\n"
                            "SET TERM ^;\n"
                            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                            "  WHILE (I < 3000) DO BEGIN\n"
                            "    INSERT INTO KLIENCI VALUES (:I, 'Zażółć gęślą jaźń ' || :I);\n"
                            "    I = I + 1; END END^\n"
                            "SET TERM ;^\n");
    const std::string query = "SELECT COUNT(*), MIN(NAZWA), MAX(NAZWA), SUM(ID) FROM KLIENCI;\n"
                              "SELECT NAZWA FROM KLIENCI WHERE ID = 2024;";
    const std::string before = RealIsqlQuery(db, query);
    // Checked before converting, because two identical error texts would also compare equal at the
    // end.
    ASSERT_THAT(before, HasSubstr("3000")) << before;

    Engine engine(host, work.Path() + "/");
    AddFiles(engine, host, {db});
    ASSERT_EQ(engine.Catalogue().Count(), 1);
    EXPECT_EQ(engine.Catalogue().Entry(0).Code, VersionCode::Fb3);
    // Source and target are both 3.0, so the same generation of real tools can write the backup,
    // restore it and query the result.
    engine.SetTarget(TargetVersion::Fb30);
    StartConversion(engine, host);

    const std::string log = host.LogText();
    EXPECT_THAT(log, HasSubstr("gbak:finishing, closing, and going home")) << log;
    EXPECT_THAT(log, HasSubstr("Przekonwertowane bazy: 1 z 1")) << log;
    ASSERT_TRUE(fs::exists("wynik/klienci.fdb"));
    const std::string after = RealIsqlQuery("wynik/klienci.fdb", query);
    // Compares the query output as text, so the count, the sum, the smallest and largest names and
    // one sampled row must all agree.
    EXPECT_EQ(after, before);
    EXPECT_THAT(after, HasSubstr("Zażółć gęślą jaźń 2024")) << after;
    // The source's data are as they were (the tool's own attachment advances its transaction
    // counters, which the program cannot prevent).
    EXPECT_EQ(RealIsqlQuery(db, query), before);
}

} // namespace
