// The engine operations on the catalogue, the settings and the output plan that a front end
// (the window, odslift-batch) owns through this object. Everything reaches the front end
// through IEngineHost only.
#pragma once

#include "CheckFinding.h"
#include "CommandRunner.h"
#include "ConversionCommand.h"
#include "ConversionSettings.h"
#include "DatabaseCatalogue.h"
#include "Findings.h"
#include "IEngineHost.h"
#include "Messages.h"
#include "MetadataComparison.h"
#include "OutputPlan.h"
#include "UserTransfer.h"

#include "platform/RunGuard.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

// One database of a run, prepared on the host's thread: the notes of its log block, and the
// command when there is one to run.
struct TConversionStep {
    std::string path;
    std::vector<std::string> notes; // log lines after the block's head, before the tools' output
    bool run = false;               // false: nothing is started (unsafe path, not in the plan)
    VersionCode code = VersionCode::Unknown; // as the probe tells it now
    TConversionCommand command;
    std::string reason;    // why nothing was started, for the summary
    std::string outputDir; // its folder in the plan
    std::string holders;   // other processes that held the source open as it started
    // A source whose name the tools cannot take (NameBridge.h): the tools' second name of it,
    // and the result's place, to which the restored file is moved from the tools' working name
    // when the outcome is known.
    std::string bridge, finalOutput;
    // Where the result goes when it is one: the command's output, or the place of a source
    // under a second name.
    const std::string& FinalPath() const {
        return bridge.empty() ? command.outputPath : finalOutput;
    }
    // The step goes no further for `skip`: its note in the log, its reason in the summary.
    void Refuse(msg::TSkip skip) {
        notes.push_back(std::move(skip.note));
        reason = std::move(skip.reason);
    }
    // With the fast way on, a database that the target's gfix -upgrade raises in place: the
    // program copies the source to the command's working name and `upgradeCommand` (without
    // " /C ") upgrades the copy. `fellBack`: why the pipe runs instead, known as the step
    // begins (the source held by another process, no gfix); `fellBackDuringRun`: why it ran
    // instead, found by the run (the source opened or changed during the copy). With the result
    // check, the copy's rows counted before the upgrade, or why they could not be.
    bool fast = false;
    std::string upgradeCommand, fellBack, fellBackDuringRun;
    std::string fastFailure; // why the copy or the upgrade failed, for the summary
    std::optional<std::map<std::string, long long>> copyCounts;
    std::string copyCountsFailure;
};

struct TStepOutcome {
    bool converted = false;
    bool skipped = false; // nothing was started for it (a refusal before its tools ran)
    // With the result check: what it found (none when it did not run).
    std::optional<TCheckFinding> check;
    bool Checked(TCheckVerdict v) const { return check && VerdictOf(check->kind) == v; }
    int code = -1;                  // the pipeline's exit status; -1 when nothing ran
    std::vector<std::string> notes; // lines for the log after the tools' output
    std::string reason;             // why it failed, in one line; empty when it is not known
    double seconds = 0;             // how long its pipeline ran
    std::string output;             // where the result (or its ".nieudana") now is
    // What the target will do differently with a converted database; it stays converted.
    std::vector<TFinding> findings;
};

// Why a run does not start, for a front end to show in its own way (a box; a message and an
// exit status). Nothing has been deleted when a run is refused.
struct TRefusal {
    std::string text;
    std::string caption = msg::RunStoppedCaption();
};

struct TConversionFailure {
    int code;
    std::string path;
    std::string reason;
    bool byCheck = false; // converted, but the result check found it wrong
};

struct TNotVerified {
    std::string path, reason;
};

struct TWarned {
    std::string path;
    std::vector<TFinding> findings;
};

// What the run's last lines say.
struct TRunSummary {
    int converted = 0, taken = 0;
    bool checked = false; // the result check was asked for
    int verified = 0;
    std::vector<TNotVerified> notVerified;
    std::vector<TConversionFailure> failures;
    std::vector<TNotVerified> skipped; // taken, but not started, and why
    std::vector<TTransferFailure> transferFailures;
    std::vector<TWarned> warned; // converted with findings, in list order
    bool stopped = false;
    bool trial = false; // a trial of the metadata only: nothing was converted
};

class TResultCheck;

