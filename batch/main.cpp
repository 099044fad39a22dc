// odslift-batch: the conversion of the window's "Konwertuj" from a shell, without a display:
// the same engine, plan, results folder and commands, with conversions side by side, a check
// of every result and a report a script can read.
#include "engine/Engine.h"
#include "engine/StepDiagnosis.h"
#include "engine/ToolPaths.h"
#include "engine/VersionProbe.h"
#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace odslift;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int ExitConverted = 0, ExitFailed = 1, ExitUsage = 2, ExitInterrupted = 130;
constexpr const char* Version = "odslift-batch 0.1.0";

const char* const Help =
    "Usage: odslift-batch --to VERSION [OPTION]... [PATH]...\n"
    "Converts Firebird databases to another on-disk structure with the gbak tools of the kit:\n"
    "the backup of the source's version piped into the restore of the target's. The results\n"
    "go to the folder wynik of the working directory, below it as the sources lie below their\n"
    "common folder.\n"
    "\n"
    "PATH is a database file or a folder, searched with its subfolders (plain files named\n"
    "*.fd*, links not followed). Without PATH the working directory and its folders 2_5, 3_0,\n"
    "4_0 and 5_0 are searched. Files that the probe (5_0/bin/gstat -h) does not recognise are\n"
    "listed as skipped.\n"
    "\n"
    "  --to VERSION           2.5, 3.0, 4.0 or 5.0: the target (required)\n"
    "  --backup-params TEXT   extra gbak switches for the backup (default: none)\n"
    "  --restore-params TEXT  extra gbak switches for the restore (default: -fix_fss_m WIN1250)\n"
    "  --backup-log           the backup writes <output>_BACKUP.log beside each result\n"
    "  --copy-users           after the databases, carry the accounts of SECURITY.FDB into the\n"
    "                         target's security database (targets 3.0 to 5.0)\n"
    "  --pass-file            with --copy-users and a Firebird 2 SECURITY.FDB in the working\n"
    "                         directory: keep the transfer script's output in wynik/pass.txt\n"
    "  --password-env NAME    for 2.5: the running 2.5 server's SYSDBA password is in the\n"
    "                         environment variable NAME; without it, it is asked for on the\n"
    "                         terminal. It never appears on a command line or in a log.\n"
    "  --kit DIR              work in DIR, the folder that holds 2_5, 3_0, 4_0 and 5_0 (the\n"
    "                         tools are named relative to it, so wynik is made there too);\n"
    "                         default: the working directory\n"
    "  --clean                empty an existing wynik first; without it a wynik that is not\n"
    "                         empty stops the run before anything is written\n"
    "  --dry-run              print the plan (source, generation, output, command) and run\n"
    "                         nothing; nothing is deleted or created\n"
    "  --jobs N               convert N databases side by side (default 1)\n"
    "  --verify               check each result: its generation must be the target's, and\n"
    "                         every table must hold as many rows as in the source\n"
    "  --report FILE          one JSON object per line and database, and a last one with the\n"
    "                         totals\n"
    "  --verbose              the tools' output on standard output too\n"
    "  --help                 this text\n"
    "  --version              the program's version\n"
    "\n"
    "The tools' output goes to wynik/odslift-batch.log, in one block per database, in list\n"
    "order. Exit status: 0 every database converted (and verified), 1 any failed, 2 bad usage\n"
    "or a refused run, 130 interrupted (Ctrl+C ends every running tool).\n";

struct Options {
    int target = -1;
    std::string backupParams, restoreParams = "-fix_fss_m WIN1250";
    bool backupLog = false, copyUsers = false, passFile = false, clean = false, dryRun = false;
    bool verify = false, verbose = false;
    std::string passwordEnv, kit, report;
    int jobs = 1;
    std::vector<std::string> paths;
};

const char* const TargetNames[] = {"2.5", "3.0", "4.0", "5.0"};

int Usage(const std::string& message) {
    std::fprintf(stderr, "odslift-batch: %s\nTry 'odslift-batch --help' for more information.\n",
                 message.c_str());
    return ExitUsage;
}

