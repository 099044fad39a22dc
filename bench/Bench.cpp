// Whole-process benchmarks. Each one measures the program's way and the best possible way in
// the same run and prints their ratio; nothing here asserts a time.
//
//   odslift-bench pipeline [GiB]   2 GiB through odslift-cmd versus the same pipe in bash
//   odslift-bench probe [n]        n probes through the runner versus n direct gstat starts
//   odslift-bench filter           the log filter on 1, 10 and 200 MB
//   odslift-bench scan [n]         a scan of n files versus n direct gstat starts
//   odslift-bench convert [MB]     a real Firebird 3 database through the program versus bash
//   odslift-bench output [MB]      peak memory of the runner on a tool that prints MB of text,
//                                  logged and captured, against the output's size
//   odslift-bench batch [MB]       with the real kits: eight 3.0 databases of MB each converted
//                                  to 5.0 by odslift-batch --jobs 2 against --jobs 1, --jobs 1
//                                  against the window's engine path, and --verify's cost on
//                                  one database of 200 MB
//   odslift-bench sidebyside [MB]  with the real kits: six 3.0 databases of MB each converted to
//                                  3.0 by odslift-batch --jobs 2 against the same pipelines
//                                  through xargs -P2 in bash; then one of 200 MB and five of 20 MB
//                                  (the large one last in list order) against xargs -P2 in list
//                                  order
//   odslift-bench check [MB]       with the real kits: the trial of a 3.0 database of MB
//                                  (odslift-batch --check, its metadata only) against its
//                                  full conversion to 5.0
//   odslift-bench fast [MB]        with the real kits: a 4.0 database of MB to 5.0 by
//                                  odslift-batch --fast-upgrade (copy and gfix -upgrade) against
//                                  bash's cp and gfix -upgrade, and against the pipe
//   odslift-bench parallel [MB]   with the real kits: a 4.0 database of MB (three tables of
//                                  narrow rows, nine indices) to 5.0 by odslift-batch, its restore
//                                  with the cores
//                                  as workers, against the plain pipe and the pipe with -par at
//                                  every core typed by hand
//   odslift-bench waydown [MB]    with the real kits: a 3.0 database of MB to 2.5, the whole way
//                                  down against its raw pipe
//   odslift-bench real [MB]        with the real kits: a 3.0 database converted to 5.0 through
//                                  the program versus the same real gbak pipe in bash, "-par 2"
//                                  on the 5.0 restore, and the probe (gstat -h) of the result
//                                  through the runner versus a direct start and a full gstat
#include "catalogue/VersionProbe.h"
#include "odslift/Engine.h"
#include "support/TestSupport.h"
#include "tools/LogFilter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

long HighWaterKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Runs argv, polling the process's own peak RSS (not its children's) until it ends.
double RunTimed(const std::vector<std::string>& args, long* peakKb = nullptr) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    long peak = 0;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        peak = std::max(peak, HighWaterKb(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (peakKb)
        *peakKb = peak;
    return Seconds(start, Clock::now());
}

struct NullHost : form::IWindowHost {
    void AppendLog(const std::string&) override {}
    void ProcessPendingEvents() override {}
    void SetBusy(bool) override {}
    void SetWaitCursor(bool) override {}
    void ShowMessageBox(const std::string&, const std::string&, MessageIcon) override {}
};

// A host that does what a window does with the keep-alive calls' time, nothing, and records
// the longest gap between two calls within a run.
struct KeepAliveHost : NullHost {
    void KeepAlive(const RunProgress& p) override {
        const auto now = Clock::now();
        if (calls++ > 0 && p.runSeconds > 0.1)
            longest = std::max(longest, Seconds(last, now));
        last = now;
    }
    Clock::time_point last;
    long calls = 0;
    double longest = 0;
};

// A real Firebird 3 database of about `megabytes`: one table of rows of 2 KB.
std::string BigFb3Sql(int megabytes) {
    const int rows = megabytes * 1024 / 2; // about 2 KB a row on its pages
    return "CREATE TABLE T (ID INTEGER, TXT VARCHAR(2000) CHARACTER SET WIN1250);\n"
           "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
           std::to_string(rows) +
           ") DO BEGIN INSERT INTO T VALUES (:I, LPAD('zażółć ' || :I, 1900, "
           "UUID_TO_CHAR(GEN_UUID()))); I = I + 1; END END^\nSET TERM ;^\n";
}

void Pipeline(double gib) {
    const auto bytes = static_cast<long long>(gib * 1024 * 1024 * 1024);
    const std::string t = TestChildPath();
    const std::string pipe = t + " bytes " + std::to_string(bytes) + " | " + t + " count";
    double best = 1e9, ours = 1e9;
    long peak = 0;
    for (int round = 0; round < 5; ++round) {
        best = std::min(best, RunTimed({"/bin/bash", "-c", pipe}));
        long p = 0;
        ours = std::min(ours, RunTimed({InterpreterPath(), " /C " + pipe}, &p));
        peak = std::max(peak, p);
    }
    std::printf("pipeline: %.2f GiB  bash %.3f s  odslift-cmd %.3f s  ratio %.3f (goal <= 1.02)  "
                "interpreter peak RSS %.1f MB (goal <= 10)\n",
                gib, best, ours, ours / best, peak / 1024.0);
}

void Probe(int n) {
    TempDir dir;
    LayOutKit(dir.Path());
    ScopedCwd cwd(dir.Path());
    MakeStandInDatabase("p.fdb", 13, 1);
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    NullHost host;
    CommandRunner runner(host);
    // Rounds taken in turn, the best of each kept, so that a busy moment of the machine
    // does not decide the ratio.
    double direct = 1e9, ours = 1e9;
    for (int round = 0; round < 3; ++round) {
        auto a = Clock::now();
        for (int i = 0; i < n; ++i)
            platform::RunCommandLine("5_0/bin/gstat p.fdb", {});
        direct = std::min(direct, Seconds(a, Clock::now()));
        a = Clock::now();
        for (int i = 0; i < n; ++i)
            ProbeDatabaseVersion(runner, "p.fdb");
        ours = std::min(ours, Seconds(a, Clock::now()));
    }
    std::printf("probe: %d probes  direct gstat %.3f s  through the runner %.3f s  ratio %.3f "
                "(goal <= 1.5)\n",
                n, direct, ours, ours / direct);
}

void Filter() {
    // Plain output (the usual case) and output with the noise spread through it.
    for (const bool noisy : {false, true}) {
        for (const std::size_t mb : {1u, 10u, 200u}) {
            std::string text;
            text.reserve((mb << 20) + 200);
            std::size_t line = 0;
            while (text.size() < (mb << 20)) {
                if (noisy && line++ % 100 == 0)
                    text += "gbak: can't format message 13:247 -- message file m not found\n";
                text += "gbak:    writing data for table KLIENCI, 1234 records written\r\n";
            }
            // The runner hands its output over, as here.
            const auto a = Clock::now();
            const std::string out = RemoveMissingMessageNoise(std::move(text));
            const double s = Seconds(a, Clock::now());
            std::printf("filter: %-6s %4zu MB  %.4f s  %.0f MB/s (goal >= 200, linear)  kept %zu "
                        "bytes\n",
                        noisy ? "noisy" : "plain", mb, s, static_cast<double>(mb) / s, out.size());
        }
    }
}

void Scan(int n) {
    TempDir dir;
    LayOutKit(dir.Path());
    ScopedCwd cwd(dir.Path());
    fs::create_directories("tree");
    for (int i = 0; i < n; ++i) {
        const std::string sub = "tree/d" + std::to_string(i % 40);
        fs::create_directories(sub);
        MakeStandInDatabase(sub + "/b" + std::to_string(i) + ".fdb", 11, 2);
    }
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    auto a = Clock::now();
    for (int i = 0; i < n; ++i)
        platform::RunCommandLine("5_0/bin/gstat tree/d0/b0.fdb", {});
    const double direct = Seconds(a, Clock::now()) / n;
    NullHost host;
    Engine engine(host, dir.Path() + "/");
    a = Clock::now();
    engine.AddFolderTree(dir / "tree");
    const double ours = Seconds(a, Clock::now()) / n;
    std::printf("scan: %d files, %d listed  per file %.2f ms  direct gstat start %.2f ms  ratio "
                "%.3f (goal <= 1.5)\n",
                n, engine.Catalogue().Count(), ours * 1e3, direct * 1e3, ours / direct);
}

void Convert(int megabytes) {
    if (!HaveRealFirebird3()) {
        std::printf("convert: skipped, Debian's firebird3.0-utils is not installed\n");
        return;
    }
    TempDir dir;
    LayOutKit(dir.Path(), true);
    ScopedCwd cwd(dir.Path());
    const std::string db = dir / "big.fdb";
    MakeRealFb3Database(db, BigFb3Sql(megabytes));
    const double size = static_cast<double>(fs::file_size(db)) / (1 << 20);
    const std::string bash = "ISC_USER=SYSDBA 3_0/bin/gbak -z -b -g -v -y suppress  '" + db +
                             "' stdout| ISC_USER=SYSDBA 3_0/bin/gbak -z -c -fix_fss_m WIN1250 -v "
                             "stdin 'bash.fdb' > /dev/null";
    double best = RunTimed({"/bin/bash", "-c", bash});
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    NullHost host;
    Engine engine(host, dir.Path() + "/");
    engine.AddFiles({db});
    engine.SetTarget(TargetVersion::Fb30);
    const long before = HighWaterKb(getpid());
    double ours = 1e9;
    for (int round = 0; round < 2; ++round) {
        const auto a = Clock::now();
        StartConversion(engine, host);
        ours = std::min(ours, Seconds(a, Clock::now()));
    }
    const long after = HighWaterKb(getpid());
    fs::remove("bash.fdb");
    best = std::min(best, RunTimed({"/bin/bash", "-c", bash}));
    std::printf("convert: %.0f MB real Firebird 3 database  bash pipe %.2f s  StartConversion "
                "%.2f s  ratio %.3f (goal <= 1.03)  program peak RSS %.1f MB -> %.1f MB\n",
                size, best, ours, ours / best, before / 1024.0, after / 1024.0);
}

void Output(int megabytes) {
    // One tool that prints that much (a verbose restore of a huge database does).
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    NullHost host; // the log view's own copy is not the runner's
    CommandRunner runner(host);
    const long long bytes = static_cast<long long>(megabytes) << 20;
    const ToolCommand command =
        ToolCommandOf("\"" + TestChildPath() + "\" bytes " + std::to_string(bytes));
    const long before = HighWaterKb(getpid());
    for (const bool capture : {false, true}) {
        LineList lines;
        runner.RunToolCommand(command, true, capture ? &lines : nullptr);
        const long peak = HighWaterKb(getpid());
        const double mb = static_cast<double>(megabytes);
        std::printf("output: %d MB %s  runner peak %.0f MB above the start  goal <= %.0f MB "
                    "(2.5 x output + 20)  ratio %.2f x output\n",
                    megabytes, capture ? "logged and captured" : "logged", (peak - before) / 1024.0,
                    2.5 * mb + 20, (peak - before) / 1024.0 / mb);
    }
}

// The best of `rounds` runs of `f`, in seconds.
template <class F> double Best(int rounds, F f) {
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        const auto a = Clock::now();
        f();
        best = std::min(best, Seconds(a, Clock::now()));
    }
    return best;
}