class TEngine {
public:
    explicit TEngine(IEngineHost& host, std::string programFolder = platform::ProgramFolder());
    ~TEngine();
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    TCommandRunner Runner;
    TDatabaseCatalogue Catalogue;
    TConversionSettings Settings;
    // The run's output plan: the folder below wynik of every selected source folder.
    TOutputPlan Plan;
    // Told of every file that a scan offers the catalogue, with the outcome.
    std::function<void(const std::string& path, AddOutcome outcome)> OnOffered;
    // Told of a folder that a scan could not read (too deep, no right), with the system's reason.
    std::function<void(const std::string& folder, const std::string& why)> OnFolderUnreadable;
    // Called as each database of RunConversions starts, on the host's thread (side by side:
    // soon after its pipeline has started).
    std::function<void(const std::string& path)> OnStepStart;
    // Called after each database of RunConversions, on the host's thread, before it counts in
    // the summary; it may turn a converted database into a failed one (a check of the result
    // that failed), adding notes for the log.
    std::function<void(const TConversionStep& step, TStepOutcome& outcome)> OnStepDone;
    // Opens a folder in the file browser; tests replace it.
    std::function<void(const std::string&)> OpenFolder = platform::OpenInFileBrowser;

    const std::string& ProgramFolder() const { return programFolder_; }

    // The one way to choose the target: the settings' and the catalogue's, which lists the
    // generations that target cannot take disabled.
    void SetTarget(TargetVersion target) {
        Settings.Target = target;
        Catalogue.ApplyTarget(target);
    }

    VersionCode ProbeDatabaseVersion(const std::string& path);

    // Discovery.
    void ScanFolder(std::string folder, bool recursive);
    void ScanProgramFolders();
    void AddFiles(const std::vector<std::string>& paths);
    // Why a file that the probe did not recognise could not be, where its name or its place
    // tells it without the tool; each front end words it.
    enum class NameProblem {
        None,
        Unsafe,
        Missing,
        NotAPlainFile,
        TrailingBlank,
        NotUtf8ElsewhereOnDisk
    };
    static NameProblem WhyNotRecognised(const std::string& path);
    // One file offered as a scan offers it (OnOffered told), without a box.
    AddOutcome AddDatabase(const std::string& path);
    void AddFolderTree(const std::string& folder);

    // Results folder and plan.
    // Why the folder could not be emptied, when it could not.
    std::optional<TRefusal> ClearResultsFolder();
    // Whether the working directory holds a kit: the 5.0 gstat that every probe runs.
    static bool KitPresent();
    // What is wrong with a kit that is present: why its 5.0 gstat does not run (without it
    // nothing is recognised), in the system's or the tool's words. Empty when it runs.
    std::optional<std::string> KitProblem();
    // At start-up: one log line when the working directory holds no kit, or a 5.0 gstat that
    // does not run; with a kit, a line for each tool it lacks, naming the conversions that need
    // it.
    void ReportMissingKit();
    // A tool of the pipe that the kit lacks (or cannot run), with the conversions (source
    // generation, target) that need it; for `only` that target, else for every one.
    struct TMissingTool {
        std::string tool;
        std::string alternative; // a tool that would do instead (the other way down), if any
        std::vector<std::pair<VersionCode, TargetVersion>> pairs;
    };
    static std::vector<TMissingTool> MissingTools(std::optional<TargetVersion> only = {});
    // A way down that the kit offers: a source generation, an older target, and the tool that
    // takes it there (the target's gbak over the source's engine, a special restore build, or
    // the target's own gbak); for `only` that target, else for every one.
    struct TWayDown {
        VersionCode code;
        TargetVersion target;
        std::string tool;
    };
    static std::vector<TWayDown> WaysDown(std::optional<TargetVersion> only = {});
    // The files below the results folder that a killed run left under their working names;
    // none while another process holds the folder's lock (that is a run still going on).
    // `lockHeldHere`: this process holds the lock itself, so no other run can be going on.
    std::vector<std::string> UnfinishedResults(bool lockHeldHere = false) const;
    // At start-up: the log line that names them.
    void ReportUnfinishedResults();
    // What a killed run left that is the program's own and nobody uses: the isql scripts in the
    // system's temporary folder of processes that are gone, and the trial's scratch folders
    // (marked as the program's) in the working folder. Removed, and named; nothing while
    // another process holds the folder's lock. `lockHeldHere`: this process holds it.
    std::vector<std::string> RemoveLeftovers(bool lockHeldHere) const;
    // The same, with a log line that names what went.
    void ReportLeftovers(bool lockHeldHere);
    // Whether emptying the results folder would delete `path`, by name, through links or
    // through another way to the same folder (a bind mount), which only identities tell.
    static bool InsideResults(const std::string& path);
    TOutputPlan BuildOutputPlan(const std::vector<std::string>& dirs);

