// The check of a converted database: the result must probe as the target's generation, and
// every table of it must hold as many rows as the backup wrote from the source. The source's
// counts are the backup's own ("N records written", in its message file); the result is
// counted by the target's isql. Nothing attaches to the source: a count there would let the
// engine collect old record versions in it, which the backup itself avoids with -g.
#pragma once

#include "checks/Findings.h"
#include "odslift/CheckFinding.h"
#include "odslift/Step.h"
#include "tools/BackupMessages.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

// A relation of the result, as the counting script lists it.
struct ResultRelation {
    int kind = 0; // RDB$RELATION_TYPE: 0 table, 1 view, 2 external, 3 virtual, 4 and 5 temporary
    std::optional<long long> rows; // tables only; none when the count failed
};

// A copy's rows counted before its upgrade in place (the fast way), or why they could not be;
// neither when the copy was not counted.
struct CountedCopy {
    std::optional<std::map<std::string, long long>> rows;
    std::string failure;
    bool Asked() const { return rows.has_value() || !failure.empty(); }
};

struct CheckOutcome {
    CheckFinding finding;
    std::optional<IsqlAnswer> alsoAsked; // the run's output, for the script given beside the check
    CheckVerdict Verdict() const { return VerdictOf(finding.kind); }
};

class ResultCheck {
public:
    // Writes the counting script to a temporary file of its own, removed with this object.
    // `alsoAsk` (a script whose rows are named otherwise, as the findings') runs in the same
    // isql as the check's count, so a checked result costs one start of isql, not two.
    // `probe` tells the generation of a result.
    ResultCheck(CommandRunner& runner, std::function<VersionCode(const std::string&)> probe,
                const std::string& alsoAsk = {});
    ResultCheck(const ResultCheck&) = delete;
    ResultCheck& operator=(const ResultCheck&) = delete;
    ~ResultCheck();

    // Checks a converted step's result against its backup's counts (a copy upgraded in place:
    // against the copy's own, counted before the upgrade: `copy`).
    CheckOutcome Check(const ConversionStep& step, TargetVersion target,
                       const CountedCopy& copy = {});
    // The counting command for `db` with the isql of the kit `kit`.
    ToolCommand CountCommand(Kit kit, const std::string& db) const;
    // The tables' rows from that command's output; nothing, with why, when a table has no count
    // or isql failed.
    static std::optional<std::map<std::string, long long>>
    CopyCounts(const LineList& lines, int exitStatus, std::string& failure);

private:
    CommandRunner& runner_;
    std::function<VersionCode(const std::string&)> probe_;
    std::string script_;
    std::string asked_; // the counting script and `alsoAsk`, when given
};

// What the check finds from the two sides' counts (the part without tools).
CheckFinding CompareCounts(const std::map<std::string, long long>& backup,
                           const std::map<std::string, ResultRelation>& result);

} // namespace odslift
