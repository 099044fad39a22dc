// The faults a careful administrator meets, each on a small real fixture: real folders, real
// bind mounts (the tests run as root), real processes killed for real.
#include "engine/Engine.h"
#include "engine/StepDiagnosis.h"
#include "engine/ToolPaths.h"
#include "platform/RunGuard.h"
#include "support/TestSupport.h"
#include "Holders.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstring>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;

namespace {

class Safety : public KitWorkspace {};

long long FileSizeOr0(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : static_cast<long long>(n);
}

TEST_F(Safety, NothingIsDeletedWithoutAKitOrASelection) {
    // Started in a folder that holds no kit: its own folder named wynik is someone's data.
    TempDir home;
    ScopedCwd inHome(home.Path());
    fs::create_directories("wynik");
    WriteFile("wynik/list.txt", "mine");
    MakeStandInDatabase("a.fdb", 12, 0);
    TEngine elsewhere(host, home.Path() + "/");
    elsewhere.OpenFolder = [this](const std::string& f) { opened.push_back(f); };
    elsewhere.ReportMissingKit();
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], "W katalogu roboczym " + home.Path() +
                               " nie ma narzędzi Firebird: oczekiwane są katalogi 2_5, 3_0, 4_0 i "
                               "5_0 (z 5_0/bin/gstat); uruchom program w katalogu, który je zawiera.");
    elsewhere.AddFiles({"a.fdb"});
    elsewhere.StartConversion();
    ASSERT_EQ(host.boxes.size(), 2u); // the file was not recognised, the run was refused
    EXPECT_NE(host.boxes[1].text.find(home.Path()), std::string::npos);
    EXPECT_EQ(ReadFile("wynik/list.txt"), "mine");
    EXPECT_TRUE(opened.empty());

    // In the kit's folder, with nothing checked: the earlier results stay.
    ScopedCwd inKit(work.Path());
    fs::create_directories("wynik");
    WriteFile("wynik/old.fdb", "earlier result");
    MakeStandInDatabase("b.fdb", 12, 0);
    engine->ScanProgramFolders();
    engine->Catalogue.CheckAll(false);
    host.log.clear();
    engine->ReportMissingKit();
    EXPECT_TRUE(host.log.empty());
    engine->StartConversion();
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[2].caption, "Konwersja przerwana");
    EXPECT_EQ(ReadFile("wynik/old.fdb"), "earlier result");
    EXPECT_TRUE(host.log.empty());
}

TEST_F(Safety, WynikMountedOntoASourceFolderIsRefused) {
    fs::create_directories("dane/sub");
    fs::create_directories("wynik");
    MakeStandInDatabase("dane/sub/cenna.fdb", 12, 0, "precious");
    engine->AddFiles({work / "dane/sub/cenna.fdb"});
    // wynik is the source's parent folder under another name.
    BindMount same(work / "dane", work / "wynik");
    NEED_MOUNT(same);
    engine->StartConversion();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_NE(host.boxes[0].text.find("cenna.fdb"), std::string::npos);
    EXPECT_EQ(StandInData("dane/sub/cenna.fdb"), "precious");
    EXPECT_TRUE(host.log.empty());
}

TEST_F(Safety, WynikThatCannotBeEmptiedStopsTheRun) {
    fs::create_directories("wynik");
    MakeStandInDatabase("wynik/big.fdb", 12, 0, "stale");
    MakeStandInDatabase("big.fdb", 12, 0, "fresh");
    engine->ScanProgramFolders();
    BindMount readOnly(work / "wynik", work / "wynik", true);
    NEED_MOUNT(readOnly);
    engine->StartConversion();
    ASSERT_EQ(host.boxes.size(), 1u) << host.LogText();
    EXPECT_NE(host.boxes[0].text.find("Nie można opróżnić katalogu \"" + work / "wynik\""),
              std::string::npos)
        << host.boxes[0].text;
    EXPECT_NE(host.boxes[0].text.find("Read-only file system"), std::string::npos)
        << host.boxes[0].text;
    EXPECT_EQ(StandInData("wynik/big.fdb"), "stale");
    EXPECT_EQ(Find("Konwwersja zakończona"), -1);
    EXPECT_EQ(host.log.size(), 1u); // only the line that announced the emptying
    EXPECT_TRUE(opened.empty());
}