    // Conversion.
    // `toolsName`: the name the tools get the source under, when it is not its own.
    TConversionCommand BuildConversionCommand(const std::string& entryPath,
                                              const std::string& outputDir,
                                              const std::string& toolsName = {});
    // One run per working folder: the lock that a run holds for its whole length. Null, with
    // the refusal that names the other run where the system can tell, when it is taken.
    std::unique_ptr<platform::FolderLock> TakeRunLock(std::optional<TRefusal>& refusal);
    // Every check before anything is deleted: a kit, a selection, no source inside the results
    // folder.
    std::optional<TRefusal> CheckRunAllowed() const;
    // The lock (held in `lock`) and CheckRunAllowed, which a run and a trial both begin with;
    // the lock is let go again with a refusal. A lock that `lock` already holds (a front end
    // that took it before anything else) is kept, refusal or not.
    std::optional<TRefusal> LockAndCheck(std::unique_ptr<platform::FolderLock>& lock);
    // Everything before the first database, in order: the folder's lock (held in `lock` for the
    // run), the checks, `beforeEmptying` (a front end's own rule), the emptied results folder
    // and the output plan. A refusal, with nothing deleted, when the run cannot go on.
    std::optional<TRefusal>
    PrepareRun(std::unique_ptr<platform::FolderLock>& lock,
               const std::function<std::optional<TRefusal>()>& beforeEmptying = {});
    // The directories of the checked and enabled entries, in list order, doubles kept.
    std::vector<std::string> SelectedDirectories() const;
    // The window's "Konwertuj": PrepareRun (a refusal in a box), the run, the results folder
    // opened.
    void StartConversion();
    // Every selected database in list order, then the user transfer and the summary. With
    // `jobs` above 1 the pipelines run side by side on that many threads; the log blocks, the
    // step callbacks and the summary keep list order.
    TRunSummary RunConversions(int jobs = 1);

    // The per-database step that every front end runs: BeginStep probes and composes (host's
    // thread), the pipeline runs (here or on a thread of the caller's), FinishStep settles the
    // result's name and marker. WriteSummary writes the run's last lines.
    TConversionStep BeginStep(const std::string& path);
    // What BeginStep composes, and nothing else: no check of the disk, no marker. The plan of
    // --dry-run, and the first half of every step.
    TConversionStep PlanStep(const std::string& path, const TOutputPlan& plan);
    TStepOutcome FinishStep(const TConversionStep& step, const ToolRunResult& run);

    // The trial of the metadata only ("Sprawdź zaznaczone bazy", --check): the lock and the
    // checks of a run, and a scratch folder of its own on the working folder's disk; the results
    // folder is never touched. RunTrial backs up every selected database without its data into
    // the target's restore there, asks each result what the target does differently, and
    // removes the scratch folder.
    std::optional<TRefusal> PrepareTrial(std::unique_ptr<platform::FolderLock>& lock);
    TRunSummary RunTrial();
    // The window's command: PrepareTrial (a refusal in a box), then the trial.
    void StartTrial();
    bool InTrial() const { return trial_; }
    void WriteSummary(const TRunSummary& summary);
    // The first lines of a database's log block: the separator and "Konwersja: " path.
    static std::vector<std::string> BlockHead(const std::string& path);

    // User accounts.
    // The program folder's SECURITY.FDB is known by what it is, under whatever path it is listed.
    int SecuritySourceKind() const {
        return odslift::SecuritySourceKind(Catalogue, LegacySecurityIdentity());
    }
    TCopyUsersDecision CopyUsersRule(bool copyUsersOn) const {
        return odslift::CopyUsersRule(Catalogue, copyUsersOn, LegacySecurityIdentity());
    }
    std::optional<platform::FileIdentity> LegacySecurityIdentity() const;
    // Whether the listed entry of `path` is the program folder's SECURITY.FDB of generation 2.
    bool IsLegacySecurityPath(const std::string& path) const;
    // Whether `path` is the first listed security database's entry.
    bool IsListedSecurityPath(const std::string& path) const;
    // Runs the transfer; returns the steps that failed, for the summary.
    std::vector<TTransferFailure> TransferUsers();