void Real(int megabytes) {
    if (RealKitsFolder().empty()) {
        std::printf("real: skipped, %s\n", RealKitsMissingText().c_str());
        return;
    }
    TempDir dir;
    LayOutRealKit(dir.Path());
    ScopedCwd cwd(dir.Path());
    const std::string db = dir / "big.fdb";
    MakeRealFb3Database(db, BigFb3Sql(megabytes));
    const double size = static_cast<double>(fs::file_size(db)) / (1 << 20);
    auto bashPipe = [&](const std::string& restoreParams) {
        return "ISC_USER=SYSDBA 3_0/bin/gbak -z -b -g -v -y suppress  '" + db +
               "' stdout| ISC_USER=SYSDBA 5_0/bin/gbak -z -c " + restoreParams +
               " -v stdin 'bash.fdb' > /dev/null";
    };
    ScopedEnv comspec("COMSPEC", InterpreterPath());
    KeepAliveHost host;
    Engine engine(host, dir.Path() + "/");
    engine.AddFiles({db});
    // Rounds in turn, the best of each kept.
    double best = 1e9, ours = 1e9, par = 1e9;
    for (int round = 0; round < 5; ++round) {
        fs::remove("bash.fdb");
        best = std::min(best, RunTimed({"/bin/bash", "-c", bashPipe("-fix_fss_m WIN1250")}));
        // The previous result goes before the clock starts, as bash.fdb does for the pipe.
        fs::remove_all("wynik");
        engine.ChangeSettings(
            [&](TConversionSettings& s) { s.Switches.RestoreParams = "-fix_fss_m WIN1250"; });
        ours = std::min(ours, Best(1, [&] { StartConversion(engine, host); }));
        fs::remove_all("wynik");
        engine.ChangeSettings([&](TConversionSettings& s) {
            s.Switches.RestoreParams = "-fix_fss_m WIN1250 -par 2";
        });
        par = std::min(par, Best(1, [&] { StartConversion(engine, host); }));
    }
    std::printf("real convert 3.0 -> 5.0: %.0f MB  bash pipe %.2f s  StartConversion %.2f s  "
                "ratio %.3f (goal <= 1.03)\n",
                size, best, ours, ours / best);
    std::printf("real restore with -par 2: %.2f s against %.2f s  ratio %.3f (information)\n", par,
                ours, par / ours);
    std::printf("keep-alive: %ld calls  longest gap %.1f ms (goal <= 100)\n", host.calls,
                host.longest * 1e3);

    // The probe of the 5.0 result.
    const std::string out = "wynik/big.fdb";
    const double outSize = static_cast<double>(fs::file_size(out)) / (1 << 20);
    CommandRunner runner(host);
    const int n = 20;
    double direct = 1e9, probe = 1e9, full = 1e9;
    for (int round = 0; round < 3; ++round) {
        direct = std::min(direct, Best(1, [&] {
                              for (int i = 0; i < n; ++i)
                                  platform::RunCommandLine("5_0/bin/gstat -h " + out, {});
                          }));
        probe = std::min(probe, Best(1, [&] {
                             for (int i = 0; i < n; ++i)
                                 ProbeDatabaseVersion(runner, out);
                         }));
        full =
            std::min(full, Best(1, [&] { platform::RunCommandLine("5_0/bin/gstat " + out, {}); }));
    }
    std::printf("real probe: %.0f MB 5.0 database  direct gstat -h %.1f ms  through the runner "
                "%.1f ms  ratio %.3f (goal <= 1.5)  switchless gstat %.1f ms (%.1f times the "
                "probe)\n",
                outSize, direct / n * 1e3, probe / n * 1e3, probe / direct, full * 1e3,
                full / (probe / n));
}

