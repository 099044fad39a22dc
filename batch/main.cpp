// odslift-batch: the conversion of the window's "Konwertuj" from a shell, without a display:
// the same engine, plan, results folder and commands, with conversions side by side, a check
// of every result and a report a script can read. This file only wires the pieces together.
#include "BatchHost.h"
#include "Options.h"
#include "Report.h"
#include "engine/Engine.h"
#include "engine/ToolPaths.h"
#include "engine/Versions.h"
#include "platform/Platform.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::batch;

namespace {

// ---- Ctrl+C ---------------------------------------------------------------------------------

std::atomic<bool> interrupted{false};
TCommandRunner* runnerToStop = nullptr;

extern "C" void OnInterrupt(int) {
    interrupted = true;
    if (runnerToStop)
        runnerToStop->RequestStop();
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "odslift-batch: %s\nTry 'odslift-batch --help' for more information.\n",
                 message.c_str());
    return ExitUsage;
}

// A name as one line of output: a line break or a tab in it is written as \n, \r or \t.
std::string OneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

const char* const UnsafeName =
    HostOs == OsType::Windows
        ? "its name holds a double quote, a control character or %, which cannot be passed safely to a command"
        : "its name holds a double quote or a control character, which cannot be passed safely to a command";

// Why a file the probe did not recognise was not, where the name itself says so before the tool.
std::string WhyNotRecognised(const std::string& path, const std::string& otherwise) {
    switch (TEngine::WhyNotRecognised(path)) {
    case TEngine::NameProblem::None:
        break;
    case TEngine::NameProblem::Unsafe:
        return UnsafeName;
    case TEngine::NameProblem::Missing:
        return "no such file";
    case TEngine::NameProblem::NotAPlainFile:
        return "not a plain file";
    case TEngine::NameProblem::TrailingBlank:
        return "its name ends in a blank, which the Firebird tools cut off, so they look for another file";
    case TEngine::NameProblem::NotUtf8ElsewhereOnDisk:
        return "its name is not UTF-8, which the Firebird tools refuse, and it lies on another file system "
               "than the working folder, so it cannot be given a second name there: rename it or move it to "
               "the working folder's disk";
    }
    return otherwise;
}

} // namespace