    // The directory of an entry: its full path cut after the last separator.
    static std::string EntryDirectory(const std::string& entryPath);

private:
    void RunOneByOne(TRunSummary& summary);
    void RunSideBySide(int jobs, TRunSummary& summary);
    class TSideBySideRun; // SideBySideRun.cpp
    void SettleStep(const TConversionStep& step, const ToolRunResult& run, double seconds,
                    TRunSummary& summary);
    // The files that a scan of `folder` offers, in the order they are offered: a folder's own
    // files before its subfolders.
    void CollectFolder(std::string folder, bool recursive, std::vector<std::string>& paths);
    // Probes `paths` side by side and offers them to the catalogue in their order.
    std::vector<AddOutcome> Offer(const std::vector<std::string>& paths);
    void ReportMissingMessageFile(const std::string& file);
    bool MayStart(TConversionStep& step, const std::string& outputDir);
    void DecideFastWay(TConversionStep& step) const;

    IEngineHost& host_;
    std::string programFolder_;
    bool missingMessageFileReported_ = false;
    // The generation of every file the probe recognised, by full path, with its stamp then.
    std::map<std::string, std::pair<platform::FileStamp, VersionCode>> probed_;
    VersionCode KnownCode(const std::string& path,
                          const std::optional<platform::FileStamp>& stamp) const;
    void Remember(const std::string& path, const std::optional<platform::FileStamp>& before,
                  VersionCode code);
    std::unique_ptr<TResultCheck> check_;      // while a run checks its results
    std::unique_ptr<TFindingsQuery> findings_; // while a run asks its results
    bool trial_ = false;                       // while RunTrial runs
    std::string scratch_;     // the trial's folder, or a run's for the sources' metadata
    bool ownScratch_ = false; // scratch_ is a conversion run's, removed as it ends
    int sourceCopies_ = 0;
    // A folder of its own in the working folder, marked as the program's; empty when no name
    // could be taken.
    std::string MakeScratchFolder();
    void RemoveOwnScratch();
    // Whether the step's database goes down a generation (to an older target than its own).
    bool GoesDown(const TConversionStep& step) const;
    // The user objects of `database` as the isql of `kit` lists them; nothing, with why, when
    // isql could not say.
    std::optional<std::vector<TMetadataObject>> ListMetadata(Kit kit, const std::string& database,
                                                             std::string& why);
    // The source's user objects, from a metadata-only copy made by its own version's gbak.
    std::optional<std::vector<TMetadataObject>> SourceMetadata(const TConversionStep& step,
                                                               std::string& why);
    // A downgraded result against its source: what it left behind into `findings`; a table or a
    // column lost fails the outcome.
    void CompareWithSource(const TConversionStep& step, TStepOutcome& outcome,
                           std::vector<TFinding>& findings);
    // The source's columns of `type` ("INT128"), named; empty when none or unknown.
    std::string ColumnsOfType(const TConversionStep& step, const std::string& type);
    std::string TrialFailure(const ToolRunResult& run) const;
    // The fast way's run of a step (its copy, the count with the check, the upgrade), or the
    // pipe when the copy cannot be trusted; on the host's thread or a job's.
    platform::ProcessResult RunFastUpgrade(TConversionStep& step, const std::string& comspec,
                                           const platform::RunControl& control);
    // Where this run's conversion of the program folder's SECURITY.FDB lies, once it converted.
    std::string legacyResult_;
    std::string listedSecurityResult_;
    // The check's verdict into the outcome; the isql run's output when it asked more than the
    // check (the findings), so that they need no run of their own.
    std::optional<TIsqlAnswer> CheckResult(const TConversionStep& step, TStepOutcome& outcome);
    std::string MoveResult(const std::string& from, const std::string& to, TStepOutcome& outcome);
    std::string MarkFailed(const TConversionStep& step, TStepOutcome& outcome);
    void FinishFailedRun(const TConversionStep& step, const ToolRunResult& run,
                         TStepOutcome& outcome);
    void FinishConvertedRun(const TConversionStep& step, const ToolRunResult& run,
                            TStepOutcome& outcome);
    void KeepBackupMessages(const TConversionStep& step, TStepOutcome& outcome);
    void RemoveBridge(const TConversionStep& step);
};

// "FB5 do 3.0 przez 5_0/bin/gbak30, …": the ways in the words given.
std::string WaysDownText(const std::vector<TEngine::TWayDown>& ways, const char* to,
                         const char* by);

} // namespace odslift
