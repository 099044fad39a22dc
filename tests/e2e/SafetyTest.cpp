// The faults a careful administrator meets, each on a small real fixture: real folders, real
// bind mounts (the tests run as root), real processes killed for real.
#include "Holders.h"
#include "form/MainFormLogic.h"
#include "odslift/Engine.h"
#include "odslift/ToolPaths.h"
#include "platform/RunGuard.h"
#include "platform/TextUtil.h"
#include "support/TestSupport.h"
#include "tools/CommandRunner.h"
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
#include <nlohmann/json.hpp>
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
    Engine elsewhere(host, home.Path() + "/");
    elsewhere.ReportMissingKit();
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0],
              "W katalogu roboczym " + home.Path() +
                  " nie ma narzędzi Firebird: oczekiwane są katalogi 2_5, 3_0, 4_0 i "
                  "5_0 (z 5_0/bin/gstat); uruchom program w katalogu, który je zawiera.");
    AddFiles(elsewhere, host, {"a.fdb"});
    StartConversion(elsewhere, host);
    ASSERT_EQ(host.boxes.size(), 2u); // the file was not recognised, the run was refused
    EXPECT_THAT(host.boxes[1].text, HasSubstr(home.Path()));
    EXPECT_EQ(ReadFile("wynik/list.txt"), "mine");
    EXPECT_TRUE(opened.empty());

    // In the kit's folder, with nothing checked: the earlier results stay.
    ScopedCwd inKit(work.Path());
    fs::create_directories("wynik");
    WriteFile("wynik/old.fdb", "earlier result");
    MakeStandInDatabase("b.fdb", 12, 0);
    ScanProgramFolders(*engine, host);
    engine->CheckAll(false);
    host.log.clear();
    engine->ReportMissingKit();
    // A whole kit: only the ways down it offers are named, and that its 5.0 engine allows one
    // worker where the machine has more cores.
    std::vector<std::string> said = {
        "Zestaw narzędzi przenosi bazy do starszych wersji: FB3 do 2.5 przez 2_5/bin/gbak30, FB4 "
        "do 3.0 przez 3_0/bin/gbak40, FB5 do 3.0 przez 3_0/bin/gbak50, FB5 do 4.0 przez "
        "4_0/bin/gbak."};
    if (const unsigned cores = std::thread::hardware_concurrency(); cores > 1)
        said.push_back("5_0: MaxParallelWorkers = 1; ustaw " + std::to_string(cores) +
                       " w 5_0/bin/firebird.conf, a duże bazy odtworzą się na " +
                       std::to_string(cores) + " rdzeniach.");
    EXPECT_EQ(host.log, said);
    host.log.clear();
    StartConversion(*engine, host);
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[2].caption, "Konwersja przerwana");
    EXPECT_EQ(ReadFile("wynik/old.fdb"), "earlier result");
    EXPECT_TRUE(host.log.empty());
}

TEST_F(Safety, WynikMountedOntoASourceFolderIsRefused) {
    fs::create_directories("dane/sub");
    fs::create_directories("wynik");
    MakeStandInDatabase("dane/sub/cenna.fdb", 12, 0, "precious");
    AddFiles(*engine, host, {work / "dane/sub/cenna.fdb"});
    // wynik is the source's parent folder under another name.
    BindMount same(work / "dane", work / "wynik");
    NEED_MOUNT(same);
    StartConversion(*engine, host);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_THAT(host.boxes[0].text, HasSubstr("cenna.fdb"));
    EXPECT_EQ(StandInData("dane/sub/cenna.fdb"), "precious");
    EXPECT_TRUE(host.log.empty());
}

TEST_F(Safety, WynikThatCannotBeEmptiedStopsTheRun) {
    fs::create_directories("wynik");
    MakeStandInDatabase("wynik/big.fdb", 12, 0, "stale");
    MakeStandInDatabase("big.fdb", 12, 0, "fresh");
    ScanProgramFolders(*engine, host);
    BindMount readOnly(work / "wynik", work / "wynik", true);
    NEED_MOUNT(readOnly);
    StartConversion(*engine, host);
    ASSERT_EQ(host.boxes.size(), 1u) << host.LogText();
    EXPECT_THAT(host.boxes[0].text, HasSubstr("Nie można opróżnić katalogu \"" + work / "wynik\""))
        << host.boxes[0].text;
    EXPECT_THAT(host.boxes[0].text, HasSubstr("Read-only file system")) << host.boxes[0].text;
    EXPECT_EQ(StandInData("wynik/big.fdb"), "stale");
    EXPECT_EQ(Find("Konwwersja zakończona"), -1);
    EXPECT_EQ(host.log.size(), 1u); // only the line that announced the emptying
    EXPECT_TRUE(opened.empty());
}

