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
        ASSERT_EQ(engine->Catalogue().Count(), 2);
    }
    std::string kitSecurity = "4_0/bin/security4.fdb";
};

const char* const PassFileOfTwo = "UZYTKOWNIK                      HASLO\r\n"
                                  "=============================== ====================\r\n"
                                  "ANNA                            0123456789ABCDEF0123\r\n"
                                  "JAN                             FEDCBA9876543210FEDC\r\n";

TEST_F(UserTransfer, LegacySecurityWithPassFile) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb40);
    ASSERT_EQ(engine->SecuritySourceKind(), SecuritySource::Legacy);
    const auto d = engine->CopyUsersRule(true);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = d.CopyUsers; });
    engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = d.WritePassFile; });
    ASSERT_TRUE(engine->Settings().WritePassFile);
    StartConversion(*engine, host);
    const int at = Find("Kopiowanie użytkowników do security4.fdb");
    ASSERT_GT(at, 0) << host.LogText();
    // The log counts the accounts and never shows a password; pass.txt keeps each account's.
    EXPECT_EQ(host.log[static_cast<std::size_t>(at + 1)], "Utworzono kont: 2\n");
    for (const char* password : {"0123456789ABCDEF0123", "FEDCBA9876543210FEDC"})
        EXPECT_THAT(host.LogText(), Not(HasSubstr(password)));
    EXPECT_EQ(ReadFile("wynik/pass.txt"), PassFileOfTwo);
    struct stat st {};
    ASSERT_EQ(::stat("wynik/pass.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The kit's security database went into wynik with the accounts and was reset after; the
    // mark that a transfer was writing to it is gone with it.
    EXPECT_THAT(ReadFile("wynik/security4.fdb"), HasSubstr("users from wynik/SECURITY.FDB"));
    EXPECT_EQ(ReadFile(kitSecurity), ReadFile(kitSecurity + ".copy"));
    EXPECT_FALSE(fs::exists(kitSecurity + ".odslift-konta"));
    EXPECT_GE(Find("Konta: przeniesiono 2 do wynik/security4.fdb; nowe hasła w wynik/pass.txt"), at)
        << host.LogText();
    EXPECT_GT(Find("Konwwersja zakończona"), at);
}

// New passwords that nobody would keep: the transfer does not run and says why.
TEST_F(UserTransfer, LegacySecurityWithoutPassFileMakesNoAccounts) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb50);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = true; });
    engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = false; });
    const std::string pristine = ReadFile("5_0/bin/security5.fdb");
    StartConversion(*engine, host);
    EXPECT_GE(Find("Błąd kopiowania użytkowników (kod -1): 5_0/bin/copy_users_fb2.sql: konta nie "
                   "zostały przeniesione: bez pliku pass.txt ich nowe hasła nie byłyby nigdzie "
                   "zapisane (zaznacz „Twórz plik pass.txt”)"),
              0)
        << host.LogText();
    EXPECT_FALSE(fs::exists("wynik/pass.txt"));
    EXPECT_FALSE(fs::exists("wynik/security5.fdb"));
    EXPECT_EQ(ReadFile("5_0/bin/security5.fdb"), pristine);
}

TEST_F(UserTransfer, NewerSecurityDatabaseUsesThePlainScript) {
    ListSecurity(12);
    SetTarget(TargetVersion::Fb40);
    ASSERT_EQ(engine->SecuritySourceKind(), SecuritySource::Listed);
    const auto d = engine->CopyUsersRule(true);
    EXPECT_FALSE(d.PassFileAllowed);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = d.CopyUsers; });
    engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = d.WritePassFile; });
    StartConversion(*engine, host);
    // The accounts are read from the listed database's result; their new passwords are kept in
    // pass.txt though the option is off, as nobody could use them otherwise.
    EXPECT_THAT(ReadFile("wynik/security4.fdb"), HasSubstr("users from wynik/SECURITY.FDB"));
    EXPECT_EQ(ReadFile(kitSecurity), ReadFile(kitSecurity + ".copy"));
    EXPECT_GE(Find("Konta: przeniesiono 1 do wynik/security4.fdb; nowe hasła w wynik/pass.txt"), 0)
        << host.LogText();
    EXPECT_THAT(ReadFile("wynik/pass.txt"),
                HasSubstr("\r\nPIOTR                           00112233445566778899\r\n"));
}

