// The safety of a run on the real Firebird tools: a result a client holds, the backup's own
// reasons, offline restores, a disk that fills, read-only sources, names and a gstat that
// does not run.
#include "Holders.h"
#include "catalogue/HeaderPage.h"
#include "odslift/Engine.h"
#include "odslift/ToolPaths.h"
#include "platform/RunGuard.h"
#include "support/TestSupport.h"
#include "tools/StepDiagnosis.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// The working folder's kit made of the real Firebird tools.
class RealSafety : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
    // The summary's failure line of `path`, or empty.
    std::string FailureLine(const std::string& path) const {
        for (const auto& l : host.log)
            if (l.rfind("Błąd konwersji (kod ", 0) == 0 &&
                l.find("): " + path) != std::string::npos)
                return l;
        return {};
    }
};

TEST_F(RealSafety, AResultThatAClientHoldsIsNeverDeleted) {
    MakeRealDatabase(3, work / "klienci.fdb", "CREATE TABLE T (ID INTEGER);");
    ScanProgramFolders(*engine, host);
    StartConversion(*engine, host);
    ASSERT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
    // A client commits a row into the result and stays attached.
    AttachedClient client(RealTool(5, "isql"), "wynik/klienci.fdb",
                          "INSERT INTO T VALUES (99); COMMIT;");
    ASSERT_TRUE(client.Attached());
    host.log.clear();
    StartConversion(*engine, host);
    ASSERT_EQ(host.boxes.size(), 1u) << host.LogText();
    const std::string& text = host.boxes[0].text;
    EXPECT_THAT(text, HasSubstr("plik " + fs::weakly_canonical("wynik/klienci.fdb").string() +
                                " jest otwarty przez proces " + std::to_string(client.Pid())))
        << text;
    EXPECT_TRUE(host.log.empty()) << host.LogText();
    client.Detach();
    EXPECT_THAT(RealQuery(5, "wynik/klienci.fdb", "SELECT COUNT(*) FROM T WHERE ID = 99;"),
                HasSubstr("1"));
}