TEST_F(Safety, ANameThatBeginsWithADashConverts) {
    MakeStandInDatabase("-kopia.fdb", 12, 0, "kopia");
    engine->ScanProgramFolders();
    ASSERT_EQ(engine->Catalogue.Count(), 1);
    EXPECT_EQ(engine->Catalogue.Entry(0).Text, "-kopia.fdb\t  [FB3]");
    engine->StartConversion();
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
    EXPECT_EQ(StandInData("wynik/-kopia.fdb"), "kopia");
    EXPECT_FALSE(fs::exists("wynik/-kopia.fdb" + std::string(InProgressSuffix)));
}

// ---- the program as a real process -----------------------------------------------------------


// Starts the test program around the engine in `dir`. `closeStdin` starts it with standard
// input closed; `comspec` unset lets it find the interpreter beside itself.
pid_t StartProgram(const std::string& program, const std::string& dir, bool closeStdin,
                   const std::string& logFile) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::close(log);
        if (closeStdin)
            ::close(STDIN_FILENO);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// A program folder of its own (the program beside its interpreter), as it is installed.
std::string InstallProgram(const std::string& folder) {
    fs::create_directories(folder);
    for (const std::string& f : {std::string(ODSLIFT_CONVERTCHILD), InterpreterPath()})
        fs::copy_file(f, fs::path(folder) / fs::path(f).filename(),
                      fs::copy_options::overwrite_existing);
    return (fs::path(folder) / fs::path(ODSLIFT_CONVERTCHILD).filename()).string();
}

TEST_F(Safety, KilledProgramTakesItsToolsAlongAndLeavesOnlyAWorkingName) {
    const std::string program = InstallProgram(work / "prog");
    MakeStandInDatabase("big.fdb", 12, 0, std::string(200000, 'b'));
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("1"));
    ScopedEnv noComspec("COMSPEC", std::nullopt);
    const pid_t pid = StartProgram(program, work.Path(), false, work / "prog/log.txt");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string working = "wynik/big.fdb" + std::string(InProgressSuffix);
    // The restore has written into its working name (the stand-in stalls after its first data).
    while (FileSizeOr0(working) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(FileSizeOr0(working), 0) << ReadFile(work / "prog/log.txt");
    EXPECT_GE(ProcessesIn(work.Path()).size(), 3u); // the program, the interpreter, two gbak
    ::kill(pid, SIGKILL);
    WaitFor(pid);
    // The interpreter ends its process group when its parent goes.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ProcessesIn(work.Path()).empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ProcessesIn(work.Path()).empty());
    for (const pid_t left : ProcessesIn(work.Path()))
        ::kill(left, SIGKILL);
    // The half-restored file is under its working name only: nothing named big.fdb passes for
    // a result.
    EXPECT_TRUE(fs::exists(working));
    EXPECT_FALSE(fs::exists("wynik/big.fdb"));
}

