// odslift-batch as a real process: its command line, side-by-side runs that give the window's
// results, the check of the results, and Ctrl+C.
#include "odslift/ToolPaths.h"
#include "support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Batch(const std::string& args, int* status, const std::string& env = "") {
    return Shell(env + " '" + std::string(ODSLIFT_BATCH) + "' " + args + " 2>&1", status);
}

class BatchRun : public KitWorkspace {
protected:
    // Databases of generations 2 to 5 in two folders, and a file that is none.
    void MixedFolder() {
        fs::create_directories("dane/A");
        fs::create_directories("dane/B");
        MakeStandInDatabase("dane/A/a2.fdb", 11, 2, "r1\nr2\n");
        MakeStandInDatabase("dane/A/a3.fdb", 12, 0, std::string(50000, 'x') + "\n");
        MakeStandInDatabase("dane/B/b4.fdb", 13, 0, "b4\n");
        MakeStandInDatabase("dane/B/b5.fdb", 13, 1, "b5\n");
        WriteFile("dane/notes.fdb", "not a database");
    }
    // What a run left: the files of wynik with their sizes, its log, and the report without
    // the timings.
    struct Outcome {
        std::set<std::string> files;
        std::string log, report;
        bool operator==(const Outcome&) const = default;
    };
    static Outcome Collect(const std::string& report) {
        Outcome o;
        for (const auto& e : fs::recursive_directory_iterator("wynik"))
            if (e.is_regular_file() && e.path().filename() != "odslift-batch.log")
                o.files.insert(e.path().string() + " " + std::to_string(e.file_size()));
        o.log = ReadFile("wynik/odslift-batch.log");
        o.report = std::regex_replace(ReadFile(report), std::regex("\"seconds\":[0-9.e+-]+"),
                                      "\"seconds\":-");
        o.report =
            std::regex_replace(o.report, std::regex("\"started\":\"[^\"]*\""), "\"started\":-");
        return o;
    }
};