// Parses the command line; a status to exit with when the run does not go on.
std::optional<int> Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        bool hasValue = false;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            hasValue = true;
        }
        auto take = [&]() -> std::optional<std::string> {
            if (hasValue)
                return value;
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        auto need = [&](const char* what) -> std::optional<std::string> {
            auto v = take();
            if (!v)
                Usage(std::string("option '") + a + "' requires " + what);
            return v;
        };
        if (a == "--help") {
            std::fputs(Help, stdout);
            return ExitConverted;
        } else if (a == "--version") {
            std::printf("%s\n", Version);
            return ExitConverted;
        } else if (a == "--to") {
            const auto v = need("a version");
            if (!v)
                return ExitUsage;
            for (int t = 0; t < 4; ++t)
                if (*v == TargetNames[t])
                    o.target = t;
            if (o.target < 0)
                return Usage("'" + *v + "' is not a target: 2.5, 3.0, 4.0 or 5.0");
        } else if (a == "--backup-params" || a == "--restore-params" || a == "--password-env" ||
                   a == "--kit" || a == "--report") {
            const auto v = need("an argument");
            if (!v)
                return ExitUsage;
            (a == "--backup-params"    ? o.backupParams
             : a == "--restore-params" ? o.restoreParams
             : a == "--password-env"   ? o.passwordEnv
             : a == "--kit"            ? o.kit
                                       : o.report) = *v;
        } else if (a == "--jobs") {
            const auto v = need("a number");
            if (!v)
                return ExitUsage;
            char* end = nullptr;
            const long n = std::strtol(v->c_str(), &end, 10);
            if (v->empty() || *end != '\0' || n < 1 || n > 64)
                return Usage("'" + *v + "' is not a number of jobs from 1 to 64");
            o.jobs = static_cast<int>(n);
        } else if (a == "--backup-log" || a == "--copy-users" || a == "--pass-file" ||
                   a == "--clean" || a == "--dry-run" || a == "--verify" || a == "--verbose") {
            if (hasValue)
                return Usage("option '" + a + "' takes no argument");
            (a == "--backup-log"   ? o.backupLog
             : a == "--copy-users" ? o.copyUsers
             : a == "--pass-file"  ? o.passFile
             : a == "--clean"      ? o.clean
             : a == "--dry-run"    ? o.dryRun
             : a == "--verify"     ? o.verify
                                   : o.verbose) = true;
        } else if (a == "--") {
            for (++i; i < argc; ++i)
                o.paths.emplace_back(argv[i]);
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option '" + a + "'");
        } else {
            o.paths.push_back(a);
        }
    }
    if (o.target < 0)
        return Usage("the target is missing: --to 2.5, 3.0, 4.0 or 5.0");
    if (o.copyUsers && o.target == 0)
        return Usage("--copy-users needs a target of 3.0 to 5.0");
    return std::nullopt;
}

// ---- the host: the log goes to wynik/odslift-batch.log ------------------------------------

class BatchHost : public IEngineHost {
public:
    bool verbose = false;
    bool refused = false;
    // Set once wynik is the run's own (emptied or new): the log file goes there from then on.
    bool resultsReady = false;

