// The catalogue: its entries, their doubles, the target's rules.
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

TEST(Catalogue, AddReprobesAndRefusesDoubles) {
    FakeProbe probe{{{"a.fdb", 2}, {"A.FDB", 2}, {"/p/a.fdb", 2}, {"bad.fdb", 0}}};
    TDatabaseCatalogue c(probe.Fn());
    int changes = 0;
    c.OnChanged = [&] { ++changes; };
    // Names that differ only in letter case are one file on Windows, two on Linux.
    const bool caseBlind = HostOs == OsType::Windows;
    EXPECT_EQ(c.AddDatabase("a.fdb"), AddOutcome::Added);
    EXPECT_EQ(c.AddDatabase("A.FDB"), caseBlind ? AddOutcome::AlreadyListed : AddOutcome::Added);
    EXPECT_EQ(c.AddDatabase("a.fdb"), AddOutcome::AlreadyListed);
    EXPECT_EQ(probe.calls, 3); // probed again before the test for doubles
    EXPECT_EQ(c.AddDatabase("bad.fdb"), AddOutcome::NotRecognised);
    EXPECT_EQ(c.AddDatabase("/p/a.fdb"), AddOutcome::Added); // a full path is another entry
    ASSERT_EQ(c.Count(), caseBlind ? 2 : 3);
    EXPECT_EQ(c.Entry(0).Path, "a.fdb");
    EXPECT_EQ(c.Entry(0).Code, VersionCode::Fb2);
    EXPECT_FALSE(c.Entry(0).Checked);
    EXPECT_TRUE(c.Entry(0).Enabled);
    EXPECT_EQ(changes, c.Count());
    // The path test ignores letter case everywhere.
    EXPECT_TRUE(c.Contains("A.FDB"));
}

TEST(Catalogue, TargetRules) {
    FakeProbe probe{{{"v2", 2}, {"v3", 3}, {"v4", 4}, {"v5", 5}}};
    TDatabaseCatalogue c(probe.Fn());
    c.AddDatabase("v2");
    c.AddDatabase("v5");
    c.CheckAll(true);
    c.ApplyTarget(TargetVersion::Fb25);
    EXPECT_FALSE(c.Entry(1).Checked);
    EXPECT_FALSE(c.Entry(1).Enabled);
    EXPECT_TRUE(c.Entry(0).Checked);
    // Added under target 2.5 (as a folder-tree scan does): listed, disabled, unchecked.
    EXPECT_EQ(c.AddDatabase("v4"), AddOutcome::Added);
    EXPECT_FALSE(c.Entry(2).Enabled);
    c.CheckByVersion(VersionCode::Fb4);
    EXPECT_TRUE(c.Entry(2).Checked);
    EXPECT_EQ(c.CheckedCount(), 2); // disabled entries count
    c.ApplyTarget(TargetVersion::Fb50);
    EXPECT_TRUE(c.Entry(1).Enabled);
    EXPECT_FALSE(c.Entry(1).Checked); // stays unchecked from the switch to 2.5
    EXPECT_TRUE(c.Entry(2).Checked);
}

TEST(Catalogue, ToggleAll) {
    FakeProbe probe{{{"a", 2}, {"b", 4}}};
    TDatabaseCatalogue c(probe.Fn());
    c.ToggleAll();
    EXPECT_EQ(c.Count(), 0);
    c.AddDatabase("a");
    c.AddDatabase("b");
    c.ApplyTarget(TargetVersion::Fb25);
    c.ToggleAll(); // first unchecked: all checked, the disabled one too
    EXPECT_EQ(c.CheckedCount(), 2);
    c.SetChecked(1, false);
    c.ToggleAll(); // first checked: all unchecked
    EXPECT_EQ(c.CheckedCount(), 0);
}

} // namespace
