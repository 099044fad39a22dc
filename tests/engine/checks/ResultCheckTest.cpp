// The result check's decisions without tools: what the two sides' counts make of a result.
#include "checks/ResultCheck.h"
#include "batch/Report.h"
#include "support/TestSupport.h"
#include "words/Messages.h"

#include <gtest/gtest.h>
#include <map>

using namespace odslift;
using namespace odslift::test;

namespace {

// The decision from the two sides' counts, without tools, and the report's words for it.
TEST(ResultCheck, ComparesTheBackupsCountsWithTheResults) {
    using R = ResultRelation;
    // Zero is a real count. GTT has no entry in three of the results below, and none of their
    // reasons names it, while A with its 3 rows is reported as missing.
    const std::map<std::string, long long> backup = {{"A", 3}, {"Małe tabele", 0}, {"GTT", 0}};
    const struct {
        const char* name;
        // The first number is the relation's type and the second its row count, with nullopt for
        // no count. Type 0 without a count gives NotVerified even where the backup says 0, as Małe
        // tabele shows. Types 1 and 4 may lack one and the result stays Verified.
        std::map<std::string, R> result;
        CheckVerdict verdict;
        // Empty means that the report's rows text must be "ok".
        const char* reason;
    } cases[] = {
        {"all equal, a view and a temporary table beside",
         {{"A", {0, 3}},
          {"Małe tabele", {0, 0}},
          {"GTT", {4, std::nullopt}},
          {"V", {1, std::nullopt}}},
         CheckVerdict::Verified,
         ""},
        {"a row lost",
         {{"A", {0, 2}}, {"Małe tabele", {0, 0}}},
         CheckVerdict::Different,
         "table A: 3 rows in the source, 2 in the result"},
        {"a table with rows missing",
         {{"Małe tabele", {0, 0}}},
         CheckVerdict::Different,
         "table A: 3 rows in the source, missing in the result"},
        {"a table the result could not count",
         {{"A", {0, 3}}, {"Małe tabele", {0, std::nullopt}}},
         CheckVerdict::NotVerified,
         "not checked: no count for table Małe tabele"},
        {"a table the backup gave no count for",
         {{"A", {0, 3}}, {"Małe tabele", {0, 0}}, {"B", {0, 1}}},
         CheckVerdict::NotVerified,
         "not checked: no count for table B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckFinding f = CompareCounts(backup, c.result);
        EXPECT_EQ(VerdictOf(f.kind), c.verdict);
        EXPECT_EQ(batch::ReportChecks(f).rows, *c.reason ? c.reason : "ok");
        // The log line is checked only for being there, because its wording is not pinned here.
        EXPECT_FALSE(CheckLogLine(f).empty());
    }
}

} // namespace