TEST_F(Safety, ANameThatBeginsWithADashConverts) {
    MakeStandInDatabase("-kopia.fdb", 12, 0, "kopia");
    ScanProgramFolders(*engine, host);
    ASSERT_EQ(engine->Catalogue().Count(), 1);
    EXPECT_EQ(form::CatalogueRowText(engine->Catalogue().Entry(0)), "-kopia.fdb\t  [FB3]");
    StartConversion(*engine, host);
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
    ScanProgramFolders(*engine, host);
    ASSERT_EQ(engine->Catalogue().Count(), 3);
    {
        // Each tool of the pipe takes 2 s to start: the host hears from the run all along.
        ScopedEnv slow("ODSLIFT_STANDIN_SLEEP_MS", std::string("2000"));
        engine->CheckAll(false);
        engine->SetChecked(0, true);
        StartConversion(*engine, host);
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
    engine->CheckAll(true);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = true; });
    host.log.clear();
    std::size_t toolsWhileRunning = 0;
    host.onKeepAlive = [&](const RunProgress& p) {
        if (p.runSeconds > 0.5 && !engine->StopRequested()) {
            toolsWhileRunning = ProcessesIn(work.Path()).size();
            engine->RequestStop();
        }
    };
    StartConversion(*engine, host);
    EXPECT_GE(toolsWhileRunning, 3u); // the interpreter and both gbak
    EXPECT_TRUE(ProcessesIn(work.Path()).empty());
    const auto n = host.log.size();
    ASSERT_GE(n, 5u);
    // No user transfer between the stop and the summary.
    EXPECT_EQ(host.log[n - 4], "Konwersja przerwana przez użytkownika.") << host.LogText();
    EXPECT_EQ(host.log[n - 3], "Przekonwertowane bazy: 0 z 1");
    EXPECT_EQ(host.log[n - 2].rfind("Błąd konwersji (kod ", 0), 0u);
    EXPECT_THAT(host.log[n - 2], HasSubstr("): a.fdb"));
    EXPECT_EQ(host.log[n - 1], "Konwwersja zakończona");
    EXPECT_EQ(Find("Konwersja: b.fdb"), -1);
    EXPECT_TRUE(fs::exists("wynik/a.fdb.nieudana"));
    EXPECT_FALSE(fs::exists("wynik/a.fdb"));
    EXPECT_FALSE(fs::exists("wynik/a.fdb" + std::string(InProgressSuffix)));
    // The stop belonged to that run: the next tool runs to its end.
    EXPECT_FALSE(engine->StopRequested());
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
        EXPECT_THAT(ReadFile(log), HasSubstr("Przekonwertowane bazy: 2 z 2")) << ReadFile(log);
        EXPECT_EQ(StandInData("wynik/a.fdb"), "aaa");
        EXPECT_EQ(StandInData("wynik/b.fdb"), "bbb");
    }
}