TEST_F(BatchRun, CommandLines) {
    MixedFolder();
    const struct {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"--help", 0, "--jobs N"},
        {"--version", 0, "odslift-batch "},
        {"dane", 2, "the target is missing"},
        {"--to 6.0 dane", 2, "'6.0' is not a target"},
        {"--to 5.0 --frob dane", 2, "unknown option '--frob'"},
        {"--to 5.0 --jobs 0 dane", 2, "not a number of jobs"},
        {"--to 2.5 --copy-users dane", 2, "--copy-users needs a target"},
        {"--to=5.0 --kit /nonexistent dane", 2, "cannot work in '/nonexistent'"},
        // The plan, and nothing on the disk; the repair switch only for the generation 2 source.
        {"--to 5.0 --dry-run dane", 0,
         "dane/A/a2.fdb  FB2  wynik/A/a2.fdb  /C set ISC_USER=SYSDBA&& \"2_5/bin/gbak\" -z -b -g "
         "-v -y \"wynik/A/a2.fdb_BACKUP.log.w-toku\"  \"dane/A/a2.fdb\" stdout| \"5_0/bin/gbak\" "
         "-z -c -fix_fss_m "
         "WIN1250 -v stdin \"wynik/A/a2.fdb.w-toku\""},
        {"--to 5.0 --dry-run dane", 0,
         "dane/A/a3.fdb  FB3  wynik/A/a3.fdb  /C set ISC_USER=SYSDBA&& \"3_0/bin/gbak\" -z -b -g "
         "-v -y \"wynik/A/a3.fdb_BACKUP.log.w-toku\"  \"dane/A/a3.fdb\" stdout| \"5_0/bin/gbak\" "
         "-z -c  "
         "-v stdin \"wynik/A/a3.fdb.w-toku\""},
        // A way down: after its pipe, the result's rows counted, the source's metadata copy, and
        // both sides listed.
        {"--to 4.0 --dry-run dane", 0,
         "\n    then /C set ISC_USER=SYSDBA&& \"4_0/bin/isql\" -q -ch UTF8 -i \""},
        {"--to 4.0 --dry-run dane", 0,
         "\n    then /C set ISC_USER=SYSDBA&& \"5_0/bin/gbak\" -z -b -g -m -v -y "
         "\".odslift-proba/zrodlo-1/b5.fdb_BACKUP.log.w-toku\"  \"dane/B/b5.fdb\" stdout| "
         "\"5_0/bin/gbak\" -z -c  -v stdin \".odslift-proba/zrodlo-1/b5.fdb.w-toku\"\n"
         "    then /C set ISC_USER=SYSDBA&& \"5_0/bin/isql\" -q -ch UTF8 -i \""},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = Batch(c.args, &status);
        EXPECT_EQ(status, c.status) << c.args << "\n" << out;
        EXPECT_THAT(out, HasSubstr(c.says)) << c.args << "\n" << out;
        EXPECT_FALSE(fs::exists("wynik")) << c.args;
    }
    // An earlier, non-empty wynik stops the run unless --clean empties it.
    fs::create_directories("wynik");
    WriteFile("wynik/earlier.fdb", "earlier result");
    int status = -1;
    std::string out = Batch("--to 5.0 dane", &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_THAT(out, HasSubstr("give --clean")) << out;
    EXPECT_EQ(ReadFile("wynik/earlier.fdb"), "earlier result");
    out = Batch("--to 5.0 --clean dane", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_FALSE(fs::exists("wynik/earlier.fdb"));
    EXPECT_THAT(out, HasSubstr("skipped dane/notes.fdb: not recognised")) << out;
    EXPECT_THAT(out, HasSubstr("converted 4 of 4, failed 0, skipped 1")) << out;
    // A line as each database starts and one as it ends.
    EXPECT_THAT(out, HasSubstr("[1/4] start dane/")) << out;
    EXPECT_THAT(out, HasSubstr("[4/4] converted dane/")) << out;
}

TEST_F(BatchRun, SideBySideGivesTheSameResults) {
    MixedFolder();
    int status = -1;
    std::string out = Batch("--to 5.0 --report one.json dane", &status);
    ASSERT_EQ(status, 0) << out;
    const Outcome one = Collect("one.json");
    out = Batch("--to 5.0 --clean --jobs 3 --report three.json dane", &status);
    ASSERT_EQ(status, 0) << out;
    const Outcome three = Collect("three.json");
    EXPECT_EQ(one.files, three.files);
    EXPECT_EQ(one.log, three.log);
    EXPECT_EQ(one.report, three.report);
    EXPECT_EQ(one.files.size(), 4u);
    // The log holds the window's blocks and summary.
    EXPECT_THAT(one.log, HasSubstr("Konwersja: dane/A/a2.fdb\n")) << one.log;
    EXPECT_THAT(one.log, HasSubstr("Przekonwertowane bazy: 4 z 4\nKonwwersja zakończona\n"));
    EXPECT_THAT(one.report, HasSubstr("{\"totals\":{\"converted\":4,\"failed\":0,\"skipped\":1"))
        << one.report;
}

TEST_F(BatchRun, AFailedBackupSaysWhy) {
    MixedFolder();
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        int status = -1;
        const std::string out =
            Batch(std::string("--to 5.0 --clean --jobs ") + jobs + " --report r.json dane", &status,
                  "ODSLIFT_STANDIN_FAIL_BACKUP_AFTER=20000");
        EXPECT_EQ(status, 1) << out;
        EXPECT_THAT(out, HasSubstr("failed dane/A/a3.fdb: simulated failure after 20000 bytes"))
            << out;
        EXPECT_THAT(ReadFile("r.json"),
                    HasSubstr("\"reason\":\"simulated failure after 20000 bytes\""))
            << ReadFile("r.json");
        EXPECT_THAT(
            ReadFile("wynik/odslift-batch.log"),
            HasSubstr(
                "Błąd konwersji (kod 1): dane/A/a3.fdb: simulated failure after 20000 bytes"));
        EXPECT_TRUE(fs::exists("wynik/A/a3.fdb_BACKUP.log"));
    }
}

