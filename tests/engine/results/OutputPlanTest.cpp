/*
 * Checks how the directories of the selected databases are mapped to result folders under "wynik".
 * The part that all directories share is found first and, for local paths, dropped, so that only
 * the differing rest is rebuilt below "wynik". The plan gives each source directory its result
 * folder, and beside it stands the list of folders that must be created. Windows and Linux rules
 * are both checked on any host, since the system is passed to each call.
 */
#include "results/OutputPlan.h"

#include <gtest/gtest.h>

using namespace odslift;
using namespace odslift::outputplan;

namespace {

constexpr auto W = OsType::Windows;
constexpr auto P = OsType::Posix;

// `root` is expected without a leading or closing separator. `folders` stays empty when everything
// goes straight into "wynik".
struct PlanCase {
    const char* name;
    OsType os;
    std::vector<std::string> dirs;
    std::string root;
    TOutputPlan plan;
    std::vector<std::string> folders;
};

TEST(OutputPlan, EveryLayoutRule) {
    // Paths are compared by whole names, so "C:\Baza" and "C:\Baza2" share only "C:". With two
    // drives nothing is shared and the colon becomes an underscore, as in "wynik\C_\Dane". Network
    // directories keep server and share in the result even when there is only one. Windows names
    // differing in case keep their spelling in the plan but need one folder: "Bazy" and "BAZY"
    // create just "wynik\Bazy". Repeated directories appear once, and the folders come sorted,
    // "wynik/home/b" before "wynik/srv/a".
    const PlanCase cases[] = {
        {"one directory",
         W,
         {"C:\\Bazy\\", "C:\\Bazy\\"},
         "C:\\Bazy",
         {{"C:\\Bazy\\", "wynik"}},
         {}},
        {"tree below a common root",
         W,
         {"C:\\Bazy\\A\\", "C:\\Bazy\\B\\X\\"},
         "C:\\Bazy",
         {{"C:\\Bazy\\A\\", "wynik\\A"}, {"C:\\Bazy\\B\\X\\", "wynik\\B\\X"}},
         {"wynik\\A", "wynik\\B\\X"}},
        {"two drives",
         W,
         {"C:\\Dane\\", "D:\\Dane\\"},
         "",
         {{"C:\\Dane\\", "wynik\\C_\\Dane"}, {"D:\\Dane\\", "wynik\\D_\\Dane"}},
         {"wynik\\C_\\Dane", "wynik\\D_\\Dane"}},
        {"drive letters differing in case share the drive",
         W,
         {"C:\\A\\", "c:\\B\\"},
         "C:",
         {{"C:\\A\\", "wynik\\A"}, {"c:\\B\\", "wynik\\B"}},
         {"wynik\\A", "wynik\\B"}},
        {"root of a drive",
         W,
         {"C:\\A\\", "C:\\B\\"},
         "C:",
         {{"C:\\A\\", "wynik\\A"}, {"C:\\B\\", "wynik\\B"}},
         {"wynik\\A", "wynik\\B"}},
        {"a repeated directory among others",
         W,
         {"C:\\A\\", "C:\\B\\", "C:\\A\\"},
         "C:",
         {{"C:\\A\\", "wynik\\A"}, {"C:\\B\\", "wynik\\B"}},
         {"wynik\\A", "wynik\\B"}},
        {"the same directory twice and nothing else",
         W,
         {"C:\\A\\", "C:\\A\\"},
         "C:\\A",
         {{"C:\\A\\", "wynik"}},
         {}},
        {"names differing in case",
         W,
         {"C:\\X\\Bazy\\", "C:\\X\\BAZY\\", "C:\\X\\Inne\\"},
         "C:\\X",
         {{"C:\\X\\Bazy\\", "wynik\\Bazy"},
          {"C:\\X\\BAZY\\", "wynik\\BAZY"},
          {"C:\\X\\Inne\\", "wynik\\Inne"}},
         {"wynik\\Bazy", "wynik\\Inne"}},
        {"only names differing in case",
         W,
         {"C:\\X\\Bazy\\", "C:\\X\\BAZY\\"},
         "C:\\X\\Bazy",
         {{"C:\\X\\Bazy\\", "wynik"}, {"C:\\X\\BAZY\\", "wynik"}},
         {}},
        {"network directories",
         W,
         {"\\\\srv\\dane\\A\\", "\\\\srv\\dane\\B\\"},
         "srv\\dane",
         {{"\\\\srv\\dane\\A\\", "wynik\\srv\\dane\\A"},
          {"\\\\srv\\dane\\B\\", "wynik\\srv\\dane\\B"}},
         {"wynik\\srv\\dane\\A", "wynik\\srv\\dane\\B"}},
        {"one network directory",
         W,
         {"\\\\srv\\dane\\A\\"},
         "srv\\dane\\A",
         {{"\\\\srv\\dane\\A\\", "wynik\\srv\\dane\\A"}},
         {"wynik\\srv\\dane\\A"}},
        {"a prefix never matches half a name",
         W,
         {"C:\\Baza\\", "C:\\Baza2\\"},
         "C:",
         {{"C:\\Baza\\", "wynik\\Baza"}, {"C:\\Baza2\\", "wynik\\Baza2"}},
         {"wynik\\Baza", "wynik\\Baza2"}},
        {"nothing selected", W, {}, "", {}, {}},

        {"one directory",
         P,
         {"/data/bazy/", "/data/bazy/"},
         "data/bazy",
         {{"/data/bazy/", "wynik"}},
         {}},
        {"tree below a common root",
         P,
         {"/data/bazy/A/", "/data/bazy/B/X/"},
         "data/bazy",
         {{"/data/bazy/A/", "wynik/A"}, {"/data/bazy/B/X/", "wynik/B/X"}},
         {"wynik/A", "wynik/B/X"}},
        {"nothing in common but the root",
         P,
         {"/srv/a/", "/home/b/"},
         "",
         {{"/srv/a/", "wynik/srv/a"}, {"/home/b/", "wynik/home/b"}},
         {"wynik/home/b", "wynik/srv/a"}},
        {"a colon is a plain character",
         P,
         {"/a:b/x/", "/c/"},
         "",
         {{"/a:b/x/", "wynik/a:b/x"}, {"/c/", "wynik/c"}},
         {"wynik/a:b/x", "wynik/c"}},
        {"a backslash is a plain character",
         P,
         {"/d/a\\b/", "/d/c/"},
         "d",
         {{"/d/a\\b/", "wynik/a\\b"}, {"/d/c/", "wynik/c"}},
         {"wynik/a\\b", "wynik/c"}},
    };
    for (const auto& c : cases) {
        // Some names occur once for each system, so the system is needed to tell a failing row.
        SCOPED_TRACE(std::string(c.name) + (c.os == W ? " (Windows)" : " (Linux)"));
        EXPECT_EQ(FindCommonRoot(c.dirs, c.os), c.root);
        const auto layout = PlanOutput(c.dirs, c.os);
        EXPECT_EQ(layout.plan, c.plan);
        EXPECT_EQ(layout.foldersToCreate, c.folders);
    }
}

// A network path's drive part is server and share with the leading backslashes; without those it
// has none, and neither has a Posix path.
TEST(OutputPlan, DriveParts) {
    EXPECT_EQ(DrivePart("C:\\x\\", W), "C:");
    EXPECT_EQ(DrivePart("\\\\srv\\dane\\A\\", W), "\\\\srv\\dane");
    EXPECT_EQ(DrivePart("srv\\dane\\", W), "");
    EXPECT_EQ(DrivePart("/data/", P), "");
}

// An empty name gives "wynik" with no separator after it. Angle brackets and pipes are refused on
// Windows only, since Linux file names may hold them.
TEST(OutputPlan, CharactersNotAllowedInPaths) {
    EXPECT_EQ(JoinResults("", W), "wynik");
    EXPECT_EQ(JoinResults("a b", P), "wynik/a b");
    EXPECT_THROW(JoinResults("a<b", W), std::runtime_error);
    EXPECT_THROW(JoinResults("a|b", W), std::runtime_error);
    EXPECT_EQ(JoinResults("a<b|c", P), "wynik/a<b|c");
    // The quote and the tab are refused on both systems.
    for (const OsType os : {W, P}) {
        EXPECT_THROW(JoinResults("a\"b", os), std::runtime_error);
        EXPECT_THROW(JoinResults("a\tb", os), std::runtime_error);
    }
    // EXPECT_THROW sees only the exception's type, so the message is read here; that this call
    // throws is already checked in the loop above.
    try {
        JoinResults("a\"b", W);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid characters in path");
    }
}

} // namespace
