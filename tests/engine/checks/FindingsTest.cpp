// The findings' rows as each target reads them, without tools.
#include "checks/Findings.h"
#include "batch/Report.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <set>

using namespace odslift;
using namespace odslift::test;

namespace {

// The query's list output, read for each target: external functions matter only where the
// server does not call them by default, dialect 1 only where it is kept for compatibility.
TEST(Findings, ReadPerTarget) {
    const LineList lines = {
        "",
        "R                               UDF|ABS|ib_udf",
        "R                               UDF|INVL|fbudf",
        "R                               USE|5|P_ABS",
        "R                               USE|2|T_BI",
        "R                               BADP|STARA",
        "R                               IDX|T_S|T",
        "R                               DIALECT|1",
    };
    using K = Finding::Kind;
    const struct {
        TargetVersion target;
        std::vector<K> kinds;
    } cases[] = {
        {TargetVersion::Fb25, {K::InvalidObjects, K::InactiveIndices}},
        {TargetVersion::Fb30, {K::InvalidObjects, K::InactiveIndices}},
        {TargetVersion::Fb40,
         {K::ExternalFunctions, K::InvalidObjects, K::InactiveIndices, K::Dialect1}},
        {TargetVersion::Fb50,
         {K::ExternalFunctions, K::InvalidObjects, K::InactiveIndices, K::Dialect1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TargetDisplayName(c.target));
        std::vector<K> kinds;
        for (const auto& f : ReadFindings(lines, c.target))
            kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
    const auto five = ReadFindings(lines, TargetVersion::Fb50);
    EXPECT_EQ(batch::FindingReportText(five[0], TargetVersion::Fb50),
              "external functions (UDF): 2 (modules ib_udf, fbudf: ABS, INVL), not called by "
              "Firebird 5.0 by default (UdfAccess = None); used by procedure P_ABS, trigger T_BI");
    EXPECT_EQ(batch::FindingReportText(five[2], TargetVersion::Fb50),
              "inactive indices: T_S (table T)");
    EXPECT_TRUE(ReadFindings({"", "R                               DIALECT|3"}, TargetVersion::Fb50)
                    .empty());
}

} // namespace
