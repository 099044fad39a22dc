// One run of odslift-batch, step by step: the kit checked, the sources listed with what is
// skipped and why, the report's name checked, the 2.5 password and the copy-users rule, then
// the plan (--dry-run) or the conversion, and the report and totals at the end.
#include "Run.h"

#include "Report.h"
#include "odslift/KitFacts.h"
#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "odslift/Words.h"
#include "odslift/WorkingFolder.h"
#include "platform/Platform.h"
#include "platform/TextUtil.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <set>

namespace fs = std::filesystem;

namespace odslift::batch {
namespace {

// ---- Ctrl+C, SIGTERM, SIGHUP ------------------------------------------------------------------

std::atomic<bool> interrupted{false};
Engine* engineToStop = nullptr;

extern "C" void OnInterrupt(int) {
    interrupted = true;
    if (engineToStop)
        engineToStop->RequestStop();
}

// A name as one line of output, as every front end shows it (platform::ShownText).
std::string OneLine(const std::string& text) {
    return platform::ShownText(text);
}

const char* const UnsafeName = HostOs == OsType::Windows
                                   ? "its name holds a double quote, a control character or %, "
                                     "which cannot be passed safely to a command"
                                   : "its name holds a double quote or a control character, which "
                                     "cannot be passed safely to a command";

// Why a file the probe did not recognise was not, where the name itself says so before the tool.
std::string NotRecognisedWords(NameProblem problem, const std::string& otherwise) {
    switch (problem) {
    case NameProblem::None:
        break;
    case NameProblem::Unsafe:
        return UnsafeName;
    case NameProblem::Missing:
        return "no such file";
    case NameProblem::NotAPlainFile:
        return "not a plain file";
    case NameProblem::TrailingBlank:
        return "its name ends in a blank, which the Firebird tools cut off, so they look for "
               "another file";
    case NameProblem::NotUtf8ElsewhereOnDisk:
        return "its name is not UTF-8, which the Firebird tools refuse, and it lies on another "
               "file system "
               "than the working folder, so it cannot be given a second name there: rename it or "
               "move it to "
               "the working folder's disk";
    }
    return otherwise;
}

} // namespace

BatchJob::BatchJob(const Options& options, std::string reportFile)
    : o_(options), reportFile_(std::move(reportFile)),
      engine_(host_, platform::FullPath(".") + PathSeparator(HostOs)) {
    host_.verbose = o_.verbose;
    host_.terminal = platform::StdoutIsTerminal();
    engine_.SetTarget(*o_.target);
    engine_.ChangeSettings([this](TConversionSettings& s) {
        s.WriteBackupLog = o_.backupLog;
        s.FastUpgrade = o_.fastUpgrade;
        s.Switches.BackupParams = o_.backupParams;
        s.Switches.RestoreParams = o_.restoreParams;
    });
}

// The engine's refusal in English where it worded one; the batch's own are English already.
std::string BatchJob::RefusalText(const Refusal& refusal) {
    if (!refusal.en.empty())
        return refusal.en;
    return refusal.caption.empty() ? refusal.text : refusal.caption + ": " + refusal.text;
}

int BatchJob::Refuse(const std::string& why) {
    // Once the report's name is known to be safe to write, the refusal goes there too, so that
    // no script reads an earlier run's success as this one's.
    std::fprintf(stderr, "odslift-batch: %s\n", why.c_str());
    if (reportWritable_)
        if (const auto ec = WriteReport(reportFile_, RefusedLine(why) + "\n"))
            std::fprintf(stderr, "odslift-batch: cannot write the report %s: %s\n",
                         OneLine(reportFile_).c_str(), platform::SystemErrorText(ec).c_str());
    return ExitUsage;
}

std::optional<int> BatchJob::TakeLock() {
    // Before anything else: a second run in the folder is told of the first, whatever it would
    // have found next. The plan of --dry-run touches nothing and needs no lock.
    if (o_.dryRun)
        return std::nullopt;
    std::optional<Refusal> refusal;
    runLock_ = engine_.TakeRunLock(refusal);
    if (refusal)
        return Refuse(RefusalText(*refusal));
    return std::nullopt;
}

std::optional<int> BatchJob::CheckKit() {
    if (!KitPresent()) {
        std::fprintf(stderr, "odslift-batch: %s holds no Firebird kit (%s); see --kit\n",
                     OneLine(platform::FullPath(".")).c_str(), ProbeToolPath().c_str());
        return ExitUsage;
    }
    return std::nullopt;
}

std::optional<int> BatchJob::RecoverTransfers() {
    // A plan touches nothing; a run holds the lock, so no other run can be writing the kit.
    if (o_.dryRun)
        return std::nullopt;
    bool recovered = false;
    for (const auto& t : engine_.RecoverInterruptedTransfers(true)) {
        if (t.putBack) {
            recovered = true;
            std::string line = "note: a killed account transfer had left accounts in " +
                               OneLine(t.security) + ": they are in " + OneLine(t.into) +
                               ", their new passwords in " + OneLine(t.passFile) + ", and " +
                               OneLine(t.security) + " was put back from its pristine copy";
            if (!t.dropped.empty()) {
                line += "; dropped as their passwords had not reached the file:";
                for (std::size_t i = 0; i < t.dropped.size(); ++i)
                    line += (i > 0 ? ", " : " ") + OneLine(AccountNameShown(t.dropped[i]));
            }
            if (!t.counted)
                line += "; whether each of them has its password there could not be checked";
            host_.PrintLine(line);
        } else {
            return Refuse("a killed account transfer left " + OneLine(t.security) +
                          " changed and it could not be put back (" + OneLine(t.why) + "): copy " +
                          OneLine(t.security) + ".copy over it");
        }
    }
    // A conversion empties wynik first, which now holds those accounts.
    if (recovered && !o_.check)
        return Refuse("take the accounts out of wynik, then run again");
    return std::nullopt;
}

void BatchJob::NameMissingTools(const std::vector<UnstartableTool>& tried) {
    // Each tool of the target's pairs tried once: what does not start or answer as it should is
    // named, and its databases are skipped before they start.
    std::set<std::string> unusable;
    for (const auto& u : tried) {
        unusable.insert(u.tool);
        host_.PrintLine("note: " + UnusableToolText(u).en + ": without it the kit cannot convert " +
                        PairsText(u.pairs, " to "));
    }
    if (const auto ways = WaysDown(engine_.Settings().Target, unusable); !ways.empty())
        host_.PrintLine("note: the kit goes down by: " + WaysDownText(ways, " to ", " by "));
    // 5.0's restore has workers where its engine allows them.
    if (const auto one = OneWorkerOnManyCores();
        one && RowOf(engine_.Settings().Target).kit == Kits.back().kit) {
        const std::string cores = std::to_string(one->second);
        host_.PrintLine("note: " + KitFolderName(Kits.back().kit) +
                        ": MaxParallelWorkers = 1; set it to " + cores + " in " + one->first.file +
                        " and large databases restore on " + cores + " cores");
    }
    // What this target cannot convert with the kit as it is, before the list says why.
    for (const auto& m : MissingTools(engine_.Settings().Target)) {
        std::string generations;
        for (const auto& pair : m.pairs)
            generations += (generations.empty() ? "" : ", ") + GenerationTag(pair.first);
        const std::string tools = m.alternative.empty()
                                      ? m.tool + " (or cannot run it)"
                                      : m.tool + " and " + m.alternative + " (either would do)";
        host_.PrintLine("note: the kit lacks " + tools + ": " + generations +
                        " databases cannot be converted to " +
                        VersionNumberText(KitOfTarget(engine_.Settings().Target)));
    }
}

std::optional<int> BatchJob::CheckKitRuns() {
    // Present is not enough: a gstat that does not run would make every file "not recognised".
    // A database it recognised shows that it runs, so only a run that recognised none asks.
    if (engine_.Catalogue().Count() > 0)
        return std::nullopt;
    if (const auto problem = engine_.KitProblem()) {
        std::fprintf(stderr,
                     "odslift-batch: %s cannot be run (%s): without it no database is recognised\n",
                     ProbeToolPath().c_str(), problem->c_str());
        return ExitUsage;
    }

    return std::nullopt;
}

void BatchJob::Discover() {
    if (o_.paths.empty()) {
        engine_.ScanProgramFolders();
    } else {
        for (const auto& p : o_.paths) {
            if (platform::DirectoryExists(p))
                engine_.AddFolderTree(p);
            else
                engine_.AddDatabase(p);
            // Asked for by name and not there: the run cannot have done what it was asked.
            namedMissing_ |= !platform::StampOf(p);
        }
    }
    engine_.CheckAll(true);
    plan_ = engine_.PlanRun(o_.copyUsers, runLock_ != nullptr, o_.check ? 1 : o_.jobs);
    // What is left out, and why.
    const std::string notRecognised = "not recognised as a database by " + ProbeToolPath() + " -h";
    for (const auto& skip : plan_.skips)
        skipped_.push_back(Skipped(skip.path, SkipWords(skip, notRecognised)));
}

std::string BatchJob::SkipWords(const PlanSkip& skip, const std::string& notRecognised) const {
    switch (skip.cause) {
    case PlanSkip::Cause::NotRecognised:
        return NotRecognisedWords(skip.name, notRecognised);
    case PlanSkip::Cause::SameFileAs:
        return "the same database as " + skip.other;
    case PlanSkip::Cause::UnreadableFolder:
        return "the folder cannot be read (" + skip.why + "); its databases were not listed";
    case PlanSkip::Cause::DisabledUnderTarget:
        return "a " + GenerationDisplayName(skip.code) + " database cannot be converted to " +
               VersionNumberText(KitOfTarget(engine_.Settings().Target));
    }
    return {};
}

void BatchJob::PrintSkipped() {
    for (const auto& s : skipped_)
        host_.PrintLine("skipped " + OneLine(s.source) + ": " + s.reason);
}

std::optional<int> BatchJob::CheckReportName() {
    // The report never replaces what it did not write: a source, a file below wynik (emptied
    // and written by the run), or a file that is not a report.
    if (!reportFile_.empty()) {
        std::string why;
        std::vector<std::string> sources = o_.paths;
        for (int i = 0; i < engine_.Catalogue().Count(); ++i)
            sources.push_back(platform::FullPath(engine_.Catalogue().Entry(i).Path));
        const auto reportId = platform::IdentityOf(reportFile_);
        for (const auto& src : sources)
            if (reportId && platform::FileExists(src) && platform::IdentityOf(src) == reportId) {
                why = "it is the database " + OneLine(src);
                break;
            }
        if (why.empty() && InsideResults(reportFile_))
            why = "it lies below " + OneLine(platform::FullPath(results_)) +
                  ", which the run empties and writes";
        if (why.empty())
            why = NotAReport(reportFile_).value_or("");
        if (!why.empty())
            return Usage("refusing to write the report " + OneLine(reportFile_) + ": " + why +
                         " (nothing was written)");
        reportWritable_ = true;
    }

    // What a killed run left (a result under its working name) is named before anything is
    // touched; --clean removes it with the rest of wynik.
    if (!o_.dryRun) {
        std::string left;
        for (const auto& u : plan_.unfinished)
            left += (left.empty() ? "" : ", ") + OneLine(u);
        if (!left.empty())
            host_.PrintLine("unfinished results of an interrupted run: " + left +
                            "; --clean removes them");
        // Its scripts and a trial's scratch folder are the program's own: they go.
        for (const auto& r : engine_.RemoveLeftovers(runLock_ != nullptr))
            host_.PrintLine("removed what an interrupted run left: " + OneLine(r));
    }

    return std::nullopt;
}

std::optional<int> BatchJob::ApplyRules() {
    // The 2.5 server's password, for the downgrades of newer generations only.
    if (plan_.needsServerPassword && !o_.dryRun) {
        std::optional<std::string> password;
        if (!o_.passwordEnv.empty())
            password = platform::GetEnv(o_.passwordEnv);
        else
            password = platform::ReadSecretFromTerminal(
                "Hasło użytkownika SYSDBA uruchomionego serwera Firebird 2.5: ");
        if (!password)
            return Refuse(o_.passwordEnv.empty()
                              ? "the 2.5 server's password is needed: give --password-env NAME or "
                                "run on a terminal"
                              : "the environment variable " + o_.passwordEnv + " is not set");
        engine_.ChangeSettings([&](TConversionSettings& s) { s.FPassword25 = *password; });
    }

    // The copy-users rule, as the window applies it.
    if (o_.copyUsers) {
        const TCopyUsersDecision& d = plan_.copyUsers;
        if (d.ShowUnavailable)
            return Refuse("--copy-users needs a listed SECURITY.FDB in the working directory");
        // Each account gets a new password that only the pass file keeps: no transfer runs
        // without it.
        engine_.ChangeSettings([&d](TConversionSettings& s) {
            s.CopyUsers = d.CopyUsers;
            s.WritePassFile = true;
        });
    }

    return std::nullopt;
}

int BatchJob::DryRun() {
    // The plan, computed and never laid out: the steps each database would run.
    for (const ConversionStep& step : plan_.steps) {
        const std::string& path = step.path;
        const std::string& out = step.command.outputPath;
        // The fast way: the program's own copy of the file, then the upgrade (the pipe where
        // the source turns out to be held when the run reaches it).
        if (step.fast)
            std::printf("%s  FB%d  %s  the program copies \"%s\" to \"%s\", then /C %s\n",
                        path.c_str(), TagNumber(step.code), out.c_str(), path.c_str(),
                        step.command.workingPath.c_str(), step.upgradeCommand.c_str());
        else
            std::printf("%s  FB%d  %s  /C %s\n", path.c_str(), TagNumber(step.code),
                        out.empty() ? "-" : out.c_str(), step.command.commandText.c_str());
        // A way down held against its source: the metadata copy, then both sides' listings.
        for (const auto& command : step.afterPipe)
            std::printf("    then /C %s\n", command.c_str());
    }
    for (const auto& command : plan_.transfer)
        std::printf("accounts: /C %s\n", command.c_str());
    host_.Discard();
    return ExitConverted;
}

std::optional<int> BatchJob::StartReport() {
    // Written before anything is converted: a run that is killed leaves a report that says it
    // began and never ended, not the last run's success; a report that cannot be written stops
    // the run here.
    if (reportFile_.empty())
        return std::nullopt;
    runLine_ = RunLine(engine_.Settings().Target, o_.check);
    if (const auto ec = WriteReport(reportFile_, runLine_ + "\n")) {
        std::fprintf(stderr, "odslift-batch: cannot write the report %s: %s (nothing was done)\n",
                     OneLine(reportFile_).c_str(), platform::SystemErrorText(ec).c_str());
        return ExitUsage;
    }
    return std::nullopt;
}

int BatchJob::Convert() {
    if (engine_.Catalogue().SelectedCount() == 0)
        return Refuse(o_.check
                          ? "nothing to check: no database was listed (nothing was written)"
                          : "nothing to convert: no database was listed (nothing was written)");
    if (const auto end = StartReport())
        return *end;
    if (const auto end = Begin())
        return *end;
    Follow();
    const RunSummary summary = run_->Run(o_.check ? 1 : o_.jobs);
    return Finish(summary);
}

std::optional<int> BatchJob::Begin() {
    // The run takes the settings as they are now.
    engine_.ChangeSettings(
        [&](TConversionSettings& s) { s.VerifyResults = o_.verify && !o_.check; });
    // Nothing is emptied without --clean.
    // A trial touches nothing of wynik: it needs neither --clean nor an empty folder.
    std::optional<Refusal> refusal;
    run_ = o_.check ? engine_.Prepare(runmodes::MetadataTrial, runLock_, refusal)
                    : engine_.Prepare(
                          runmodes::Converting, runLock_, refusal, [&]() -> std::optional<Refusal> {
                              std::error_code ec;
                              if (!o_.clean && fs::is_directory(fs::path(results_), ec) &&
                                  !fs::is_empty(fs::path(results_), ec))
                                  return Refusal{OneLine(platform::FullPath(results_)) +
                                                     " is not empty; give --clean to empty it "
                                                     "first (nothing was written)",
                                                 "", ""};
                              return std::nullopt;
                          });
    if (!run_)
        return Refuse(RefusalText(*refusal));
    host_.noLogFile = o_.check;
    host_.resultsReady = !o_.check;
    host_.Flush();

    engineToStop = &engine_;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
#ifdef SIGHUP
    // A closed terminal or a dropped ssh session ends the run as Ctrl+C does.
    std::signal(SIGHUP, OnInterrupt);
#endif

    return std::nullopt;
}

// The word of a database that went through: converted, or checked by the trial.
const char* BatchJob::DoneWord() const {
    return o_.check ? "checked" : "converted";
}

// "[k/n] " in front of a database's lines.
std::string BatchJob::Counted(std::size_t k) const {
    return platform::Concat({"[", std::to_string(k), "/", std::to_string(total_), "] "});
}

// Each database's lines as the engine settles it.
void BatchJob::Follow() {
    total_ = engine_.Catalogue().SelectedCount();
    started_ = 0;
    EngineHooks hooks;
    hooks.OnStepStart = [this](const std::string& path) {
        host_.PrintLine(Counted(static_cast<std::size_t>(++started_)) + "start " + OneLine(path));
    };
    hooks.OnStepDone = [this](const ConversionStep& step, StepOutcome& outcome) {
        RecordStep(step, outcome);
    };
    engine_.SetHooks(std::move(hooks));
    if (o_.check && !RowOf(engine_.Settings().Target).listsKeywords)
        host_.PrintLine("note: " + TargetDisplayName(engine_.Settings().Target) +
                        " has no list of the words it reserves (RDB$KEYWORDS is " +
                        VersionNumberText(KitOfTarget(KeywordsListedSince())) +
                        "'s): names were not checked against them");
}

void BatchJob::RecordStep(const ConversionStep& step, const StepOutcome& outcome) {
    Record r;
    r.source = step.path;
    r.code = step.code;
    // A trial's results go with its scratch folder.
    r.output = o_.check                 ? std::string()
               : outcome.output.empty() ? step.command.outputPath
                                        : outcome.output;
    r.exitStatus = outcome.code;
    r.seconds = outcome.seconds;
    r.bytes = outcome.converted && !o_.check ? std::max(0LL, platform::FileSize(r.output)) : 0;
    r.status = outcome.converted                          ? DoneWord()
               : outcome.Checked(CheckVerdict::Different) ? "verify-failed"
               : outcome.skipped                          ? "skipped"
                                                          : "failed";
    if (outcome.check)
        r.checks = ReportChecks(*outcome.check);
    if (outcome.Checked(CheckVerdict::Different))
        r.reason = r.checks.ods != "ok" ? r.checks.ods : r.checks.rows;
    else if (!outcome.converted)
        r.reason = outcome.reason.en;
    else if (outcome.Checked(CheckVerdict::NotVerified))
        r.reason = r.checks.rows; // "not checked: ...": never plainly converted
    // A result that could not take its usual name says where it went.
    if (outcome.converted && !outcome.output.empty() && outcome.output != step.FinalPath() &&
        !o_.check)
        r.reason += (r.reason.empty() ? "" : "; ") + ("written as " + OneLine(outcome.output));
    for (const auto& f : outcome.findings)
        r.warnings.push_back(FindingReportText(f, engine_.Settings().Target));
    std::string line = Counted(records_.size() + 1);
    line += r.status;
    line += ' ';
    line += OneLine(step.path);
    if (!r.reason.empty())
        line += ": " + r.reason;
    host_.PrintLine(line);
    for (const auto& w : r.warnings)
        host_.PrintLine("    warning: " + OneLine(w));
    records_.push_back(std::move(r));
}

int BatchJob::Finish(const RunSummary& summary) {
    const std::string done = DoneWord();

    // The report and the totals, as the run's summary counts them. A database the run took but
    // did not start counts as skipped; like a failed one it keeps the status from 0.
    const int converted = summary.converted;
    int failed = static_cast<int>(summary.failures.size());
    const int notStarted = static_cast<int>(summary.skipped.size());
    const int warned = static_cast<int>(summary.warned.size());
    std::string transfer;
    for (const auto& f : summary.transferFailures)
        transfer += (transfer.empty() ? "" : "; ") + TransferFailureText(f);
    if (!transfer.empty())
        host_.PrintLine("copy-users failed: " + transfer);
    if (summary.accounts)
        host_.PrintLine(AccountsText(*summary.accounts));
    const bool transferFailed =
        !transfer.empty() || (summary.accounts && !summary.accounts->notCarried.empty());
    if (!reportFile_.empty()) {
        std::string text = runLine_.empty() ? std::string() : runLine_ + "\n";
        for (const auto& r : records_)
            text += ReportLine(r, engine_.Settings().Target) + "\n";
        for (const auto& r : skipped_)
            text += ReportLine(r, engine_.Settings().Target) + "\n";
        if (!transfer.empty() || summary.accounts)
            text += TransferLine(summary.accounts, transfer) + "\n";
        text +=
            TotalsLine(converted, failed, skipped_.size() + static_cast<std::size_t>(notStarted),
                       interrupted, warned, o_.check) +
            "\n";
        if (const auto ec = WriteReport(reportFile_, text)) {
            std::fprintf(stderr, "odslift-batch: cannot write the report %s: %s\n",
                         OneLine(reportFile_).c_str(), platform::SystemErrorText(ec).c_str());
            failed++;
        }
    }
    if (o_.check)
        host_.PrintLine("note: the trial restores the metadata only (gbak -m): the data were not "
                        "read, so their conversion may still meet errors of its own");
    std::printf(
        "%s %d of %zu%s, failed %d, skipped %zu%s\n", done.c_str(), converted, records_.size(),
        warned > 0 ? (" (" + std::to_string(warned) + " with warnings)").c_str() : "", failed,
        skipped_.size() + static_cast<std::size_t>(notStarted), interrupted ? ", interrupted" : "");
    if (interrupted)
        return ExitInterrupted;
    return failed == 0 && notStarted == 0 && !transferFailed && !namedMissing_ ? ExitConverted
                                                                               : ExitFailed;
}

int BatchJob::Run() {
    if (const auto end = TakeLock())
        return *end;
    if (const auto end = CheckKit())
        return *end;
    if (const auto end = RecoverTransfers())
        return *end;
    // The kit's tools are tried beside the sources' probes: both only start tools and read what
    // they say, and neither needs the other.
    auto tried = std::async(std::launch::async,
                            [this] { return engine_.TryKitTools(engine_.Settings().Target); });
    Discover();
    NameMissingTools(tried.get());
    if (const auto end = CheckKitRuns())
        return *end;
    PrintSkipped();
    if (const auto end = CheckReportName())
        return *end;
    if (const auto end = ApplyRules())
        return *end;
    return o_.dryRun ? DryRun() : Convert();
}

} // namespace odslift::batch