int main(int argc, char** argv) {
    platform::EnsureStandardDescriptors();
    Options o;
    {
        const ParseOutcome parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), o);
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        if (parsed.exitStatus)
            return *parsed.exitStatus;
    }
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
    const std::string results(ResultsFolderName);
    engine.SetTarget(o.target);
    engine.Settings.WriteBackupLog = o.backupLog;
    engine.Settings.Switches.BackupParams = o.backupParams;
    engine.Settings.Switches.RestoreParams = o.restoreParams;
    // A refused run says why on standard error and, once the report's name is known to be
    // safe to write, in the report too, so that no script reads an earlier run's success.
    bool reportWritable = false;
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "odslift-batch: %s\n", why.c_str());
        if (reportWritable)
            if (const auto ec = WriteReport(reportFile, RefusedLine(why) + "\n"))
                std::fprintf(stderr, "odslift-batch: cannot write the report %s: %s\n", reportFile.c_str(),
                             platform::SystemErrorText(ec).c_str());
        return ExitUsage;
    };
    if (!TEngine::KitPresent()) {
        std::fprintf(stderr, "odslift-batch: %s holds no Firebird kit (%s); see --kit\n",
                     platform::FullPath(".").c_str(), ProbeToolPath().c_str());
        return ExitUsage;
    }
    // Present is not enough: a gstat that does not run would make every file "not recognised".
    if (const auto problem = engine.KitProblem()) {
        std::fprintf(stderr, "odslift-batch: %s cannot be run (%s): without it no database is recognised\n",
                     ProbeToolPath().c_str(), problem->c_str());
        return ExitUsage;
    }

    // What is offered, and what is skipped and why.
    const std::string notRecognised = "not recognised as a database by " + ProbeToolPath() + " -h";
    std::vector<Record> skipped;
    auto offered = [&](const std::string& path, AddOutcome outcome) {
        if (outcome == AddOutcome::NotRecognised) {
            skipped.push_back(Skipped(path, WhyNotRecognised(path, notRecognised)));
        } else if (outcome == AddOutcome::AlreadyListed && !engine.Catalogue.SameAs().empty()) {
            skipped.push_back(Skipped(path, "the same database as " + engine.Catalogue.SameAs()));
        }
    };
    engine.OnOffered = offered;
    engine.OnFolderUnreadable = [&](const std::string& folder, const std::string& why) {
        skipped.push_back(Skipped(folder, "the folder cannot be read (" + why + "); its databases were not listed"));
    };
    if (o.paths.empty()) {
        engine.ScanProgramFolders();
    } else {
        for (const auto& p : o.paths) {
            if (platform::DirectoryExists(p))
                engine.AddFolderTree(p);
            else
                engine.AddDatabase(p);
        }
    }
    engine.Catalogue.CheckAll(true);
    for (int i = 0; i < engine.Catalogue.Count(); ++i) {
        const auto& e = engine.Catalogue.Entry(i);
        if (!e.Enabled)
            skipped.push_back(Skipped(e.Path(), "a " + GenerationDisplayName(e.Code) +
                                                    " database cannot be converted to 2.5"));
    }
    for (const auto& s : skipped)
        host.PrintLine("skipped " + OneLine(s.source) + ": " + s.reason);

    // The report never replaces what it did not write: a source, a file below wynik (emptied
    // and written by the run), or a file that is not a report.
    if (!reportFile.empty()) {
        std::string why;
        std::vector<std::string> sources = o.paths;
        for (int i = 0; i < engine.Catalogue.Count(); ++i)
            sources.push_back(platform::FullPath(engine.Catalogue.Entry(i).Path()));
        const auto reportId = platform::IdentityOf(reportFile);
        for (const auto& src : sources)
            if (reportId && platform::FileExists(src) && platform::IdentityOf(src) == reportId) {
                why = "it is the database " + src;
                break;
            }
        if (why.empty() && TEngine::InsideResults(reportFile))
            why = "it lies below " + platform::FullPath(results) + ", which the run empties and writes";
        if (why.empty())
            why = NotAReport(reportFile).value_or("");
        if (!why.empty())
            return Usage("refusing to write the report " + reportFile + ": " + why + " (nothing was written)");
        reportWritable = true;
    }

    // What a killed run left (a result under its working name) is named before anything is
    // touched; --clean removes it with the rest of wynik.
    if (!o.dryRun) {
        std::string left;
        for (const auto& u : engine.UnfinishedResults())
            left += (left.empty() ? "" : ", ") + OneLine(u);
        if (!left.empty())
            host.PrintLine("unfinished results of an interrupted run: " + left + "; --clean removes them");
    }

    // The 2.5 server's password, for the downgrades of newer generations only.
    bool needsPassword = false;
    for (int i = 0; i < engine.Catalogue.Count(); ++i)
        needsPassword |= engine.Catalogue.Entry(i).Enabled &&
                         NeedsServerPassword(o.target, engine.Catalogue.Entry(i).Code);
    if (needsPassword && !o.dryRun) {
        std::optional<std::string> password;
        if (!o.passwordEnv.empty())
            password = platform::GetEnv(o.passwordEnv);
        else
            password = platform::ReadSecretFromTerminal(
                "Hasło użytkownika SYSDBA uruchomionego serwera Firebird 2.5: ");
        if (!password)
            return refuse(o.passwordEnv.empty()
                              ? "the 2.5 server's password is needed: give --password-env NAME or "
                                "run on a terminal"
                              : "the environment variable " + o.passwordEnv + " is not set");
        engine.Settings.FPassword25 = *password;
    }

    // The copy-users rule, as the window applies it.
    if (o.copyUsers) {
        const TCopyUsersDecision d = engine.CopyUsersRule(true);
        if (d.ShowUnavailable)
            return refuse("--copy-users needs a listed SECURITY.FDB in the working directory");
        engine.Settings.CopyUsers = d.CopyUsers;
        engine.Settings.WritePassFile = d.PassFileAllowed && o.passFile;
        if (o.passFile && !d.PassFileAllowed)
            host.PrintLine("--pass-file does not apply: the listed SECURITY.FDB is not the working "
                           "directory's Firebird 2 security database, so the accounts are carried by "
                           "copy_users.sql, which writes no passwords");
    }

    if (o.dryRun) {
        // The plan, computed and never laid out.
        const auto layout = outputplan::PlanOutput(engine.SelectedDirectories(), HostOs);
        for (int i = 0; i < engine.Catalogue.Count(); ++i) {
            const auto& e = engine.Catalogue.Entry(i);
            if (!e.Selected())
                continue;
            const TConversionStep step = engine.PlanStep(e.Path(), layout.plan);
            const std::string& out = step.command.outputPath;
            std::printf("%s  FB%d  %s  /C %s\n", e.Path().c_str(), step.code,
                        out.empty() ? "-" : out.c_str(), step.command.commandText.c_str());
        }
        host.Discard();
        return ExitConverted;
    }

    // One run per working folder, held to the end; nothing is emptied without --clean.
    std::unique_ptr<platform::FolderLock> runLock;
    const auto refusal = engine.PrepareRun(runLock, [&]() -> std::optional<TRefusal> {
        std::error_code ec;
        if (!o.clean && fs::is_directory(fs::path(results), ec) && !fs::is_empty(fs::path(results), ec))
            return TRefusal{platform::FullPath(results) +
                                " is not empty; give --clean to empty it first (nothing was written)",
                            ""};
        return std::nullopt;
    });
    if (refusal)
        return refuse(refusal->caption.empty() ? refusal->text : refusal->caption + ": " + refusal->text);
    host.resultsReady = true;
    host.Flush();

    runnerToStop = &engine.Runner;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#ifdef SIGHUP
    // A closed terminal or a dropped ssh session ends the run as Ctrl+C does.
    std::signal(SIGHUP, OnInterrupt);
