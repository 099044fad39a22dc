/*
 * Pins the text of the gbak pipe that ComposeConversionCommand builds from a source path, an
 * output folder, a version code, settings and typed switches. The main table compares expected
 * strings whole, so a changed space, slash or switch order fails a case. Set and Backup hold the
 * parts those strings share, and Target makes the settings. The smaller tests cover what shapes
 * the command: the repair switches taken out, characters that would split the line, the gbak
 * chosen for the source, and the parallel workers.
 */
#include "conversion/ConversionCommand.h"
#include "odslift/ConversionSettings.h"
#include "support/TestSupport.h"
#include "users/UserTransfer.h"

#include <gtest/gtest.h>

using namespace odslift;
using enum odslift::VersionCode;

namespace {

// The system is passed as an argument and not taken from the host, so the path and character rules
// of both systems run wherever the tests are built.
constexpr auto W = OsType::Windows;
constexpr auto P = OsType::Posix;

// One call of ComposeConversionCommand and what must come back. An empty command means that the
// input is refused and no text is composed; env is then expected to be empty too.
struct CommandCase {
    const char* name;
    OsType os;
    std::string entry, outDir;
    VersionCode code;
    TConversionSettings settings;
    SwitchStrings switches;
    std::string command;
    EnvironmentAdditions env;
};

// The number is the target's index: 0 is 2.5, 1 is 3.0, 2 is 4.0 and 3 is 5.0, as the tool folders
// in the cases show. The cast lets a case pass an index that has no target.
TConversionSettings Target(int t, std::string password = {}, bool log = false) {
    TConversionSettings s;
    s.Target = static_cast<TargetVersion>(t); // 7: no such target
    s.FPassword25 = std::move(password);
    s.WriteBackupLog = log;
    return s;
}

// The user name travels in the command text, while a password is expected only among the
// environment additions. No space stands before && because cmd's set would take it into the value.
const std::string Set = "set ISC_USER=SYSDBA&& ";
// The fixed backup switches, with the backup's messages going to a file of the run's own beside
// the output.
std::string Backup(const std::string& out) {
    // The two closing spaces surround the place of the typed backup switches, which are empty by
    // default; "-ig -nt" would stand between them. With WriteBackupLog on, the log keeps its plain
    // name without .w-toku, so that case spells its text out.
    return " -z -b -g -v -y \"" + out + "_BACKUP.log.w-toku\"  ";
}

// A password is passed on only for target 2.5 from code 3 or later, where the restore tool is a
// build such as gbak30 or gbak40. Target 3.0 from code 5 likewise takes gbak50, but 4.0 from code
// 5 takes the plain gbak. On Windows backslashes in paths become slashes; on Posix a backslash is
// part of the name and stays.
TEST(ConversionCommand, WholeCommandTexts) {
    // Default construction brings "-fix_fss_m WIN1250" as the restore switches and no backup
    // switches. Codes 1 and 2 keep that text in the command; from code 3 on, two spaces mark the
    // place where it stood.
    const SwitchStrings defaults;
    const CommandCase cases[] = {
        {"defaults, code 2 to 5.0",
         W,
         "C:\\Bazy\\KLIENT.FDB",
         "wynik\\A",
         Fb2,
         Target(3),
         defaults,
         Set + "\"2_5/bin/gbak\"" + Backup("wynik/A/KLIENT.FDB") +
             "\"C:/Bazy/KLIENT.FDB\" stdout| \"5_0/bin/gbak\" -z -c "
             "-fix_fss_m WIN1250 -v stdin \"wynik/A/KLIENT.FDB.w-toku\"",
         {}},
        {"target 2.5, code 2: no password even when entered",
         W,
         "C:\\B\\K.FDB",
         "wynik",
         Fb2,
         Target(0, "tajne"),
         defaults,
         Set + "\"2_5/bin/gbak\"" + Backup("wynik/K.FDB") +
             "\"C:/B/K.FDB\" stdout| \"2_5/bin/gbak\" -z -c "
             "-fix_fss_m WIN1250 -v stdin \"wynik/K.FDB.w-toku\"",
         {}},
        {"target 2.5, code 3 with a password",
         W,
         "C:\\B\\K.FDB",
         "wynik",
         Fb3,
         Target(0, "tajne"),
         defaults,
         Set + "\"3_0/bin/gbak\"" + Backup("wynik/K.FDB") +
             "\"C:/B/K.FDB\" stdout| \"2_5/bin/gbak30\" -z -c "
             " -v stdin \"wynik/K.FDB.w-toku\"",
         {{"ISC_PASSWORD", "tajne"}}},
        {"target 2.5, code 1 without a password",
         W,
         "K.FDB",
         "wynik",
         Fb1,
         Target(0),
         defaults,
         Set + "\"2_5/bin/gbak\"" + Backup("wynik/K.FDB") +
             "\"K.FDB\" stdout| \"2_5/bin/gbak\" -z -c "
             "-fix_fss_m WIN1250 -v stdin \"wynik/K.FDB.w-toku\"",
         {}},
        {"target 2.5, a file that became code 4",
         W,
         "K.FDB",
         "wynik",
         Fb4,
         Target(0, "x"),
         defaults,
         Set + "\"4_0/bin/gbak\"" + Backup("wynik/K.FDB") +
             "\"K.FDB\" stdout| \"2_5/bin/gbak40\" -z -c "
             " -v stdin \"wynik/K.FDB.w-toku\"",
         {{"ISC_PASSWORD", "x"}}},
        {"target 3.0, code 5",
         W,
         "K.FDB",
         "wynik",
         Fb5,
         Target(1),
         defaults,
         Set + "\"5_0/bin/gbak\"" + Backup("wynik/K.FDB") +
             "\"K.FDB\" stdout| \"3_0/bin/gbak50\" -z -c "
             " -v stdin \"wynik/K.FDB.w-toku\"",
         {}},
        {"target 3.0, code 3",
         W,
         "K.FDB",
         "wynik",
         Fb3,
         Target(1, "x"),
         defaults,
         Set + "\"3_0/bin/gbak\"" + Backup("wynik/K.FDB") +
             "\"K.FDB\" stdout| \"3_0/bin/gbak\" -z -c "
             " -v stdin \"wynik/K.FDB.w-toku\"",
         {}},
        {"target 4.0 from 5.0 uses the plain gbak",
         W,
         "K.FDB",
         "wynik",
         Fb5,
         Target(2),
         defaults,
         Set + "\"5_0/bin/gbak\"" + Backup("wynik/K.FDB") +
             "\"K.FDB\" stdout| \"4_0/bin/gbak\" -z -c "
             " -v stdin \"wynik/K.FDB.w-toku\"",
         {}},
        {"backup log",
         W,
         "D:\\x\\KLIENT.FDB",
         "wynik\\A\\B",
         Fb2,
         Target(3, "", true),
         defaults,
         Set + "\"2_5/bin/gbak\" -z -b -g -v -y \"wynik/A/B/KLIENT.FDB_BACKUP.log\"  "
               "\"D:/x/KLIENT.FDB\" stdout| \"5_0/bin/gbak\" -z -c -fix_fss_m WIN1250 -v stdin "
               "\"wynik/A/B/KLIENT.FDB.w-toku\"",
         {}},
        {"several backup switches, empty restore switches",
         W,
         "K.FDB",
         "wynik",
         Fb3,
         Target(3),
         SwitchStrings{"-ig -nt", ""},
         Set + "\"3_0/bin/gbak\" -z -b -g -v -y \"wynik/K.FDB_BACKUP.log.w-toku\" -ig -nt "
               "\"K.FDB\" stdout| "
               "\"5_0/bin/gbak\" -z -c  -v stdin \"wynik/K.FDB.w-toku\"",
         {}},
        {"Linux: slashes and a backslash inside a name",
         P,
         "/data/a\\b.fdb",
         "wynik/data",
         Fb3,
         Target(3),
         defaults,
         Set + "\"3_0/bin/gbak\"" + Backup("wynik/data/a\\b.fdb") +
             "\"/data/a\\b.fdb\" stdout| \"5_0/bin/gbak\" -z -c "
             " -v stdin \"wynik/data/a\\b.fdb.w-toku\"",
         {}},
        {"Linux: a percent sign is a plain character",
         P,
         "/d/100%.fdb",
         "wynik",
         Fb4,
         Target(3),
         defaults,
         Set + "\"4_0/bin/gbak\"" + Backup("wynik/100%.fdb") +
             "\"/d/100%.fdb\" stdout| \"5_0/bin/gbak\" -z -c "
             " -v stdin \"wynik/100%.fdb.w-toku\"",
         {}},
        {"unknown target", W, "K.FDB", "wynik", Fb3, Target(7), defaults, "", {}},
        {"not recognised", W, "K.FDB", "wynik", Unknown, Target(3), defaults, "", {}},
        {"a quote in the path", P, "/d/a\"b.fdb", "wynik", Fb3, Target(3), defaults, "", {}},
        {"a line break in the path", P, "/d/a\nb.fdb", "wynik", Fb3, Target(3), defaults, "", {}},
        {"Windows: a percent sign",
         W,
         "C:\\d\\%PATH%.fdb",
         "wynik",
         Fb3,
         Target(3),
         defaults,
         "",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r =
            ComposeConversionCommand(c.entry, c.outDir, c.code, c.settings, c.switches, c.os);
        // Both fields are checked for refused inputs as well, so a refusal that still left some
        // command text or a password behind would fail here.
        EXPECT_EQ(r.commandText, c.command);
        // The check that follows works out the left-out text from the case itself. Code 2 with the
        // defaults gives an empty text, code 3 gives "-fix_fss_m WIN1250", and code 3 with empty
        // restore switches or a refused path gives an empty text again.
        EXPECT_EQ(r.environmentAdditions, c.env);
        // Generation 3 and later: the metadata repair switch of the defaults is left out.
        EXPECT_EQ(r.leftOut, TagNumber(c.code) >= 3 && !r.commandText.empty() &&
                                     c.switches.RestoreParams == defaults.RestoreParams
                                 ? "-fix_fss_m WIN1250"
                                 : "");
    }
}

// Only the two repair switches and their character sets go; the rest stays as typed.
TEST(ConversionCommand, TheRepairSwitchesLeftOut) {
    // A switch goes together with the blank before it and its character set, in either letter
    // case. From " -ig -FIX_FSS_METADATA win1250  -nt" the two blanks before -nt stay. Two removed
    // switches are joined by one space, and a tab between a switch and its set is kept in the
    // removed text.
    const struct {
        const char* params;
        const char* kept;
        const char* removed;
    } cases[] = {
        {"-fix_fss_m WIN1250", "", "-fix_fss_m WIN1250"},
        {" -ig -FIX_FSS_METADATA win1250  -nt", " -ig  -nt", "-FIX_FSS_METADATA win1250"},
        {"-fix_fss_d WIN1251 -fix_fss_meta WIN1250 -v", " -v",
         "-fix_fss_d WIN1251 -fix_fss_meta WIN1250"},
        {"-fix_fss_data\tUTF8", "", "-fix_fss_data\tUTF8"},
        {"-fix_fss WIN1250 -p 8192", "-fix_fss WIN1250 -p 8192", ""}, // too short to be either
        {"-fix_fss_mx WIN1250", "-fix_fss_mx WIN1250", ""},           // not a prefix of either
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that no case sees the text removed by the one before. The
        // call fills it, so it is read only afterwards.
        std::string removed;
        EXPECT_EQ(WithoutFssFixes(c.params, removed), c.kept) << c.params;
        EXPECT_EQ(removed, c.removed) << c.params;
    }
}

// A refusal names the source path exactly as it was given. The output path keeps the separators of
// the folder passed in and carries no .w-toku, unlike the working name inside the command text.
TEST(ConversionCommand, UnsafePathIsNamedAndOutputPathGiven) {
    SwitchStrings s;
    auto r = ComposeConversionCommand("/d/a\"b.fdb", "wynik", Fb3, Target(3), s, P);
    EXPECT_EQ(r.refusal, "/d/a\"b.fdb");
    r = ComposeConversionCommand("C:\\B\\K.FDB", "wynik\\A", Fb3, Target(3), s, W);
    EXPECT_EQ(r.outputPath, "wynik\\A\\K.FDB");
    EXPECT_TRUE(r.refusal.empty());
}

// Every text gbak takes stays; what would make the interpreter's line more than one command is
// found, % only where it names a variable (Windows).
TEST(ConversionCommand, SwitchTextsThatWouldBeCommands) {
    const struct {
        const char* text;
        // The first offending character in reading order is expected, or nullopt when there is
        // none. For "^& x" that is the caret and not the ampersand, and for a CR LF pair it is the
        // CR. On Windows a single percent sign is enough, as in TABELA_%.
        std::optional<char> windows, posix;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {"-fix_fss_m WIN1250 -page_size 16384 -par 2 -se localhost:service_mgr", std::nullopt,
         std::nullopt},
        {"-ig -nt -t -skip_d TABELA_% -role R$1 -user SYSDBA", '%', std::nullopt},
        {"\"bazy/k.fdb\" \"x.fbk\" && rd /s /q victim &&", '"', '"'},
        {"-v & del x", '&', '&'},
        {"-v | touch x", '|', '|'},
        {"-v < in", '<', '<'},
        {"-v >> out", '>', '>'},
        {"-v ^& x", '^', '^'},
        {"-v\r\ndel x", '\r', '\r'},
        {"-v\ndel x", '\n', '\n'},
        {"-v %COMSPEC%", '%', std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommandCharacterIn(c.text, W), c.windows);
        EXPECT_EQ(CommandCharacterIn(c.text, P), c.posix);
    }
}

// Codes 1 and 2 share the 2.5 tool; from code 3 on each code has the tool of its own version.
TEST(ConversionCommand, SourceTools) {
    EXPECT_EQ(SourceGbakPath(Fb1), "2_5/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb2), "2_5/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb3), "3_0/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb4), "4_0/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb5), "5_0/bin/gbak");
}

