// What follows a restore that ended well: the checks of the result, one after the other in the
// order of AfterRestoreChecks. Each is given what the run lends it, the step, and what the
// checks before it found, and decides for itself whether it has anything to do; adding a check
// is a function and a line in the list (AfterRestore.cpp).
#pragma once

#include "checks/Findings.h"
#include "checks/ResultCheck.h"
#include "conversion/SourceSide.h"
#include "conversion/StepPlanner.h"
#include "odslift/ConversionSettings.h"
#include "odslift/Plan.h"
#include "odslift/Step.h"
#include "tools/IsqlAnswer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

struct StepRun;

// The values that a way down's backup wrote of its generators, where it said them.
using GeneratorValues = std::optional<std::map<std::string, long long>>;

struct AfterRestore {
    // What the run lends.
    const TConversionSettings& settings;
    const RunMode& mode;
    CommandRunner& runner;
    ResultCheck* check;      // while the run checks its results, or counts a way down's rows
    FindingsQuery* findings; // while the run asks its results
    SourceSide& source;
    // The step, and what its tools did.
    const ConversionStep& step;
    const StepRun& run;
    StepOutcome& outcome;
    // What the checks before found: what the result's isql said (the count's run with the
    // findings' rows, or theirs alone), a way down's generators, and what it left behind.
    std::optional<IsqlAnswer> asked = {};
    GeneratorValues generators = {};
    std::vector<Finding> leftBehind = {};

    bool GoesDown() const { return odslift::GoesDown(settings.Target, step.code); }
};

using AfterRestoreCheck = void (*)(AfterRestore&);
// The checks, in the order they run.
const std::vector<AfterRestoreCheck>& AfterRestoreChecks();

// After a way down: its result's catalogue held against its source's (SourceComparison.cpp);
// a comparison that a stop ended makes the result one that is not checked.
void HoldAgainstSource(AfterRestore& a);

} // namespace odslift
