// What the result check found, with its data. The check decides; each front end words the
// finding once: the engine's log in Polish (CheckLogLine, CheckLogReason), the batch's report in
// English (batch/Report.h).
#pragma once

#include "odslift/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift {

struct CheckFinding {
    enum class Kind {
        RowsAgree,        // every table holds the source's rows
        NoTables,         // no table at all: no rows to compare
        WrongGeneration,  // the result is not a database of the target
        DoesNotOpen,      // the target cannot attach to the result at all
        CopyNotCounted,   // the copy's rows could not be counted before gfix -upgrade
        NoBackupCounts,   // the backup's messages hold no row counts
        ResultNotCounted, // the result's rows could not be counted
        RowsDiffer,       // a table holds other rows than the source, or is missing
        TablesNotCounted, // some tables have no count on one side or the other
        Stopped,          // a stop asked for ended the check before it could tell
    };
    Kind kind = Kind::ResultNotCounted;
    TargetVersion target = TargetVersion::Fb25;
    std::string result;                     // the result's file, as the check read it
    VersionCode got = VersionCode::Unknown; // WrongGeneration: what the result is
    std::string detail;       // CopyNotCounted, ResultNotCounted, DoesNotOpen: the tool's words
    std::string table;        // RowsDiffer
    long long sourceRows = 0; // RowsDiffer
    std::optional<long long> resultRows; // RowsDiffer; none when the table is missing
    std::vector<std::string> tables;     // TablesNotCounted
    int agreeing = 0;                    // RowsAgree, TablesNotCounted: the tables that agree
    int views = 0, temporary = 0, external = 0; // RowsAgree: relations without rows of their own
    bool fromCopy = false; // the source's counts are the copy's, counted before the upgrade
};

enum class CheckVerdict { Verified, NotVerified, Different };

constexpr CheckVerdict VerdictOf(CheckFinding::Kind kind) {
    switch (kind) {
    case CheckFinding::Kind::RowsAgree:
    case CheckFinding::Kind::NoTables:
        return CheckVerdict::Verified;
    case CheckFinding::Kind::WrongGeneration:
    case CheckFinding::Kind::DoesNotOpen:
    case CheckFinding::Kind::RowsDiffer:
        return CheckVerdict::Different;
    case CheckFinding::Kind::CopyNotCounted:
    case CheckFinding::Kind::NoBackupCounts:
    case CheckFinding::Kind::ResultNotCounted:
    case CheckFinding::Kind::TablesNotCounted:
    case CheckFinding::Kind::Stopped:
        return CheckVerdict::NotVerified;
    }
    // Every kind is named above (the switch warns of one that is not); a value outside them
    // tells nothing.
    return CheckVerdict::NotVerified;
}

} // namespace odslift
