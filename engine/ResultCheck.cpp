/*
 * Verifies a converted database by probing its generation and by counting rows with isql on both
 * sides. The constructor writes one counting script, both isql runs of a check read it, and the
 * destructor deletes it. CountRows turns the printed list into a map from table name to count, and
 * Check compares the source's map with the result's. Both outcomes go into TResultChecks, while
 * the return value carries one reason only.
 */
#include "ResultCheck.h"

#include "ToolPaths.h"
#include "Versions.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace odslift {
namespace {

// The terminator is switched to ^ because the block itself contains semicolons. System tables and
// views are left out, and a quote inside a table name is doubled, so A"B is queried as "A""B".
const char* const RowCountScript =
    "-- odslift: count rows\n"
    "SET LIST ON;\n"
    "SET TERM ^;\n"
    "EXECUTE BLOCK RETURNS (T VARCHAR(252), N BIGINT) AS\n"
    "BEGIN\n"
    "  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS\n"
    "      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1 INTO :T DO\n"
    "  BEGIN\n"
    "    EXECUTE STATEMENT 'SELECT COUNT(*) FROM \"' || REPLACE(T, '\"', '\"\"') || '\"' INTO :N;\n"
    "    SUSPEND;\n"
    "  END\n"
    "END^\n"
    "SET TERM ;^\n";

std::optional<std::map<std::string, long long>> CountRows(TCommandRunner& runner, int folder,
                                                          const std::string& script,
                                                          const std::string& db) {
    TLineList lines;
    // No blank stands before &&, since cmd would make it part of the variable's value.
    const ToolRunResult r = runner.RunToolCommand(
        " /C set ISC_USER=SYSDBA&& \"" + IsqlPath(folder) + "\" -q -ch UTF8 -i \"" + script + "\" \"" +
            PathForCommand(db) + "\"",
        false, &lines);
    // An empty optional means the count failed; an empty map means that no table was listed.
    if (!r.started || r.exitStatus != 0)
        return std::nullopt;
    std::map<std::string, long long> counts;
    std::string table;
    for (const auto& l : lines) {
        // List mode prints a T line and then an N line for each row, the values padded with
        // blanks: ORDERS on the one and 42 on the other store 42 under ORDERS.
        if (l.rfind("T ", 0) == 0)
            table = l.substr(l.find_first_not_of(' ', 1));
        else if (l.rfind("N ", 0) == 0 && !table.empty())
            counts[table] = std::atoll(l.c_str() + 2);
    }
    return counts;
}

} // namespace

TResultCheck::TResultCheck(TEngine& engine) : engine_(engine) {
    namespace fs = std::filesystem;
    script_ = (fs::temp_directory_path() /
               ("odslift-verify-" +
                std::to_string(static_cast<long long>(
                    std::chrono::system_clock::now().time_since_epoch().count())) +
                ".sql"))
                  .string();
    if (const auto ec = platform::WriteWholeFile(script_, RowCountScript, true))
        throw std::runtime_error("Nie można zapisać pliku " + script_ + ": " + platform::SystemErrorText(ec));
}

TResultCheck::~TResultCheck() { platform::RemoveFile(script_); }

std::string TResultCheck::Check(const TConversionStep& step, TargetVersion target, TResultChecks& checks) {
    checks.run = true;
    const VersionCode got = engine_.ProbeDatabaseVersion(step.command.outputPath);
    checks.ods = got == CodeOfTarget(target)
                     ? "ok"
                     : "the result probes as FB" + std::to_string(got) + ", not FB" +
                           std::to_string(CodeOfTarget(target));
    const auto before = CountRows(engine_.Runner, KitFolderOfCode(step.code), script_, step.path);
    const auto after = CountRows(engine_.Runner, KitFolderOfTarget(target), script_, step.command.outputPath);
    if (!before || !after) {
        checks.rows = std::string("the rows could not be counted with the ") +
                      (!before ? "source's" : "target's") + " isql";
    } else {
        checks.rows = "ok";
        // The map is sorted, so the first difference in name order is the one reported. A count is
        // never below zero, which leaves -1 free to mark a table absent from the result.
        for (const auto& [table, n] : *before) {
            const auto it = after->find(table);
            const long long m = it == after->end() ? -1 : it->second;
            if (m != n) {
                checks.rows = "table " + table + ": " + std::to_string(n) + " rows in the source, " +
                              (m < 0 ? std::string("missing") : std::to_string(m)) + " in the result";
                break;
            }
        }
    }
    // A wrong generation takes precedence over a row difference; checks still holds both.
    if (checks.ods != "ok")
        return checks.ods;
    return checks.rows != "ok" ? checks.rows : std::string();
}

} // namespace odslift