#endif

    engine.Settings.VerifyResults = o.verify;
    std::vector<Record> records;
    const int total = engine.Catalogue.SelectedCount();
    int started = 0;
    // "[k/n] " in front of a database's lines (built up in place: GCC 12 warns falsely on a
    // literal added to a temporary string here).
    auto counted = [&total](std::size_t k) {
        std::string head(1, '[');
        head += std::to_string(k);
        head += '/';
        head += std::to_string(total);
        head += "] ";
        return head;
    };
    engine.OnStepStart = [&](const std::string& path) {
        host.PrintLine(counted(static_cast<std::size_t>(++started)) + "start " + OneLine(path));
    };
    engine.OnStepDone = [&](const TConversionStep& step, TStepOutcome& outcome) {
        Record r;
        r.source = step.path;
        r.code = step.code;
        r.output = outcome.output.empty() ? step.command.outputPath : outcome.output;
        r.exitStatus = outcome.code;
        r.seconds = outcome.seconds;
        r.bytes = outcome.converted ? std::max(0LL, platform::FileSize(r.output)) : 0;
        r.status = outcome.converted      ? "converted"
                   : outcome.verifyFailed ? "verify-failed"
                   : outcome.skipped      ? "skipped"
                                          : "failed";
        r.checks = outcome.checks;
        if (outcome.verifyFailed)
            r.reason = outcome.checks.ods != "ok" ? outcome.checks.ods : outcome.checks.rows;
        else if (!outcome.converted)
            r.reason = outcome.reason;
        std::string line = counted(records.size() + 1);
        line += r.status;
        line += ' ';
        line += OneLine(step.path);
        if (!r.reason.empty())
            line += ": " + r.reason;
        host.PrintLine(line);
        records.push_back(std::move(r));
    };
    const TRunSummary summary = engine.RunConversions(o.jobs);

    // The report and the totals. A database the run took but did not start counts as skipped;
    // like a failed one it keeps the status from 0.
    int converted = 0, failed = 0, notStarted = 0;
    for (const auto& r : records)
        (r.status == "converted" ? converted : r.status == "skipped" ? notStarted : failed)++;
    std::string transfer;
    for (const auto& f : summary.transferFailures)
        transfer += (transfer.empty() ? "" : "; ") + f.step + (f.reason.empty() ? "" : ": " + f.reason);
    if (!transfer.empty())
        host.PrintLine("copy-users failed: " + transfer);
    if (!reportFile.empty()) {
        std::string text;
        for (const auto& r : records)
            text += ReportLine(r, o.target) + "\n";
        for (const auto& r : skipped)
            text += ReportLine(r, o.target) + "\n";
        if (!transfer.empty())
            text += TransferLine(transfer) + "\n";
        text += TotalsLine(converted, failed, skipped.size() + static_cast<std::size_t>(notStarted), interrupted) + "\n";
        if (const auto ec = WriteReport(reportFile, text)) {
            std::fprintf(stderr, "odslift-batch: cannot write the report %s: %s\n", reportFile.c_str(),
                         platform::SystemErrorText(ec).c_str());
            failed++;
        }
    }
    std::printf("converted %d of %zu, failed %d, skipped %zu%s\n", converted, records.size(), failed,
                skipped.size() + static_cast<std::size_t>(notStarted), interrupted ? ", interrupted" : "");
    if (interrupted)
        return ExitInterrupted;
    return failed == 0 && notStarted == 0 && transfer.empty() ? ExitConverted : ExitFailed;
}
