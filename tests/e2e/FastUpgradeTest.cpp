// The fast way from 4.0 to 5.0 on the real kits: a copy of the file and 5.0's own gfix -upgrade
// give the rows and texts that the pipe gives, the source stays byte for byte what it was, a
// source that another process holds goes through the pipe, and a failed upgrade fails the
// database as a failed restore does.
#include "Holders.h"
#include "odslift/Engine.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;

namespace {

const std::string Sample =
    "CREATE TABLE KLIENCI (ID INTEGER NOT NULL PRIMARY KEY, NAZWA VARCHAR(40));\n"
    "CREATE TABLE \"Małe tabele\" (ID INTEGER);\n"
    "COMMIT;\n"
    "INSERT INTO KLIENCI VALUES (1, 'Zażółć gęślą jaźń');\n"
    "INSERT INTO KLIENCI VALUES (2, 'Łódź');\n"
    "INSERT INTO \"Małe tabele\" VALUES (7);\n";

const std::string Dump = "SELECT ID, NAZWA FROM KLIENCI ORDER BY ID;\n"
                         "SELECT ID FROM \"Małe tabele\";\n";

class RealFast : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
        SetTarget(TargetVersion::Fb50);
        engine->ChangeSettings([&](TConversionSettings& s) { s.FastUpgrade = true; });
        engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = true; });
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
    static bool Has(const std::string& log, const std::string& text) {
        return log.find(text) != std::string::npos;
    }
};

TEST_F(RealFast, TheCopyAndUpgradeGiveWhatThePipeGivesAndLeaveTheSourceAsItWas) {
    fs::create_directories("dane");
    MakeRealDatabase(4, "dane/a.fdb", Sample);
    const std::string before = ReadFile("dane/a.fdb");
    std::string log = ConvertOnly("dane/a.fdb");
    EXPECT_TRUE(Has(log, "Kopia pliku i gfix -upgrade: dane/a.fdb -> wynik/a.fdb.w-toku, "
                         "potem set ISC_USER=SYSDBA&& \"5_0/bin/gfix\" -upgrade"))
        << log;
    EXPECT_FALSE(Has(log, "Pominięto przełącznik restore")) << log;
    EXPECT_TRUE(Has(log, "Sprawdzenie wyniku: 2 tabel, liczba wierszy każdej zgodna z kopią "
                         "policzoną przed gfix -upgrade."))
        << log;
    EXPECT_TRUE(Has(log, "Sprawdzone wyniki: 1 z 1")) << log;
    EXPECT_EQ(ReadFile("dane/a.fdb"), before); // never attached to: not even its header moved
    EXPECT_EQ(engine->ProbeDatabaseVersion("wynik/a.fdb"), VersionCode::Fb5) << log;
    fs::rename("wynik/a.fdb", "fast.fdb");

    engine->ChangeSettings([&](TConversionSettings& s) { s.FastUpgrade = false; });
    log = ConvertOnly("dane/a.fdb");
    EXPECT_FALSE(Has(log, "Kopia pliku")) << log;
    ASSERT_TRUE(Has(log, "Sprawdzone wyniki: 1 z 1")) << log;
    const std::string viaPipe = RealQuery(5, "wynik/a.fdb", Dump);
    EXPECT_TRUE(Has(viaPipe, "Zażółć gęślą jaźń")) << viaPipe;
    EXPECT_EQ(RealQuery(5, "fast.fdb", Dump), viaPipe);
}