TEST_F(Safety, LongRunKeepsTheHostAliveAndStopEndsItsTree) {
    MakeStandInDatabase("a.fdb", 12, 0, std::string(100000, 'a'));
    MakeStandInDatabase("b.fdb", 12, 0);
    MakeStandInDatabase("c.fdb", 12, 0);
    engine->ScanProgramFolders();
    ASSERT_EQ(engine->Catalogue.Count(), 3);
    {
        // Each tool of the pipe takes 2 s to start: the host hears from the run all along.
        ScopedEnv slow("ODSLIFT_STANDIN_SLEEP_MS", std::string("2000"));
        engine->Catalogue.CheckAll(false);
        engine->Catalogue.SetChecked(0, true);
        engine->StartConversion();
        EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
        EXPECT_GE(host.keepAliveCalls, 30);
        EXPECT_LT(host.longestKeepAliveGap, 0.5);
        EXPECT_EQ(host.lastProgress.database, 1);
        EXPECT_EQ(host.lastProgress.databases, 1);
        EXPECT_EQ(host.lastProgress.path, "a.fdb");
        EXPECT_GT(host.lastProgress.runSeconds, 1.9);
    }
    // A restore that never ends, stopped after half a second of it.
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("1"));
    engine->Catalogue.CheckAll(true);
    engine->Settings.CopyUsers = true;
    host.log.clear();
    std::size_t toolsWhileRunning = 0;
    host.onKeepAlive = [&](const TRunProgress& p) {
        if (p.runSeconds > 0.5 && !engine->Runner.StopRequested()) {
            toolsWhileRunning = ProcessesIn(work.Path()).size();
            engine->Runner.RequestStop();
        }
    };
    engine->StartConversion();
    EXPECT_GE(toolsWhileRunning, 3u); // the interpreter and both gbak
    EXPECT_TRUE(ProcessesIn(work.Path()).empty());
    const auto n = host.log.size();
    ASSERT_GE(n, 5u);
    // No user transfer between the stop and the summary.
    EXPECT_EQ(host.log[n - 4], "Konwersja przerwana przez użytkownika.") << host.LogText();
    EXPECT_EQ(host.log[n - 3], "Przekonwertowane bazy: 0 z 1");
    EXPECT_EQ(host.log[n - 2].rfind("Błąd konwersji (kod ", 0), 0u);
    EXPECT_NE(host.log[n - 2].find("): a.fdb"), std::string::npos);
    EXPECT_EQ(host.log[n - 1], "Konwwersja zakończona");
    EXPECT_EQ(Find("Konwersja: b.fdb"), -1);
    EXPECT_TRUE(fs::exists("wynik/a.fdb.nieudana"));
    EXPECT_FALSE(fs::exists("wynik/a.fdb"));
    EXPECT_FALSE(fs::exists("wynik/a.fdb" + std::string(InProgressSuffix)));
    // The stop belonged to that run: the next tool runs to its end.
    EXPECT_FALSE(engine->Runner.StopRequested());
}

TEST_F(Safety, ProgramFolderWithABlankAndClosedStandardInput) {
    const std::string program = InstallProgram(work / "Program Files/odslift");
    MakeStandInDatabase("a.fdb", 11, 2, "aaa");
    MakeStandInDatabase("b.fdb", 13, 0, "bbb");
    ScopedEnv noComspec("COMSPEC", std::nullopt);
    for (const bool closeStdin : {false, true}) {
        SCOPED_TRACE(closeStdin ? "standard input closed" : "standard input open");
        const std::string log = work / "prog.log";
        const int status = WaitFor(StartProgram(program, work.Path(), closeStdin, log));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_NE(ReadFile(log).find("Przekonwertowane bazy: 2 z 2"), std::string::npos)
            << ReadFile(log);
        EXPECT_EQ(StandInData("wynik/a.fdb"), "aaa");
        EXPECT_EQ(StandInData("wynik/b.fdb"), "bbb");
    }
}

