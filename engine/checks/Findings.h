// What the target Firebird will do differently with a converted database: read once from the
// result by the target's own isql (never from the source) after a restore that ended well, and
// from the restore's own warnings. Each finding is a warning: the database stays converted.
// The findings carry their data; each front end words them (the log in Polish, the batch's
// report in English).
#pragma once

#include "odslift/Finding.h"
#include "tools/CommandRunner.h"
#include "tools/IsqlAnswer.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift {

// The findings' script for `target`: its rows are "R" lines, so it can run in one isql with
// other scripts whose rows are named otherwise.
std::string FindingsScriptText(TargetVersion target);

// The query of a run's results for one target. Writes its script to a temporary file of its own,
// removed with this object.
class FindingsQuery {
public:
    FindingsQuery(CommandRunner& runner, TargetVersion target);
    FindingsQuery(const FindingsQuery&) = delete;
    FindingsQuery& operator=(const FindingsQuery&) = delete;
    ~FindingsQuery();

    // Runs the script on the result at `database` (the restore's file); Read words it.
    IsqlAnswer Run(const std::string& database);
    // Asks the result at `database` and adds what the restore printed.
    std::vector<Finding> Ask(const std::string& database,
                             const std::vector<std::string>& restoreWarnings) {
        return Read(Run(database), restoreWarnings);
    }
    // The same from an isql run that held the findings' script among others.
    std::vector<Finding> Read(const IsqlAnswer& answer,
                              const std::vector<std::string>& restoreWarnings) const;

private:
    CommandRunner& runner_;
    TargetVersion target_;
    std::string script_;
};

// What the script's output says, for `target` (the part without tools).
std::vector<Finding> ReadFindings(const LineList& lines, TargetVersion target);

} // namespace odslift
