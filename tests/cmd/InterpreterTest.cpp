// odslift-cmd on real processes and real pipes, started exactly as the program starts it.
#include "CmdLine.h"
#include "platform/Platform.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

struct CmdRun {
    std::string out;
    int status;
};

// The text is appended straight to the interpreter's path, so it must begin with a blank. The
// check on failure tells a process that could not be run from a command that ran and returned a
// non-zero status.
CmdRun Cmd(const std::string& commandText) {
    const auto r = platform::RunCommandLine(InterpreterPath() + commandText, {});
    EXPECT_EQ(r.failure, platform::ProcessResult::Failure::None);
    return {r.output, r.exitStatus};
}

// Put into most commands without quotes, so a path with a blank in it would split into two words.
const std::string T = TestChildPath();

TEST(Interpreter, SetRunsToTheOperator) {
    EXPECT_EQ(Cmd(" /C set X=Y&& " + T + " env X").out, "X=Y\n");
    // The value runs right up to the operator, so the blank before && belongs to it.
    EXPECT_EQ(Cmd(" /C set X=Y && " + T + " env X").out, "X=Y \n");
    EXPECT_EQ(Cmd(" /C set ISC_USER=SYSDBA&& set B=2&& " + T + " env ISC_USER").out,
              "ISC_USER=SYSDBA\n");
    // An empty value removes the variable, which undoes the first set.
    EXPECT_EQ(Cmd(" /c set X=1&& set X=&& " + T + " env X").out, "X unset\n");
}

TEST(Interpreter, AndRunsTheNextOnlyAfterSuccess) {
    // The first command's 3 becomes the status of the whole line, and "no" is never printed.
    CmdRun r = Cmd(" /C " + T + " exit 3&& " + T + " print no");
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    r = Cmd(" /C " + T + " print a&& " + T + " print b");
    EXPECT_EQ(r.out, "ab");
    EXPECT_EQ(r.status, 0);
}

TEST(Interpreter, PipeStatusIsTheLastCommands) {
    CmdRun r = Cmd(" /C " + T + " bytes 100000 | " + T + " count");
    EXPECT_EQ(r.out, "100000\n");
    EXPECT_EQ(Cmd(" /C " + T + " exit 0 | " + T + " exit 5").status, 5);
    // A failure on the left side leaves no trace in the status, so a caller that needs to know of
    // it must learn it another way.
    EXPECT_EQ(Cmd(" /C " + T + " exit 5| " + T + " exit 0").status, 0);
    // The pipe binds tighter than &&: x is counted as 1 byte, and only then does the last command
    // print.
    EXPECT_EQ(Cmd(" /C set A=1&& " + T + " print x | " + T + " count&& " + T + " print done").out,
              "1\ndone");
}

TEST(Interpreter, PipeCarriesAGibibyte) {
    // The interpreter only connects the two sides; the bytes never pass through it.
    const CmdRun r = Cmd(" /C " + T + " bytes 1073741824 | " + T + " count");
    // 1073741824 is 2 to the 30th, one gibibyte.
    EXPECT_EQ(r.out, "1073741824\n");
    EXPECT_EQ(r.status, 0);
    // The largest process that this test has waited for, the interpreter among them, stayed
    // far below the size of the stream.
    rusage usage{};
    // For waited-for children ru_maxrss is the peak of the largest one, not a sum, and Linux gives
    // it in kB: the limit is 200 MiB against a stream of 1024 MiB. Children of tests run earlier
    // in this process count as well.
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 200L * 1024) << "kB";
}

TEST(Interpreter, QuotesGroupWordsAndAreRemoved) {
    EXPECT_EQ(Cmd(" /C set A=1&& " + T + " print \"a  b\"").out, "a  b");
    // Inside quotes the operators are plain text and start no second command.
    EXPECT_EQ(Cmd(" /C set A=1&& " + T + " print \"a&&b|c\"").out, "a&&b|c");
}

TEST(Interpreter, LeadingQuoteRule) {
    // The first quote and the last quote of the line go, as the Windows interpreter does it.
    EXPECT_EQ(Cmd(" /C \"" + T + "\" print hello").out, "hello");
    // With the outer quotes gone the line is four words, and print writes only the first of its
    // arguments. Were the quotes kept, the whole text would be taken as one program name.
    EXPECT_EQ(Cmd(" /C \"" + T + " print hello world\"").out, "hello");
}

TEST(Interpreter, ALoneProgramIsExecuted) {
    // No interpreter process stays between the runner and the program.
    const CmdRun r = Cmd(" /c " + T + " ppid");
    // The program's parent is this test process, so the interpreter has replaced itself with the
    // program instead of starting a child.
    EXPECT_EQ(r.out, std::to_string(::getpid()) + "\n");
}

TEST(Interpreter, EmptyCommandDoesNothing) {
    const CmdRun r = Cmd(" /C ");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
}

TEST(Interpreter, UnknownProgram) {
    const CmdRun r = Cmd(" /C set A=1&& no-such-tool-here x");
    EXPECT_NE(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("'no-such-tool-here' is not recognized")) << r.out;
    // A program named by a path that does not exist has to fail as well.
    EXPECT_NE(Cmd(" /C ./missing/bin/gbak -b").status, 0);
}

