/*
 * Checks how a database file's Firebird generation is worked out from what gstat prints, first on
 * plain text and then by running the tool. The text tests feed canned lines to the classifier, the
 * ODS rule, the command builder and the message-file reader, so they need no files or processes.
 * The fixture tests lay out a kit in a temporary folder, make it the current directory and send
 * files through the whole probe. Results are compared as generation numbers 1 to 5, with 0 for a
 * file that is not recognised.
 */
#include "catalogue/VersionProbe.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace odslift;
using namespace odslift::test;

namespace {

// Builds a neutral listing with one chosen line in thirteenth place, index 12. The first line is
// blanked so that it cannot pass for a refusal. `lines` must be at least 1, because that first
// element is written whatever the length; below 13, `line13` is left out.
LineList Listing(const std::string& line13, std::size_t lines = 14) {
    LineList l(lines, "\tSomething\t\t1");
    l[0] = "";
    if (lines >= 13)
        l[12] = line13;
    return l;
}

// Two sources are told apart here: a refusal on the first line, which gives only the major after
// "encountered", and a header line that begins with the ODS label. For "expected 13, encountered
// 11" the answer must come from 11, giving 2, and not from the expected 13.
TEST(ClassifyGstatOutput, Rules) {
    const struct {
        const char* name;
        LineList lines;
        int code; // the generation's number, 0 for none
    } cases[] = {
        {"no output", {}, 0},
        {"ODS 10 on line 1", {"Wrong ODS version, expected 13, encountered 10"}, 1},
        {"ODS 11 on line 1", {"Wrong ODS version, expected 13, encountered 11"}, 2},
        {"ODS 12 on line 1", {"Wrong ODS version, expected 13, encountered 12"}, 3},
        {"12 lines without encountered", LineList(12, "x"), 0},
        {"line 13 ODS 13.0", Listing("\tODS version\t\t13.0"), 4},
        {"line 13 ODS 13.1", Listing("\tODS version\t\t13.1"), 5},
        {"line 13 a later minor of 13", Listing("\tODS version\t\t13.2"), 5},
        // Firebird 6.0's ODS 14 has no row: not recognised, by the listing of a 6.0 gstat and by
        // a 5.0 gstat's refusal alike.
        {"line 13 ODS 14 (a 6.0 gstat)", Listing("\tODS version\t\t14.0"), 0},
        {"ODS 14 on line 1 (a 5.0 gstat)", {"Wrong ODS version, expected 13, encountered 14"}, 0},
        // A 6.0 gstat names only the major of an older file: 12 is 3.0's alone, 13 may be 4.0's
        // or 5.0's, which it cannot tell apart.
        {"a 6.0 gstat on a 3.0 file", {"Wrong ODS version, expected 14, encountered 12"}, 3},
        {"a 6.0 gstat on a 4.0 or 5.0 file", {"Wrong ODS version, expected 14, encountered 13"}, 0},
        {"line 13 without ODS version", Listing("\tPage size\t\t13.0"), 0},
        {"ODS version on another line than the thirteenth",
         [] {
             // The thirteenth line is neutral and the label sits at index 11, so a reader tied to
             // a fixed position would give 0 instead of 4.
             auto l = Listing("\tNext\t1");
             l[11] = "\tODS version\t\t13.0";
             return l;
         }(),
         4},
        // The real 5.0 gstat -h: the ODS version on line 10.
        {"real listing, 5.0 database",
         {"", "Database \"/d/a.fdb\"", "Gstat execution time Wed Dec 16 02:43:20 2026", "",
          "Database header page information:", "\tFlags\t\t\t0", "\tGeneration\t\t7",
          "\tSystem Change Number\t0", "\tPage size\t\t8192", "\tODS version\t\t13.1",
          "\tOldest transaction\t1", "\tOldest active\t\t2", "\tOldest snapshot\t\t2"},
         5},
        {"real listing, 4.0 database",
         {"", "Database \"/d/a.fdb\"", "",
          "Database header page information:", "\tODS version\t\t13.0"},
         4},
        // Without its message file the listing starts with the tool's numbered messages.
        {"real listing without firebird.msg",
         {"can't format message 21:6 -- message file /k/firebird.msg not found",
          "can't format message 21:59 -- message file /k/firebird.msg not found",
          "Database header page information:", "\tFlags\t\t\t0", "\tGeneration\t\t10",
          "\tSystem Change Number\t0", "\tPage size\t\t8192", "\tODS version\t\t13.1"},
         5},
        {"a path holding the words cannot pass for the line",
         {"", "Database \"/d/ODS version 13.0/a.fdb\"", "Unexpected end of database file."},
         0},
        {"the label must begin the line", {"", "\tNo ODS version\t\t13.0"}, 0},
        {"value with trailing blanks", {"", "  ODS version \t13.0 \t"}, 4},
        {"encountered on a later line is ignored",
         [] {
             // Index 1 is the second line. Were it read as a refusal, 11 would give 2; with no ODS
             // label in the listing either, the result has to be 0.
             auto l = Listing("\tNext\t1");
             l[1] = "encountered 11";
             return l;
         }(),
         0},
        {"line 1 wins over line 13",
         [] {
             // The two lines contradict each other on purpose: 13.1 alone would give 5, while the
             // refusal's 12 gives 3.
             auto l = Listing("\tODS version\t\t13.1");
             l[0] = "encountered 12";
             return l;
         }(),
         3},
        {"case-sensitive", {"ENCOUNTERED 11"}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagNumber(ClassifyGstatOutput(c.lines)), c.code) << c.name;
}

// Majors 10, 11 and 12 settle the generation alone, so "12" and "12.0" both give 3. Major 13 needs
// its minor: 0 gives 4, 1 or higher gives 5, and a bare "13" stays at 0.
TEST(GenerationOfOds, OneRuleFromTheRows) {
    const struct {
        const char* ods;
        int code;
    } cases[] = {{"10.1", 1}, {"11.2", 2}, {"12.0", 3}, {"12", 3},  {"13.0", 4}, {"13.1", 5},
                 {"13.3", 5}, {"13", 0},   {"14.0", 0}, {"9.0", 0}, {"", 0},     {"x", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TagNumber(GenerationOfOds(c.ods)), c.code) << c.ods;
}

// The tool's path is relative, 5_0 and then bin, so a probe finds gstat only when the current
// directory is the kit's folder. The database name is quoted, which keeps blanks in it from
// splitting the argument.
TEST(ProbeCommandText, PlatformSpelling) {
    EXPECT_EQ(ProbeCommand("C:\\x.fdb", OsType::Windows).Arguments(),
              " /c 5_0\\bin\\gstat -h \"C:\\x.fdb\"");
    EXPECT_EQ(ProbeCommand("/x.fdb", OsType::Posix).Arguments(), " /c 5_0/bin/gstat -h \"/x.fdb\"");
    // A name that begins with a dash would be read as a switch.
    EXPECT_EQ(ProbeCommand("-kopia.fdb", OsType::Windows).Arguments(),
              " /c 5_0\\bin\\gstat -h \".\\-kopia.fdb\"");
    EXPECT_EQ(ProbeCommand("-kopia.fdb", OsType::Posix).Arguments(),
              " /c 5_0/bin/gstat -h \"./-kopia.fdb\"");
}

TEST(MissingMessageFile, NamesTheFileFromTheToolsLine) {
    // The path is what stands between "message file " and " not found". The empty first line shows
    // that the search goes beyond the start of the output.
    EXPECT_EQ(MissingMessageFile({"", "can't format message 21:3 -- message file "
                                      "/opt/fb/firebird.msg not found"}),
              "/opt/fb/firebird.msg");
    EXPECT_EQ(MissingMessageFile({"Wrong ODS version, expected 13, encountered 12"}), "");
    EXPECT_EQ(MissingMessageFile({}), "");
}

// Members are built in the order they are declared, so `host` has to stay above `runner`, which is
// constructed from it. The current directory is not changed here; each test does that itself.
class ProbeOnKit : public ::testing::Test {
protected:
    TempDir dir;
    ScopedEnv comspec{"COMSPEC", InterpreterPath()};
    RecordingHost host;
    CommandRunner runner{host};
    void SetUp() override { LayOutKit(dir.Path()); }
};

TEST_F(ProbeOnKit, StandInGstatOnFiles) {
    // Both the relative database names and the relative path of gstat are resolved from here.
    ScopedCwd cwd(dir.Path());
    // The two numbers are the ODS major and minor, so 13 with 1 further down stands for 13.1 and
    // is expected as generation 5.
    MakeStandInDatabase("ods10.fdb", 10, 1);
    MakeStandInDatabase("ods11.fdb", 11, 2);
    MakeStandInDatabase("ods12.fdb", 12, 0);
    MakeStandInDatabase("ods130.fdb", 13, 0);
    MakeStandInDatabase("ods131.fdb", 13, 1);
    MakeStandInDatabase("name with blanks ó.fdb", 11, 2);
    WriteFile("text.fdb", "this is not a database at all, just some text\n");
    WriteFile("empty.fdb", "");
    MakeStandInDatabase("-kopia.fdb", 12, 0); // not a switch
#ifndef _WIN32
    MakeStandInDatabase("quote\".fdb", 11, 2); // a name Windows does not allow
    // Asserted because a pipe that was not created would still give 0, as a missing file does, and
    // its row would prove nothing.
    ASSERT_EQ(::mkfifo("fifo.fdb", 0600), 0);  // gstat would wait on it for ever
#endif
    const struct {
        std::string path;
        int code; // the generation's number, 0 for none
    } cases[] = {
        {"ods10.fdb", 1},       {"ods11.fdb", 2},  {"ods12.fdb", 3},
        {"ods130.fdb", 4},      {"ods131.fdb", 5}, {dir / "name with blanks ó.fdb", 2},
        {"text.fdb", 0},        {"empty.fdb", 0},  {"missing.fdb", 0},
        {"quote\".fdb", 0}, // cannot be quoted: never run
        {"line\nbreak.fdb", 0}, {"-kopia.fdb", 3}, {"fifo.fdb", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagNumber(ProbeDatabaseVersion(runner, c.path)), c.code) << c.path;
    // Six of the thirteen rows end in 0, and even those must leave no line in the host's log.
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(host.busy, 0);
}

TEST_F(ProbeOnKit, MissingGstatGivesZero) {
    TempDir empty;
    ScopedCwd cwd(empty.Path());
    // The file itself would be recognised as generation 2, so Unknown can only come from the
    // absent tool.
    MakeStandInDatabase("ods11.fdb", 11, 2);
    EXPECT_EQ(ProbeDatabaseVersion(runner, "ods11.fdb"), VersionCode::Unknown);
}

TEST_F(ProbeOnKit, RealFirebird3DatabaseIsCode3) {
    // The skip returns from the test body, so nothing below runs without the real tools.
    if (!HaveRealFirebird3())
        GTEST_SKIP() << "Debian's firebird3.0-utils is not installed";
    ScopedCwd cwd(dir.Path());
    MakeRealFb3Database(dir / "real3.fdb", "CREATE TABLE T (ID INTEGER);");
    EXPECT_EQ(ProbeDatabaseVersion(runner, dir / "real3.fdb"), VersionCode::Fb3);
}

} // namespace