// A working folder with the real kits, the current directory while it lives.
struct RealWorkspace {
    TempDir dir;
    std::optional<ScopedCwd> cwd;
    ScopedEnv comspec{"COMSPEC", InterpreterPath()};
    RealWorkspace() {
        LayOutRealKit(dir.Path());
        cwd.emplace(dir.Path());
    }
};

bool RealKitsThere(const char* bench) {
    if (!RealKitsFolder().empty())
        return true;
    std::printf("%s: skipped, %s\n", bench, RealKitsMissingText().c_str());
    return false;
}

void BatchBench(int megabytes) {
    if (!RealKitsThere("batch"))
        return;
    RealWorkspace work;
    TempDir& dir = work.dir;
    fs::create_directories("dane");
    fs::create_directories("duza");
    for (int i = 0; i < 8; ++i)
        MakeRealFb3Database(dir / ("dane/b" + std::to_string(i) + ".fdb"), BigFb3Sql(megabytes));
    MakeRealFb3Database(dir / "duza/big.fdb", BigFb3Sql(200));
    const std::string batch = ODSLIFT_BATCH;
    // Every way starts with the page cache written back, so that one way does not pay for the
    // write-back of what the way before it wrote.
    auto run = [&](const std::string& args) {
        fs::remove_all("wynik");
        ::sync();
        return RunTimed(
            {"/bin/sh", "-c", "'" + batch + "' --to 5.0 " + args + " > /dev/null 2>&1"});
    };
    auto window = [&] {
        fs::remove_all("wynik");
        ::sync();
        NullHost host;
        Engine engine(host, dir.Path() + "/");
        const auto a = Clock::now();
        // A batch run is a start and a run: the window checks its kit at its start as the batch
        // does, so both ways pay for it.
        engine.ReportMissingKit();
        engine.AddFolderTree(dir / "dane");
        engine.CheckAll(true);
        StartConversion(engine, host);
        return Seconds(a, Clock::now());
    };
    auto cpuOfChildren = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    double one = 1e9, two = 1e9, engineWay = 1e9, plain = 1e9, verified = 1e9, busy = 0;
    for (int round = 0; round < 6; ++round) {
        // The two ways of a pair take turns in going first.
        if (round % 2 == 0)
            engineWay = std::min(engineWay, window());
        const double cpu = cpuOfChildren();
        const double t = run("dane");
        busy = std::max(busy, (cpuOfChildren() - cpu) / t);
        one = std::min(one, t);
        if (round % 2 == 1)
            engineWay = std::min(engineWay, window());
        two = std::min(two, run("--jobs 2 dane"));
        if (round % 2 == 0)
            plain = std::min(plain, run("duza"));
        verified = std::min(verified, run("--verify duza"));
        if (round % 2 == 1)
            plain = std::min(plain, run("duza"));
    }
    std::printf("batch: 8 x %d MB  --jobs 1 %.2f s  --jobs 2 %.2f s  ratio %.3f (goal <= 0.6)  "
                "one job alone keeps %.2f of the %u cores busy\n",
                megabytes, one, two, two / one, busy, std::thread::hardware_concurrency());
    std::printf("batch: --jobs 1 %.2f s against the window's engine path %.2f s  ratio %.3f (goal "
                "<= 1.02)\n",
                one, engineWay, one / engineWay);
    std::printf("batch: 200 MB  --verify %.2f s against %.2f s without  ratio %.3f\n", verified,
                plain, verified / plain);
}

