// After a database went down a generation: its result, listed by the target's isql, held against
// the source's metadata (SourceSide.h).
#include "checks/MetadataComparison.h"
#include "conversion/ConversionCommand.h"
#include "odslift/ToolPaths.h"
#include "tools/IsqlAnswer.h"
#include "tools/ScopeExit.h"
#include "tools/StepDiagnosis.h"
#include "tools/Text.h"
#include "words/Messages.h"

#include "conversion/ConversionRun.h"
#include "conversion/SourceSide.h"
#include "conversion/StepPlanner.h"
#include "platform/TextUtil.h"
#include "results/ResultsFolder.h"

#include <chrono>
#include <filesystem>
#include <future>

namespace odslift {

namespace fs = std::filesystem;

bool ConversionRun::GoesDown(const ConversionStep& step) const {
    return odslift::GoesDown(settings_.Target, step.code);
}

bool ConversionRun::CountsRows(const ConversionStep& step) const {
    return check_ && !mode_.metadataOnly && (settings_.VerifyResults || GoesDown(step));
}

void ConversionRun::CompareWithSource(const ConversionStep& step, StepOutcome& outcome,
                                      std::vector<Finding>& findings,
                                      const GeneratorValues& generators) {
    std::string why;
    auto source = source_.Metadata(step, why);
    std::optional<std::vector<MetadataObject>> result;
    if (source)
        result =
            ListMetadata(runner_, KitOfTarget(settings_.Target), step.command.workingPath, why);
    if (!result) {
        Finding f{Finding::Kind::NotQueried, {}, {}, {}, 0, {}, {}};
        f.detail = msg::NotComparedWithSource(why);
        findings.push_back(std::move(f));
        return;
    }
    // What the trial's metadata restore cannot show, the source's metadata can: a table of both
    // kinds of identity, whose rows the released gbak of 4.0 and 5.0 do not restore.
    if (mode_.trialWords)
        if (const std::string table = TableOfBothIdentities(*source); !table.empty()) {
            outcome.converted = false;
            outcome.reason = msg::BothIdentitiesInTable(table);
        }
    TakeGeneratorValues(*source, *result, generators);
    MetadataDifference d = CompareMetadata(*source, *result);
    for (auto& f : d.findings)
        findings.push_back(std::move(f));
    // A table or a column that did not come back: the data is not all there.
    if (!d.lostData.empty()) {
        outcome.converted = false;
        outcome.reason = LostDataReason(d.lostData, settings_.Target);
    }
}

void ConversionRun::HoldAgainstSource(const ConversionStep& step, StepOutcome& outcome,
                                      std::vector<Finding>& leftBehind,
                                      const GeneratorValues& generators) {
    CompareWithSource(step, outcome, leftBehind, generators);
    // A comparison a stop ended has not told what the way down left behind: the result is not
    // checked, whatever its rows said.
    if (!outcome.converted || !runner_.StopRequested())
        return;
    CheckFinding stopped;
    stopped.kind = CheckFinding::Kind::Stopped;
    stopped.target = settings_.Target;
    stopped.result = step.command.workingPath;
    if (!outcome.check || outcome.check->kind != CheckFinding::Kind::Stopped)
        outcome.notes.push_back(CheckLogLine(stopped));
    outcome.check = stopped;
}

std::size_t LongestNameBytes(TargetVersion target) {
    // 2.5 and 3.0 keep a name in 31 bytes of UNICODE_FSS; 4.0 and later take 63 characters.
    return target == TargetVersion::Fb25 || target == TargetVersion::Fb30 ? 31 : 252;
}

} // namespace odslift
