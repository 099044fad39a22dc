// After a database went down a generation: its result, listed by the target's isql, held against
// the source's metadata (SourceSide.h).
#include "checks/MetadataComparison.h"
#include "checks/ResultCheck.h"
#include "conversion/AfterRestore.h"
#include "conversion/SourceSide.h"
#include "conversion/StepPlanner.h"
#include "odslift/ToolPaths.h"
#include "words/Messages.h"

namespace odslift {

namespace {

void CompareWithSource(AfterRestore& a) {
    const ConversionStep& step = a.step;
    StepOutcome& outcome = a.outcome;
    std::vector<Finding>& findings = a.leftBehind;
    std::string why;
    auto source = a.source.Metadata(step, why);
    std::optional<std::vector<MetadataObject>> result;
    if (source)
        result =
            ListMetadata(a.runner, KitOfTarget(a.settings.Target), step.command.workingPath, why);
    if (!result) {
        Finding f{Finding::Kind::NotQueried, {}, {}, {}, 0, {}, {}};
        f.detail = msg::NotComparedWithSource(why);
        findings.push_back(std::move(f));
        return;
    }
    // What the trial's metadata restore cannot show, the source's metadata can: a table of both
    // kinds of identity, whose rows the released gbak of 4.0 and 5.0 do not restore.
    if (a.mode.trialWords)
        if (const std::string table = TableOfBothIdentities(*source); !table.empty()) {
            outcome.converted = false;
            outcome.reason = msg::BothIdentitiesInTable(table);
        }
    TakeGeneratorValues(*source, *result, a.generators);
    MetadataDifference d = CompareMetadata(*source, *result);
    for (auto& f : d.findings)
        findings.push_back(std::move(f));
    // A table or a column that did not come back: the data is not all there.
    if (!d.lostData.empty()) {
        outcome.converted = false;
        outcome.reason = LostDataReason(d.lostData, a.settings.Target);
    }
}

} // namespace

void HoldAgainstSource(AfterRestore& a) {
    CompareWithSource(a);
    StepOutcome& outcome = a.outcome;
    // A comparison a stop ended has not told what the way down left behind: the result is not
    // checked, whatever its rows said.
    if (!outcome.converted || !a.runner.StopRequested())
        return;
    CheckFinding stopped;
    stopped.kind = CheckFinding::Kind::Stopped;
    stopped.target = a.settings.Target;
    stopped.result = a.step.command.workingPath;
    if (!outcome.check || outcome.check->kind != CheckFinding::Kind::Stopped)
        outcome.notes.push_back(CheckLogLine(stopped));
    outcome.check = stopped;
}

} // namespace odslift
