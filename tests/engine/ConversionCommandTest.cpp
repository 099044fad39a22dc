/*
 * Holds the command lines for conversion and user transfer to their exact text, and checks the
 * small text functions around them: what is refused in a path or a switch, which repair switches
 * are dropped, how isql's output is judged, how passwords are hidden in a listing and how one is
 * read from the settings file. Most tests walk a table of cases and name the failing one. No gbak
 * or isql runs here; only the settings test writes a file, in a temporary folder. A change of even
 * one blank in a composed command has to be repeated in the expected texts.
 */
#include "conversion/ConversionCommand.h"
#include "odslift/ConversionSettings.h"
#include "support/TestSupport.h"
#include "users/UserTransfer.h"

#include <gtest/gtest.h>

using namespace odslift;
using enum odslift::VersionCode;

namespace {

// The system is passed as an argument, so the Windows and the Linux texts are both checked
// whichever system the tests run on.
constexpr auto W = OsType::Windows;
constexpr auto P = OsType::Posix;

// One call of ComposeConversionCommand and what it must give; an empty command means that the
// conversion was refused.
struct CommandCase {
    const char* name;
    OsType os;
    std::string entry, outDir;
    VersionCode code;
    TConversionSettings settings;
    TSwitchStrings switches;
    std::string command;
    // An entered password is expected here, as ISC_PASSWORD, and not in the command text.
    EnvironmentAdditions env;
};

// In the cases below 0 is target 2.5, 1 is 3.0, 2 is 4.0 and 3 is 5.0.
TConversionSettings Target(int t, std::string password = {}, bool log = false) {
    TConversionSettings s;
    s.Target = static_cast<TargetVersion>(t); // 7: no such target
    s.FPassword25 = std::move(password);
    s.WriteBackupLog = log;
    return s;
}

// No blank may stand before &&: cmd.exe would take it into the variable's value and the user name
// would end in a blank.
const std::string Set = "set ISC_USER=SYSDBA&& ";
// The fixed backup switches, with the backup's messages going to a file of the run's own beside
// the output.
std::string Backup(const std::string& out) {
    // The two blanks at the end stand on either side of the user's backup switches, which are
    // empty by default; with "-ig -nt" that text comes between them.
    return " -z -b -g -v -y \"" + out + "_BACKUP.log.w-toku\"  ";
}

// The source's code picks the backup tool, the target the restoring one. Going down to 2.5 from
// code 3 or 4 takes gbak30 or gbak40, and to 3.0 from code 5 gbak50, but to 4.0 from code 5 the
// plain gbak. A password is passed on only for target 2.5 with a source of code 3 or later: with
// code 2, or with target 3.0, an entered one is left out.
TEST(ConversionCommand, WholeCommandTexts) {
    const TSwitchStrings defaults;
    // On Windows the backslashes of both paths become slashes in the command; on Linux a backslash
    // is part of the name and stays. The restore writes to a name ending in .w-toku, and so does
    // the backup's log unless keeping it was asked for.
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
         TSwitchStrings{"-ig -nt", ""},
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
        EXPECT_EQ(r.commandText, c.command);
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
    // The match ignores case and takes abbreviations down to -fix_fss_d and -fix_fss_m. The blank
    // before a removed switch goes with it and those after its character set stay, so the second
    // case keeps " -ig", then two blanks and "-nt". Several removed pairs are joined by one blank.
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
        // Fresh for each case, so text from the case before cannot show up where nothing is
        // removed.
        std::string removed;
        EXPECT_EQ(WithoutFssFixes(c.params, removed), c.kept) << c.params;
        EXPECT_EQ(removed, c.removed) << c.params;
    }
}

TEST(ConversionCommand, UnsafePathIsNamedAndOutputPathGiven) {
    TSwitchStrings s;
    auto r = ComposeConversionCommand("/d/a\"b.fdb", "wynik", Fb3, Target(3), s, P);
    EXPECT_EQ(r.refusal, "/d/a\"b.fdb");
    r = ComposeConversionCommand("C:\\B\\K.FDB", "wynik\\A", Fb3, Target(3), s, W);
    // The output path keeps the system's backslashes and the final name, while the command text
    // has slashes and the .w-toku ending.
    EXPECT_EQ(r.outputPath, "wynik\\A\\K.FDB");
    EXPECT_TRUE(r.refusal.empty());
}