TEST_F(RealSafety, TheBackupsOwnReasonReachesTheLogAndTheSummary) {
    fs::create_directories("dane");
    MakeRealDatabase(3, work / "dane/dobra.fdb", "CREATE TABLE T (ID INTEGER);");
    // In use by another engine instance for the whole run.
    MakeRealDatabase(3, work / "dane/zajeta.fdb", "CREATE TABLE T (ID INTEGER);");
    AttachedClient holder(RealTool(3, "isql"), work / "dane/zajeta.fdb");
    ASSERT_TRUE(holder.Attached());
    // A data page of the user table overwritten with another page type.
    MakeRealDatabase(3, work / "dane/uszkodzona.fdb",
                     "CREATE TABLE T (ID INTEGER, S VARCHAR(200));\nSET TERM ^;\nEXECUTE BLOCK AS "
                     "DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN INSERT INTO T VALUES "
                     "(:I, 'wiersz ' || :I); I = I + 1; END END^\nSET TERM ;^");
    {
        std::string db = ReadFile("dane/uszkodzona.fdb");
        constexpr std::size_t Page = 8192;
        std::size_t damaged = 0, userPages = 0;
        for (std::size_t p = 0; p * Page < db.size(); ++p) // data pages of relation 128
            if (db[p * Page] == 5 && static_cast<unsigned char>(db[p * Page + 20]) == 128 &&
                db[p * Page + 21] == 0 && ++userPages == 3)
                damaged = p;
        ASSERT_GT(damaged, 0u);
        db[damaged * Page] = 7;
        WriteFile("dane/uszkodzona.fdb", db);
    }
    AddFolderTree(*engine, host, work / "dane");
    engine->CheckAll(true);
    ASSERT_EQ(engine->Catalogue().Count(), 3);
    StartConversion(*engine, host);

    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 3"), 0) << host.LogText();
    const struct {
        const char* name;
        const char* reason; // the first error line of the backup
    } cases[] = {
        {"zajeta.fdb", "I/O error during \"lock\" operation for file "},
        {"uszkodzona.fdb", "database file appears corrupt ("},
    };
    // The database held by another engine: the summary names who holds it and what to do,
    // before the tool's own words.
    const std::string holderName = [&] {
        std::string n = ReadFile("/proc/" + std::to_string(holder.Pid()) + "/comm");
        return n.substr(0, n.find('\n'));
    }();
    EXPECT_THAT(FailureLine("dane/zajeta.fdb"),
                HasSubstr("dane/zajeta.fdb: baza otwarta przez proces " + holderName + " (" +
                          std::to_string(holder.Pid()) +
                          ") (zatrzymaj serwer, odłącz klientów albo konwertuj kopię): "
                          "I/O error during \"lock\" operation for file "))
        << host.LogText();
    EXPECT_THAT(FailureLine("dane/uszkodzona.fdb"), Not(HasSubstr("baza otwarta")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = FailureLine("dane/" + std::string(c.name));
        EXPECT_THAT(line, HasSubstr(c.reason)) << host.LogText();
        // The error lines follow the tools' output in the database's block.
        const int head = Find("Konwersja: dane/" + std::string(c.name));
        ASSERT_GE(head, 0);
        const auto errors = std::find(host.log.begin() + head, host.log.end(), "Błędy backupu:");
        ASSERT_NE(errors, host.log.end());
        EXPECT_THAT(host.log[static_cast<std::size_t>(errors - host.log.begin()) - 1],
                    HasSubstr("gbak:"));
        EXPECT_EQ((errors + 1)->rfind("  " + std::string(c.reason), 0), 0u) << *(errors + 1);
        const std::string kept = "wynik/" + std::string(c.name) + "_BACKUP.log";
        EXPECT_THAT(ReadFile(kept), HasSubstr(std::string("gbak: ERROR:") + c.reason));
        EXPECT_FALSE(fs::exists(kept + InProgressSuffix));
    }
    EXPECT_THAT(host.LogText(), HasSubstr("page ")); // "page N is of wrong type"
    EXPECT_TRUE(fs::exists("wynik/dobra.fdb"));
    EXPECT_FALSE(fs::exists("wynik/dobra.fdb_BACKUP.log"));
    EXPECT_FALSE(fs::exists("wynik/dobra.fdb_BACKUP.log" + std::string(InProgressSuffix)));
}

// A restore that ends with status 0 and leaves a file that the target cannot open (here cut
// short after its header by a kit's broken restore tool): with or without the result check, the
// run fails it, names isql's own words, and keeps nothing that passes for a result.
TEST_F(RealSafety, AResultTheTargetCannotOpenIsAFailure) {
    MakeRealDatabase(4, work / "krotka.fdb",
                     "CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);");
    fs::remove("5_0/bin/gbak");
    WriteFile("5_0/bin/gbak",
              "#!/bin/sh\n'" + RealTool(5, "gbak") +
                  "' \"$@\" || exit $?\n"
                  "for last; do :; done\n"
                  "case \" $* \" in *' -c '*) truncate -s 16384 \"$last\";; esac\n");
    fs::permissions("5_0/bin/gbak", fs::perms::owner_all);
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "with the check" : "without the check");
        fs::remove_all("wynik");
        engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = verify; });
        const std::string log = ConvertOnly("krotka.fdb");
        EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << log;
        // The summary's line: a failed conversion, or a failed check of the result.
        const std::string said = "krotka.fdb: wyniku nie da się otworzyć w Firebird 5.0: I/O error "
                                 "during \"read\" operation for file ";
        EXPECT_THAT(
            log,
            HasSubstr((verify ? "Błąd sprawdzenia wyniku: " : "Błąd konwersji (kod 0): ") + said))
            << log;
        EXPECT_THAT(log, HasSubstr("-File size is less than expected"));
        EXPECT_TRUE(fs::exists("wynik/krotka.fdb.nieudana"));
        EXPECT_FALSE(fs::exists("wynik/krotka.fdb"));
    }
    // The batch's report gives the same reason, and its status is not success.
    fs::remove_all("wynik");
    int status = -1;
    const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) +
                                      "' --to 5.0 --verify --report r.json krotka.fdb 2>&1",
                                  &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_THAT(ReadFile("r.json"),
                HasSubstr("the result does not open in Firebird 5.0: I/O error"))
        << ReadFile("r.json");
}