TEST_F(Safety, OneRunPerWorkingFolder) {
    const std::string program = InstallProgram(work / "prog");
    MakeStandInDatabase("big.fdb", 12, 0, std::string(200000, 'b'));
    pid_t first = -1;
    {
        ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("1"));
        ScopedEnv noComspec("COMSPEC", std::nullopt);
        first = StartProgram(program, work.Path(), false, work / "prog/log.txt");
    }
    // The lock is taken before wynik is emptied: a result being restored means it is held.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string working = "wynik/big.fdb" + std::string(InProgressSuffix);
    while (FileSizeOr0(working) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GT(FileSizeOr0(working), 0) << ReadFile(work / "prog/log.txt");

    // A second run in the window: refused before anything is touched, naming the first.
    engine->ScanProgramFolders();
    engine->StartConversion();
    ASSERT_EQ(host.boxes.size(), 1u) << host.LogText();
    EXPECT_EQ(host.boxes[0].caption, "Konwersja przerwana");
    EXPECT_NE(host.boxes[0].text.find("trwa już konwersja (proces " + std::to_string(first) +
                                      ", convertchild)"),
              std::string::npos)
        << host.boxes[0].text;
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(fs::exists(working));

    // The batch with --clean: the same refusal, status 2.
    int status = -1;
    const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --clean . 2>&1", &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_NE(out.find("trwa już konwersja (proces " + std::to_string(first)), std::string::npos) << out;
    EXPECT_EQ(out.find("unfinished results"), std::string::npos) << out; // a run, not leftovers
    EXPECT_TRUE(fs::exists(working));

    // A killed run leaves no lock behind: the next run goes ahead.
    ::kill(first, SIGKILL);
    WaitFor(first);
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ProcessesIn(work.Path()).empty() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host.boxes.clear();
    engine->StartConversion();
    EXPECT_TRUE(host.boxes.empty()) << host.boxes[0].text;
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
    EXPECT_FALSE(fs::exists(RunLockFileName)); // given up at the end of the run
}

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
            if (l.rfind("Błąd konwersji (kod ", 0) == 0 && l.find("): " + path) != std::string::npos)
                return l;
        return {};
    }
};