// The pipelines the program runs for every database of `dir` (its --dry-run), as bash lines:
// each one's output into a file of its own, as the program keeps it.
std::vector<std::string> BashPipelines(const std::string& args) {
    const std::string plan =
        test::Shell("'" + std::string(ODSLIFT_BATCH) + "' " + args + " --dry-run 2>/dev/null");
    std::vector<std::string> lines;
    std::size_t at = 0;
    int n = 0;
    while (at < plan.size()) {
        const auto end = plan.find('\n', at);
        std::string line = plan.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? plan.size() : end + 1;
        const auto c = line.find("  /C set ISC_USER=SYSDBA&& ");
        if (c == std::string::npos)
            continue;
        std::string pipe = "ISC_USER=SYSDBA " + line.substr(c + 27);
        lines.push_back("mkdir -p wynik/dane wynik/mieszane && (" + pipe + ") > wynik/out" +
                        std::to_string(n++) + ".txt 2>&1");
    }
    return lines;
}

void SideBySideBench(int megabytes) {
    if (!RealKitsThere("sidebyside"))
        return;
    RealWorkspace work;
    TempDir& dir = work.dir;
    fs::create_directories("dane");
    fs::create_directories("mieszane");
    for (int i = 0; i < 6; ++i)
        MakeRealFb3Database(dir / ("dane/r" + std::to_string(i) + ".fdb"), BigFb3Sql(megabytes));
    for (int i = 0; i < 5; ++i)
        MakeRealFb3Database(dir / ("mieszane/m" + std::to_string(i) + ".fdb"), BigFb3Sql(20));
    MakeRealFb3Database(dir / "mieszane/z_duza.fdb", BigFb3Sql(200)); // last in name order
    const std::string batch = ODSLIFT_BATCH;
    auto ours = [&](const std::string& folder) {
        fs::remove_all("wynik");
        return RunTimed(
            {"/bin/sh", "-c", "'" + batch + "' --to 3.0 --jobs 2 " + folder + " > /dev/null 2>&1"});
    };
    auto shell = [&](const std::string& folder, int jobs) {
        std::string script;
        for (const auto& l : BashPipelines("--to 3.0 " + folder))
            script += l + "\n";
        WriteFile("pipes.txt", script);
        fs::remove_all("wynik");
        return RunTimed({"/bin/bash", "-c",
                         "tr '\\n' '\\0' < pipes.txt | xargs -0 -P" + std::to_string(jobs) +
                             " -I{} bash -c '{}'"});
    };
    if (BashPipelines("--to 3.0 dane").size() != 6) {
        std::printf("sidebyside: the plan did not list the six pipelines\n");
        return;
    }
    double two = 1e9, bash2 = 1e9, bash1 = 1e9, mixed = 1e9, mixedBash = 1e9;
    for (int round = 0; round < 3; ++round) {
        bash1 = std::min(bash1, shell("dane", 1));
        bash2 = std::min(bash2, shell("dane", 2));
        two = std::min(two, ours("dane"));
        mixedBash = std::min(mixedBash, shell("mieszane", 2));
        mixed = std::min(mixed, ours("mieszane"));
    }
    std::printf(
        "sidebyside: 6 x %d MB 3.0 to 3.0  xargs -P1 %.2f s  xargs -P2 %.2f s (%.3f of -P1)  "
        "--jobs 2 %.2f s  ratio to xargs -P2 %.3f (goal <= 1.02)\n",
        megabytes, bash1, bash2, bash2 / bash1, two, two / bash2);
    std::printf(
        "sidebyside: 200 MB + 5 x 20 MB, the large one last  xargs -P2 in list order %.2f s  "
        "--jobs 2 %.2f s  ratio %.3f (goal <= 0.9)\n",
        mixedBash, mixed, mixed / mixedBash);
}