TEST_F(BatchRun, VerifyCatchesLostRows) {
    MixedFolder();
    int status = -1;
    const std::string out = Batch("--to 4.0 --verify --jobs 2 --report r.json dane/A", &status,
                                  "ODSLIFT_STANDIN_DROP_ROWS=1");
    EXPECT_EQ(status, 1) << out;
    EXPECT_THAT(
        out,
        HasSubstr("verify-failed dane/A/a2.fdb: table DATA: 2 rows in the source, 1 in the result"))
        << out;
    const std::string report = ReadFile("r.json");
    EXPECT_THAT(report, HasSubstr("\"status\":\"verify-failed\"")) << report;
    EXPECT_THAT(report,
                HasSubstr("\"checks\":{\"generation\":\"ok\",\"rows\":\"table DATA: 2 rows"))
        << report;
    EXPECT_THAT(ReadFile("wynik/odslift-batch.log"), HasSubstr("Przekonwertowane bazy: 1 z 2"))
        << ReadFile("wynik/odslift-batch.log");
}

// The largest source is fed first, so the last of the list runs beside the first two's
// larger one; an interrupt then ends both and settles both, whatever their places in the list.
// Ctrl+C and a closed terminal (SIGHUP) end a run alike.
TEST_F(BatchRun, InterruptEndsEveryPipeline) {
    MixedFolder();
    MakeStandInDatabase("dane/B/b5.fdb", 13, 1, std::string(90000, 'y') + "\n");
    ScopedEnv stall("ODSLIFT_STANDIN_STALL_RESTORE", std::string("1"));
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove_all("wynik");
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int out = ::open("batch.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::execl(ODSLIFT_BATCH, ODSLIFT_BATCH, "--to", "5.0", "--jobs", "2", "--report",
                    "r.json", "dane", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Largest first: b5 and a3, both stalled in their restore, under their working names.
        auto written = [](const char* path) {
            std::error_code ec;
            return fs::file_size(std::string(path) + InProgressSuffix, ec) > 0 && !ec;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!(written("wynik/B/b5.fdb") && written("wynik/A/a3.fdb")) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!(written("wynik/B/b5.fdb") && written("wynik/A/a3.fdb")))
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(written("wynik/B/b5.fdb") && written("wynik/A/a3.fdb"))
            << ReadFile("batch.out");
        EXPECT_FALSE(fs::exists("wynik/B/b5.fdb") || fs::exists("wynik/A/a3.fdb"));
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << ReadFile("batch.out");
        EXPECT_TRUE(ProcessesIn(work.Path()).empty());
        EXPECT_TRUE(fs::exists("wynik/A/a3.fdb.nieudana"));
        EXPECT_TRUE(fs::exists("wynik/B/b5.fdb.nieudana"));
        EXPECT_FALSE(fs::exists("wynik/A/a2.fdb") || fs::exists("wynik/B/b4.fdb")); // never started
        for (const auto& e : fs::recursive_directory_iterator("wynik"))
            EXPECT_THAT(e.path().string(), Not(HasSubstr(".w-toku"))) << e.path();
        EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"source\":\"dane/B/b5.fdb\""))
            << ReadFile("r.json");
        EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"interrupted\":true"));
        EXPECT_THAT(ReadFile("wynik/odslift-batch.log"),
                    HasSubstr("Konwersja przerwana przez użytkownika."));
    }
}