// The first run is the window's and then the batch's: each holds the folder from its start to
// its end, and a second run of either kind, a trial included, is told of it before it looks at
// anything else (a batch that let its lock go as it began once let a second --clean empty wynik
// under it).
TEST_F(Safety, OneRunPerWorkingFolder) {
    const std::string program = InstallProgram(work / "prog");
    MakeStandInDatabase("big.fdb", 12, 0, std::string(200000, 'b'));
    for (const bool batchFirst : {false, true}) {
        SCOPED_TRACE(batchFirst ? "the batch runs first" : "the window runs first");
        fs::remove_all("wynik");
        pid_t first = -1;
        {
            ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("1"));
            if (batchFirst) {
                first = ::fork();
                if (first == 0) {
                    const int out = ::open("prog/log.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
                    ::dup2(out, STDOUT_FILENO);
                    ::dup2(out, STDERR_FILENO);
                    ::execl(ODSLIFT_BATCH, ODSLIFT_BATCH, "--to", "5.0", "--clean", "--report",
                            "r.json", "big.fdb", static_cast<char*>(nullptr));
                    ::_exit(127);
                }
            } else {
                ScopedEnv noComspec("COMSPEC", std::nullopt);
                first = StartProgram(program, work.Path(), false, work / "prog/log.txt");
            }
        }
        const std::string holder = "(proces " + std::to_string(first) + ", " +
                                   (batchFirst ? "odslift-batch" : "convertchild") + ")";
        // A result being restored means the first run is well under way.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const std::string working = "wynik/big.fdb" + std::string(InProgressSuffix);
        while (FileSizeOr0(working) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GT(FileSizeOr0(working), 0) << ReadFile(work / "prog/log.txt");
        EXPECT_TRUE(fs::exists(RunLockFileName));

        // A second run in the window: refused before anything is touched, naming the first;
        // the window's start does not call the first run's working files leftovers.
        host.boxes.clear();
        host.log.clear();
        ScanProgramFolders(*engine, host);
        EXPECT_TRUE(engine->UnfinishedResults().empty());
        StartConversion(*engine, host);
        ASSERT_EQ(host.boxes.size(), 1u) << host.LogText();
        EXPECT_EQ(host.boxes[0].caption, "Konwersja przerwana");
        EXPECT_THAT(host.boxes[0].text, HasSubstr("trwa już konwersja " + holder))
            << host.boxes[0].text;
        EXPECT_TRUE(host.log.empty());
        EXPECT_TRUE(fs::exists(working));

        // The batch with --clean, and its trial: the same refusal, status 2.
        for (const char* mode : {"--clean", "--check"}) {
            SCOPED_TRACE(mode);
            int status = -1;
            const std::string out = Shell(
                "'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 " + mode + " big.fdb 2>&1", &status);
            EXPECT_EQ(status, 2) << out;
            EXPECT_THAT(out, HasSubstr("a run is already under way in the working folder")) << out;
            EXPECT_THAT(out, Not(HasSubstr("unfinished results"))) << out;
            EXPECT_TRUE(fs::exists(working));
            EXPECT_FALSE(fs::exists(".odslift-proba"));
        }

        // A killed run leaves no lock behind: the next run goes ahead.
        ::kill(first, SIGKILL);
        WaitFor(first);
        const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ProcessesIn(work.Path()).empty() && std::chrono::steady_clock::now() < gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host.boxes.clear();
        StartConversion(*engine, host);
        EXPECT_TRUE(host.boxes.empty()) << host.boxes[0].text;
        EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
        EXPECT_FALSE(fs::exists(RunLockFileName)); // given up at the end of the run
    }
}

// A switch text that would make the interpreter's line more than one command never runs,
// whichever way it reaches the engine: the batch refuses it as an option, and a step refuses it
// before its tools start.
TEST_F(Safety, ASwitchTextNeverBecomesACommand) {
    MakeStandInDatabase("k.fdb", 12, 0);
    fs::create_directories("victim");
    WriteFile("victim/keep.txt", "mine");
    const std::string attacks[] = {"\"k.fdb\" \"x.fbk\" && rd /s /q victim &&",
                                   "-v | rd /s /q victim", "-v\nrd /s /q victim",
                                   "-v > victim/keep.txt"};
    for (const auto& text : attacks) {
        SCOPED_TRACE(text);
        for (const char* option : {"--backup-params", "--restore-params"}) {
            int status = -1;
            const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --clean " +
                                              option + " " + ShellQuoted(text) + " k.fdb 2>&1",
                                          &status);
            EXPECT_EQ(status, 2) << out;
            EXPECT_THAT(out, HasSubstr(std::string(option) + " holds ")) << out;
        }
        for (const bool backup : {true, false}) {
            engine->ChangeSettings([&](TConversionSettings& s) {
                s.Switches = {};
                (backup ? s.Switches.BackupParams : s.Switches.RestoreParams) = text;
            });
            const std::string log = ConvertOnly("k.fdb");
            EXPECT_THAT(
                log,
                HasSubstr(backup ? "Pominięto: parametry kopii (backup) zawierają znak "
                                 : "Pominięto: parametry odtwarzania (restore) zawierają znak "))
                << log;
            EXPECT_FALSE(fs::exists("wynik/k.fdb"));
        }
        EXPECT_EQ(ReadFile("victim/keep.txt"), "mine");
    }
}

