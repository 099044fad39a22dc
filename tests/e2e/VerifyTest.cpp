// The result check on the real tools: every kind of database it meets, and a source that it
// leaves exactly as a plain backup leaves it.
#include "batch/Report.h"
#include "checks/ResultCheck.h"
#include "odslift/Engine.h"
#include "support/TestSupport.h"
#include "words/Messages.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class RealVerify : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
        engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = true; });
        SetTarget(TargetVersion::Fb50);
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
};

// Names that need quotes, an empty table, a view, a temporary table and a computed column.
const std::string Quoted =
    "CREATE TABLE \"Małe tabele\" (ID INTEGER, V COMPUTED BY (ID * 2));\n"
    "CREATE TABLE \"select\" (ID INTEGER);\n"
    "CREATE TABLE \"mixedCase\" (ID INTEGER);\n"
    "CREATE TABLE \"z odstępem\" (ID INTEGER);\n"
    "CREATE TABLE PUSTA (ID INTEGER);\n"
    "CREATE GLOBAL TEMPORARY TABLE GTT (ID INTEGER) ON COMMIT PRESERVE ROWS;\n"
    "CREATE VIEW WIDOK AS SELECT ID FROM \"select\";\n"
    "INSERT INTO \"Małe tabele\" (ID) VALUES (1);\n"
    "INSERT INTO \"Małe tabele\" (ID) VALUES (2);\n"
    "INSERT INTO \"select\" VALUES (5);\n"
    "INSERT INTO \"mixedCase\" VALUES (5);\n"
    "INSERT INTO \"z odstępem\" VALUES (5);\n"
    "INSERT INTO GTT VALUES (1);\n";

// Makes n tables and puts one row into every seventh. For n = 300 these are T0, T7 and so on to
// T294: 43 tables with a row and 257 without.
std::string ManyTables(int n) {
    std::string sql;
    for (int i = 0; i < n; ++i)
        sql += "CREATE TABLE T" + std::to_string(i) + " (ID INTEGER);\n";
    sql += "COMMIT;\n";
    for (int i = 0; i < n; i += 7)
        sql += "INSERT INTO T" + std::to_string(i) + " VALUES (" + std::to_string(i) + ");\n";
    return sql;
}

// Needs the 2.5 tools, as Firebird 3 and later refuse direct updates of RDB$RELATIONS. A check
// going by the type alone could take WIDOK for a table, and one keeping only system flag 0 would
// pass over FORMY and its two rows.
const std::string OldToolsRelations =
    "CREATE TABLE T (ID INTEGER);\n"
    "CREATE TABLE FORMY (ID INTEGER);\n"
    "INSERT INTO T VALUES (1);\n"
    "INSERT INTO FORMY VALUES (1);\n"
    "INSERT INTO FORMY VALUES (2);\n"
    "CREATE VIEW WIDOK AS SELECT ID FROM T;\n"
    "COMMIT;\n"
    "UPDATE RDB$RELATIONS SET RDB$RELATION_TYPE = NULL WHERE RDB$RELATION_NAME = 'WIDOK';\n"
    "UPDATE RDB$RELATIONS SET RDB$SYSTEM_FLAG = 2 WHERE RDB$RELATION_NAME = 'FORMY';\n";

// The terminator becomes ^ because the procedure's body holds semicolons, at which isql would cut
// the statement. With no table to count, the check is expected to report the version alone.
const std::string ProceduresOnly =
    "CREATE DOMAIN KWOTA AS NUMERIC(15,2);\n"
    "SET TERM ^;\n"
    "CREATE PROCEDURE DWA RETURNS (X INTEGER) AS BEGIN X = 2; SUSPEND; END^\n"
    "SET TERM ;^\n";

