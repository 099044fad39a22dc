// What a database's step composes before anything of it runs: the refusals that its path, name,
// switches and folder call for, its command (under a second name where the tools cannot take
// its own), whether the fast way is asked for, the notes of its block and a way down's commands
// after its pipe. Nothing is checked on the disk beyond the probe's answer and whether the file
// is still there, nothing is written and no tool is run, so a plan and a run compose a source
// the same way.
#pragma once

#include "conversion/ConversionCommand.h"
#include "odslift/ConversionSettings.h"
#include "odslift/Plan.h"
#include "odslift/Step.h"

#include <functional>
#include <string>
#include <vector>

namespace odslift {

// A generation above the target's that its version of gbak writes down to it.
bool GoesDown(TargetVersion target, VersionCode code);

// A way down's metadata copy of its source into `folder`, by the source version's own tools.
ConversionCommand SourceCopyCommand(const ConversionStep& step, const std::string& folder);

// The restore switches that a source of the UTF8 generations goes without, as its note says.
std::string LeftOutNote(const ConversionStep& step);

class StepPlanner {
public:
    using Prober = std::function<VersionCode(const std::string& path)>;
    // `settings` as the run's mode makes them, `folders` the plan of the results' folders,
    // `workers` those of each 5.0 gbak (WorkersFor), `probe` the generation of a source.
    StepPlanner(TConversionSettings settings, const RunMode& mode, TOutputPlan folders, int workers,
                Prober probe);

    ConversionStep Plan(const std::string& path) const;
    void SetWorkers(int workers) { workers_ = workers; }

private:
    ConversionCommand Command(const std::string& path, const std::string& outputDir,
                              const std::string& toolsName) const;
    std::vector<std::string> ComparisonPlan(const ConversionStep& step) const;

    TConversionSettings settings_;
    RunMode mode_;
    TOutputPlan folders_;
    int workers_;
    Prober probe_;
};

} // namespace odslift