void FastBench(int megabytes) {
    if (!RealKitsThere("fast"))
        return;
    RealWorkspace work;
    fs::create_directories("duza");
    MakeRealDatabase(4, work.dir / "duza/big.fdb", BigFb3Sql(megabytes));
    const std::string batch = ODSLIFT_BATCH;
    // Each way starts with nothing of the others' still to be written back: the flush of the
    // program's copy would otherwise wait for what the way before it left in the page cache.
    auto run = [&](const std::string& args) {
        fs::remove_all("wynik");
        ::sync();
        return RunTimed(
            {"/bin/sh", "-c", "'" + batch + "' --to 5.0 " + args + " duza > /dev/null 2>&1"});
    };
    auto shell = [&](bool sync) {
        fs::remove("new.fdb");
        ::sync();
        return RunTimed({"/bin/bash", "-c",
                         std::string("cp duza/big.fdb new.fdb && ") +
                             (sync ? "sync new.fdb && " : "") +
                             "ISC_USER=SYSDBA 5_0/bin/gfix -upgrade new.fdb"});
    };
    double fast = 1e9, pipe = 1e9, cp = 1e9, cpSync = 1e9;
    for (int round = 0; round < 3; ++round) {
        cp = std::min(cp, shell(false));
        cpSync = std::min(cpSync, shell(true));
        fast = std::min(fast, run("--fast-upgrade"));
        pipe = std::min(pipe, run(""));
    }
    std::printf("fast: %d MB 4.0 to 5.0  --fast-upgrade %.2f s  bash cp + gfix -upgrade %.2f s  "
                "ratio %.3f (goal <= 1.2)  (cp, sync + gfix %.2f s: ratio %.3f)  the pipe %.2f s: "
                "ratio %.3f\n",
                megabytes, fast, cp, fast / cp, cpSync, fast / cpSync, pipe, fast / pipe);
}

void CheckBench(int megabytes) {
    if (!RealKitsThere("check"))
        return;
    RealWorkspace work;
    fs::create_directories("duza");
    MakeRealFb3Database(work.dir / "duza/big.fdb", BigFb3Sql(megabytes));
    const std::string batch = ODSLIFT_BATCH;
    // Every way starts with the page cache written back, so that one way does not pay for the
    // write-back of what the way before it wrote.
    auto run = [&](const std::string& args) {
        fs::remove_all("wynik");
        ::sync();
        return RunTimed(
            {"/bin/sh", "-c", "'" + batch + "' --to 5.0 " + args + " duza > /dev/null 2>&1"});
    };
    double full = 1e9, check = 1e9;
    for (int round = 0; round < 3; ++round) {
        full = std::min(full, run(""));
        check = std::min(check, run("--check"));
    }
    std::printf("check: %d MB  --check %.2f s against the conversion %.2f s  ratio %.3f (goal <= "
                "0.15)\n",
                megabytes, check, full, check / full);
}

// A database of about `megabytes` in three tables of narrow rows, each table with three indices
// (nine in all): what a restore spends most of its time on (its index phase).
std::string IndexedSql(int megabytes) {
    const int rows = megabytes * 6400; // about 160 bytes a row with its index entries
    std::string sql;
    for (int t = 0; t < 3; ++t) {
        const std::string n = std::to_string(t);
        sql += "CREATE TABLE T" + n +
               " (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, K VARCHAR(36), D TIMESTAMP);\n"
               "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
               std::to_string(rows / 3) + ") DO BEGIN INSERT INTO T" + n +
               " VALUES (:I, MOD(:I * 7919, 1000003), UUID_TO_CHAR(GEN_UUID()), DATEADD(:I "
               "SECOND TO TIMESTAMP '2020-01-01')); I = I + 1; END END^\nSET TERM ;^\nCOMMIT;\n"
               "CREATE INDEX IX_A" +
               n + " ON T" + n +
               " (A);\n"
               "CREATE INDEX IX_K" +
               n + " ON T" + n + " (K);\n";
    }
    return sql;
}