// Every text gbak takes stays; what would make the interpreter's line more than one command is
// found, % only where it names a variable (Windows).
TEST(ConversionCommand, SwitchTextsThatWouldBeCommands) {
    // The first such character in the text is the answer: the case with both quotes and && gives
    // the quote, and "\r\n" gives '\r'. On Windows a single % is enough, as in TABELA_%; on Linux
    // % passes. The dollar sign passes on both.
    const struct {
        const char* text;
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

// Codes 1 and 2 share the 2.5 tool.
TEST(ConversionCommand, SourceTools) {
    EXPECT_EQ(SourceGbakPath(Fb1), "2_5/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb2), "2_5/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb3), "3_0/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb4), "4_0/bin/gbak");
    EXPECT_EQ(SourceGbakPath(Fb5), "5_0/bin/gbak");
}

TEST(UserTransferCommands, WindowsAndLinuxTexts) {
    // The third argument is the database for the fb2 script, the fourth the one for the plain
    // script. Only the plain script's line sets a character set.
    const auto w = TransferCommands(TargetVersion::Fb40, W, "wynik\\Dane 2\\SECURITY.FDB",
                                    "wynik\\Stare\\SECURITY.FDB");
    // Each script reads the accounts of the database it is attached to.
    EXPECT_EQ(w.plainScript.Arguments(),
              " /C \"\"4_0\\bin\\isql.exe\" -bail -i 4_0\\bin\\copy_users.sql -u SYSDBA -ch UTF8 "
              "\"wynik\\Stare\\SECURITY.FDB\"\"");
    // The converted SECURITY.FDB wherever its result lies, quoted, the line quoted once more.
    EXPECT_EQ(w.fb2Script.Arguments(),
              " /C \"\"4_0\\bin\\isql.exe\" -bail -i 4_0\\bin\\copy_users_fb2.sql -u SYSDBA "
              "\"wynik\\Dane 2\\SECURITY.FDB\"\"");
    // This line begins with a plain word, not a quoted program, so it needs no outer pair of
    // quotes for cmd.exe to strip. The slash at the end makes wynik a folder, and the file keeps
    // its name.
    EXPECT_EQ(w.copyToResults.Arguments(), " /C copy /Y \"4_0\\bin\\security4.fdb\" \"wynik\\\" ");
    EXPECT_EQ(w.resetFromCopy.Arguments(),
              " /C copy /Y \"4_0\\bin\\security4.fdb.copy\" \"4_0\\bin\\security4.fdb\" ");
    EXPECT_EQ(w.passFile, "wynik\\pass.txt");
    // Without a fourth argument the plain script falls back to SECURITY.FDB in wynik, whatever the
    // third one is called. The Linux lines keep /C and copy /Y; the slashes and the missing .exe
    // are what differs.
    const auto p = TransferCommands(TargetVersion::Fb30, P, "wynik/security.fdb");
    EXPECT_EQ(p.plainScript.Arguments(),
              " /C \"\"3_0/bin/isql\" -bail -i 3_0/bin/copy_users.sql -u SYSDBA -ch UTF8 "
              "\"wynik/SECURITY.FDB\"\"");
    EXPECT_EQ(p.fb2Script.Arguments(),
              " /C \"\"3_0/bin/isql\" -bail -i 3_0/bin/copy_users_fb2.sql -u SYSDBA "
              "\"wynik/security.fdb\"\"");
    EXPECT_EQ(p.copyToResults.Arguments(), " /C copy /Y \"3_0/bin/security3.fdb\" \"wynik/\" ");
}

// isql may end with status 0 after a statement failed; what it printed decides.
TEST(UserTransferCommands, ScriptFailureFromWhatIsqlPrinted) {
    // An empty answer means success. After "Statement failed" the reason is the next line that is
    // not blank, so the fourth case skips one; the "Use CONNECT" line is a reason by itself.
    // Output that is empty or only blank counts as a failure too.
    const struct {
        TLineList said;
        std::string failure;
    } cases[] = {
        {{"", "USER_NAME   FIRST_NAME", "=========== ==========", "JAN         Jan", ""}, ""},
        {{"Statement failed, SQLSTATE = 08001",
          "I/O error during \"open\" operation for file \"wynik/security.fdb\"",
          "-Error while trying to open file"},
         "I/O error during \"open\" operation for file \"wynik/security.fdb\""},
        {{"Use CONNECT or CREATE DATABASE to specify a database"},
         "Use CONNECT or CREATE DATABASE to specify a database"},
        {{"Statement failed, SQLSTATE = 42S02", "", "Dynamic SQL Error"}, "Dynamic SQL Error"},
        {{}, "isql nie wypisał niczego"},
        {{"", "  "}, "isql nie wypisał niczego"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptFailure(c.said), c.failure) << (c.said.empty() ? "" : c.said[0]);
}

} // namespace

// The mask is eight asterisks whatever the password's length, so the length is not shown either. A
// listing is known by its row of equals signs and ends at a blank line, which is why "JAN is here"
// stays. "JAN a b c" has four words under two headings: the password's bounds cannot be told, so
// the whole row goes. In the SET LIST form everything after the column's name is hidden.
TEST(MaskPasswords, OnlyThePasswordColumnOfAListing) {
    const struct {
        const char* name;
        TLineList in, out;
    } cases[] = {
        {"column listing",
         {"", "UZYTKOWNIK   HASLO  ", "============ ====== ", "JAN          Jan#24 ",
          "ANNA         Óśka!7", "", "JAN is here"},
         {"", "UZYTKOWNIK   HASLO  ", "============ ====== ", "JAN          ******** ",
          "ANNA         ********", "", "JAN is here"}},
        {"password column first, Polish heading",
         {"HASŁO  LOGIN", "====== =====", "ab#1   JAN"},
         {"HASŁO  LOGIN", "====== =====", "********   JAN"}},
        {"a value with a blank hides the whole row",
         {"USER_NAME PASSWORD", "========= ========", "JAN       a b c"},
         {"USER_NAME PASSWORD", "========= ========", "********"}},
        {"SET LIST ON form",
         {"USER_NAME    JAN", "NEW_PASSWORD    Jan#2024 x"},
         {"USER_NAME    JAN", "NEW_PASSWORD    ********"}},
        {"no password column",
         {"NAME  CITY", "===== =====", "JAN   Łódź"},
         {"NAME  CITY", "===== =====", "JAN   Łódź"}},
        {"the word outside a listing",
         {"Statement failed: PASSWORD too short"},
         {"Statement failed: PASSWORD too short"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskPasswords(c.in), c.out) << c.name;
}

// The value comes back as UTF-8 whatever the file's encoding, without the line's carriage return,
// and a missing key gives an empty text.
TEST(SettingsFile, DefaultAdminPassword) {
    odslift::test::TempDir dir;
    const std::string ini = dir / "odslift.ini";
    const struct {
        const char* name;
        // The bytes go to the file as they stand. The byte-order mark is a literal of its own
        // because the D after it is a hex digit and would be read as part of the last escape.
        std::string bytes, value;
    } cases[] = {
        {"plain", "DefaultAdminPassword=lanternox\r\n", "lanternox"},
        {"byte-order mark before the first key",
         "\xEF\xBB\xBF"
         "DefaultAdminPassword=tajne\r\n",
         "tajne"},
        {"UTF-8 value", "X=1\nDefaultAdminPassword=hasło\n", "hasło"},
        // Not UTF-8: text of the system's ANSI code page (UTF-8 on Linux, so the byte that
        // cannot be decoded becomes U+FFFD; Windows decodes it as its code page does).
        {"ANSI value", "DefaultAdminPassword=has\xB3o\r\n",
         odslift::platform::DecodeAnsi("has\xB3o")},
        {"missing key", "Other=1\r\n", ""},
    };
    for (const auto& c : cases) {
        odslift::test::WriteFile(ini, c.bytes);
        EXPECT_EQ(ReadDefaultAdminPassword(ini), c.value) << c.name;
    }
}
