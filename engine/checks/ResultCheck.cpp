#include "checks/ResultCheck.h"

#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/TextUtil.h"
#include "tools/BackupMessages.h"
#include "tools/IsqlAnswer.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace odslift {
namespace {

// Lists every relation of the user with its kind and, for a table, its rows. Only flag 1 marks
// the engine's own relations (older tools kept tables of their own under flag 2 and up, and
// the backup writes their rows); a relation with view BLR is a view, whatever its type says
// (a view restored from an old on-disk structure has type 0 or none). In a dialect 1
// database a double quote starts a string, so a table is named there as it is stored; a name
// that only quotes could reach is left without a count. A count that fails leaves its row
// empty rather than ending the list.
const char* const RowCountScript =
    "-- odslift: count rows\n"
    "SET LIST ON;\n"
    "SET TERM ^;\n"
    "EXECUTE BLOCK RETURNS (T VARCHAR(252), K INTEGER, N VARCHAR(20)) AS\n"
    "  DECLARE D INTEGER;\n"
    "BEGIN\n"
    "  SELECT MON$SQL_DIALECT FROM MON$DATABASE INTO :D;\n"
    "  FOR SELECT TRIM(RDB$RELATION_NAME),\n"
    "      IIF(RDB$VIEW_BLR IS NOT NULL, 1, COALESCE(RDB$RELATION_TYPE, 0)) FROM RDB$RELATIONS\n"
    "      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) <> 1 ORDER BY 1 INTO :T, :K DO\n"
    "  BEGIN\n"
    "    N = NULL;\n"
    "    IF (K = 0) THEN\n"
    "    BEGIN\n"
    "      EXECUTE STATEMENT 'SELECT CAST(COUNT(*) AS VARCHAR(20)) FROM ' ||\n"
    "        IIF(D = 1, T, '\"' || REPLACE(T, '\"', '\"\"') || '\"') INTO :N;\n"
    "      WHEN ANY DO N = NULL;\n"
    "    END\n"
    "    SUSPEND;\n"
    "  END\n"
    "END^\n"
    "SET TERM ;^\n"
    "SELECT CAST(MON$ODS_MAJOR AS VARCHAR(6)) || '.' || CAST(MON$ODS_MINOR AS VARCHAR(6)) AS O\n"
    "  FROM MON$DATABASE;\n";

// The value of a line "X    value" of isql's list output.
std::string ListValue(const std::string& line) {
    const auto at = line.find_first_not_of(' ', 1);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// What the counting script printed: every relation with its kind and rows; nothing, with the
// reason, when isql failed.
std::optional<std::map<std::string, ResultRelation>>
ReadCounts(const LineList& lines, bool started, int exitStatus, std::string& failure) {
    if (!started || exitStatus != 0) {
        failure = !started ? "isql did not start"
                           : "isql ended with status " + std::to_string(exitStatus);
        if (const std::string first = FirstMessageLine(lines); !first.empty())
            failure += ": " + first;
        return std::nullopt;
    }
    std::map<std::string, ResultRelation> relations;
    std::string table;
    for (const auto& l : lines) {
        if (l.rfind("T ", 0) == 0) {
            table = ListValue(l);
            relations[table] = {};
        } else if (l.rfind("K ", 0) == 0 && !table.empty()) {
            relations[table].kind = std::atoi(ListValue(l).c_str());
        } else if (l.rfind("N ", 0) == 0 && !table.empty()) {
            const std::string v = ListValue(l);
            if (!v.empty() && v != "<null>")
                relations[table].rows = std::atoll(v.c_str());
        }
    }
    return relations;
}

// The generation of the result as its own isql read it ("O    13.1"); 0 when it did not say.
VersionCode GenerationOf(const LineList& lines) {
    for (const auto& l : lines) {
        if (l.rfind("O ", 0) != 0)
            continue;
        return GenerationOfOds(ListValue(l));
    }
    return VersionCode::Unknown;
}

} // namespace

CheckFinding CompareCounts(const std::map<std::string, long long>& backup,
                           const std::map<std::string, ResultRelation>& result) {
    CheckFinding f;
    for (const auto& [name, r] : result) {
        switch (r.kind) {
        case 0:
            break;
        case 1:
            ++f.views; // no rows of its own
            continue;
        case 2:
            ++f.external; // its rows live in a file outside the database
            continue;
        case 4:
        case 5:
            ++f.temporary; // its rows live only as long as a transaction or attachment
            continue;
        default:
            continue;
        }
        const auto b = backup.find(name);
        if (b == backup.end() || !r.rows) {
            f.tables.push_back(name);
            continue;
        }
        if (*r.rows != b->second) {
            f.kind = CheckFinding::Kind::RowsDiffer;
            f.table = name;
            f.sourceRows = b->second;
            f.resultRows = *r.rows;
            return f;
        }
        ++f.agreeing;
    }
    // A table the backup wrote rows of must be in the result.
    for (const auto& [name, n] : backup) {
        const auto r = result.find(name);
        if (n > 0 && (r == result.end() || r->second.kind == 1)) {
            f.kind = CheckFinding::Kind::RowsDiffer;
            f.table = name;
            f.sourceRows = n;
            f.resultRows.reset();
            return f;
        }
    }
    f.kind =
        f.tables.empty() ? CheckFinding::Kind::RowsAgree : CheckFinding::Kind::TablesNotCounted;
    return f;
}

ResultCheck::ResultCheck(CommandRunner& runner,
                         std::function<VersionCode(const std::string&)> probe,
                         const std::string& alsoAsk)
    : runner_(runner), probe_(std::move(probe)),
      script_(detail::WriteTemporaryScript(CheckScriptPrefix, RowCountScript)),
      asked_(alsoAsk.empty()
                 ? std::string()
                 : detail::WriteTemporaryScript(CheckScriptPrefix, RowCountScript + alsoAsk)) {}

ResultCheck::~ResultCheck() {
    platform::RemoveFile(script_);
    if (!asked_.empty())
        platform::RemoveFile(asked_);
}

ToolCommand ResultCheck::CountCommand(Kit kit, const std::string& db) const {
    return IsqlScriptCommand(kit, script_, db);
}

std::optional<std::map<std::string, long long>>
ResultCheck::CopyCounts(const LineList& lines, int exitStatus, std::string& failure) {
    const auto relations = ReadCounts(lines, true, exitStatus, failure);
    if (!relations)
        return std::nullopt;
    std::map<std::string, long long> counts;
    for (const auto& [name, r] : *relations) {
        if (r.kind != 0)
            continue;
        if (!r.rows) {
            failure = "no count for table " + name;
            return std::nullopt;
        }
        counts[name] = *r.rows;
    }
    return counts;
}

CheckOutcome ResultCheck::Check(const ConversionStep& step, TargetVersion target,
                                const CountedCopy& copy) {
    CheckOutcome o;
    CheckFinding& f = o.finding;
    f.target = target;
    f.result = step.command.workingPath;
    // One isql run gives the generation, the rows and what the run asks of the result with them.
    IsqlAnswer answer;
    const ToolRunResult run = runner_.RunToolCommand(
        IsqlScriptCommand(KitOfTarget(target), asked_.empty() ? script_ : asked_, f.result), false,
        &answer.lines);
    answer.started = run.started;
    answer.stopped = run.stopped;
    answer.exitStatus = run.exitStatus;
    if (!asked_.empty())
        o.alsoAsked = answer;
    // Stopped while it counted: nothing is known of the result, least of all that it is wrong.
    if (run.stopped) {
        f.kind = CheckFinding::Kind::Stopped;
        return o;
    }
    VersionCode got = GenerationOf(answer.lines);
    // The target's isql could not say (it cannot open a database of another generation): the
    // probe tells what the file is.
    if (got != CodeOfTarget(target))
        got = probe_(f.result);
    if (got != CodeOfTarget(target)) {
        f.kind = CheckFinding::Kind::WrongGeneration;
        f.got = got;
        return o;
    }
    // Of the target's generation by its header, and still nothing the target can attach to
    // (pages it reads as corrupt, a file cut short): no result at all.
    if (AttachFailed(answer)) {
        f.kind = CheckFinding::Kind::DoesNotOpen;
        f.detail = platform::ShownText(FirstMessageLine(answer.lines));
        return o;
    }
    // A copy upgraded in place: its rows were counted before the upgrade, as a backup's would be.
    f.fromCopy = copy.Asked();
    const auto backup = f.fromCopy ? copy.rows : BackupRowCounts(step.command.backupLogPath);
    std::string failure;
    const auto result = ReadCounts(answer.lines, answer.started, answer.exitStatus, failure);
    if (f.fromCopy && !backup) {
        f.kind = CheckFinding::Kind::CopyNotCounted;
        f.detail = copy.failure;
    } else if (!backup && result && std::none_of(result->begin(), result->end(), [](const auto& r) {
                   return r.second.kind == 0;
               })) {
        // No table at all (procedures, domains, views only): there are no rows to compare.
        f.kind = CheckFinding::Kind::NoTables;
    } else if (!backup) {
        f.kind = CheckFinding::Kind::NoBackupCounts;
    } else if (!result) {
        f.kind = CheckFinding::Kind::ResultNotCounted;
        f.detail = failure;
    } else {
        CheckFinding counted = CompareCounts(*backup, *result);
        counted.target = f.target;
        counted.result = f.result;
        counted.fromCopy = f.fromCopy;
        f = std::move(counted);
    }
    return o;
}

} // namespace odslift