// A way down is held against its source's metadata, which the source version's isql lists: a
// kit without it names it at start-up, and the database is skipped before anything starts.
TEST_F(Safety, AWayDownWithoutTheSourcesIsqlIsSkipped) {
    MakeStandInDatabase("piec.fdb", 13, 1);
    fs::remove("5_0/bin/isql");
    engine->ReportMissingKit();
    EXPECT_THAT(host.LogText(), HasSubstr("W zestawie narzędzi brak 5_0/bin/isql (albo nie da się "
                                          "go uruchomić): bez niego nie da się konwertować baz "
                                          "FB5 do 3.0, FB5 do 4.0."))
        << host.LogText();
    // Nor are those ways down offered.
    EXPECT_THAT(host.LogText(), Not(HasSubstr("FB5 do 4.0 przez"))) << host.LogText();
    SetTarget(TargetVersion::Fb40);
    const std::string log = ConvertOnly("piec.fdb");
    EXPECT_THAT(log, HasSubstr("Pominięto: brak narzędzia 5_0/bin/isql (albo nie da się go "
                               "uruchomić), którym wynik przeniesienia do Firebird 4.0 jest "
                               "porównywany ze źródłem"))
        << log;
    EXPECT_THAT(log, HasSubstr("piec.fdb: brak narzędzia 5_0/bin/isql do porównania wyniku ze "
                               "źródłem"))
        << log;
    EXPECT_FALSE(fs::exists("wynik/piec.fdb"));
}

// A kit without a tool that a pair needs: named at start-up with the conversions it stops, the
// database skipped with the tool's path before anything starts, and a tool that goes during the
// run named as the cause rather than the other side's complaint about its closed pipe.
TEST_F(Safety, AMissingToolIsNamed) {
    MakeStandInDatabase("piec.fdb", 13, 1);
    // A plain restore tool, and a way down whose special build is missing with no other way in
    // the kit (the stand-in kit has no 5_0/bin/gbak30).
    const struct {
        std::string tool;
        TargetVersion target;
        std::string startLine, skipNote, reason, batchReason, batchNote;
    } cases[] = {
        {"4_0/bin/gbak", TargetVersion::Fb40,
         "W zestawie narzędzi brak 4_0/bin/gbak (albo nie da się go uruchomić): bez niego nie da "
         "się konwertować baz FB4 do 3.0, FB1 do 4.0, FB2 do 4.0, FB3 do 4.0, FB4 do 4.0, FB5 do "
         "4.0, FB4 do 5.0.",
         "Pominięto: brak narzędzia 4_0/bin/gbak (albo nie da się go uruchomić)",
         "brak narzędzia 4_0/bin/gbak", "no 4_0/bin/gbak in the kit (or it does not start)",
         "note: the kit lacks 4_0/bin/gbak (or cannot run it): FB1, FB2, FB3, FB4, FB5 databases "
         "cannot be converted to 4.0"},
        {"3_0/bin/gbak50", TargetVersion::Fb30,
         "W zestawie narzędzi brak 3_0/bin/gbak50 i 5_0/bin/gbak30 (wystarczy jeden z nich): bez "
         "nich nie da się konwertować baz FB5 do 3.0.",
         "Pominięto: do zejścia do Firebird 3.0 potrzebny jest 3_0/bin/gbak50 (specjalna "
         "kompilacja restore) albo 5_0/bin/gbak30",
         "brak 3_0/bin/gbak50 i 5_0/bin/gbak30 (utwórz 5_0/bin/gbak30: ",
         "no 3_0/bin/gbak50 and no 5_0/bin/gbak30 (make 5_0/bin/gbak30: a script that runs "
         "Firebird 3.0's gbak",
         "note: the kit lacks 3_0/bin/gbak50 and 5_0/bin/gbak30 (either would do): FB5 databases "
         "cannot be converted to 3.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::string kept = ReadFile(c.tool);
        fs::remove(c.tool);
        host.log.clear();
        engine->ReportMissingKit();
        EXPECT_THAT(host.LogText(), HasSubstr(c.startLine)) << host.LogText();
        SetTarget(c.target);
        std::string log = ConvertOnly("piec.fdb");
        EXPECT_THAT(log, HasSubstr(c.skipNote)) << log;
        EXPECT_THAT(log, HasSubstr("piec.fdb: " + c.reason)) << log;
        EXPECT_FALSE(fs::exists("wynik/piec.fdb"));

        int status = -1;
        const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) + "' --to " +
                                          VersionNumberText(KitOfTarget(c.target)) +
                                          " --clean --report r.json piec.fdb 2>&1",
                                      &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_THAT(out, HasSubstr(c.batchNote)) << out;
        EXPECT_THAT(out, HasSubstr("piec.fdb: " + c.batchReason)) << out;
        EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"reason\":\"" + c.batchReason))
            << ReadFile("r.json");

        // There as the step starts, gone when the pipe runs it.
        WriteFile(c.tool, kept);
        fs::permissions(c.tool, fs::perms::owner_all);
        EngineHooks removeTool;
        removeTool.OnStepStart = [&](const std::string&) { fs::remove(c.tool); };
        engine->SetHooks(removeTool);
        fs::remove_all("wynik");
        log = ConvertOnly("piec.fdb");
        EXPECT_THAT(log, HasSubstr("piec.fdb: nie udało się uruchomić " + c.tool)) << log;
        EXPECT_THAT(log, Not(HasSubstr("piec.fdb: Unexpected"))) << log;
        engine->SetHooks({});
        WriteFile(c.tool, kept);
        fs::permissions(c.tool, fs::perms::owner_all);
    }
}

