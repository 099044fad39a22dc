// The user transfer's commands, what its scripts' output says, and the passwords masked.
#include "support/TestSupport.h"
#include "users/UserTransfer.h"

#include <gtest/gtest.h>

using namespace odslift;

namespace {

constexpr auto W = OsType::Windows;
constexpr auto P = OsType::Posix;

// The texts are compared whole, since blanks and quotes are part of what the interpreter parses.
// The script lines have an extra pair of quotes around them because cmd strips the outer pair
// after /C when the line holds more quotes than one pair; the copy lines begin with a bare word
// and go without.
TEST(UserTransferCommands, WindowsAndLinuxTexts) {
    const auto w = TransferCommandsFor(TargetVersion::Fb40, W, "wynik\\Dane 2\\SECURITY.FDB",
                                       "wynik\\Stare\\SECURITY.FDB");
    // Each script reads the accounts of the database it is attached to.
    EXPECT_EQ(w.plainScript.Arguments(),
              " /C \"\"4_0\\bin\\isql.exe\" -bail -i 4_0\\bin\\copy_users.sql -u SYSDBA -ch UTF8 "
              "\"wynik\\Stare\\SECURITY.FDB\"\"");
    // The converted SECURITY.FDB wherever its result lies, quoted, the line quoted once more.
    EXPECT_EQ(w.fb2Script.Arguments(),
              " /C \"\"4_0\\bin\\isql.exe\" -bail -i 4_0\\bin\\copy_users_fb2.sql -u SYSDBA "
              "\"wynik\\Dane 2\\SECURITY.FDB\"\"");
    // The target is the top result folder, "wynik", even though the converted database lies
    // deeper, in "wynik\Dane 2". The closing separator makes it a folder name.
    EXPECT_EQ(w.copyToResults.Arguments(), " /C copy /Y \"4_0\\bin\\security4.fdb\" \"wynik\\\" ");
    EXPECT_EQ(w.resetFromCopy.Arguments(),
              " /C copy /Y \"4_0\\bin\\security4.fdb.copy\" \"4_0\\bin\\security4.fdb\" ");
    EXPECT_EQ(w.passFile, "wynik\\pass.txt");
    // Without a fourth argument the plain script is attached to SECURITY.FDB in the result folder,
    // in capitals, while the Firebird 2 script keeps the path just as it was passed.
    const auto p = TransferCommandsFor(TargetVersion::Fb30, P, "wynik/security.fdb");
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
    // An empty failure means the script succeeded. Otherwise it is the first line with text after
    // the "Statement failed" line, with blank lines skipped, as "Dynamic SQL Error" shows. A lone
    // "Use CONNECT" line counts as a failure by itself, and so does output that is empty or only
    // blanks.
    const struct {
        LineList said;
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
    // The message names a case by its first line, which the case without lines does not have.
    for (const auto& c : cases)
        EXPECT_EQ(ScriptFailure(c.said), c.failure) << (c.said.empty() ? "" : c.said[0]);
}

} // namespace

// A heading counts only with a row of "=" under it, and a blank line ends the listing, so "JAN is
// here" stays. The mask is eight asterisks whatever the length of the password. A row with more
// words than columns, such as "JAN       a b c", cannot be split with certainty, so all of it is
// hidden. In the SET LIST ON form the whole rest of the line is the value, blanks included.
TEST(MaskPasswords, OnlyThePasswordColumnOfAListing) {
    const struct {
        const char* name;
        LineList in, out;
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
