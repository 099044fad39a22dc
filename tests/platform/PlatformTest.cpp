/*
 * Pins down the platform helpers with fixed inputs and expected results: command-line splitting,
 * the folder lock, case-insensitive comparison and, off Windows, path normalisation and decoding.
 * The tests share no state, and the lock test works in a temporary folder of its own.
 */
#include "platform/Platform.h"
#include "platform/RunGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace odslift;
using namespace odslift::platform;

namespace {

// The rest keeps its leading blank or tab and its inner double blanks. A closing quote ends the
// program even with no blank after it, and a line that begins with a blank has an empty program.
TEST(Platform, SplitsCommandLinesAsCreateProcessDoes) {
    const struct {
        std::string line, program, rest;
    } cases[] = {
        {"/bin/odslift-cmd /C set X=1&& a", "/bin/odslift-cmd", " /C set X=1&& a"},
        {"\"/opt/my tools/cmd\" /c x", "/opt/my tools/cmd", " /c x"},
        {"\"/opt/cmd\"/c x", "/opt/cmd", "/c x"},
        {"cmd", "cmd", ""},
        {" /c 5_0/bin/gstat \"a.fdb\"", "", " /c 5_0/bin/gstat \"a.fdb\""}, // COMSPEC unset
        {"cmd\t/C  two  blanks ", "cmd", "\t/C  two  blanks "},
    };
    for (const auto& c : cases) {
        const auto [program, rest] = SplitCommandLine(c.line);
        EXPECT_EQ(program, c.program) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
}

TEST(Platform, AFolderLockIsHeldOnceAndNamesItsHolder) {
    odslift::test::TempDir dir;
    const std::string path = dir / "lock";
    FolderLock::Refusal refusal;
    auto first = FolderLock::TryTake(path, refusal);
    ASSERT_TRUE(first);
    // A second taker, even in the same process, is refused and told who holds it.
    FolderLock::Refusal second;
    EXPECT_FALSE(FolderLock::TryTake(path, second));
    EXPECT_FALSE(second.error);
    // rfind with position 0 tests for a prefix: the holder text must begin with this process's id
    // and a blank.
    EXPECT_EQ(second.holder.rfind(std::to_string(odslift::test::OwnProcessId()) + " ", 0), 0u)
        << second.holder;
    // Dropping the first lock must release it, or the third take below would be refused as the
    // second was.
    first.reset();
    FolderLock::Refusal third;
    EXPECT_TRUE(FolderLock::TryTake(path, third));
}

TEST(Platform, CaseInsensitiveComparisonsFoldPolishLetters) {
    EXPECT_TRUE(EqualsIgnoreCase("ŻÓŁW.FDB", "żółw.fdb"));
    EXPECT_TRUE(EqualsOrdinalIgnoreCase("Bazy", "BAZY"));
    // A trailing blank counts as a difference.
    EXPECT_FALSE(EqualsIgnoreCase("a.fdb", "a.fdb "));
    EXPECT_TRUE(StartsWithIgnoreCase("C:\\BAZY\\Ślą\\", "c:\\bazy\\śLĄ"));
    EXPECT_FALSE(StartsWithIgnoreCase("abc", "abcd"));
    EXPECT_LT(CompareIgnoreCase("alfa", "BETA"), 0);
    EXPECT_EQ(CaseFoldKey("ŁÓDŹ"), CaseFoldKey("łódź"));
}

#ifndef _WIN32
TEST(Platform, FullPathIsLexical) {
    EXPECT_EQ(FullPath("/a/b/../c/./d.fdb"), "/a/c/d.fdb");
    // Doubled slashes collapse to one, but a trailing slash stays.
    EXPECT_EQ(FullPath("/a//b/"), "/a/b/");
    EXPECT_EQ(FullPath("/.."), "/");
    const std::string cwd = FullPath(".");
    EXPECT_EQ(FullPath("x/../y.fdb"), cwd + "/y.fdb");
}

TEST(Platform, DecodingNeverFails) {
    EXPECT_EQ(DecodeAnsi("zażółć"), "zażółć");
    EXPECT_EQ(DecodeAnsi(std::string("\xC5", 1)), "\xEF\xBF\xBD"); // half a character
    // Each of the three bytes of the cut-off character becomes its own U+FFFD, so four bytes in
    // give ten out.
    EXPECT_EQ(DecodeAnsi(std::string("a\xF0\x9F\x98", 4)), "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}
#endif

} // namespace