// A source that a real 4.0 client holds goes through the pipe, with the reason (the embedded
// client holds it exclusively, so the backup then fails and names it, where a server would let
// the backup through); 3.0 and 5.0 sources ignore the option (the batch's plan shows the copy
// for the 4.0 one only).
TEST_F(RealFast, AHeldSourceGoesThroughThePipeAndOtherGenerationsIgnoreTheOption) {
    fs::create_directories("dane");
    MakeRealDatabase(4, "dane/a.fdb", Sample);
    MakeRealDatabase(3, "dane/c.fdb", Sample);
    MakeRealDatabase(5, "dane/e.fdb", Sample);
    {
        AttachedClient client(RealTool(4, "isql"), "dane/a.fdb");
        ASSERT_TRUE(client.Attached());
        const std::string log = ConvertOnly("dane/a.fdb");
        EXPECT_TRUE(Has(log, "Zamiast kopii pliku i gfix -upgrade: backup i restore, bo baza jest "
                             "otwarta przez proces "))
            << log;
        EXPECT_FALSE(Has(log, "Kopia pliku:")) << log;
        EXPECT_TRUE(
            Has(log, "Błąd konwersji (kod 1): dane/a.fdb: baza otwarta przez proces isql (" +
                         std::to_string(client.Pid()) + ")"))
            << log;
    }
    for (const char* db : {"dane/c.fdb", "dane/e.fdb"}) {
        const std::string log = ConvertOnly(db);
        EXPECT_FALSE(Has(log, "Kopia pliku")) << log;
        EXPECT_TRUE(Has(log, "Przekonwertowane bazy: 1 z 1")) << log;
    }
    int status = -1;
    const std::string plan =
        Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --fast-upgrade --dry-run dane 2>&1",
              &status);
    EXPECT_EQ(status, 0) << plan;
    EXPECT_TRUE(Has(plan, "dane/a.fdb  FB4  wynik/a.fdb  the program copies \"dane/a.fdb\" to "
                          "\"wynik/a.fdb.w-toku\", then /C set ISC_USER=SYSDBA&& "
                          "\"5_0/bin/gfix\" -upgrade \"wynik/a.fdb.w-toku\""))
        << plan;
    EXPECT_TRUE(
        Has(plan, "dane/c.fdb  FB3  wynik/c.fdb  /C set ISC_USER=SYSDBA&& \"3_0/bin/gbak\""))
        << plan;
}