// What the transfer needs is looked for before anything is written: the converted security
// database, and the kit's pristine copy that puts its own back.
TEST_F(UserTransfer, WhatIsMissingIsFoundBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        bool convertSecurity;
        const char* summary;
    } cases[] = {
        {"not converted", false,
         "Błąd kopiowania użytkowników (kod -1): 3_0/bin/copy_users_fb2.sql: baza SECURITY.FDB "
         "nie została przekonwertowana w tej konwersji"},
        {"no pristine copy", true,
         "Błąd kopiowania użytkowników (kod -1): copy /Y \"3_0/bin/security3.fdb.copy\" "
         "\"3_0/bin/security3.fdb\" : brak pliku 3_0/bin/security3.fdb.copy, z którego baza "
         "bezpieczeństwa zestawu jest przywracana: konta nie zostały przeniesione, niczego nie "
         "zapisano"},
    };
    ListSecurity(11);
    SetTarget(TargetVersion::Fb30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        host.boxes.clear();
        engine->SetChecked(0, c.convertSecurity);
        engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = true; });
        engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = true; });
        if (c.convertSecurity)
            fs::remove("3_0/bin/security3.fdb.copy");
        const std::string before = ReadFile("3_0/bin/security3.fdb");
        StartConversion(*engine, host);
        const auto n = host.log.size();
        ASSERT_GE(n, 3u);
        EXPECT_EQ(host.log[n - 3],
                  "Przekonwertowane bazy: " + std::string(c.convertSecurity ? "2 z 2" : "1 z 1"))
            << host.LogText();
        EXPECT_EQ(host.log[n - 2], c.summary);
        EXPECT_EQ(host.log[n - 1], "Konwwersja zakończona");
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_EQ(ReadFile("3_0/bin/security3.fdb"), before);
        EXPECT_FALSE(fs::exists("wynik/security3.fdb"));
        EXPECT_FALSE(fs::exists("wynik/pass.txt"));
        EXPECT_FALSE(fs::exists("3_0/bin/security3.fdb.odslift-konta"));
    }
}

// A kit whose pristine copy cannot be put back is said in a box as well as the summary.
TEST_F(UserTransfer, AResetThatFailsIsShown) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb30);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = true; });
    engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = true; });
    // The copy is there when the transfer starts and gone when the reset needs it.
    host.onAppendLog = [](const std::string& t) {
        if (t.rfind("Utworzono kont", 0) == 0)
            fs::remove("3_0/bin/security3.fdb.copy");
    };
    StartConversion(*engine, host);
    EXPECT_GE(Find("Błąd kopiowania użytkowników (kod 1): copy /Y \"3_0/bin/security3.fdb.copy\" "
                   "\"3_0/bin/security3.fdb\" "),
              0)
        << host.LogText();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].icon, MessageIcon::Warning);
    EXPECT_THAT(host.boxes[0].text, HasSubstr("3_0/bin/security3.fdb.copy"));
    // The mark stays: the next start knows the kit is not as it was.
    EXPECT_TRUE(fs::exists("3_0/bin/security3.fdb.odslift-konta"));
    EXPECT_TRUE(fs::exists("wynik/security3.fdb")); // the copy into wynik itself worked
}

// What a killed transfer left: its accounts in the kit's own security database and the mark
// beside it. The next start copies that database into wynik, beside the pass file the run
// wrote, and puts the kit's back; a mark over a database already as it was only goes. (The
// stand-in isql lists no accounts, so the start says it could not hold them against the pass
// file; the real tools' test holds them.)
TEST_F(UserTransfer, AKilledTransferIsPutRightAtTheNextStart) {
    const std::string kit = "5_0/bin/security5.fdb";
    const std::string pristine = ReadFile(kit);
    fs::create_directories("wynik");
    WriteFile("wynik/pass.txt", PassFileOfTwo);
    WriteFile(kit, pristine + "users from a killed run\n");
    WriteFile(kit + ".odslift-konta", "");
    WriteFile("4_0/bin/security4.fdb.odslift-konta", "");
    const auto found = engine->RecoverInterruptedTransfers(false);
    ASSERT_EQ(found.size(), 1u) << host.LogText();
    EXPECT_TRUE(found[0].putBack);
    EXPECT_EQ(found[0].into, "wynik/security5.fdb");
    EXPECT_EQ(ReadFile(kit), pristine);
    EXPECT_THAT(ReadFile("wynik/security5.fdb"), HasSubstr("users from a killed run"));
    EXPECT_EQ(ReadFile("wynik/pass.txt"), PassFileOfTwo);
    EXPECT_FALSE(fs::exists(kit + ".odslift-konta"));
    EXPECT_FALSE(fs::exists("4_0/bin/security4.fdb.odslift-konta"));
    EXPECT_EQ(host.LogText(),
              "Przerwane kopiowanie użytkowników zostawiło konta w 5_0/bin/security5.fdb: baza z "
              "nimi jest teraz w wynik/security5.fdb, ich nowe hasła w wynik/pass.txt; "
              "5_0/bin/security5.fdb przywrócono z kopii 5_0/bin/security5.fdb.copy. Nie udało "
              "się sprawdzić, czy każde z tych kont ma hasło w pliku.\n");
    // Nothing is left to do at the start after it.
    host.log.clear();
    EXPECT_TRUE(engine->RecoverInterruptedTransfers(false).empty());
    EXPECT_TRUE(host.log.empty());
}

TEST_F(UserTransfer, PassFileThatCannotBeWrittenEndsTheRun) {
    ListSecurity(11);
    SetTarget(TargetVersion::Fb40);
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = true; });
    engine->ChangeSettings([&](TConversionSettings& s) { s.WritePassFile = true; });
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
    engine->ChangeSettings([&](TConversionSettings& s) { s.CopyUsers = true; });
    CommandRunner runner(host);
    TransferUsers(
        {runner, host, engine->Catalogue(), engine->Settings(), engine->ProgramFolder(), "", ""});
    EXPECT_TRUE(host.log.empty());
}

// Debian's real Firebird 3 tools in the 3.0 folder of the kit.

} // namespace