// On the real kits: databases made by 2.5, 3.0, 4.0 and 5.0, converted to 5.0 one by one and
// three at a time, every result checked with the real isql of both sides.
TEST(BatchRealKit, SideBySideAndVerifiedOnTheRealTools) {
    ODSLIFT_NEED_REAL_KITS();
    TempDir work;
    LayOutRealKit(work.Path());
    ScopedCwd cwd(work.Path());
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    fs::create_directories("dane");
    const std::string rows =
        "CREATE TABLE T (ID INTEGER, S VARCHAR(20) CHARACTER SET WIN1250);\n"
        "CREATE TABLE \"Male\" (ID INTEGER);\n"
        "CREATE VIEW V AS SELECT ID FROM T;\n"
        "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < "
        "3000) DO BEGIN INSERT INTO T VALUES (:I, 'zażółć'); I = I + 1; END "
        "INSERT INTO \"Male\" VALUES (1); END^\nSET TERM ;^\n";
    for (int v = 2; v <= 5; ++v)
        MakeRealDatabase(v, work / ("dane/v" + std::to_string(v) + ".fdb"), rows);
    int status = -1;
    std::string out =
        Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --verify --report one.json dane 2>&1",
              &status);
    ASSERT_EQ(status, 0) << out << ReadFile("wynik/odslift-batch.log");
    const std::string one = ReadFile("one.json"), oneLog = ReadFile("wynik/odslift-batch.log");
    out = Shell("'" + std::string(ODSLIFT_BATCH) +
                    "' --to 5.0 --verify --clean --jobs 3 --report three.json dane 2>&1",
                &status);
    ASSERT_EQ(status, 0) << out;
    const std::string three = ReadFile("three.json");
    auto untimed = [](const std::string& s) {
        return std::regex_replace(
            std::regex_replace(s, std::regex("\"(seconds|bytes)\":[0-9.e+-]+"), "\"$1\":-"),
            std::regex("\"started\":\"[^\"]*\""), "\"started\":-");
    };
    EXPECT_EQ(untimed(one), untimed(three));
    // The same blocks, in list order; each 5.0 gbak with the cores shared among the jobs.
    auto unshared = [](const std::string& s) {
        return std::regex_replace(
            std::regex_replace(s, std::regex("-par [0-9]+|[0-9]+ wątków"), "-par N"),
            std::regex("use up to [0-9]+ parallel workers"), "use up to N parallel workers");
    };
    EXPECT_EQ(unshared(oneLog), unshared(ReadFile("wynik/odslift-batch.log")));
    EXPECT_THAT(one, HasSubstr("{\"totals\":{\"converted\":4,\"failed\":0")) << one;
    EXPECT_THAT(one, Not(HasSubstr("verify-failed"))) << one;
    EXPECT_THAT(one, HasSubstr("\"checks\":{\"generation\":\"ok\",\"rows\":\"ok\"}")) << one;
}

} // namespace

