// The copy-users rule: which security database the transfer reads, and the pass file.
#include "odslift/Engine.h"
#include "support/TestSupport.h"
#include "users/UserTransfer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;

namespace {

// The source kind is 0 for none, 2 for a Firebird 2 database listed by its bare name, and 1 for
// the other security databases here. Kind 2 alone brings the pass file, and only while the
// transfer is switched on.
TEST(CopyUsersRule, Decisions) {
    // Each path is paired with the Firebird version the probe reports for it.
    FakeProbe probe{{{"SECURITY.FDB", 2}, {"security.fdb", 3}, {"/x/SECURITY.FDB", 2}, {"a", 2}}};
    const struct {
        const char* name;
        std::vector<std::string> listed;
        bool on;
        int kind;
        // In order: CopyUsers, ShowUnavailable, PassFileAllowed, WritePassFile.
        TCopyUsersDecision d;
    } cases[] = {
        {"no security database", {"a"}, true, 0, {false, true, false, false}},
        {"program folder's Firebird 2 one",
         {"a", "SECURITY.FDB"},
         true,
         2,
         {true, false, true, true}},
        {"a Firebird 3 one", {"security.fdb"}, true, 1, {true, false, false, false}},
        {"listed by a full path", {"/x/SECURITY.FDB"}, true, 1, {true, false, false, false}},
        {"full path listed before the own one",
         {"/x/SECURITY.FDB", "SECURITY.FDB"},
         true,
         1,
         {true, false, false, false}},
        {"switched off", {"SECURITY.FDB"}, false, 2, {false, false, false, false}},
    };
    // Each case fills a new catalogue, because the order of listing counts: with "/x/SECURITY.FDB"
    // ahead of "SECURITY.FDB" the first one decides, so the kind is 1 and no pass file is written.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDatabaseCatalogue cat(probe.Fn());
        for (const auto& p : c.listed)
            cat.AddDatabase(p);
        EXPECT_EQ(static_cast<int>(SecuritySourceKind(cat)), c.kind);
        const auto d = CopyUsersRule(cat, c.on);
        EXPECT_EQ(d.CopyUsers, c.d.CopyUsers);
        EXPECT_EQ(d.ShowUnavailable, c.d.ShowUnavailable);
        EXPECT_EQ(d.PassFileAllowed, c.d.PassFileAllowed);
        EXPECT_EQ(d.WritePassFile, c.d.WritePassFile);
    }
}

// Discovery on real folders, probed by the stand-in gstat.

} // namespace
