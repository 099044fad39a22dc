// One run, made for that run and gone with it: a read-only copy of the settings as its mode
// makes them, the plan of its results, the check and the findings' query, the scratch folder,
// and where it put the security databases. Every database goes through the same step, one loop
// feeds the step's tools one by one or side by side, and the same settle ends each.
#pragma once

#include "catalogue/Probe.h"
#include "checks/Findings.h"
#include "checks/MetadataComparison.h"
#include "odslift/ConversionSettings.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Run.h"
#include "tools/CommandRunner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

class TResultCheck;

// What a run borrows from the engine for its length.
struct TRunParts {
    IEngineHost& host;
    TCommandRunner& runner;
    TProbe& probe;
    TDatabaseCatalogue& catalogue;
    const TEngineHooks& hooks;
    const std::string& programFolder;
};

class TRun {
public:
    // `scratch`: a folder of the run's own that it removes as it ends (the trial's; a conversion
    // makes one when a source's metadata needs it).
    TRun(const TRunParts& parts, const TConversionSettings& settings, const TRunMode& mode,
         TOutputPlan plan, std::string scratch = {});
    ~TRun();
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

    const TRunMode& Mode() const { return mode_; }
    // Every selected database in list order, then the user transfer and the summary. With
    // `jobs` above 1 the pipelines run side by side on that many threads; the log blocks, the
    // hooks and the summary keep list order.
    TRunSummary RunConversions(int jobs);
    // What a step composes, and nothing else: no check of the disk, no marker.
    TConversionStep PlanStep(const std::string& path);

private:
    class TJobs; // Jobs.cpp: the loop's feed
    friend class TJobs;

    // The step (Step.cpp): BeginStep probes and composes and checks the disk (host's thread),
    // the tools run, FinishStep settles the result's name and marker.
    TConversionStep BeginStep(const std::string& path);
    TStepOutcome FinishStep(const TConversionStep& step, const ToolRunResult& run);
    TConversionCommand BuildConversionCommand(const std::string& entryPath,
                                              const std::string& outputDir,
                                              const std::string& toolsName = {});
    void DecideFastWay(TConversionStep& step) const;
    bool MayStart(TConversionStep& step, const std::string& outputDir);
    std::string MoveResult(const std::string& from, const std::string& to, TStepOutcome& outcome);
    std::string MarkFailed(const TConversionStep& step, TStepOutcome& outcome);
    void FinishFailedRun(const TConversionStep& step, const ToolRunResult& run,
                         TStepOutcome& outcome);
    void SetAsideWhatFailed(const TConversionStep& step, const ToolRunResult& run, bool noSpace,
                            TStepOutcome& outcome);
    void NameTheFailure(const TConversionStep& step, const ToolRunResult& run,
                        const std::vector<std::string>& errors, TStepOutcome& outcome);
    void FinishConvertedRun(const TConversionStep& step, const ToolRunResult& run,
                            TStepOutcome& outcome);
    void KeepBackupMessages(const TConversionStep& step, TStepOutcome& outcome);
    void RemoveBridge(const TConversionStep& step);
    // The check's verdict into the outcome; the isql run's output when it asked more than the
    // check (the findings), so that they need no run of their own.
    std::optional<TIsqlAnswer> CheckResult(const TConversionStep& step, TStepOutcome& outcome);
    std::string TrialFailure(const ToolRunResult& run) const;
    // The first lines of a database's block: the separator and its head, as the mode words it.
    std::vector<std::string> BlockHead(const std::string& path) const;
    // One way for a database's end, whether it ran alone or beside others: its finish, the
    // front end's hook, its notes and its place in the summary.
    void Settle(const TConversionStep& step, const ToolRunResult& run, double seconds,
                TRunSummary& summary);
    // The loop over the selected databases in list order (Jobs.cpp).
    void RunJobs(int jobs, TRunSummary& summary);

    // The fast way's run of a step (FastUpgrade.cpp): its copy, the count with the check, the
    // upgrade; or the pipe when the copy cannot be trusted. On the host's thread or a job's.
    platform::ProcessResult RunFastUpgrade(TConversionStep& step,
                                           const platform::RunControl& control);

    // A database that goes down a generation, against its source (SourceComparison.cpp).
    bool GoesDown(const TConversionStep& step) const;
    std::optional<std::vector<TMetadataObject>> ListMetadata(Kit kit, const std::string& database,
                                                             std::string& why);
    std::optional<std::vector<TMetadataObject>> SourceMetadata(const TConversionStep& step,
                                                               std::string& why);
    void CompareWithSource(const TConversionStep& step, TStepOutcome& outcome,
                           std::vector<TFinding>& findings);
    std::string ColumnsOfType(const TConversionStep& step, const std::string& type);

    TRunParts parts_;
    IEngineHost& host_;
    TCommandRunner& runner_;
    const TConversionSettings settings_;
    const TRunMode mode_;
    const TOutputPlan plan_;
    std::string scratch_;
    int sourceCopies_ = 0;
    std::unique_ptr<TResultCheck> check_;      // while the run checks its results
    std::unique_ptr<TFindingsQuery> findings_; // while the run asks its results
    // Where this run's conversions of the program folder's SECURITY.FDB and of the first listed
    // security database lie, once they converted.
    std::string legacyResult_, listedSecurityResult_;
};

} // namespace odslift