// 5.0's gbak backs up and restores with the workers the run gives it; every other gbak (the
// older versions', the special restore builds, the older gbak of a way down) has none, and a
// -par typed into the switches wins.
TEST(ConversionCommand, ParallelWorkersOfFiveOnly) {
    // backupPar and restorePar tell on which side of the pipe the run's own worker count must
    // appear. With workers at 1 neither side gets the switch, even when 5.0 restores.
    const struct {
        VersionCode code;
        int target, workers;
        std::string backupTyped, restoreTyped;
        bool backupPar, restorePar;
        // Set when the target's gbak makes the backup in place of the source's. In the 5.0 to 3.0
        // row this takes the workers away from the backup side.
        bool byTarget = false;
    } cases[] = {
        {Fb4, 3, 8, "", "", false, true}, // targets by index: 3 is 5.0
        {Fb5, 3, 8, "", "", true, true},
        {Fb3, 3, 1, "", "", false, false},
        {Fb5, 2, 8, "", "", true, false},
        {Fb5, 1, 8, "", "", true, false},        // 3.0's restore build: no workers of its own
        {Fb5, 1, 8, "", "", false, false, true}, // 3.0's gbak over 5.0's engine, 3.0's restore
        {Fb4, 3, 8, "", "-PARALLEL 2", false, false},
        {Fb5, 3, 8, "-par 3", "", false, true},
        {Fb4, 3, 8, "", "-page_size 16384", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(TagNumber(c.code)) + " to " + std::to_string(c.target) + " " +
                     c.backupTyped + c.restoreTyped);
        const TConversionSettings settings = Target(c.target);
        const SwitchStrings typed{c.backupTyped, c.restoreTyped};
        const ConversionCommand command =
            ComposeConversionCommand("a.fdb", "wynik", c.code, settings, typed, P,
                                     {.workers = c.workers, .backupByTarget = c.byTarget});
        const std::string& t = command.commandText;
        // The text before "stdout|" is the backup and the rest is the restore, so each side can be
        // searched alone. Without the pipe the substr calls below would have no valid split, hence
        // the ASSERT.
        const auto pipe = t.find("stdout|");
        ASSERT_NE(pipe, std::string::npos) << t;
        // Only the run's number is searched for. In the row with "-par 3" typed and 8 workers, "
        // -par 8" must be absent from the backup although a -par is there, and the restore must
        // still have it.
        const std::string par = " -par " + std::to_string(c.workers);
        EXPECT_EQ(t.substr(0, pipe).find(par) != std::string::npos, c.backupPar) << t;
        EXPECT_EQ(t.substr(pipe).find(par) != std::string::npos, c.restorePar) << t;
        // The reported count is 1 when neither side got the run's number. That holds for the typed
        // "-PARALLEL 2" as well: the result is 1, not 2 or 8.
        EXPECT_EQ(command.workers, c.backupPar || c.restorePar ? c.workers : 1) << t;
    }
    // Any shortening of -parallel down to -par counts, in either letter case, but it must begin a
    // word. "-pa" is too short, "-paralleled" runs past the full name, and "x-par" starts inside a
    // word.
    EXPECT_TRUE(NamesWorkers("-v -par 4"));
    EXPECT_TRUE(NamesWorkers("-Parall 4"));
    EXPECT_FALSE(NamesWorkers("-pa 4"));
    EXPECT_FALSE(NamesWorkers("-paralleled 4"));
    EXPECT_FALSE(NamesWorkers("x-par 4"));
}

} // namespace
