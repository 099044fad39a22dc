// One run, made for that run and gone with it: a read-only copy of the settings as its mode
// makes them, the plan of its results, the check and the findings' query, the scratch folder,
// and where it put the security databases. Every database goes through the same step, one loop
// feeds the step's tools one by one or side by side, and the same settle ends each.
#pragma once

#include "catalogue/Probe.h"
#include "checks/Findings.h"
#include "checks/ResultCheck.h"
#include "conversion/FastUpgrade.h"
#include "conversion/SourceSide.h"
#include "conversion/StepPlanner.h"
#include "conversion/ToolTrial.h"
#include "odslift/ConversionSettings.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Plan.h"
#include "odslift/Step.h"
#include "odslift/Summary.h"
#include "tools/CommandRunner.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

// What a run borrows from the engine for its length.
struct RunParts {
    IEngineHost& host;
    CommandRunner& runner;
    Probe& probe;
    TDatabaseCatalogue& catalogue;
    const EngineHooks& hooks;
    const std::string& programFolder;
    const ToolTrial& toolTrial;
};

// A step's tools as they ran: what the runner reports, the restore's own warning lines, and what
// its fast way found.
struct StepRun : ToolRunResult {
    std::vector<std::string> warnings;
    FastWayRun fast;
};

class ConversionRun {
public:
    // `scratch`: a folder of the run's own that it removes as it ends (the trial's; a conversion
    // makes one when a source's metadata needs it).
    ConversionRun(const RunParts& parts, const TConversionSettings& settings, const RunMode& mode,
                  TOutputPlan plan, std::string scratch = {});
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Every selected database in list order, then the user transfer and the summary. With
    // `jobs` above 1 the pipelines run side by side on that many threads, the cores shared
    // among them (the workers of each 5.0 gbak, WorkersFor); the log blocks, the hooks and the
    // summary keep list order.
    RunSummary RunConversions(int jobs);

private:
    class Jobs; // Jobs.cpp: the loop's feed
    friend class Jobs;

    // The step (Step.cpp): BeginStep probes and composes and checks the disk (host's thread),
    // the tools run, FinishStep settles the result's name and marker.
    ConversionStep BeginStep(const std::string& path);
    StepOutcome FinishStep(const ConversionStep& step, const StepRun& run);
    void DecideFastWay(ConversionStep& step) const;
    bool MayStart(ConversionStep& step, const std::string& outputDir);
    bool ToolsReady(ConversionStep& step) const;
    std::string MoveResult(const std::string& from, const std::string& to, StepOutcome& outcome);
    std::string MarkFailed(const ConversionStep& step, StepOutcome& outcome);
    void FinishFailedRun(const ConversionStep& step, const StepRun& run, StepOutcome& outcome);
    void SetAsideWhatFailed(const ConversionStep& step, const ToolRunResult& run, bool noSpace,
                            StepOutcome& outcome);
    void NameTheFailure(const ConversionStep& step, const StepRun& run,
                        const std::vector<std::string>& errors, StepOutcome& outcome);
    void FinishConvertedRun(const ConversionStep& step, const StepRun& run, StepOutcome& outcome);
    void KeepBackupMessages(const ConversionStep& step, StepOutcome& outcome);
    void RemoveBridge(const ConversionStep& step);
    Reason TrialFailure(const ToolRunResult& run) const;
    // The first lines of a database's block: the separator and its head, as the mode words it.
    std::vector<std::string> BlockHead(const std::string& path) const;
    // One way for a database's end, whether it ran alone or beside others: its finish, the
    // front end's hook, its notes and its place in the summary.
    void Settle(const ConversionStep& step, const StepRun& run, double seconds,
                RunSummary& summary);
    // The loop over the selected databases in list order (Jobs.cpp).
    void RunJobs(int jobs, RunSummary& summary);

    // What counts a fast way's copy before its upgrade: the check, when it was asked for.
    const ResultCheck* CopyCount() const;

    // A database that goes down a generation.
    bool GoesDown(const ConversionStep& step) const;
    Reason ToolsWordsAtObject(const ConversionStep& step, const ToolRunResult& run) const;
    void NameWhatTargetLacks(const ConversionStep& step, const ToolRunResult& run,
                             const std::vector<std::string>& errors, StepOutcome& outcome);
    void NameTooLongNames(const ConversionStep& step, const ToolRunResult& run,
                          StepOutcome& outcome);

    RunParts parts_;
    IEngineHost& host_;
    CommandRunner& runner_;
    const TConversionSettings settings_;
    const RunMode mode_;
    // Each step as it is planned; its workers of each 5.0 gbak are those of the run's jobs.
    StepPlanner planner_;
    // A way down's source side, and the run's scratch folder, which goes with it.
    SourceSide source_;
    std::unique_ptr<ResultCheck> check_;      // while the run checks its results
    std::unique_ptr<FindingsQuery> findings_; // while the run asks its results
    // Where this run's conversions of the program folder's SECURITY.FDB and of the first listed
    // security database lie, once they converted.
    std::string legacyResult_, listedSecurityResult_;
};

} // namespace odslift