// A tool that is there but cannot be used: a wrapper whose program finds no library (the
// loader's status), one that prints no version, one of another version than its folder. Each is
// tried once at start-up, named with its cause and the conversions it stops, in the window and
// in the batch, and its databases are skipped before anything starts.
TEST_F(Safety, AToolThatCannotStartIsNamed) {
    MakeStandInDatabase("piec.fdb", 13, 1);
    const std::string tool = "4_0/bin/gbak";
    const std::string kept = ReadFile(tool);
    const struct {
        std::string wrapper, startLine, skipNote, batchNote;
    } cases[] = {
        {"exec '" + std::string(ODSLIFT_NEEDSLIBRARY) + "' \"$@\"",
         "Narzędzie 4_0/bin/gbak nie uruchamia się (kod 127: ",
         "Pominięto: narzędzie 4_0/bin/gbak nie uruchamia się (kod 127: ",
         "note: 4_0/bin/gbak does not start (status 127: "},
        {"echo 'Segmentation fault'; exit 139",
         "Narzędzie 4_0/bin/gbak nie podał swojej wersji na -z (kod 139: Segmentation fault)",
         "Pominięto: narzędzie 4_0/bin/gbak nie podał swojej wersji",
         "note: 4_0/bin/gbak printed no version for -z (status 139: Segmentation fault)"},
        {"exec '" + (work / "5_0/bin/gbak") + "' \"$@\"",
         "Narzędzie 4_0/bin/gbak to Firebird 5.0, nie 4.0",
         "Pominięto: narzędzie 4_0/bin/gbak to Firebird 5.0, nie 4.0",
         "note: 4_0/bin/gbak is Firebird 5.0, not 4.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrapper);
        WriteFile(tool, "#!/bin/sh\n" + c.wrapper + "\n");
        fs::permissions(tool, fs::perms::owner_all);
        // A fresh start: each engine tries each tool once.
        engine = std::make_unique<Engine>(host, work.Path());
        host.log.clear();
        engine->ReportMissingKit();
        EXPECT_THAT(host.LogText(), HasSubstr(c.startLine)) << host.LogText();
        EXPECT_THAT(host.LogText(), HasSubstr("bez niego nie da się konwertować baz FB4 do 3.0"))
            << host.LogText();
        if (&c == &cases[0]) {
            EXPECT_THAT(host.LogText(), HasSubstr("error while loading shared libraries"))
                << host.LogText();
        }
        SetTarget(TargetVersion::Fb40);
        const std::string log = ConvertOnly("piec.fdb");
        EXPECT_THAT(log, HasSubstr(c.skipNote)) << log;
        EXPECT_THAT(log, Not(HasSubstr("gbak:"))) << log; // no tool of the pipe started
        EXPECT_FALSE(fs::exists("wynik/piec.fdb"));

        int status = -1;
        const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) +
                                          "' --to 4.0 --clean --report r.json piec.fdb 2>&1",
                                      &status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_THAT(out, HasSubstr(c.batchNote)) << out;
        EXPECT_THAT(out, HasSubstr("skipped " + (work / "piec.fdb") + ": 4_0/bin/gbak ")) << out;
        EXPECT_THAT(out, HasSubstr(": without it the kit cannot convert FB1 to 4.0, ")) << out;
        EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"status\":\"skipped\"")) << ReadFile("r.json");
    }
    WriteFile(tool, kept);
    fs::permissions(tool, fs::perms::owner_all);
}

// The tries at start-up run while the window handles its events, and each tool is tried once
// for as long as the engine lives.
TEST_F(Safety, TheToolsAreTriedOnceWhileTheWindowLives) {
    const ScopedEnv slow("ODSLIFT_STANDIN_SLEEP_MS", "400");
    host.keepAliveCalls = 0;
    engine->ReportMissingKit();
    // Each try takes 400 ms at least, and the window was called every few tens of them.
    EXPECT_GT(host.keepAliveCalls, 3);
    const int calls = host.keepAliveCalls;
    engine->TryKitTools();
    EXPECT_EQ(host.keepAliveCalls, calls); // nothing was tried again
}