// A database that is more than its one file never takes the fast way: a copy of its primary
// file would go on using the source's secondary file, or gfix -upgrade of the copy would
// rewrite the source's shadow. Each goes through the pipe with the reason in its block, and
// writing into the result then leaves every file of the source as it was. A source on a
// read-only mount is only read by the copy, so it takes the fast way.
TEST_F(RealFast, OnlyASingleFileDatabaseIsCopied) {
    fs::create_directories("dane");
    const std::string dir = work / "dane";
    MakeRealDatabase(4, "dane/wiele.fdb",
                     Sample + "COMMIT;\nALTER DATABASE ADD FILE '" + dir +
                         "/wiele.fd2' STARTING AT PAGE 400;");
    MakeRealDatabase(4, "dane/cien.fdb",
                     Sample + "COMMIT;\nCREATE SHADOW 1 '" + dir + "/cien.shd';");
    MakeRealDatabase(4, "dane/zablokowana.fdb", Sample);
    const std::string locked =
        Shell("'" + RealTool(4, "nbackup") + "' -L '" + dir + "/zablokowana.fdb' -U SYSDBA 2>&1");
    ASSERT_TRUE(fs::exists("dane/zablokowana.fdb.delta")) << locked;
    const struct {
        const char* source;
        std::vector<const char*> files; // the source's own files
        const char* because;
        const char* restoreParams;
    } cases[] = {
        {"dane/wiele.fdb",
         {"dane/wiele.fdb", "dane/wiele.fd2"},
         "bo baza ma pliki dodatkowe (",
         ""},
        // A restore recreates the shadow where the source's lies; gbak -k restores without it.
        {"dane/cien.fdb", {"dane/cien.fdb", "dane/cien.shd"}, "bo baza wymienia w RDB$FILES", "-k"},
        {"dane/zablokowana.fdb",
         {"dane/zablokowana.fdb", "dane/zablokowana.fdb.delta"},
         "bo baza jest zablokowana przez nbackup -L",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        fs::remove_all("wynik");
        engine->ChangeSettings(
            [&](TConversionSettings& s) { s.Switches.RestoreParams = c.restoreParams; });
        const std::string log = ConvertOnly(c.source);
        EXPECT_TRUE(Has(log, "Zamiast kopii pliku i gfix -upgrade: backup i restore, " +
                                 std::string(c.because)))
            << log;
        EXPECT_FALSE(Has(log, "Kopia pliku:")) << log;
        EXPECT_TRUE(Has(log, "Sprawdzone wyniki: 1 z 1")) << log;
        const std::string result = "wynik/" + fs::path(c.source).filename().string();
        std::vector<std::string> before;
        for (const char* f : c.files)
            before.push_back(ReadFile(f));
        EXPECT_TRUE(Has(RealQuery(5, result,
                                  "INSERT INTO KLIENCI VALUES (3, 'nowy');\nCOMMIT;\n"
                                  "SELECT COUNT(*) FROM KLIENCI;\n"),
                        "3"));
        for (std::size_t i = 0; i < c.files.size(); ++i)
            EXPECT_EQ(ReadFile(c.files[i]), before[i]) << c.files[i];
    }

    // The shadow's file exists where the restore would create it: the failure says so.
    fs::remove_all("wynik");
    engine->ChangeSettings([&](TConversionSettings& s) { s.Switches.RestoreParams = ""; });
    std::string log = ConvertOnly("dane/cien.fdb");
    EXPECT_TRUE(Has(log, "Błąd konwersji (kod 1): dane/cien.fdb: I/O error during \"open O_CREAT\" "
                         "operation for file \"" +
                             dir + "/cien.shd\" / Error while trying to create file / File exists"))
        << log;

    // Read-only: the copy reads it, and the source is byte for byte what it was.
    fs::create_directories("zrodla");
    fs::create_directories("ro");
    MakeRealDatabase(4, "zrodla/tylko.fdb", Sample);
    BindMount readOnly(work / "zrodla", work / "ro", true);
    NEED_MOUNT(readOnly);
    const std::string source = ReadFile("ro/tylko.fdb");
    fs::remove_all("wynik");
    log = ConvertOnly("ro/tylko.fdb");
    EXPECT_TRUE(Has(log, "Kopia pliku: ")) << log;
    EXPECT_TRUE(Has(log, "Sprawdzone wyniki: 1 z 1")) << log;
    EXPECT_EQ(ReadFile("ro/tylko.fdb"), source);
    EXPECT_EQ(engine->ProbeDatabaseVersion("wynik/tylko.fdb"), VersionCode::Fb5) << log;
}

// An upgrade that fails (the real gfix on a copy cut short under it) fails the database: the
// copy is kept as ".nieudana" and gfix's status and first line are the reason.
TEST_F(RealFast, AFailedUpgradeFailsTheDatabase) {
    fs::create_directories("dane");
    MakeRealDatabase(4, "dane/a.fdb", Sample);
    engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = false; });
    const std::string gfix = "5_0/bin/gfix";
    fs::remove(gfix);
    WriteFile(gfix,
              "#!/bin/sh\ntruncate -s 1000 \"$2\"\nexec '" + RealTool(5, "gfix") + "' \"$@\"\n");
    fs::permissions(gfix, fs::perms::owner_all);
    const std::string log = ConvertOnly("dane/a.fdb");
    EXPECT_TRUE(Has(log, "Przekonwertowane bazy: 0 z 1")) << log;
    EXPECT_TRUE(Has(log, "Błąd konwersji (kod 1): dane/a.fdb: gfix -upgrade zakończył się kodem "
                         "1: I/O error during \"read\" operation for file "))
        << log;
    EXPECT_TRUE(fs::exists("wynik/a.fdb.nieudana")) << log;
    EXPECT_FALSE(fs::exists("wynik/a.fdb"));
}

} // namespace
