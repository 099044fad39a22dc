// What the program reads from gbak's and the interpreter's own words, on the lines the real
// tools print (Firebird 3.0, 4.0 and 5.0, odslift-cmd).
#include "tools/StepDiagnosis.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace odslift::test {
namespace {

// 3.0's gbak over 4.0's engine, backing up a table with an INT128 column.
constexpr const char* BackupOfInt128 = "gbak:    writing table T\n"
                                       "gbak:         writing column A\n"
                                       "gbak:writing stored procedures\n"
                                       "gbak: ERROR:data type 26 not understood\n"
                                       "gbak:Exiting before completion due to errors\n";

TEST(StepDiagnosis, TheTypeAnOlderGbakDoesNotUnderstand) {
    const struct {
        std::string line;
        std::optional<std::string> type;
    } cases[] = {
        {"gbak: ERROR:data type 26 not understood", "INT128"},
        {"gbak: ERROR:data type 23 not understood", "BOOLEAN"},
        {"gbak: ERROR:data type 29 not understood", "TIMESTAMP WITH TIME ZONE"},
        {"gbak: ERROR:data type 99 not understood", std::nullopt}, // a code not known here
        {"gbak: ERROR:data type 26", std::nullopt},
        {"gbak:writing data type 26 not understood yet", "INT128"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeNotUnderstood(c.line), c.type) << c.line;
}

TEST(StepDiagnosis, TheToolsOwnReasonAndErrorLines) {
    EXPECT_EQ(ToolsOwnReason(BackupOfInt128), "data type 26 not understood");
    // 5.0's restore over a file that is there.
    const std::string exists = "gbak:gbak version LI-V5.0.4.1812 Firebird 5.0\n"
                               "gbak: ERROR:database big.fdb already exists.  To replace it, use "
                               "the -REP switch\n"
                               "gbak:Exiting before completion due to errors\n";
    EXPECT_EQ(ToolsOwnReason(exists),
              "database big.fdb already exists.  To replace it, use the -REP switch");
    // An error that goes on over indented lines is one reason; a second error is not part of it.
    const std::string io = "gbak: ERROR:I/O error during \"open O_CREAT\" operation for file "
                           "\"x.shd\"\n"
                           "gbak: ERROR:    Error while trying to create file\n"
                           "gbak: ERROR:    File exists\n"
                           "gbak: ERROR:cannot commit\n";
    EXPECT_EQ(ToolsOwnReason(io), "I/O error during \"open O_CREAT\" operation for file "
                                  "\"x.shd\" / Error while trying to create file / File exists");
    EXPECT_EQ(ErrorLinesJoined(io, 2), "I/O error during \"open O_CREAT\" operation for file "
                                       "\"x.shd\" / Error while trying to create file");
    EXPECT_EQ(ErrorLinesJoined(BackupOfInt128, 3), "data type 26 not understood");
    // Without an error: the last line that says something.
    EXPECT_EQ(ToolsOwnReason("gbak:done\n\n"), "gbak:done");
    EXPECT_EQ(ToolsOwnReason(""), "");
}

TEST(StepDiagnosis, TheToolThatDidNotStart) {
    // odslift-cmd and cmd.exe name it, with 127 or 9009.
    const std::string said = "'3_0/bin/gbak50' is not recognized as an internal or external "
                             "command,\noperable program or batch file.\n";
    EXPECT_EQ(ToolThatDidNotStart({"3_0/bin/gbak", "3_0/bin/gbak50"}, said, 127), "3_0/bin/gbak50");
    // Without the line, the status for a tool not found names the one that is not there.
    TempDir dir;
    const std::string there = dir / "gbak";
    WriteFile(there, "#!/bin/sh\n");
    std::filesystem::permissions(there, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    const std::string gone = dir / "gbak50";
    const int notFound = HostOs == OsType::Windows ? 9009 : 127;
    EXPECT_EQ(ToolThatDidNotStart({there, gone}, "", notFound), gone);
    EXPECT_EQ(ToolThatDidNotStart({there, gone}, "", 1), "");
}

TEST(StepDiagnosis, WhatARestoreWasAtAndWhatItWarned) {
    // 4.0's procedure restored by 3.0, in 5.0's own wording of the lines before it.
    const std::string failed = "gbak:restoring table T\n"
                               "gbak:    restoring column A\n"
                               "gbak:restoring stored procedure P_DUZA\n"
                               "gbak:    restoring parameter X for stored procedure\n"
                               "gbak: ERROR:invalid request BLR at offset 6\n";
    const auto at = RestoringAtError(failed);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->kind, "stored procedure");
    EXPECT_EQ(at->name, "P_DUZA");
    EXPECT_FALSE(RestoringAtError("gbak:restoring stored procedure P\n")); // no error
    // 5.0's restore leaves out what a 4.0 catalogue has no place for, and warns of workers its
    // engine does not allow.
    const std::string warned = "gbak:restoring table T\n"
                               "gbak:    restoring index IX_A\n"
                               "gbak:do not recognize index attribute 12 -- continuing\n"
                               "gbak: WARNING:Wrong parallel workers value 4, valid range are "
                               "from 1 to 1\n";
    EXPECT_EQ(RestoreWarningLines(warned),
              (std::vector<std::string>{
                  "gbak:do not recognize index attribute 12 -- continuing (index IX_A)",
                  "gbak: WARNING:Wrong parallel workers value 4, valid range are from 1 to 1"}));
    EXPECT_TRUE(RestoreWarningLines(BackupOfInt128).empty());
    // Read as it arrives, in pieces that cut its lines (CR LF ends, as on Windows), the same.
    std::string crlf;
    for (const char c : warned)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::size_t piece : {1u, 7u, 64u}) {
        RestoreWarnings reader;
        for (std::size_t from = 0; from < crlf.size(); from += piece)
            reader.Feed(std::string_view(crlf).substr(from, piece));
        EXPECT_EQ(reader.Lines(), RestoreWarningLines(warned)) << piece;
    }
}

TEST(Findings, RestoreWarningLinesOnePerWarning) {
    const std::string output = "gbak:restoring data for table WARNINGS\n"
                               "gbak: WARNING:function ABS is not defined\r\n"
                               "gbak: WARNING:    module name or entrypoint could not be found\n"
                               "gbak:    restoring index WARNING_IDX\n"
                               "gbak: warning -- record could not be restored\n"
                               "something else: warning\n";
    EXPECT_EQ(RestoreWarningLines(output),
              (std::vector<std::string>{"gbak: WARNING:function ABS is not defined",
                                        "gbak: warning -- record could not be restored"}));
    EXPECT_TRUE(RestoreWarningLines("gbak:finishing, closing, and going home\n").empty());
}

} // namespace
} // namespace odslift::test