    void AppendLog(const std::string& text) override {
        pending_ += text + "\n";
        if (verbose)
            std::fwrite((text + "\n").data(), 1, text.size() + 1, stdout);
        Flush();
    }
    void ProcessPendingEvents() override {}
    void SetBusy(bool) override {}
    void SetWaitCursor(bool) override {}
    // On a terminal, the running database's line, redrawn in place twice a second.
    void KeepAlive(const TRunProgress& p) override {
        if (!terminal || p.database == 0 || Clock::now() - lastStatus_ < std::chrono::milliseconds(500))
            return;
        lastStatus_ = Clock::now();
        char line[160];
        std::snprintf(line, sizeof line, "%s %.1f MB %.0f s", p.path.c_str(),
                      static_cast<double>(p.outputBytes) / (1 << 20),
                      std::chrono::duration<double>(Clock::now() - p.databaseStart).count());
        std::printf("\r%-100.100s\r", line);
        std::fflush(stdout);
        statusShown = true;
    }
    // Clears the status line before a plain line is printed.
    void ClearStatus() {
        if (statusShown)
            std::printf("\r%-100s\r", "");
        statusShown = false;
    }
    bool terminal = false, statusShown = false;
    void ShowMessageBox(const std::string& caption, const std::string& text,
                        MessageIcon icon) override {
        std::fprintf(stderr, "odslift-batch: %s: %s\n", caption.c_str(), text.c_str());
        if (icon == MessageIcon::Warning && caption == "Konwersja przerwana")
            refused = true;
    }
    // The log file is written once wynik exists; what comes before waits for it.
    void Flush() {
        if (pending_.empty() || !resultsReady)
            return;
        if (!log_.is_open())
            log_.open(fs::path(ResultsPath("odslift-batch.log")), std::ios::binary | std::ios::app);
        log_ << pending_;
        log_.flush();
        pending_.clear();
    }
    void Discard() { pending_.clear(); }

private:
    std::string pending_;
    std::ofstream log_;
    Clock::time_point lastStatus_;
};

// ---- Ctrl+C ---------------------------------------------------------------------------------

std::atomic<bool> interrupted{false};
TCommandRunner* runnerToStop = nullptr;

extern "C" void OnInterrupt(int) {
    interrupted = true;
    if (runnerToStop)
        runnerToStop->RequestStop();
}

// ---- verification ---------------------------------------------------------------------------

const char* const RowCountScript =
    "-- odslift: count rows\n"
    "SET LIST ON;\n"
    "SET TERM ^;\n"
    "EXECUTE BLOCK RETURNS (T VARCHAR(252), N BIGINT) AS\n"
    "BEGIN\n"
    "  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS\n"
    "      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1 INTO :T DO\n"
    "  BEGIN\n"
    "    EXECUTE STATEMENT 'SELECT COUNT(*) FROM \"' || REPLACE(T, '\"', '\"\"') || '\"' INTO :N;\n"
    "    SUSPEND;\n"
    "  END\n"
    "END^\n"
    "SET TERM ;^\n";

std::string KitFolder(int folderIndex) { // 2: 2_5, 3: 3_0, ...
    return folderIndex == 2 ? "2_5" : std::to_string(folderIndex) + "_0";
}

// The generation a target writes, as the probe tells it.
VersionCode CodeOfTarget(int target) { return target + 2; }
// The kit folder whose tools read a database of `code`.
int FolderOfCode(VersionCode code) { return code <= 2 ? 2 : code; }

std::optional<std::map<std::string, long long>> CountRows(TCommandRunner& runner, int folder,
                                                          const std::string& script,
                                                          const std::string& db) {
    const std::string isql = KitFolder(folder) + PathSeparator(HostOs) + "bin" +
                             PathSeparator(HostOs) +
                             (HostOs == OsType::Windows ? "isql.exe" : "isql");
    TLineList lines;
    const ToolRunResult r = runner.RunToolCommand(
        " /C set ISC_USER=SYSDBA&& \"" + isql + "\" -q -ch UTF8 -i \"" + script + "\" \"" +
            PathForCommand(db) + "\"",
        false, &lines);
    if (!r.started || r.exitStatus != 0)
        return std::nullopt;
    std::map<std::string, long long> counts;
    std::string table;
    for (const auto& l : lines) {
        if (l.rfind("T ", 0) == 0)
            table = l.substr(l.find_first_not_of(' ', 1));
        else if (l.rfind("N ", 0) == 0 && !table.empty())
            counts[table] = std::atoll(l.c_str() + 2);
    }
    return counts;
}

struct Checks {
    bool run = false;
    std::string ods, rows; // "ok" or what failed
};

