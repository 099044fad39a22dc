// The user transfer after a run: the security databases converted, the accounts carried by
// the kit's scripts, the pass file, and what fails.
#include "users/UserTransfer.h"
#include "odslift/Engine.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class UserTransfer : public KitWorkspace {
protected:
    void ListSecurity(int odsMajor) {
        MakeStandInDatabase("SECURITY.FDB", odsMajor, odsMajor == 11 ? 2 : 0, "legacy users");
        MakeStandInDatabase("app.fdb", 11, 2, "app");
        ScanProgramFolders(*engine, host);
        ASSERT_EQ(engine->Catalogue.Count(), 2);
    }
    std::string kitSecurity = "4_0/bin/security4.fdb";
};

TEST_F(UserTransfer, LegacySecurityWithPassFile) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb40);
    ASSERT_EQ(engine->SecuritySourceKind(), SecuritySource::Legacy);
    const auto d = engine->CopyUsersRule(true);
    engine->Settings.CopyUsers = d.CopyUsers;
    engine->Settings.WritePassFile = d.WritePassFile;
    ASSERT_TRUE(engine->Settings.WritePassFile);
    StartConversion(*engine, host);
    const int at = Find("Kopiowanie użytkowników do security4.fdb");
    ASSERT_GT(at, 0) << host.LogText();
    // The log shows the accounts, never their passwords; pass.txt keeps the listing whole.
    const std::string listing = "\nUZYTKOWNIK                       HASLO         \n"
                                "=============================== ============= \n";
    EXPECT_EQ(host.log[static_cast<std::size_t>(at + 1)],
              listing + "JAN                              ********      \n"
                        "ANNA                             ********        \n\n");
    EXPECT_THAT(host.LogText(), Not(HasSubstr("Jan#2024")));
    EXPECT_EQ(ReadFile("wynik/pass.txt"),
              "\r\nUZYTKOWNIK                       HASLO         \r\n"
              "=============================== ============= \r\n"
              "JAN                              Jan#2024      \r\n"
              "ANNA                             Óśka!7        \r\n\r\n");
    struct stat st {};
    ASSERT_EQ(::stat("wynik/pass.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The kit's security database went into wynik with the accounts and was reset after.
    EXPECT_THAT(ReadFile("wynik/security4.fdb"), HasSubstr("users from wynik/SECURITY.FDB"));
    EXPECT_EQ(ReadFile(kitSecurity), ReadFile(kitSecurity + ".copy"));
    EXPECT_GT(Find("Konwwersja zakończona"), at);
}

TEST_F(UserTransfer, LegacySecurityWithoutPassFile) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb50);
    engine->Settings.CopyUsers = true;
    engine->Settings.WritePassFile = false;
    StartConversion(*engine, host);
    EXPECT_GE(Find("Kopiowanie użytkowników do security5.fdb"), 0);
    EXPECT_THAT(host.LogText(), HasSubstr("JAN                              ********"));
    EXPECT_THAT(host.LogText(), Not(HasSubstr("Óśka!7")));
    EXPECT_FALSE(fs::exists("wynik/pass.txt"));
}

TEST_F(UserTransfer, NewerSecurityDatabaseUsesThePlainScript) {
    ListSecurity(12);
    SetTarget(TargetVersion::Fb40);
    ASSERT_EQ(engine->SecuritySourceKind(), SecuritySource::Listed);
    const auto d = engine->CopyUsersRule(true);
    EXPECT_FALSE(d.PassFileAllowed);
    engine->Settings.CopyUsers = d.CopyUsers;
    engine->Settings.WritePassFile = d.WritePassFile;
    StartConversion(*engine, host);
    // The accounts are read from the listed database's result; their new passwords are kept in
    // pass.txt though the option is off, as nobody could use them otherwise.
    EXPECT_THAT(host.LogText(), HasSubstr("Przeniesiono konta do security4.fdb"));
    EXPECT_THAT(ReadFile("wynik/security4.fdb"), HasSubstr("users from wynik/SECURITY.FDB"));
    EXPECT_EQ(ReadFile(kitSecurity), ReadFile(kitSecurity + ".copy"));
    EXPECT_GE(Find("Nowe hasła kont zapisano w wynik/pass.txt"), 0) << host.LogText();
    EXPECT_TRUE(fs::exists("wynik/pass.txt"));
}

TEST_F(UserTransfer, FailedStepsReachTheSummary) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb30);
    // SECURITY.FDB is not converted, so there are no accounts to read; and the kit's pristine
    // copy is gone, so its security database cannot be reset.
    engine->Catalogue.SetChecked(0, false);
    engine->Settings.CopyUsers = true;
    engine->Settings.WritePassFile = true;
    fs::remove("3_0/bin/security3.fdb.copy");
    StartConversion(*engine, host);
    const auto n = host.log.size();
    ASSERT_GE(n, 4u);
    EXPECT_EQ(host.log[n - 4], "Przekonwertowane bazy: 1 z 1") << host.LogText();
    EXPECT_EQ(host.log[n - 3],
              "Błąd kopiowania użytkowników (kod -1): 3_0/bin/copy_users_fb2.sql: baza "
              "SECURITY.FDB nie została przekonwertowana w tej konwersji");
    EXPECT_EQ(host.log[n - 2], "Błąd kopiowania użytkowników (kod 1): copy /Y "
                               "\"3_0/bin/security3.fdb.copy\" \"3_0/bin/security3.fdb\" ");
    EXPECT_EQ(host.log[n - 1], "Konwwersja zakończona");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].icon, MessageIcon::Warning);
    EXPECT_THAT(host.boxes[0].text, HasSubstr("3_0/bin/security3.fdb.copy"));
    EXPECT_TRUE(fs::exists("wynik/security3.fdb")); // the copy into wynik itself worked
}

TEST_F(UserTransfer, PassFileThatCannotBeWrittenEndsTheRun) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb40);
    engine->Settings.CopyUsers = true;
    engine->Settings.WritePassFile = true;
    // A folder in the pass file's place: saving fails.
    host.onAppendLog = [](const std::string& t) {
        if (t.rfind("Kopiowanie użytkowników", 0) == 0)
            fs::create_directories("wynik/pass.txt");
    };
    EXPECT_THROW(StartConversion(*engine, host), std::runtime_error);
    EXPECT_FALSE(host.cursorShown);
    EXPECT_EQ(host.busy, 0);
    EXPECT_FALSE(fs::exists("wynik/security4.fdb")); // the copies did not run
    EXPECT_TRUE(opened.empty());
}

TEST_F(UserTransfer, NothingForTwoFive) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb25);
    engine->Settings.CopyUsers = true;
    CommandRunner runner(host);
    TransferUsers(
        {runner, host, engine->Catalogue, engine->Settings, engine->ProgramFolder(), "", ""});
    EXPECT_TRUE(host.log.empty());
}

// Debian's real Firebird 3 tools in the 3.0 folder of the kit.

} // namespace