TEST_F(RealSafety, AResultThatAClientHoldsIsNeverDeleted) {
    MakeRealDatabase(3, work / "klienci.fdb", "CREATE TABLE T (ID INTEGER);");
    engine->ScanProgramFolders();
    engine->StartConversion();
    ASSERT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
    // A client commits a row into the result and stays attached.
    AttachedClient client(RealTool(5, "isql"), "wynik/klienci.fdb",
                          "INSERT INTO T VALUES (99); COMMIT;");
    ASSERT_TRUE(client.Attached());
    host.log.clear();
    engine->StartConversion();
    ASSERT_EQ(host.boxes.size(), 1u) << host.LogText();
    const std::string& text = host.boxes[0].text;
    EXPECT_NE(text.find("plik " + fs::weakly_canonical("wynik/klienci.fdb").string() +
                        " jest otwarty przez proces " + std::to_string(client.Pid())),
              std::string::npos)
        << text;
    EXPECT_TRUE(host.log.empty()) << host.LogText();
    client.Detach();
    EXPECT_NE(RealQuery(5, "wynik/klienci.fdb", "SELECT COUNT(*) FROM T WHERE ID = 99;").find("1"),
              std::string::npos);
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
    engine->AddFolderTree(work / "dane");
    engine->Catalogue.CheckAll(true);
    ASSERT_EQ(engine->Catalogue.Count(), 3);
    engine->StartConversion();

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
    EXPECT_NE(FailureLine("dane/zajeta.fdb")
                  .find("dane/zajeta.fdb: baza otwarta przez proces " + holderName + " (" +
                        std::to_string(holder.Pid()) + ") (zatrzymaj serwer, odłącz klientów albo konwertuj kopię): "
                        "I/O error during \"lock\" operation for file "),
              std::string::npos)
        << host.LogText();
    EXPECT_EQ(FailureLine("dane/uszkodzona.fdb").find("baza otwarta"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = FailureLine("dane/" + std::string(c.name));
        EXPECT_NE(line.find(c.reason), std::string::npos) << host.LogText();
        // The error lines follow the tools' output in the database's block.
        const int head = Find("Konwersja: dane/" + std::string(c.name));
        ASSERT_GE(head, 0);
        const auto errors = std::find(host.log.begin() + head, host.log.end(), "Błędy backupu:");
        ASSERT_NE(errors, host.log.end());
        EXPECT_NE(host.log[static_cast<std::size_t>(errors - host.log.begin()) - 1].find("gbak:"),
                  std::string::npos);
        EXPECT_EQ((errors + 1)->rfind("  " + std::string(c.reason), 0), 0u) << *(errors + 1);
        const std::string kept = "wynik/" + std::string(c.name) + "_BACKUP.log";
        EXPECT_NE(ReadFile(kept).find(std::string("gbak: ERROR:") + c.reason), std::string::npos);
        EXPECT_FALSE(fs::exists(kept + InProgressSuffix));
    }
    EXPECT_NE(host.LogText().find("page "), std::string::npos); // "page N is of wrong type"
    EXPECT_TRUE(fs::exists("wynik/dobra.fdb"));
    EXPECT_FALSE(fs::exists("wynik/dobra.fdb_BACKUP.log"));
    EXPECT_FALSE(fs::exists("wynik/dobra.fdb_BACKUP.log" + std::string(InProgressSuffix)));
}

TEST_F(RealSafety, OfflineRestoreIsNamedWithTheRenamedFile) {
    // Index keys that fit a 16 KB page and not a 4 KB one: the restore cannot activate the index.
    std::string sql = "CREATE TABLE T (ID INTEGER, S VARCHAR(400) CHARACTER SET UTF8);\n"
                      "CREATE UNIQUE INDEX IX ON T (S);\n";
    for (int i = 0; i < 5; ++i)
        sql += "INSERT INTO T VALUES (" + std::to_string(i) + ", '" + std::string(300, char('a' + i)) + "');\n";
    MakeRealDatabase(5, work / "indeks.fdb", sql);
    engine->Settings.Switches.RestoreParams = "-p 4096";
    engine->ScanProgramFolders();
    engine->StartConversion();
    const std::string failed = "wynik/indeks.fdb.nieudana";
    EXPECT_TRUE(fs::exists(failed));
    EXPECT_GE(Find("Dane zostały odtworzone, ale baza " + failed +
                   " jest w stanie offline (nie udało się aktywować indeksów). Polecenie \"gfix "
                   "-online " + failed + "\" udostępnia ją bez nieaktywnych indeksów."),
              0)
        << host.LogText();
    EXPECT_EQ(FailureLine("indeks.fdb"),
              "Błąd konwersji (kod 2): indeks.fdb: dane odtworzone, baza offline: gfix -online " + failed);
}

// A working folder on a file system of its own, small enough to run out.
class SmallDisk : public RealSafety {
protected:
    void LayOut() override {
        mounted_ = ::mount("tmpfs", work.Path().c_str(), "tmpfs", 0, "size=12m") == 0;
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
        tables += "CREATE TABLE T" + std::to_string(i) + " (ID INTEGER PRIMARY KEY, S VARCHAR(20));\n";
    const std::string small = sources / "mala.fdb", large = sources / "duza.fdb";
    MakeRealDatabase(5, small, tables); // made on 8 KB pages, copied on 4 KB ones below
    Shell("cd '" + sources.Path() + "' && '" + RealTool(5, "gbak") + "' -b -g mala.fdb m.fbk && rm mala.fdb && '" +
          RealTool(5, "gbak") + "' -c -p 4096 m.fbk mala.fdb && '" + RealTool(5, "gbak") +
          "' -c -p 16384 m.fbk duza.fdb 2>&1");
    const long long smallSize = platform::FileSize(small), largeSize = platform::FileSize(large);
    ASSERT_GT(largeSize, 2 * smallSize);
    LeaveFree((smallSize + largeSize) / 2);
    const long long freeBefore = *platform::FreeSpace(".");
    engine->AddFiles({large, small});
    ASSERT_EQ(engine->Catalogue.Count(), 2);
    engine->Settings.Switches.RestoreParams = "-p 16384";
    engine->StartConversion();

    // Too large to fit: not started, both figures named.
    EXPECT_GE(Find("Pominięto: za mało miejsca na dysku katalogu " + work / "wynik" + ": wolne " +
                   Megabytes(freeBefore) + ", a baza źródłowa ma " + Megabytes(largeSize) + "."),
              0)
        << host.LogText();
    EXPECT_GE(Find("Pominięto: " + large + ": za mało miejsca na dysku (wolne " + Megabytes(freeBefore) + ", baza " +
                   Megabytes(largeSize) + ")"),
              0);
    EXPECT_EQ(FailureLine(large), "");
    // Fits by its size, runs out while restored: its partial output is removed.
    EXPECT_GE(Find("Na dysku zabrakło miejsca: częściowo odtworzony plik wynik/mala.fdb.w-toku został "
                   "usunięty, aby zwolnić miejsce."),
              0)
        << host.LogText();
    // The restore's exit status is its own (5.0 aborts when a write fails late).
    EXPECT_NE(FailureLine(small).find("): " + small + ": brak miejsca na dysku (No space left on device)"),
              std::string::npos)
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
        tables += "CREATE TABLE T" + std::to_string(i) + " (ID INTEGER PRIMARY KEY, S VARCHAR(20));\n";
    MakeRealDatabase(5, sources / "m.fdb", tables); // 1.5 MB once copied on 4 KB pages
    Shell("cd '" + sources.Path() + "' && '" + RealTool(5, "gbak") + "' -b -g m.fdb m.fbk && '" + RealTool(5, "gbak") +
          "' -c -p 4096 m.fbk a.fdb 2>&1");
    engine->Settings.Switches.RestoreParams = "-p 4096";
    fs::copy_file(sources / "a.fdb", sources / "b.fdb");
    fs::copy_file(sources / "a.fdb", sources / "c.fdb");
    const long long size = platform::FileSize(sources / "a.fdb");
    LeaveFree(size * 5 / 2);
    engine->AddFiles({sources / "a.fdb", sources / "b.fdb", sources / "c.fdb"});
    ASSERT_EQ(engine->Catalogue.Count(), 3);
    std::unique_ptr<platform::FolderLock> lock;
    ASSERT_FALSE(engine->PrepareRun(lock));
    const TRunSummary summary = engine->RunConversions(2);
    EXPECT_EQ(summary.converted, 2) << host.LogText();
    ASSERT_EQ(summary.skipped.size(), 1u) << host.LogText();
    EXPECT_EQ(summary.skipped[0].reason.rfind("za mało miejsca na dysku (wolne ", 0), 0u) << summary.skipped[0].reason;
    EXPECT_TRUE(summary.failures.empty()) << host.LogText();
    EXPECT_EQ(host.LogText().find("No space left on device"), std::string::npos) << host.LogText();
}

// Firebird cuts a blank off the end of a name and then finds no file: the box says so.
TEST_F(RealSafety, ANameEndingInABlankSaysWhy) {
    MakeRealDatabase(3, work / "spacja.fdb", "CREATE TABLE T (ID INTEGER);");
    fs::rename("spacja.fdb", "spacja.fdb ");
    engine->AddFiles({work / "spacja.fdb "});
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Nie udało się rozpoznać wersji bazy: " + work / "spacja.fdb " +
                                      " (nazwa kończy się spacją, którą narzędzia Firebird obcinają, więc "
                                      "szukają innego pliku)");
    int status = -1;
    const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --dry-run 'spacja.fdb ' 2>&1", &status);
    EXPECT_NE(out.find("skipped " + work / "spacja.fdb : its name ends in a blank"), std::string::npos) << out;
}

TEST_F(RealSafety, ReadOnlySources) {
    fs::create_directories("zrodla");
    fs::create_directories("ro");
    MakeRealDatabase(3, work / "zrodla/zwykla.fdb", "CREATE TABLE T (ID INTEGER);");
    MakeRealDatabase(3, work / "zrodla/archiwum.fdb", "CREATE TABLE T (ID INTEGER);");
    Shell("ISC_USER=SYSDBA /usr/bin/gfix -mode read_only '" + work / "zrodla/archiwum.fdb" + "' 2>&1");
    ASSERT_EQ(MarkedReadOnly(work / "zrodla/archiwum.fdb"), std::optional<bool>(true));
    BindMount readOnly(work / "zrodla", work / "ro", true);
    NEED_MOUNT(readOnly);
    engine->AddFiles({work / "ro/zwykla.fdb", work / "ro/archiwum.fdb"});
    ASSERT_EQ(engine->Catalogue.Count(), 2);
    engine->StartConversion();
    // A file that cannot be opened for writing: named before anything runs.
    EXPECT_GE(Find("Pominięto: bazy " + work / "ro/zwykla.fdb" +
                   " nie można otworzyć do zapisu (Read-only file system), a Firebird potrzebuje "
                   "tego do backupu bazy, która nie jest oznaczona jako tylko do odczytu."),
              0)
        << host.LogText();
    EXPECT_GE(Find("Pominięto: " + work / "ro/zwykla.fdb" + ": nie można otworzyć do zapisu (Read-only file system)"),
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
    const std::string real = fs::read_symlink("5_0/bin/gstat").string();
    const struct {
        const char* name;
        std::string script; // the 5_0/bin/gstat put in place of the real one
        fs::perms perms;
        const char* says;
    } cases[] = {
        {"no execute right", "#!/bin/sh\nexec '" + real + "' \"$@\"\n", fs::perms::owner_read,
         "Nie można uruchomić 5_0/bin/gstat ("},
        {"a wrapper whose tool has gone", "#!/bin/sh\nexec /opt/firebird-gone/bin/gstat \"$@\"\n",
         fs::perms::owner_all, "Nie można uruchomić 5_0/bin/gstat ("},
        {"the real tool", "#!/bin/sh\nexec '" + real + "' \"$@\"\n", fs::perms::owner_all, nullptr},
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
        const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --dry-run 2>&1", &status);
        EXPECT_EQ(status, c.says ? 2 : 0) << out;
        if (!c.says) {
            EXPECT_TRUE(host.log.empty()) << host.LogText();
            continue;
        }
        EXPECT_NE(out.find("odslift-batch: 5_0/bin/gstat cannot be run ("), std::string::npos) << out;
        ASSERT_EQ(host.log.size(), 1u) << host.LogText();
        EXPECT_EQ(host.log[0].rfind(c.says, 0), 0u) << host.log[0];
        EXPECT_NE(host.log[0].find("): bez niego żadna baza nie zostanie rozpoznana."), std::string::npos);
    }
}

TEST_F(Safety, UnfinishedResultsOfAKilledRunAreNamedAtStart) {
    fs::create_directories("wynik/A");
    MakeStandInDatabase("wynik/gotowa.fdb", 13, 1);
    MakeStandInDatabase("wynik/A/polowa.fdb" + std::string(InProgressSuffix), 13, 1);
    WriteFile("wynik/A/polowa.fdb_BACKUP.log" + std::string(InProgressSuffix), "gbak:...\n");
    {
        // While a run holds the folder, its working names are no leftovers and are not named.
        platform::FolderLock::Refusal refusal;
        const auto running = platform::FolderLock::TryTake(platform::FullPath(RunLockFileName), refusal);
        ASSERT_TRUE(running);
        engine->ReportUnfinishedResults();
        EXPECT_TRUE(host.log.empty()) << host.LogText();
    }
    engine->ReportUnfinishedResults();
    ASSERT_EQ(host.log.size(), 1u) << host.LogText();
    EXPECT_EQ(host.log[0], "Niedokończone wyniki przerwanej konwersji: wynik/A/polowa.fdb.w-toku. Nie są "
                           "bazami gotowymi do użycia; \"Konwertuj\" usuwa je razem z katalogiem "
                           "\"wynik\".");
    // The next run removes them as before.
    MakeStandInDatabase("nowa.fdb", 12, 0);
    engine->ScanProgramFolders();
    engine->StartConversion();
    EXPECT_FALSE(fs::exists("wynik/A"));
    host.log.clear();
    engine->ReportUnfinishedResults();
    EXPECT_TRUE(host.log.empty()) << host.LogText();
}

} // namespace

namespace {

TEST(SettingsFile, InstalledForItsOwnerOnly) {
    // The build puts the settings file, which holds a password, beside the program.
    const auto ini = fs::path(InterpreterPath()).parent_path() / "odslift.ini";
    if (!fs::exists(ini))
        GTEST_SKIP() << "the window is not built here, nor its settings file";
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