// Both checks of a converted database; the reason of the first that failed, or empty.
std::string Verify(TEngine& engine, const TConversionStep& step, int target,
                   const std::string& script, Checks& checks) {
    checks.run = true;
    const VersionCode got = engine.ProbeDatabaseVersion(step.command.outputPath);
    checks.ods = got == CodeOfTarget(target)
                     ? "ok"
                     : "the result probes as FB" + std::to_string(got) + ", not FB" +
                           std::to_string(CodeOfTarget(target));
    const auto before = CountRows(engine.Runner, FolderOfCode(step.code), script, step.path);
    const auto after = CountRows(engine.Runner, target + 2, script, step.command.outputPath);
    if (!before || !after) {
        checks.rows = std::string("the rows could not be counted with the ") +
                      (!before ? "source's" : "target's") + " isql";
    } else {
        checks.rows = "ok";
        for (const auto& [table, n] : *before) {
            const auto it = after->find(table);
            const long long m = it == after->end() ? -1 : it->second;
            if (m != n) {
                checks.rows = "table " + table + ": " + std::to_string(n) + " rows in the source, " +
                              (m < 0 ? std::string("missing") : std::to_string(m)) + " in the result";
                break;
            }
        }
    }
    if (checks.ods != "ok")
        return checks.ods;
    return checks.rows != "ok" ? checks.rows : std::string();
}

// ---- the report -----------------------------------------------------------------------------

std::string Json(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else
            out += c;
    }
    return out + "\"";
}

struct Record {
    std::string source, output, status, reason;
    VersionCode code = 0;
    int exitStatus = -1;
    double seconds = 0;
    long long bytes = 0;
    Checks checks;
};

Record Skipped(const std::string& path, const std::string& reason) {
    Record r;
    r.source = path;
    r.status = "skipped";
    r.reason = reason;
    return r;
}

std::string ReportLine(const Record& r, int target) {
    std::ostringstream o;
    o << "{\"source\":" << Json(r.source) << ",\"generation\":"
      << (r.code ? Json("FB" + std::to_string(r.code)) : std::string("null"))
      << ",\"target\":" << Json(TargetNames[target]) << ",\"output\":"
      << (r.output.empty() ? std::string("null") : Json(r.output)) << ",\"status\":" << Json(r.status)
      << ",\"exitStatus\":" << r.exitStatus << ",\"seconds\":" << r.seconds
      << ",\"bytes\":" << r.bytes;
    if (!r.reason.empty())
        o << ",\"reason\":" << Json(r.reason);
    if (r.checks.run)
        o << ",\"checks\":{\"generation\":" << Json(r.checks.ods) << ",\"rows\":" << Json(r.checks.rows)
          << "}";
    o << "}";
    return o.str();
}

// ---- the run --------------------------------------------------------------------------------

struct Job {
    TConversionStep step;
    platform::ProcessResult result;
    bool done = false;
    Clock::time_point start, end;
};

} // namespace

