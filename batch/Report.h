// The report of --report: one JSON object a line and database, and a last one with the totals.
#pragma once

#include "engine/ResultCheck.h"

#include <string>

namespace odslift::batch {

struct Record {
    std::string source, output, status, reason;
    VersionCode code = 0;
    int exitStatus = -1;
    double seconds = 0;
    long long bytes = 0;
    TResultChecks checks;
};

Record Skipped(const std::string& path, const std::string& reason);

// One line of JSON, valid for every file name: a name that is not valid UTF-8 is written with
// its invalid bytes replaced (for people) and, beside it, its bytes in hexadecimal
// ("sourceHex", "outputHex"), from which the name is recovered exactly.
std::string ReportLine(const Record& r, TargetVersion target);
std::string TotalsLine(int converted, int failed, std::size_t skipped, bool interrupted);

} // namespace odslift::batch