// Seconds of each round, and "min / median / max" of them.
std::string Spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.2f / %.2f / %.2f s", v.front(), v[v.size() / 2], v.back());
    return text;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string Machine() {
    double load = 0;
    if (std::ifstream in("/proc/loadavg"); in)
        in >> load;
    char text[64];
    std::snprintf(text, sizeof text, "%u cores, load %.1f", std::thread::hardware_concurrency(),
                  load);
    return text;
}

// One large 4.0 database to 5.0: the program (whose 5.0 restore has the cores as workers, as the
// unpacked kit allows) against the plain pipe in bash and against the same pipe with -par at
// every core typed by hand.
void ParallelBench(int megabytes, int rounds) {
    if (!RealKitsThere("parallel"))
        return;
    RealWorkspace work;
    fs::create_directories("duza");
    const std::string db = work.dir / "duza/big.fdb";
    MakeRealDatabase(4, db, IndexedSql(megabytes));
    const double size = static_cast<double>(fs::file_size(db)) / (1 << 20);
    const std::string cores = std::to_string(std::thread::hardware_concurrency());
    const std::string batch = ODSLIFT_BATCH;
    auto bash = [&](const std::string& restoreParams) {
        fs::remove("bash.fdb");
        ::sync();
        return RunTimed({"/bin/bash", "-c",
                         "ISC_USER=SYSDBA 4_0/bin/gbak -z -b -g -v -y suppress '" + db +
                             "' stdout| ISC_USER=SYSDBA 5_0/bin/gbak -z -c " + restoreParams +
                             " -v stdin bash.fdb > /dev/null"});
    };
    std::vector<double> ours, plain, byHand;
    for (int round = 0; round < rounds; ++round) {
        plain.push_back(bash(""));
        fs::remove_all("wynik");
        ::sync();
        ours.push_back(
            RunTimed({"/bin/sh", "-c", "'" + batch + "' --to 5.0 duza > /dev/null 2>&1"}));
        byHand.push_back(bash("-par " + cores));
    }
    std::printf("parallel: %.0f MB 4.0 -> 5.0, nine indices, %s, %d rounds (min / median / max)\n"
                "  odslift-batch %s  plain pipe %s  pipe with -par %s by hand %s\n"
                "  against the plain pipe %.3f (goal <= 0.75)  against -par by hand %.3f (goal "
                "<= 1.1)\n",
                size, Machine().c_str(), rounds, Spread(ours).c_str(), Spread(plain).c_str(),
                cores.c_str(), Spread(byHand).c_str(), Median(ours) / Median(plain),
                Median(ours) / Median(byHand));
}

// A 3.0 database to 2.5: the whole way down (its pipe, the rows counted, the source's metadata
// copy and both listings) against its raw pipe in bash.
void WayDownBench(int megabytes, int rounds) {
    if (!RealKitsThere("waydown"))
        return;
    RealWorkspace work;
    fs::create_directories("duza");
    const std::string db = work.dir / "duza/big.fdb";
    MakeRealFb3Database(db, IndexedSql(megabytes));
    const double size = static_cast<double>(fs::file_size(db)) / (1 << 20);
    const std::string batch = ODSLIFT_BATCH;
    std::vector<double> ours, pipe;
    for (int round = 0; round < rounds; ++round) {
        fs::remove("bash.fdb");
        ::sync();
        pipe.push_back(RunTimed({"/bin/bash", "-c",
                                 "ISC_USER=SYSDBA 3_0/bin/gbak25 -z -b -g -v -y suppress '" + db +
                                     "' stdout| ISC_USER=SYSDBA 2_5/bin/gbak -z -c -v stdin "
                                     "bash.fdb > /dev/null"}));
        fs::remove_all("wynik");
        ::sync();
        ours.push_back(
            RunTimed({"/bin/sh", "-c",
                      "'" + batch + "' --to 2.5 --password-env HOME duza > /dev/null 2>&1"}));
    }
    std::printf("waydown: %.0f MB 3.0 -> 2.5, %s, %d rounds (min / median / max)\n"
                "  odslift-batch %s  raw pipe %s  ratio %.3f (goal <= 1.3)\n",
                size, Machine().c_str(), rounds, Spread(ours).c_str(), Spread(pipe).c_str(),
                Median(ours) / Median(pipe));
}