TEST_F(RealSafety, OfflineRestoreIsNamedWithTheRenamedFile) {
    // Index keys that fit a 16 KB page and not a 4 KB one: the restore cannot activate the index.
    std::string sql = "CREATE TABLE T (ID INTEGER, S VARCHAR(400) CHARACTER SET UTF8);\n"
                      "CREATE UNIQUE INDEX IX ON T (S);\n";
    for (int i = 0; i < 5; ++i)
        sql += "INSERT INTO T VALUES (" + std::to_string(i) + ", '" +
               std::string(300, char('a' + i)) + "');\n";
    MakeRealDatabase(5, work / "indeks.fdb", sql);
    engine->ChangeSettings([&](TConversionSettings& s) { s.Switches.RestoreParams = "-p 4096"; });
    ScanProgramFolders(*engine, host);
    StartConversion(*engine, host);
    const std::string failed = "wynik/indeks.fdb.nieudana";
    EXPECT_TRUE(fs::exists(failed));
    EXPECT_GE(Find("Dane zostały odtworzone, ale baza " + failed +
                   " jest w stanie offline (nie udało się aktywować indeksów). Polecenie \"gfix "
                   "-online " +
                   failed + "\" udostępnia ją bez nieaktywnych indeksów."),
              0)
        << host.LogText();
    // gbak's words name the index that stays inactive.
    EXPECT_EQ(FailureLine("indeks.fdb"),
              "Błąd konwersji (kod 2): indeks.fdb: dane odtworzone, baza offline (unsuccessful "
              "metadata update / key size exceeds implementation restriction for index \"IX\"): "
              "gfix -online " +
                  failed);
}

// A working folder on a file system of its own, small enough to run out (the kit's three
// stand-in downgrade builds are copies of the stand-in executable and take their share).
class SmallDisk : public RealSafety {
protected:
    void LayOut() override {
        mounted_ = ::mount("tmpfs", work.Path().c_str(), "tmpfs", 0, "size=24m") == 0;
        if (mounted_)
            RealSafety::LayOut();
    }
    void TearDown() override {
        cwd.reset();
        if (mounted_)
            ::umount2(work.Path().c_str(), MNT_DETACH);
    }
    // Fills the file system up to `freeBytes` free.
    void LeaveFree(long long freeBytes) {
        const auto now = platform::FreeSpace(".");
        ASSERT_TRUE(now && *now > freeBytes);
        WriteFile("ballast", std::string(static_cast<std::size_t>(*now - freeBytes), 'x'));
    }
    bool mounted_ = false;
};

TEST_F(SmallDisk, AFullDiskIsNamedAndKeepsNoSpace) {
    if (!mounted_)
        GTEST_SKIP() << "a tmpfs mount needs root: " << std::strerror(errno);
    TempDir sources;
    // Sixty empty tables: 2 MB on 4 KB pages, three times that on 16 KB ones.
    std::string tables;
    for (int i = 0; i < 60; ++i)
        tables +=
            "CREATE TABLE T" + std::to_string(i) + " (ID INTEGER PRIMARY KEY, S VARCHAR(20));\n";
    const std::string small = sources / "mala.fdb", large = sources / "duza.fdb";
    MakeRealDatabase(5, small, tables); // made on 8 KB pages, copied on 4 KB ones below
    Shell("cd '" + sources.Path() + "' && '" + RealTool(5, "gbak") +
          "' -b -g mala.fdb m.fbk && rm mala.fdb && '" + RealTool(5, "gbak") +
          "' -c -p 4096 m.fbk mala.fdb && '" + RealTool(5, "gbak") +
          "' -c -p 16384 m.fbk duza.fdb 2>&1");
    const long long smallSize = platform::FileSize(small), largeSize = platform::FileSize(large);
    ASSERT_GT(largeSize, 2 * smallSize);
    LeaveFree((smallSize + largeSize) / 2);
    const long long freeBefore = *platform::FreeSpace(".");
    AddFiles(*engine, host, {large, small});
    ASSERT_EQ(engine->Catalogue().Count(), 2);
    engine->ChangeSettings([&](TConversionSettings& s) { s.Switches.RestoreParams = "-p 16384"; });
    StartConversion(*engine, host);

    // Too large to fit: not started, both figures named.
    EXPECT_GE(Find("Pominięto: za mało miejsca na dysku katalogu " + work / "wynik" + ": wolne " +
                   Megabytes(freeBefore) + ", a baza źródłowa ma " + Megabytes(largeSize) + "."),
              0)
        << host.LogText();
    EXPECT_GE(Find("Pominięto: " + large + ": za mało miejsca na dysku (wolne " +
                   Megabytes(freeBefore) + ", baza " + Megabytes(largeSize) + ")"),
              0);
    EXPECT_EQ(FailureLine(large), "");
    // Fits by its size, runs out while restored: its partial output is removed.
    EXPECT_GE(
        Find("Na dysku zabrakło miejsca: częściowo odtworzony plik wynik/mala.fdb.w-toku został "
             "usunięty, aby zwolnić miejsce."),
        0)
        << host.LogText();
    // The restore's exit status is its own (5.0 aborts when a write fails late).
    EXPECT_THAT(FailureLine(small),
                HasSubstr("): " + small + ": brak miejsca na dysku (No space left on device)"))
        << FailureLine(small);
    EXPECT_FALSE(fs::exists("wynik/mala.fdb"));
    EXPECT_FALSE(fs::exists("wynik/mala.fdb.nieudana"));
    EXPECT_GE(*platform::FreeSpace("."), freeBefore - (1 << 20)); // only the small logs stay
}