TEST(Interpreter, RefusesWhatItDoesNotSpeak) {
    TempDir dir;
    // Declared after dir, so it is destroyed first and the working folder is left before the
    // temporary one goes.
    ScopedCwd cwd(dir.Path());
    // Another switch, redirections, & and ||, empty places between operators, the ^ escape, an
    // open quote, a set without "=", rd and copy without their switches, and a pipe that leads
    // nowhere.
    const char* refused[] = {
        " /K dir",
        " /C x > out",
        " /C x < in",
        " /C a & b",
        " /C a || b",
        " /C a && && b",
        " /C a | | b",
        " /C set A=1&& a ^& b",
        " /C copy \"unterminated",
        " /C set NOVALUE&& x",
        " /C rd \"x\"",
        " /C copy a b",
        " /C set X=1 | ",
    };
    for (const char* text : refused) {
        const CmdRun r = Cmd(std::string(text) + "");
        EXPECT_NE(r.status, 0) << text;
        // The interpreter's own name in the message shows that it refused the line itself, not
        // that some started program failed.
        EXPECT_THAT(r.out, HasSubstr("odslift-cmd")) << text << " -> " << r.out;
    }
    // The redirection case would have created this file.
    EXPECT_FALSE(fs::exists("out"));
}

TEST(Interpreter, RdRemovesTheTreeButNotWhatLinksPointTo) {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    fs::create_directories("wynik/a/b");
    fs::create_directories("keep");
    WriteFile("keep/precious.fdb", "x");
    WriteFile("wynik/a/b/f.fdb", "y");
    // The target is given from the temporary folder's path, as a relative one would be resolved
    // from wynik/a, where the link lies.
    fs::create_directory_symlink(dir / "keep", "wynik/a/link");
    const CmdRun r = Cmd(" /C rd /s /q \"wynik\"");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists("wynik"));
    EXPECT_EQ(ReadFile("keep/precious.fdb"), "x");
    // The folder is gone by now, and removing a missing one is an error, not a quiet success.
    const CmdRun missing = Cmd(" /C rd /s /q \"wynik\"");
    EXPECT_NE(missing.status, 0);
    EXPECT_THAT(missing.out, HasSubstr("cannot find"));
}

TEST(Interpreter, CopyOverwritesAndCopiesIntoFolders) {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    fs::create_directories("wynik");
    WriteFile("a.fdb", "new");
    WriteFile("b.fdb", "old");
    EXPECT_EQ(Cmd(" /C copy /Y \"a.fdb\" \"b.fdb\" ").status, 0);
    EXPECT_EQ(ReadFile("b.fdb"), "new");
    // The slash at the end names a folder, so the copy keeps its source's file name: wynik/a.fdb.
    const CmdRun r = Cmd(" /C copy /Y \"a.fdb\" \"wynik/\" ");
    EXPECT_EQ(r.status, 0);
    EXPECT_THAT(r.out, HasSubstr("1 file(s) copied."));
    EXPECT_EQ(ReadFile("wynik/a.fdb"), "new");
    // Onto itself: refused, the source survives.
    EXPECT_NE(Cmd(" /C copy /Y \"a.fdb\" \"./a.fdb\" ").status, 0);
    // The two paths differ as text but name one file; opening it for writing as the destination
    // would have emptied the source.
    EXPECT_EQ(ReadFile("a.fdb"), "new");
    EXPECT_NE(Cmd(" /C copy /Y \"missing.fdb\" \"wynik/\" ").status, 0);
}

TEST(CmdLineParse, ShapeOfTheProgramsConversionCommand) {
    const auto p =
        cmd::Parse(" /C set ISC_USER=SYSDBA&& \"2_5/bin/gbak\" -z -b -g -v -y \"suppress\"  "
                   "\"/d/a b.fdb\" stdout| \"5_0/bin/gbak\" -z -c -fix_fss_m WIN1250 -v "
                   "stdin \"wynik/a b.fdb\"");
    // Stops the test here on a parse error, before the chain is dereferenced.
    ASSERT_TRUE(p.chain) << p.error;
    // The outer list holds the steps joined by &&, and each step lists the commands of its pipe:
    // the set alone, then the two gbak commands.
    ASSERT_EQ(p.chain->size(), 2u);
    // A set is checked by its raw text, which ends right at the operator, since blanks are part of
    // its value.
    EXPECT_EQ((*p.chain)[0][0].raw, "set ISC_USER=SYSDBA");
    ASSERT_EQ((*p.chain)[1].size(), 2u);
    // Quotes are gone but the blank inside "/d/a b.fdb" stays, two blanks in a row make no empty
    // word, and the | directly after stdout still ends that word.
    EXPECT_EQ((*p.chain)[1][0].words,
              (std::vector<std::string>{"2_5/bin/gbak", "-z", "-b", "-g", "-v", "-y", "suppress",
                                        "/d/a b.fdb", "stdout"}));
    EXPECT_EQ((*p.chain)[1][1].words.back(), "wynik/a b.fdb");
}

} // namespace
