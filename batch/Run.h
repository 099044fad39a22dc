// One run of odslift-batch over the engine, the steps of main's work in order.
#pragma once

#include "BatchHost.h"
#include "Options.h"
#include "Report.h"
#include "odslift/Engine.h"
#include "odslift/ToolPaths.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift::batch {

class BatchJob {
public:
    BatchJob(const Options& options, std::string reportFile);
    BatchJob(const BatchJob&) = delete;
    BatchJob& operator=(const BatchJob&) = delete;
    // The whole run; its exit status.
    int Run();

private:
    // Each step gives a status to end with, or goes on.
    std::optional<int> TakeLock();         // the working folder's run lock, held to the end
    std::optional<int> CheckKit();         // the probe's gstat is there
    std::optional<int> RecoverTransfers(); // what a killed account transfer left in the kit
    void NameMissingTools(const std::vector<UnstartableTool>&
                              tried);  // the pipe's tools that the kit lacks for the target
    void Discover();                   // lists the databases, collects what is skipped
    std::optional<int> CheckKitRuns(); // the probe's gstat runs
    void PrintSkipped();
    std::optional<int> CheckReportName();
    std::optional<int> ApplyRules();  // the 2.5 server's password, the copy-users rule
    std::optional<int> StartReport(); // the report's first line, before anything is converted
    int DryRun();
    int Convert();
    std::optional<int> Begin(); // the run's lock and refusals
    void Follow();              // each database's lines
    void RecordStep(const ConversionStep& step, const StepOutcome& outcome);
    int Finish(const RunSummary& summary); // the report, the totals, the status
    const char* DoneWord() const;
    std::string Counted(std::size_t k) const;
    static std::string RefusalText(const Refusal& refusal);
    int Refuse(const std::string& why);
    std::string SkipWords(const PlanSkip& skip, const std::string& notRecognised) const;

    const Options& o_;
    std::string reportFile_;
    BatchHost host_;
    Engine engine_;
    // One run per working folder: taken before anything is touched and given up only when the
    // object goes, after the report is written.
    std::unique_ptr<platform::FolderLock> runLock_;
    std::unique_ptr<PreparedRun> run_; // from Begin to the run
    const std::string results_{ResultsFolderName};
    RunPlan plan_; // what the engine decided for the run, once the sources are listed
    std::vector<Record> skipped_, records_;
    bool reportWritable_ = false;
    std::string runLine_;         // the report's first line
    bool namedMissing_ = false;   // a source named on the command line does not exist
    int total_ = 0, started_ = 0; // databases of the run, and started so far
};

} // namespace odslift::batch