// Side by side, a job starts only when it fits beside what the running ones will still write;
// one that cannot fit when nothing runs is skipped with the reason, never started to fail late.
TEST_F(SmallDisk, SideBySideJobsCountTheSpaceOfTheRunningOnes) {
    if (!mounted_)
        GTEST_SKIP() << "a tmpfs mount needs root: " << std::strerror(errno);
    TempDir sources;
    std::string tables;
    for (int i = 0; i < 20; ++i)
        tables +=
            "CREATE TABLE T" + std::to_string(i) + " (ID INTEGER PRIMARY KEY, S VARCHAR(20));\n";
    MakeRealDatabase(5, sources / "m.fdb", tables); // 1.5 MB once copied on 4 KB pages
    Shell("cd '" + sources.Path() + "' && '" + RealTool(5, "gbak") + "' -b -g m.fdb m.fbk && '" +
          RealTool(5, "gbak") + "' -c -p 4096 m.fbk a.fdb 2>&1");
    engine->ChangeSettings([&](TConversionSettings& s) { s.Switches.RestoreParams = "-p 4096"; });
    fs::copy_file(sources / "a.fdb", sources / "b.fdb");
    fs::copy_file(sources / "a.fdb", sources / "c.fdb");
    const long long size = platform::FileSize(sources / "a.fdb");
    LeaveFree(size * 5 / 2);
    AddFiles(*engine, host, {sources / "a.fdb", sources / "b.fdb", sources / "c.fdb"});
    ASSERT_EQ(engine->Catalogue().Count(), 3);
    std::unique_ptr<platform::FolderLock> lock;
    std::optional<Refusal> refusal;
    const auto run = engine->Prepare(runmodes::Converting, lock, refusal);
    ASSERT_TRUE(run);
    const RunSummary summary = run->Run(2);
    EXPECT_EQ(summary.converted, 2) << host.LogText();
    ASSERT_EQ(summary.skipped.size(), 1u) << host.LogText();
    EXPECT_EQ(summary.skipped[0].reason.rfind("za mało miejsca na dysku (wolne ", 0), 0u)
        << summary.skipped[0].reason;
    EXPECT_TRUE(summary.failures.empty()) << host.LogText();
    EXPECT_THAT(host.LogText(), Not(HasSubstr("No space left on device"))) << host.LogText();
}

// Firebird cuts a blank off the end of a name and then finds no file: the box says so.
TEST_F(RealSafety, ANameEndingInABlankSaysWhy) {
    MakeRealDatabase(3, work / "spacja.fdb", "CREATE TABLE T (ID INTEGER);");
    fs::rename("spacja.fdb", "spacja.fdb ");
    AddFiles(*engine, host, {work / "spacja.fdb "});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text,
              "Nie udało się rozpoznać wersji bazy: " + work / "spacja.fdb " +
                  " (nazwa kończy się spacją, którą narzędzia Firebird obcinają, więc "
                  "szukają innego pliku)");
    int status = -1;
    const std::string out = Shell(
        "'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --dry-run 'spacja.fdb ' 2>&1", &status);
    EXPECT_THAT(out, HasSubstr("skipped " + work / "spacja.fdb : its name ends in a blank")) << out;
}