// A name with a line break, a tab, an escape sequence or a byte that is not UTF-8 reaches no
// person as it is: the window's log, its summary and its boxes, the batch's lines and its report
// show each on one line as valid UTF-8, the control characters written as escapes.
TEST_F(Safety, EveryNameShownIsOneLineOfValidUtf8) {
    const struct {
        std::string name, raw, shown;
    } cases[] = {
        {"dwie\nlinie.fdb", "dwie\nlinie", "dwie\\nlinie.fdb"},
        {"tab\tulator.fdb", "tab\tulator", "tab\\tulator.fdb"},
        {"esc\x1b[31m.fdb", "esc\x1b", "esc\\x1b[31m.fdb"},
        {"zly\x80"
         "bajt.fdb",
         "\x80",
         "zly\xEF\xBF\xBD"
         "bajt.fdb"},
    };
    for (const auto& c : cases)
        MakeStandInDatabase(c.name, 13, 1);
    // Every text a person sees: one line each where it is a line, valid UTF-8, no raw name.
    auto clean = [&](const std::string& text, const std::string& where) {
        EXPECT_TRUE(platform::IsValidUtf8(text)) << where << ": " << text;
        for (const auto& c : cases)
            EXPECT_THAT(text, Not(HasSubstr(c.raw))) << where << ": " << text;
    };
    for (const auto& c : cases)
        AddFiles(*engine, host, {c.name});
    // The one that is only not UTF-8 converts under a second name, and then fails its backup.
    StartConversion(*engine, host);
    {
        ScopedEnv fail("ODSLIFT_STANDIN_FAIL_BACKUP_AFTER", std::string("10"));
        fs::remove_all("wynik");
        StartConversion(*engine, host);
    }
    for (const auto& b : host.boxes)
        clean(b.text, "box");
    for (const auto& l : host.log)
        clean(l, "log");
    const std::string log = host.LogText();
    for (const auto& c : cases) {
        const bool inABox = std::any_of(host.boxes.begin(), host.boxes.end(), [&](const auto& b) {
            return b.text.find(c.shown) != std::string::npos;
        });
        EXPECT_TRUE(inABox || log.find(c.shown) != std::string::npos) << c.shown << "\n" << log;
    }
    EXPECT_THAT(log, HasSubstr("Konwersja: " + cases[3].shown)) << log;
    EXPECT_THAT(log, HasSubstr("Błąd konwersji (kod 1): " + cases[3].shown)) << log;

    fs::remove_all("wynik");
    int status = -1;
    const std::string out =
        Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --report r.json . 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    for (const auto& line : SplitLines(out))
        clean(line, "batch");
    for (const auto& c : cases)
        EXPECT_THAT(out, HasSubstr(c.shown)) << c.shown << "\n" << out;
    for (const auto& line : SplitLines(ReadFile("r.json"))) {
        clean(line, "report");
        nlohmann::json j;
        EXPECT_NO_THROW(j = nlohmann::json::parse(line)) << line;
    }
}

// A stop asked for while the result is checked ends the check, not the result: it is named not
// verified, under its own name, and never called a database of another generation.
TEST_F(Safety, AStopDuringTheCheckCallsNothingWrong) {
    MakeStandInDatabase("pelna.fdb", 13, 1, "wiersz\n");
    engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = true; });
    ScopedEnv slow("ODSLIFT_STANDIN_SLEEP_MS", std::string("400"));
    // The pipeline's output reaches the log as it ends, before the check's isql starts.
    host.onAppendLog = [&](const std::string& text) {
        if (text.find("gbak:") != std::string::npos)
            engine->RequestStop();
    };
    const std::string log = ConvertOnly("pelna.fdb");
    EXPECT_THAT(log, HasSubstr("Sprawdzenie wyniku: zatrzymano w trakcie sprawdzania")) << log;
    EXPECT_THAT(log, HasSubstr("Nie sprawdzono: pelna.fdb: zatrzymano w trakcie sprawdzania"))
        << log;
    EXPECT_THAT(log, Not(HasSubstr("FB0"))) << log;
    EXPECT_TRUE(fs::exists("wynik/pelna.fdb"));
    EXPECT_FALSE(fs::exists("wynik/pelna.fdb.nieudana"));
}

