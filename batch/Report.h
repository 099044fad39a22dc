// The report of --report: one JSON object a line and database, and a last one with the totals.
#pragma once

#include "odslift/Accounts.h"
#include "odslift/CheckFinding.h"
#include "odslift/Finding.h"
#include "odslift/Summary.h"
#include "odslift/Types.h"

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace odslift::batch {

// What the result check found, in the report's words: "ok", what differs, or "not checked: "
// and why.
struct ResultChecks {
    bool run = false;
    std::string ods, rows;
};
ResultChecks ReportChecks(const CheckFinding& f);

struct Record {
    std::string source, output, status, reason;
    VersionCode code = VersionCode::Unknown;
    int exitStatus = -1;
    double seconds = 0;
    long long bytes = 0;
    ResultChecks checks;
    std::vector<std::string> warnings; // what the target does differently, in the report's words
};

Record Skipped(const std::string& path, const std::string& reason);

// One line of JSON, valid for every file name: a name that is not valid UTF-8 is written with
// its invalid bytes replaced (for people) and, beside it, its bytes in hexadecimal
// ("sourceHex", "outputHex"), from which the name is recovered exactly.
std::string ReportLine(const Record& r, TargetVersion target);

// A finding in the report's words: one line per finding.
std::string FindingReportText(const Finding& f, TargetVersion target);
// `warned`: the converted databases that have warnings.
// `checked`: a trial's totals, whose databases were checked rather than converted.
std::string TotalsLine(int converted, int failed, std::size_t skipped, bool interrupted,
                       int warned = 0, bool checked = false);
// Why an account was not carried, in the report's words.
std::string AccountCauseText(const NotCarried& account, TargetVersion target);
// Why a step of the account transfer failed, in the report's words.
std::string TransferFailureText(const TransferFailure& f);
// The transfer's line for a person: "accounts: 12 carried into wynik/security5.fdb, 1 not
// carried (JAN: already in the target); new passwords in wynik/pass.txt".
std::string AccountsText(const AccountsTransfer& accounts);
// The transfer of the accounts: {"copyUsers": {"status": "carried" or "failed", "carried": n,
// "into": ..., "notCarried": [{"account": ..., "cause": ...}], "passFile": ..., "reason": ...}},
// the counts where its script said them, the reason where a step failed.
std::string TransferLine(const std::optional<AccountsTransfer>& accounts,
                         const std::string& reason);
// The first line of a run's report, written before anything is converted and kept as the first
// line of the whole report: {"run": {"started": ISO time, "target": "5.0", "mode": "convert" or
// "check"}}. A report that holds it and no totals is of a run that did not end.
std::string RunLine(TargetVersion target, bool check);
// The report of a run that was refused before it began: {"refused": reason}.
std::string RefusedLine(const std::string& reason);

// Why `path` may not be written as a report: it exists and its first line is not one of the
// objects a report holds (a database given where the report's name was meant, say). Empty
// when it may: no such file, or an earlier report.
std::optional<std::string> NotAReport(const std::string& path);

// Writes `text` beside `path` and moves it over `path`, so that a run killed meanwhile leaves
// the earlier report or the new one, whole.
std::error_code WriteReport(const std::string& path, const std::string& text);

} // namespace odslift::batch