// `count` 3.0 databases of `megabytes` each to 5.0, one at a time: odslift-batch against the
// same pipes (its own --dry-run's) in a bash loop, one after the other.
void SeriesBench(const char* name, int count, int megabytes, int rounds) {
    if (!RealKitsThere(name))
        return;
    RealWorkspace work;
    fs::create_directories("dane");
    for (int i = 0; i < count; ++i)
        MakeRealFb3Database(work.dir / ("dane/s" + std::to_string(i) + ".fdb"),
                            BigFb3Sql(megabytes));
    std::string script;
    for (const auto& l : BashPipelines("--to 5.0 dane"))
        script += l + "\n";
    WriteFile("pipes.sh", script);
    if (BashPipelines("--to 5.0 dane").size() != static_cast<std::size_t>(count)) {
        std::printf("%s: the plan did not list the %d pipelines\n", name, count);
        return;
    }
    const std::string batch = ODSLIFT_BATCH;
    std::vector<double> ours, loop;
    for (int round = 0; round < rounds; ++round) {
        // The two ways take turns in going first.
        for (int way = 0; way < 2; ++way) {
            fs::remove_all("wynik");
            ::sync();
            if ((way + round) % 2 == 0)
                loop.push_back(RunTimed({"/bin/bash", "pipes.sh"}));
            else
                ours.push_back(
                    RunTimed({"/bin/sh", "-c", "'" + batch + "' --to 5.0 dane > /dev/null 2>&1"}));
        }
    }
    std::printf("%s: %d x %d MB 3.0 -> 5.0 one at a time, %s, %d rounds (min / median / max)\n"
                "  odslift-batch %s  the same pipes in a bash loop %s  ratio %.3f\n",
                name, count, megabytes, Machine().c_str(), rounds, Spread(ours).c_str(),
                Spread(loop).c_str(), Median(ours) / Median(loop));
}

} // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "all";
    const double arg = argc > 2 ? std::atof(argv[2]) : 0;
    if (what == "pipeline" || what == "all")
        Pipeline(arg > 0 ? arg : 2);
    if (what == "probe" || what == "all")
        Probe(arg > 0 ? static_cast<int>(arg) : 500);
    if (what == "filter" || what == "all")
        Filter();
    if (what == "scan" || what == "all")
        Scan(arg > 0 ? static_cast<int>(arg) : 2000);
    if (what == "batch") {
        BatchBench(arg > 0 ? static_cast<int>(arg) : 30);
        return 0;
    }
    if (what == "parallel") {
        ParallelBench(arg > 0 ? static_cast<int>(arg) : 400, 3);
        return 0;
    }
    if (what == "waydown") {
        WayDownBench(arg > 0 ? static_cast<int>(arg) : 100, 3);
        return 0;
    }
    if (what == "single") {
        // Goal: within 1.10 of the bare pipe.
        SeriesBench("single", 1, arg > 0 ? static_cast<int>(arg) : 30, 7);
        return 0;
    }
    if (what == "series") {
        // Goal: within 1.05 of the bash loop.
        SeriesBench("series", 20, arg > 0 ? static_cast<int>(arg) : 5, 3);
        return 0;
    }
    if (what == "fast") {
        FastBench(arg > 0 ? static_cast<int>(arg) : 240);
        return 0;
    }
    if (what == "check") {
        CheckBench(arg > 0 ? static_cast<int>(arg) : 200);
        return 0;
    }
    if (what == "sidebyside") {
        SideBySideBench(arg > 0 ? static_cast<int>(arg) : 40);
        return 0;
    }
    if (what == "output") {
        Output(arg > 0 ? static_cast<int>(arg) : 300);
        return 0;
    }
    if (what == "real") {
        Real(arg > 0 ? static_cast<int>(arg) : 200);
        return 0;
    }
    if (what == "convert") {
        Convert(arg > 0 ? static_cast<int>(arg) : 50);
    } else if (what == "all") {
        // Each in a process of its own, so that its peak memory is its own.
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        for (const char* mb : {"50", "200"})
            if (std::system(("'" + self + "' convert " + mb).c_str()) != 0)
                return 1;
        if (std::system(("'" + self + "' output 300").c_str()) != 0 ||
            std::system(("'" + self + "' real 200").c_str()) != 0 ||
            std::system(("'" + self + "' batch 30").c_str()) != 0 ||
            std::system(("'" + self + "' sidebyside 40").c_str()) != 0 ||
            std::system(("'" + self + "' check 200").c_str()) != 0 ||
            std::system(("'" + self + "' fast 240").c_str()) != 0 ||
            std::system(("'" + self + "' parallel 400").c_str()) != 0 ||
            std::system(("'" + self + "' waydown 100").c_str()) != 0)
            return 1;
    }
    return 0;
}