// One by one, the next database's pipe runs while the previous result is asked, and its block
// still follows that result's. A stop then ends both: the result stays, not checked, and the
// next one's half-written output goes as a stopped step's does.
TEST_F(Safety, TheNextPipeRunsWhileAResultIsAskedAndAStopEndsBoth) {
    MakeStandInDatabase("a.fdb", 13, 1, "aaa\n");
    MakeStandInDatabase("b.fdb", 13, 1, "bbb\n");
    AddFiles(*engine, host, {"a.fdb", "b.fdb"});
    engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = true; });
    // Every tool takes 2 s to start, so a's check lasts long enough to see b's pipe beside it.
    ScopedEnv slow("ODSLIFT_STANDIN_SLEEP_MS", std::string("2000"));
    auto toolOfB = [&] {
        for (const int pid : ProcessesIn(work.Path()))
            if (ReadFile("/proc/" + std::to_string(pid) + "/cmdline").find("b.fdb") !=
                std::string::npos)
                return true;
        return false;
    };
    bool aWritten = false, bBesideA = false;
    host.onAppendLog = [&](const std::string& text) {
        aWritten |= text.find("gbak:") != std::string::npos;
    };
    host.onKeepAlive = [&](const RunProgress&) {
        if (aWritten && !bBesideA && host.LogText().find("Konwersja: b.fdb") == std::string::npos &&
            toolOfB()) {
            bBesideA = true;
            engine->RequestStop();
        }
    };
    StartConversion(*engine, host);
    const std::string log = host.LogText();
    EXPECT_TRUE(bBesideA) << log;
    const auto aCheck = log.find("Nie sprawdzono: a.fdb: zatrzymano w trakcie sprawdzania");
    const auto bHead = log.find("Konwersja: b.fdb");
    ASSERT_NE(aCheck, std::string::npos) << log;
    ASSERT_NE(bHead, std::string::npos) << log;
    EXPECT_LT(log.find("Konwersja: a.fdb"), bHead) << log;
    EXPECT_THAT(log, HasSubstr("Konwersja przerwana przez użytkownika.")) << log;
    EXPECT_TRUE(ProcessesIn(work.Path()).empty());
    EXPECT_EQ(StandInData("wynik/a.fdb"), "aaa\n");
    EXPECT_FALSE(fs::exists("wynik/b.fdb"));
    EXPECT_FALSE(fs::exists("wynik/b.fdb" + std::string(InProgressSuffix)));
    EXPECT_EQ(StandInData("b.fdb"), "bbb\n");
}

// Side by side too, a stop that the system cannot carry out at once (a restore that no signal
// ends) is named 5 s later with the tools it waits for, once.
TEST_F(Safety, AStopSideBySideNamesTheToolsItWaitsFor) {
    MakeStandInDatabase("a.fdb", 13, 1, "aaa\n");
    MakeStandInDatabase("b.fdb", 13, 1, "bbb\n");
    AddFiles(*engine, host, {"a.fdb", "b.fdb"});
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("unstoppable"));
    host.onJobsRunning = [&](const std::vector<RunProgress>&) {
        if (!engine->StopRequested() && fs::exists("wynik/a.fdb.w-toku.stuck") &&
            fs::exists("wynik/b.fdb.w-toku.stuck"))
            engine->RequestStop();
    };
    int told = 0;
    std::string said;
    // A window would then let the user leave; the test ends the stuck processes itself.
    host.onStopOverdue = [&](const std::string& stillRunning) {
        ++told;
        said = stillRunning;
        for (const int pid : ProcessesIn(work.Path()))
            ::kill(pid, SIGKILL);
    };
    std::unique_ptr<platform::FolderLock> lock;
    std::optional<Refusal> refusal;
    const auto run = engine->Prepare(runmodes::Converting, lock, refusal);
    ASSERT_TRUE(run);
    const RunSummary summary = run->Run(2);
    EXPECT_TRUE(summary.stopped);
    EXPECT_EQ(told, 1);
    EXPECT_THAT(said, HasSubstr("gbak (")) << said;
    EXPECT_THAT(host.LogText(), HasSubstr("Przerwane narzędzia nie zakończyły się w ciągu 5 s: "))
        << host.LogText();
    EXPECT_FALSE(fs::exists("wynik/a.fdb"));
    EXPECT_FALSE(fs::exists("wynik/b.fdb"));
    engine->ResetStop();
}

// A way down is counted and held against its source whether or not the check was asked for: a
// stop during that says the result is not checked, never plainly that it converted.
TEST_F(Safety, AStopAfterAWayDownLeavesItNotChecked) {
    MakeStandInDatabase("czwarta.fdb", 13, 0, "wiersz\n");
    ASSERT_FALSE(engine->Settings().VerifyResults);
    SetTarget(TargetVersion::Fb30);
    ScopedEnv slow("ODSLIFT_STANDIN_SLEEP_MS", std::string("400"));
    host.onAppendLog = [&](const std::string& text) {
        if (text.find("gbak:") != std::string::npos)
            engine->RequestStop();
    };
    const std::string log = ConvertOnly("czwarta.fdb");
    EXPECT_THAT(log, HasSubstr("Nie sprawdzono: czwarta.fdb: zatrzymano w trakcie sprawdzania"))
        << log;
    EXPECT_TRUE(fs::exists("wynik/czwarta.fdb"));
}