TEST_F(RealSafety, ReadOnlySources) {
    fs::create_directories("zrodla");
    fs::create_directories("ro");
    MakeRealDatabase(3, work / "zrodla/zwykla.fdb", "CREATE TABLE T (ID INTEGER);");
    MakeRealDatabase(3, work / "zrodla/archiwum.fdb", "CREATE TABLE T (ID INTEGER);");
    Shell("ISC_USER=SYSDBA /usr/bin/gfix -mode read_only '" + work / "zrodla/archiwum.fdb" +
          "' 2>&1");
    ASSERT_EQ(MarkedReadOnly(work / "zrodla/archiwum.fdb"), std::optional<bool>(true));
    BindMount readOnly(work / "zrodla", work / "ro", true);
    NEED_MOUNT(readOnly);
    AddFiles(*engine, host, {work / "ro/zwykla.fdb", work / "ro/archiwum.fdb"});
    ASSERT_EQ(engine->Catalogue().Count(), 2);
    StartConversion(*engine, host);
    // A file that cannot be opened for writing: named before anything runs.
    EXPECT_GE(Find("Pominięto: bazy " + work / "ro/zwykla.fdb" +
                   " nie można otworzyć do zapisu (Read-only file system), a Firebird potrzebuje "
                   "tego do backupu bazy, która nie jest oznaczona jako tylko do odczytu."),
              0)
        << host.LogText();
    EXPECT_GE(Find("Pominięto: " + work / "ro/zwykla.fdb" +
                   ": nie można otworzyć do zapisu (Read-only file system)"),
              0);
    EXPECT_GE(Find("Pominięte bazy: 1"), 0);
    // A database marked read-only inside Firebird converts, into a read-only result.
    EXPECT_GE(Find("Baza jest oznaczona w Firebird jako tylko do odczytu; wynik wynik/archiwum.fdb "
                   "także (\"gfix -mode read_write\" to zmienia)."),
              0)
        << host.LogText();
    EXPECT_EQ(MarkedReadOnly("wynik/archiwum.fdb"), std::optional<bool>(true));
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 2"), 0);
}

TEST_F(RealSafety, AGstatThatDoesNotRunIsNamedAtStart) {
    // The kit's own wrapper of the real tool.
    const std::string real = ReadFile("5_0/bin/gstat");
    const struct {
        const char* name;
        std::string script; // the 5_0/bin/gstat put in place of the real one
        fs::perms perms;
        const char* says;
    } cases[] = {
        {"no execute right", real, fs::perms::owner_read, "Nie można uruchomić 5_0/bin/gstat ("},
        {"a wrapper whose tool has gone", "#!/bin/sh\nexec /opt/firebird-gone/bin/gstat \"$@\"\n",
         fs::perms::owner_all, "Nie można uruchomić 5_0/bin/gstat ("},
        {"the real tool", real, fs::perms::owner_all, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("5_0/bin/gstat");
        WriteFile("5_0/bin/gstat", c.script);
        fs::permissions("5_0/bin/gstat", c.perms);
        host.log.clear();
        engine->ReportMissingKit();
        // The batch checks the same before it lists anything: a refused run, the tool named.
        int status = -1;
        const std::string out =
            Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --dry-run 2>&1", &status);
        EXPECT_EQ(status, c.says ? 2 : 0) << out;
        if (!c.says) {
            // The real kit goes down by the target's own gbak over the source's engine.
            EXPECT_EQ(host.log, (std::vector<std::string>{
                                    "Zestaw narzędzi przenosi bazy do starszych wersji: FB3 do "
                                    "2.5 przez 3_0/bin/gbak25, FB4 do 3.0 przez 4_0/bin/gbak30, "
                                    "FB5 do 3.0 przez 5_0/bin/gbak30, FB5 do 4.0 przez "
                                    "4_0/bin/gbak."}));
            continue;
        }
        EXPECT_THAT(out, HasSubstr("odslift-batch: 5_0/bin/gstat cannot be run (")) << out;
        // The gstat's line, then the ways down the rest of the kit offers.
        ASSERT_EQ(host.log.size(), 2u) << host.LogText();
        EXPECT_EQ(host.log[0].rfind(c.says, 0), 0u) << host.log[0];
        EXPECT_THAT(host.log[0], HasSubstr("): bez niego żadna baza nie zostanie rozpoznana."));
    }
}

} // namespace