namespace {

// The report is this run's from its first line: a run killed half-way leaves a report that says
// it began and has no totals, never the run before it's success; a report that cannot be
// written, a named source that is missing and a run with nothing to do are told before or as
// the run ends, in the batch's own words.
TEST_F(BatchRun, TheReportTellsOfThisRunOnly) {
    MixedFolder();
    WriteFile("r.json", R"({"totals":{"converted":5,"failed":0,"skipped":0,"interrupted":false}})"
                        "\n");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open("batch.out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::setenv("ODSLIFT_STANDIN_STALL_RESTORE", "1", 1);
        ::execl(ODSLIFT_BATCH, ODSLIFT_BATCH, "--to", "5.0", "--report", "r.json", "dane/A/a3.fdb",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string working = "wynik/a3.fdb" + std::string(InProgressSuffix);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(fs::exists(working) && fs::file_size(working) > 0) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string killed = ReadFile("r.json");
    EXPECT_EQ(killed.rfind("{\"run\":{\"started\":\"", 0), 0u) << killed;
    EXPECT_THAT(killed, HasSubstr("\"mode\":\"convert\"")) << killed;
    EXPECT_THAT(killed, Not(HasSubstr("totals"))) << killed;
    // The interpreter ends the tools of the killed run; its lock went with it.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ProcessesIn(work.Path()).empty() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    const struct {
        std::string args;
        int status;
        std::string says;
        bool converts;
    } cases[] = {
        {"--to 5.0 --clean --report brak/r.json dane", 2,
         "brak/r.json: No such file or directory (nothing was done)", false},
        {"--to 5.0 --clean --report r.json dane/A/a2.fdb dane/nie-ma.fdb", 1,
         "dane/nie-ma.fdb: no such file", true},
        {"--to 5.0 --check --report r.json dane/nie-ma.fdb", 2,
         "odslift-batch: nothing to check: no database was listed (nothing was written)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all("wynik");
        int status = -1;
        const std::string out = Batch(c.args, &status);
        EXPECT_EQ(status, c.status) << out;
        EXPECT_THAT(out, HasSubstr(c.says)) << out;
        EXPECT_EQ(fs::exists("wynik/a2.fdb"), c.converts) << out;
    }
    EXPECT_THAT(ReadFile("r.json"), HasSubstr("{\"refused\":\"nothing to check"))
        << ReadFile("r.json");
}

// What the batch says of the files it will not convert and of what an earlier run left.
TEST_F(BatchRun, EveryRefusalNamesItsCause) {
    fs::create_directories("dane");
    MakeStandInDatabase("dane/ok.fdb", 13, 1, "ok");
    MakeStandInDatabase("dane/cudzy\"slow.fdb", 13, 1, "q");
    MakeStandInDatabase("dane/dwie\nlinie.fdb", 13, 1, "n");
    MakeStandInDatabase("dane/tab\tulator.fdb", 13, 1, "t");
    MakeStandInDatabase("dane/" + std::string(240, 'd') + ".fdb", 13, 1, "long");
    // The longest name the program writes beside a result ("_BACKUP.log.w-toku") fits at 237
    // bytes, and not at 238.
    MakeStandInDatabase("dane/" + std::string(233, 'e') + ".fdb", 13, 1, "fits");
    MakeStandInDatabase("dane/" + std::string(234, 'f') + ".fdb", 13, 1, "one too many");
    fs::create_hard_link("dane/ok.fdb", "dane/drugie-imie.fdb");
    int status = -1;
    std::string out = Batch("--to 5.0 --report r.json dane", &status);
    EXPECT_EQ(status, 1) << out; // the long name is taken, but cannot convert
    for (const char* says :
         {"skipped dane/cudzy\"slow.fdb: its name holds a double quote",
          "skipped dane/dwie\\nlinie.fdb: its name holds a double quote",
          "skipped dane/tab\\tulator.fdb: its name holds a double quote",
          "skipped dane/ok.fdb: the same database as dane/drugie-imie.fdb", "skipped dane/ddd",
          "the file name is too long (244 bytes, at most 237)", "skipped dane/fff",
          "the file name is too long (238 bytes, at most 237)", "converted dane/eee"})
        EXPECT_THAT(out, HasSubstr(says)) << says << "\n" << out;
    // A line break in a name never splits a line of the output.
    EXPECT_THAT(out, Not(HasSubstr("\nlinie.fdb"))) << out;
    EXPECT_THAT(out, HasSubstr("converted 2 of 4, failed 0, skipped 6")) << out;
    EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"status\":\"skipped\",\"exitStatus\":-1"))
        << ReadFile("r.json");
    EXPECT_TRUE(fs::exists("wynik/" + std::string(233, 'e') + ".fdb"));
    EXPECT_THAT(ReadFile("r.json"),
                HasSubstr("\"reason\":\"the file name is too long (238 bytes, at most 237)"))
        << ReadFile("r.json");

    // What a killed run left is named before anything is touched.
    fs::remove_all("wynik");
    fs::create_directories("wynik");
    WriteFile("wynik/polowa.fdb.w-toku", "half");
    out = Batch("--to 5.0 dane/ok.fdb", &status);
    EXPECT_EQ(status, 2) << out;
    EXPECT_THAT(
        out, HasSubstr("unfinished results of an interrupted run: wynik/polowa.fdb.w-toku; --clean "
                       "removes them"))
        << out;
}

} // namespace