// Each database is made by the tools of its own generation and the check's exact line is looked
// for in the log. The 5 tables of Quoted are its four quoted names and PUSTA; WIDOK and GTT are
// counted apart.
TEST_F(RealVerify, EveryKindOfDatabaseTheToolsConvert) {
    // In dialect 1 double quotes make a string, not a name, so a count that quotes its table
    // names, as Quoted needs, cannot work on this table.
    const std::string dialectOne = "CREATE TABLE T1 (ID INTEGER, D DATE, N NUMERIC(15,2));\n"
                                   "INSERT INTO T1 VALUES (1, '2020-01-01', 1.5);\n"
                                   "INSERT INTO T1 VALUES (2, '2021-01-01', 2.5);\n";
    const struct {
        const char* name;
        int generation, dialect;
        std::string sql;
        const char* line; // the check's line in the block
    } cases[] = {
        {"dialect 1, 2.5", 2, 1, dialectOne,
         "Sprawdzenie wyniku: 1 tabel, liczba wierszy każdej zgodna z backupem."},
        {"dialect 1, 3.0", 3, 1, dialectOne,
         "Sprawdzenie wyniku: 1 tabel, liczba wierszy każdej zgodna z backupem."},
        {"quoted names and kinds, 3.0", 3, 3, Quoted,
         "Sprawdzenie wyniku: 5 tabel, liczba wierszy każdej zgodna z backupem (bez wierszy do "
         "porównania: 1 "
         "widoków, 1 tabel tymczasowych)."},
        {"quoted names and kinds, 5.0", 5, 3, Quoted,
         "Sprawdzenie wyniku: 5 tabel, liczba wierszy każdej zgodna z backupem (bez wierszy do "
         "porównania: 1 "
         "widoków, 1 tabel tymczasowych)."},
        {"300 tables, 4.0", 4, 3, ManyTables(300),
         "Sprawdzenie wyniku: 300 tabel, liczba wierszy każdej zgodna z backupem."},
        // As old tools left them: a view whose type says nothing, a table of their own under
        // system flag 2 (the real 2.5 tools set both).
        {"a view without its type and a table under flag 2, 2.5", 2, 3, OldToolsRelations,
         "Sprawdzenie wyniku: 2 tabel, liczba wierszy każdej zgodna z backupem (bez wierszy do "
         "porównania: 1 "
         "widoków)."},
        {"procedures only, 3.0", 3, 3, ProceduresOnly,
         "Sprawdzenie wyniku: wersja zgodna; baza nie ma tabel, więc nie ma wierszy do "
         "porównania."},
        {"procedures only, 5.0", 5, 3, ProceduresOnly,
         "Sprawdzenie wyniku: wersja zgodna; baza nie ma tabel, więc nie ma wierszy do "
         "porównania."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index names its file, v0.fdb to v7.fdb. This holds only while c is a
        // reference into cases; the address of a copy would give no index.
        const std::string db = work / ("v" + std::to_string(&c - cases) + ".fdb");
        MakeRealDatabase(c.generation, db, c.sql, c.dialect);
        const std::string log = ConvertOnly(db);
        EXPECT_GE(Find(c.line), 0) << log;
        EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << log;
        EXPECT_GE(Find("Sprawdzone wyniki: 1 z 1"), 0) << log;
        EXPECT_THAT(log, Not(HasSubstr("Błąd"))) << log;
    }
}

// A source that holds old record versions (rows updated and deleted while an older snapshot
// stayed open, then closed): a verified run changes in it exactly the pages that the plain
// backup's own attachment changes. Counting its rows with isql, as a check that attaches to the
// source would, collects the old versions and rewrites data pages.
TEST_F(RealVerify, TheSourceStaysAsAPlainBackupLeavesIt) {
    // Three identical copies are taken from this file and each is compared with it at the end, so
    // nothing may attach to it after the copying.
    const std::string original = work / "original.fdb";
    MakeRealDatabase(
        3, original,
        "CREATE TABLE T (ID INTEGER, S VARCHAR(100));\n"
        "SET TERM ^;\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20000) DO BEGIN "
        "INSERT INTO T VALUES (:I, 'wiersz ' || :I); I = I + 1; END END^\nSET TERM ;^\n");
    // The isql session's own snapshot stays open while an autonomous transaction commits.
    const std::string versions =
        RealQuery(3, original,
                  "SET TRANSACTION SNAPSHOT;\n"
                  "SELECT COUNT(*) FROM T;\n"
                  "SET TERM ^;\n"
                  "EXECUTE BLOCK AS BEGIN IN AUTONOMOUS TRANSACTION DO BEGIN\n"
                  "  UPDATE T SET S = S || ' zmieniony' WHERE MOD(ID, 3) = 0;\n"
                  "  DELETE FROM T WHERE MOD(ID, 3) = 1; END END^\n"
                  "SET TERM ;^\n"
                  "COMMIT;\n");
    // A failed statement would leave no old versions in the file, and the comparison below would
    // have nothing to show.
    ASSERT_THAT(versions, Not(HasSubstr("Statement failed"))) << versions;
    fs::create_directories("dane");
    for (const char* copy : {"dane/zrodlo.fdb", "plain.fdb", "counted.fdb"})
        fs::copy_file(original, copy);

    int status = -1;
    // The measure for the verified run. -g keeps gbak from collecting old versions, which would
    // rewrite pages of the source during the backup itself; the backup's data is thrown away.
    Shell("ISC_USER=SYSDBA '" + RealTool(3, "gbak") +
              "' -z -b -g -v -y suppress plain.fdb stdout >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    const std::string log = ConvertOnly(work / "dane/zrodlo.fdb");
    ASSERT_GE(Find("Sprawdzone wyniki: 1 z 1"), 0) << log;
    RealQuery(3, "counted.fdb", "SELECT COUNT(*) FROM T;");

    // 8192 is Firebird 3's default page size; with a size other than the file's, the differences
    // would not be counted in whole pages.
    const auto byPlain = ChangedPages(original, "plain.fdb", 8192);
    const auto byVerified = ChangedPages(original, "dane/zrodlo.fdb", 8192);
    const auto byCounting = ChangedPages(original, "counted.fdb", 8192);
    EXPECT_EQ(byVerified, byPlain);
    // The fixture holds what a count would collect: counting changes pages the backup does not.
    EXPECT_GT(byCounting.size(), byPlain.size() + 10);
}

} // namespace