// What a killed run leaves that is the program's own (its isql scripts in the temporary folder,
// a trial's marked scratch folder) goes at the next start, and is named; what is not its own,
// or belongs to a process that still runs, stays.
TEST_F(Safety, WhatAKilledRunLeftIsRemoved) {
    // A temporary folder of this test's own: every run on the machine clears the scripts of
    // processes that are gone from the shared one, so the ones laid out here would not wait.
    fs::create_directories("tmp");
    ScopedEnv tmp("TMPDIR", work / "tmp");
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    WaitFor(dead);
    const fs::path temp = fs::temp_directory_path();
    const std::string gone =
        (temp / ("odslift-findings-" + std::to_string(dead) + "-1.sql")).string();
    const std::string running = (temp / "odslift-verify-1-2.sql").string(); // init runs
    const std::string notOurs =
        (temp / ("odslift-verify-" + std::to_string(dead) + "-3.sql")).string();
    WriteFile(gone, "-- odslift: findings\nSET LIST ON;\n");
    WriteFile(running, "-- odslift: count rows\n");
    WriteFile(notOurs, "someone else's\n");
    fs::create_directories(".odslift-proba/1");
    WriteFile(".odslift-proba/1/a.fdb", "half");
    WriteFile(".odslift-proba/.odslift-proba-pid", std::to_string(dead));
    fs::create_directories(".odslift-proba-2");
    WriteFile(".odslift-proba-2/mine.txt", "kept");
    {
        // While a run holds the folder, nothing is touched.
        platform::FolderLock::Refusal refusal;
        const auto held =
            platform::FolderLock::TryTake(platform::FullPath(RunLockFileName), refusal);
        ASSERT_TRUE(held);
        EXPECT_TRUE(engine->RemoveLeftovers(false).empty());
        EXPECT_TRUE(fs::exists(gone) && fs::exists(".odslift-proba"));
    }
    engine->ReportLeftovers(false);
    ASSERT_EQ(host.log.size(), 1u);
    EXPECT_EQ(host.log[0], "Usunięto pozostałości przerwanej konwersji lub próby: " + gone + ", " +
                               work / ".odslift-proba" + ".");
    EXPECT_FALSE(fs::exists(gone) || fs::exists(".odslift-proba"));
    EXPECT_TRUE(fs::exists(running) && fs::exists(notOurs) && fs::exists(".odslift-proba-2"));
    fs::remove(running);
    fs::remove(notOurs);

    // The batch does the same before it converts, and says so.
    WriteFile(gone, "-- odslift: findings\n");
    MakeStandInDatabase("k.fdb", 13, 1);
    int status = -1;
    const std::string out =
        Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 k.fdb 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_THAT(out, HasSubstr("removed what an interrupted run left: " + gone)) << out;
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(Safety, UnfinishedResultsOfAKilledRunAreNamedAtStart) {
    fs::create_directories("wynik/A");
    MakeStandInDatabase("wynik/gotowa.fdb", 13, 1);
    MakeStandInDatabase("wynik/A/polowa.fdb" + std::string(InProgressSuffix), 13, 1);
    WriteFile("wynik/A/polowa.fdb_BACKUP.log" + std::string(InProgressSuffix), "gbak:...\n");
    {
        // While a run holds the folder, its working names are no leftovers and are not named.
        platform::FolderLock::Refusal refusal;
        const auto running =
            platform::FolderLock::TryTake(platform::FullPath(RunLockFileName), refusal);
        ASSERT_TRUE(running);
        engine->ReportUnfinishedResults();
        EXPECT_TRUE(host.log.empty()) << host.LogText();
    }
    engine->ReportUnfinishedResults();
    ASSERT_EQ(host.log.size(), 1u) << host.LogText();
    EXPECT_EQ(host.log[0],
              "Niedokończone wyniki przerwanej konwersji: wynik/A/polowa.fdb.w-toku. Nie są "
              "bazami gotowymi do użycia; \"Konwertuj\" usuwa je razem z katalogiem "
              "\"wynik\".");
    // The next run removes them as before.
    MakeStandInDatabase("nowa.fdb", 12, 0);
    ScanProgramFolders(*engine, host);
    StartConversion(*engine, host);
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
