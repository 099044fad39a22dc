// What one try of a kit's tool with its version switch tells: the version its place calls for,
// the version it printed (the real tools' lines of 2.5 to 5.0), and whether it can be used.
#include "conversion/ToolTrial.h"
#include "odslift/ToolPaths.h"

#include <gtest/gtest.h>

using namespace odslift;

namespace {

// Builds the path with the host's separator and, on Windows, the ".exe" ending, so the cases
// exercise the form that the host really uses.
std::string Tool(const char* kit, const char* name) {
    return std::string(kit) + PathSeparator(HostOs) + "bin" + PathSeparator(HostOs) + name +
           (HostOs == OsType::Windows ? ".exe" : "");
}

TEST(ToolTrial, TheVersionAToolMustPrint) {
    // Where the tool's name carries a number, the lower of folder and name is expected in these
    // rows: gbak30 in "5_0" gives 3.0, gbak50 in "3_0" stays 3.0, and gbak30 in "2_5" stays 2.5. A
    // folder of no known kit gives an empty text.
    const struct {
        const char *kit, *name, *version;
    } cases[] = {
        {"5_0", "gbak", "5.0"},   {"2_5", "isql", "2.5"},   {"5_0", "gbak30", "3.0"},
        {"4_0", "gbak30", "3.0"}, {"3_0", "gbak25", "2.5"}, {"3_0", "gbak50", "3.0"},
        {"2_5", "gbak30", "2.5"}, {"9_9", "gbak", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpectedToolVersion(Tool(c.kit, c.name)), c.version) << c.kit << " " << c.name;
    // Without a kit's folder in the path there is nothing to expect.
    EXPECT_EQ(ExpectedToolVersion("gbak"), "");
    // Backslashes and ".exe" are understood on Linux too.
    EXPECT_EQ(ExpectedToolVersion("5_0\\bin\\gbak30.exe"), "3.0");
}

TEST(ToolTrial, TheVersionAToolPrinted) {
    // Only the first two numbers after the V count, so "LI-V5.0.4.1812" gives "5.0", and the line
    // may come after others. The fourth row does not end in "Firebird 5.0", so the V's number is
    // enough; a V without a digit right after it gives nothing.
    const struct {
        LineList lines;
        const char* version;
    } cases[] = {
        {{"gbak:gbak version LI-V5.0.4.1812 Firebird 5.0",
          "gbak: ERROR:requires both input and output filenames"},
         "5.0"},
        {{"ISQL Version: WI-V3.0.11.33637 Firebird 3.0",
          "Use CONNECT or CREATE DATABASE to specify a database"},
         "3.0"},
        {{"please retry, giving a database name", "gstat version LI-V2.5.9.27156 Firebird 2.5"},
         "2.5"},
        {{"gstat version ODSLIFT-STANDIN-V5.0 (test stand-in)"}, "5.0"},
        {{"Segmentation fault"}, ""},
        {{"VERSION V", "version V.1"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintedVersion(c.lines), c.version) << c.lines.front();
}

TEST(ToolTrial, WhatATryFound) {
    using Cause = UnstartableTool::Cause;
    // The name makes 3.0 the expected version although the folder is 5.0's.
    const std::string gbak30 = Tool("5_0", "gbak30");
    // The status of a program whose shared library was not found. The Windows value does not fit a
    // signed int, hence the cast from unsigned.
    const int notFound = HostOs == OsType::Windows ? static_cast<int>(0xC0000135u) : 127;
    // A status of 1 does not condemn a tool that printed the right version. `said` is the first
    // line that is not empty, except for a wrong version, where it is the version printed.
    const struct {
        bool started, timedOut;
        int status;
        LineList lines;
        std::optional<Cause> cause;
        const char* said;
    } cases[] = {
        {true, false, 1, {"gbak:gbak version LI-V3.0.11.33637 Firebird 3.0"}, std::nullopt, ""},
        {true,
         false,
         1,
         {"gbak:gbak version LI-V4.0.7.3271 Firebird 4.0"},
         Cause::WrongVersion,
         "4.0"},
        {true,
         false,
         notFound,
         {"", "error while loading shared libraries: libfbclient.so.2"},
         Cause::DidNotStart,
         "error while loading shared libraries: libfbclient.so.2"},
        {false,
         false,
         -1,
         {"No such file or directory"},
         Cause::DidNotStart,
         "No such file or directory"},
        {true, true, -1, {}, Cause::NoAnswer, ""},
        {true, false, 0, {"usage: something else"}, Cause::NoVersion, "usage: something else"},
    };
    for (const auto& c : cases) {
        const auto found = JudgeToolTry(gbak30, c.started, c.timedOut, c.status, c.lines);
        // Has to stop the test on a mismatch, because both optionals are dereferenced below.
        ASSERT_EQ(found.has_value(), c.cause.has_value()) << c.said;
        if (!found)
            continue;
        EXPECT_EQ(found->cause, *c.cause) << c.said;
        EXPECT_EQ(found->said, c.said);
        EXPECT_EQ(found->tool, gbak30);
        if (found->cause == Cause::WrongVersion) {
            EXPECT_EQ(found->expected, "3.0");
        }
    }
}

} // namespace