int main(int argc, char** argv) {
    platform::EnsureStandardDescriptors();
    Options o;
    if (const auto status = Parse(argc, argv, o))
        return *status;
    if (!platform::GetEnv("COMSPEC"))
        platform::SetEnv("COMSPEC", platform::DefaultInterpreter(platform::ProgramFolder()));

    // The sources are named before the working directory moves to the kit.
    for (auto& p : o.paths)
        p = platform::FullPath(p);
    const std::string reportFile = o.report.empty() ? std::string() : platform::FullPath(o.report);
    if (!o.kit.empty()) {
        std::error_code ec;
        fs::current_path(fs::path(o.kit), ec);
        if (ec)
            return Usage("cannot work in '" + o.kit + "': " + platform::SystemErrorText(ec));
    }

    BatchHost host;
    host.verbose = o.verbose;
    host.terminal = platform::StdoutIsTerminal();
    TEngine engine(host, platform::FullPath(".") + PathSeparator(HostOs));
    engine.OpenFolder = [](const std::string&) {};
    engine.Settings.Target = o.target;
    engine.Catalogue.ApplyTarget(o.target);
    engine.Settings.WriteBackupLog = o.backupLog;
    ProgramSwitches().BackupParams = o.backupParams;
    ProgramSwitches().RestoreParams = o.restoreParams;
    if (!TEngine::KitPresent()) {
        std::fprintf(stderr, "odslift-batch: %s holds no Firebird kit (%s); see --kit\n",
                     platform::FullPath(".").c_str(), KitPath(5, "gstat").c_str());
        return ExitUsage;
    }

    // What is offered, and what is skipped and why.
    std::vector<Record> skipped;
    engine.OnOffered = [&](const std::string& path, AddOutcome outcome) {
        if (outcome == AddOutcome::NotRecognised)
            skipped.push_back(
                Skipped(path, "not recognised as a database by " + KitPath(5, "gstat") + " -h"));
    };
    if (o.paths.empty()) {
        engine.ScanProgramFolders();
    } else {
        for (const auto& p : o.paths) {
            if (platform::DirectoryExists(p)) {
                engine.AddFolderTree(p);
            } else if (engine.Catalogue.AddDatabase(p) == AddOutcome::NotRecognised) {
                skipped.push_back(Skipped(
                    p, platform::FileExists(p)
                           ? "not recognised as a database by " + KitPath(5, "gstat") + " -h"
                           : "not a plain file"));
            }
        }
    }
    engine.Catalogue.CheckAll(true);
    for (int i = 0; i < engine.Catalogue.Count(); ++i) {
        const auto& e = engine.Catalogue.Entry(i);
        if (!e.Enabled)
            skipped.push_back(Skipped(e.Path(), "a Firebird " +
                                                    std::string(e.Code == 4 ? "4.0" : "5.0") +
                                                    " database cannot be converted to 2.5"));
    }
    for (const auto& s : skipped)
        std::printf("skipped %s: %s\n", s.source.c_str(), s.reason.c_str());

    // The 2.5 server's password, for the downgrades of newer generations only.
    bool needsPassword = false;
    for (int i = 0; i < engine.Catalogue.Count(); ++i)
        needsPassword |= o.target == 0 && engine.Catalogue.Entry(i).Enabled &&
                         engine.Catalogue.Entry(i).Code != 2;
    if (needsPassword && !o.dryRun) {
        std::optional<std::string> password;
        if (!o.passwordEnv.empty())
            password = platform::GetEnv(o.passwordEnv);
        else
            password = platform::ReadSecretFromTerminal(
                "Hasło użytkownika SYSDBA uruchomionego serwera Firebird 2.5: ");
        if (!password)
            return Usage(o.passwordEnv.empty()
                             ? "the 2.5 server's password is needed: give --password-env NAME or "
                               "run on a terminal"
                             : "the environment variable " + o.passwordEnv + " is not set");
        engine.Settings.FPassword25 = *password;
    }

    // The copy-users rule, as the window applies it.
    if (o.copyUsers) {
        const TCopyUsersDecision d = engine.CopyUsersRule(true);
        if (d.ShowUnavailable)
            return Usage("--copy-users needs a listed SECURITY.FDB in the working directory");
        engine.Settings.CopyUsers = d.CopyUsers;
        engine.Settings.WritePassFile = d.PassFileAllowed && o.passFile;
    }

    const std::string results(ResultsFolderName);
    if (o.dryRun) {
        // The plan, computed and never laid out.
        const auto layout = outputplan::PlanOutput(engine.SelectedDirectories(), HostOs);
        for (int i = 0; i < engine.Catalogue.Count(); ++i) {
            const auto& e = engine.Catalogue.Entry(i);
            if (!e.Checked || !e.Enabled)
                continue;
            const auto dir = layout.plan.find(TEngine::EntryDirectory(e.Path()));
            const VersionCode code = engine.ProbeDatabaseVersion(e.Path());
            const TConversionCommand c =
                dir == layout.plan.end()
                    ? TConversionCommand{}
                    : ComposeConversionCommand(e.Path(), dir->second, code, engine.Settings,
                                               ProgramSwitches());
            std::printf("%s  FB%d  %s  /C %s\n", e.Path().c_str(), code,
                        c.outputPath.empty() ? "-" : c.outputPath.c_str(), c.commandText.c_str());
        }
        host.Discard();
        return ExitConverted;
    }

    // One run per working folder, held to the end: a second one would empty wynik under this.
    const auto runLock = engine.TakeRunLock();
    if (!runLock)
        return ExitUsage;
    // Nothing is emptied without --clean.
    std::error_code ec;
    if (!o.clean && fs::is_directory(fs::path(results), ec) &&
        !fs::is_empty(fs::path(results), ec)) {
        std::fprintf(stderr,
                     "odslift-batch: %s is not empty; give --clean to empty it first (nothing "
                     "was written)\n",
                     platform::FullPath(results).c_str());
        return ExitUsage;
    }
    if (!engine.CheckRunAllowed() || !engine.ClearResultsFolder())
        return ExitUsage;
    engine.FDictionary = engine.BuildOutputPlan(engine.SelectedDirectories());
    host.resultsReady = true;
    host.Flush();

    runnerToStop = &engine.Runner;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    std::string script;
    if (o.verify) {
        script = (fs::temp_directory_path() /
                  ("odslift-verify-" + std::to_string(static_cast<long long>(
                                           std::chrono::system_clock::now().time_since_epoch().count())) +
                   ".sql"))
                     .string();
        std::ofstream(script, std::ios::binary) << RowCountScript;
    }

    std::vector<Record> records;
    int total = 0;
    for (int i = 0; i < engine.Catalogue.Count(); ++i)
        total += engine.Catalogue.Entry(i).Checked && engine.Catalogue.Entry(i).Enabled;
    auto settle = [&](const TConversionStep& step, TStepOutcome& outcome, double seconds) {
        Record r;
        r.source = step.path;
        r.code = step.code;
        r.output = step.command.outputPath;
        r.exitStatus = outcome.code;
        r.seconds = seconds;
        r.bytes = outcome.converted ? std::max(0LL, platform::FileSize(r.output)) : 0;
        r.status = outcome.converted ? "converted" : "failed";
        if (!outcome.converted)
            r.reason = outcome.reason;
        if (outcome.converted && o.verify) {
            const std::string reason = Verify(engine, step, o.target, script, r.checks);
            if (!reason.empty()) {
                r.status = "verify-failed";
                r.reason = reason;
                outcome.converted = false;
                outcome.notes.push_back("Sprawdzenie wyniku nie powiodło się: " + reason);
            }
        }
        host.ClearStatus();
        std::printf("[%zu/%d] %s %s%s\n", records.size() + 1, total, r.status.c_str(),
                    step.path.c_str(), r.reason.empty() ? "" : (": " + r.reason).c_str());
        std::fflush(stdout);
        records.push_back(std::move(r));
    };

    if (o.jobs == 1) {
        // Exactly the window's sequence.
        Clock::time_point started = Clock::now();
        int number = 0;
        engine.OnStepStart = [&](const std::string& path) {
            host.ClearStatus();
            std::printf("[%d/%d] start %s\n", ++number, total, path.c_str());
            std::fflush(stdout);
            started = Clock::now();
        };
        engine.OnStepDone = [&](const TConversionStep& step, TStepOutcome& outcome) {
            settle(step, outcome,
                   std::chrono::duration<double>(Clock::now() - started).count());
        };
        engine.RunConversions();
    } else {
        // Every step prepared in list order on this thread, the pipelines on N threads, the
        // blocks written in list order as they come.
        std::vector<Job> jobs;
        for (int i = 0; i < engine.Catalogue.Count(); ++i) {
            const auto& e = engine.Catalogue.Entry(i);
            if (e.Checked && e.Enabled)
                jobs.push_back({engine.BeginStep(e.Path()), {}, false, {}, {}});
        }
        std::mutex m;
        std::condition_variable cv;
        std::size_t next = 0;
        const std::string comspec = platform::GetEnv("COMSPEC").value_or("");
        platform::RunControl control;
        control.stopRequested = [] { return interrupted.load(); };
        auto worker = [&] {
            for (;;) {
                std::size_t k;
                {
                    std::lock_guard<std::mutex> lock(m);
                    while (next < jobs.size() &&
                           (!jobs[next].step.run || jobs[next].step.command.commandText.empty()))
                        ++next;
                    if (next >= jobs.size() || interrupted)
                        return;
                    k = next++;
                    jobs[k].start = Clock::now();
                    std::printf("[%zu/%d] start %s\n", k + 1, total, jobs[k].step.path.c_str());
                    std::fflush(stdout);
                }
                auto result = platform::RunCommandLine(comspec + " /C " + jobs[k].step.command.commandText,
                                                       jobs[k].step.command.environmentAdditions,
                                                       &control);
                std::lock_guard<std::mutex> lock(m);
                jobs[k].result = std::move(result);
                jobs[k].end = Clock::now();
                jobs[k].done = true;
                cv.notify_all();
            }
        };
        std::vector<std::thread> pool;
        for (int t = 0; t < o.jobs; ++t)
            pool.emplace_back(worker);
        TRunSummary summary;
        const bool terminal = platform::StdoutIsTerminal();
        for (auto& job : jobs) {
            if (interrupted && !job.done && job.start == Clock::time_point{}) {
                summary.stopped = true;
                break;
            }
            for (const auto& l : TEngine::BlockHead(job.step.path))
                host.AppendLog(l);
            for (const auto& l : job.step.notes)
                host.AppendLog(l);
            ToolRunResult run;
            if (job.step.run && job.step.command.commandText.empty()) {
                // As the window does: the interpreter is given the empty command.
                run = engine.Runner.RunToolCommand(" /C ", true);
            } else if (job.step.run) {
                std::unique_lock<std::mutex> lock(m);
                while (!job.done) {
                    cv.wait_for(lock, std::chrono::milliseconds(500));
                    if (terminal && !job.done) {
                        // One status line for the running jobs, redrawn in place.
                        std::string line;
                        for (const auto& j : jobs)
                            if (j.start != Clock::time_point{} && !j.done)
                                line += j.step.path + " " +
                                        Megabytes(std::max(0LL, platform::FileSize(j.step.command.outputPath))) +
                                        " " +
                                        std::to_string(static_cast<long long>(
                                            std::chrono::duration<double>(Clock::now() - j.start).count())) +
                                        " s  ";
                        std::printf("\r%-100.100s\r", line.c_str());
                        std::fflush(stdout);
                    }
                }
                if (terminal)
                    std::printf("\r%-100s\r", "");
                lock.unlock();
                run = engine.Runner.ReportRun(std::move(job.result), true);
            }
            TStepOutcome outcome = engine.FinishStep(job.step, run);
            ++summary.taken;
            settle(job.step, outcome,
                   job.done ? std::chrono::duration<double>(job.end - job.start).count() : 0);
            for (const auto& note : outcome.notes)
                host.AppendLog(note);
            if (outcome.converted)
                ++summary.converted;
            else
                summary.failures.push_back({outcome.code, job.step.path, outcome.reason});
            if (run.stopped)
                summary.stopped = true;
        }
        for (auto& t : pool)
            t.join();
        // Steps prepared but never started keep no marker.
        for (auto& job : jobs)
            if (!job.done && !job.step.marker.empty())
                platform::RemoveFile(job.step.marker);
        summary.stopped |= interrupted.load();
        if (!summary.stopped && engine.Settings.CopyUsers)
            summary.transferFailures = engine.TransferUsers();
        engine.WriteSummary(summary);
    }
    if (!script.empty())
        fs::remove(script, ec);

    // The report and the totals.
    int converted = 0, failed = 0;
    for (const auto& r : records)
        (r.status == "converted" ? converted : failed)++;
    if (!reportFile.empty()) {
        std::ofstream report(fs::path(reportFile), std::ios::binary | std::ios::trunc);
        for (const auto& r : records)
            report << ReportLine(r, o.target) << "\n";
        for (const auto& r : skipped)
            report << ReportLine(r, o.target) << "\n";
        report << "{\"totals\":{\"converted\":" << converted << ",\"failed\":" << failed
               << ",\"skipped\":" << skipped.size() << ",\"interrupted\":"
               << (interrupted ? "true" : "false") << "}}\n";
    }
    std::printf("converted %d of %zu, failed %d, skipped %zu%s\n", converted, records.size(), failed,
                skipped.size(), interrupted ? ", interrupted" : "");
    if (interrupted)
        return ExitInterrupted;
    return failed == 0 && !host.refused ? ExitConverted : ExitFailed;
}
