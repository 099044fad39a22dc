// What the target does differently with a converted database, named after the conversion: read
// from the result by the real tools of every target, the restore's own warnings, and how the
// log, the summary and the batch's report carry them.
#include "checks/Findings.h"
#include "batch/Report.h"
#include "odslift/Engine.h"
#include "support/TestSupport.h"
#include "tools/StepDiagnosis.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;

namespace {

// A 2.5 database of the kind that converts with status 0 and fails in production on 4.0 and
// 5.0: external functions from ib_udf and fbudf, a procedure and a trigger that call one, and an
// index left inactive.
const std::string WithUdfs =
    "DECLARE EXTERNAL FUNCTION ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE\n"
    "  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\n"
    "DECLARE EXTERNAL FUNCTION STRLEN CSTRING(32767) RETURNS INTEGER BY VALUE\n"
    "  ENTRY_POINT 'IB_UDF_strlen' MODULE_NAME 'ib_udf';\n"
    "DECLARE EXTERNAL FUNCTION INVL INTEGER RETURNS INTEGER BY VALUE\n"
    "  ENTRY_POINT 'invl' MODULE_NAME 'fbudf';\n"
    "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V DOUBLE PRECISION, S VARCHAR(20));\n"
    "COMMIT;\n"
    "INSERT INTO T VALUES (1, -2.5, 'ab');\n"
    "COMMIT;\n"
    "CREATE INDEX T_S ON T (S);\n"
    "COMMIT;\n"
    "ALTER INDEX T_S INACTIVE;\n"
    "SET TERM ^;\n"
    "CREATE PROCEDURE P_ABS (X DOUBLE PRECISION) RETURNS (Y DOUBLE PRECISION) AS\n"
    "  BEGIN Y = ABS(X); SUSPEND; END^\n"
    "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS BEGIN NEW.V = ABS(NEW.V); END^\n"
    "SET TERM ;^\n";

const std::string Clean = "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(20));\n"
                          "CREATE INDEX T_S ON T (S);\n"
                          "COMMIT;\n"
                          "INSERT INTO T VALUES (1, 'a');\n";

class RealFindings : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
    bool Has(const std::string& log, const std::string& text) {
        return log.find(text) != std::string::npos;
    }
};

// Each kit's isql behind a wrapper that notes its starts in `starts`.
void NoteIsqlStarts(const std::string& work, const std::string& starts) {
    for (const char* kit : {"2_5", "3_0", "4_0", "5_0"}) {
        const fs::path isql = fs::path(work) / kit / "bin" / "isql";
        const fs::path real = isql.string() + "-noted";
        fs::rename(isql, real);
        WriteFile(isql.string(),
                  "#!/bin/sh\necho >> '" + starts + "'\nexec '" + real.string() + "' \"$@\"\n");
        fs::permissions(isql, fs::perms::owner_all, fs::perm_options::add);
    }
}

// The callers of an external function that are a computed column or a view are named as the
// column of its table and as the view, not by the engine's own name of the column's domain.
TEST_F(RealFindings, ColumnsAndViewsThatCallAnExternalFunctionAreNamed) {
    MakeRealDatabase(2, work / "wyrazenia.fdb",
                     "DECLARE EXTERNAL FUNCTION ABS DOUBLE PRECISION RETURNS DOUBLE PRECISION BY "
                     "VALUE\n  ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf';\n"
                     "CREATE TABLE KLIENT (V DOUBLE PRECISION, TRIMMED COMPUTED BY (ABS(V)));\n"
                     "CREATE VIEW V_KLIENT (A) AS SELECT ABS(V) FROM KLIENT;\n");
    for (const TargetVersion target : {TargetVersion::Fb40, TargetVersion::Fb50}) {
        SCOPED_TRACE(TargetDisplayName(target));
        SetTarget(target);
        const std::string log = ConvertOnly(work / "wyrazenia.fdb");
        EXPECT_TRUE(Has(log, " Używają ich: widok V_KLIENT, kolumna TRIMMED (tabela KLIENT)."))
            << log;
        EXPECT_FALSE(Has(log, "funkcja RDB$")) << log;
    }
}

TEST_F(RealFindings, EachTargetNamesWhatItDoesDifferently) {
    const std::string starts = work / "isql-starts";
    NoteIsqlStarts(work.Path(), starts);
    MakeRealDatabase(2, work / "udf.fdb", WithUdfs);
    MakeRealDatabase(2, work / "d1.fdb", "CREATE TABLE X (D DATE);\n", 1);
    MakeRealDatabase(2, work / "clean.fdb", Clean);
    const std::string udfLine =
        "  Funkcje zewnętrzne (UDF): 3 (moduły ib_udf, fbudf): ABS, INVL, STRLEN. Firebird ";
    // With the result check the findings come from the check's own isql run: the same findings.
    for (const bool verify : {false, true})
        for (const TargetVersion target :
             {TargetVersion::Fb25, TargetVersion::Fb30, TargetVersion::Fb40, TargetVersion::Fb50}) {
            SCOPED_TRACE(TargetDisplayName(target) + (verify ? ", checked" : ""));
            SetTarget(target);
            engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = verify; });
            fs::remove(starts);
            std::string log = ConvertOnly(work / "udf.fdb");
            // One run of isql asks the result: for the findings, and with the check for its
            // counts.
            EXPECT_EQ(ReadFile(starts), "\n") << log;
            EXPECT_TRUE(Has(log, "Przekonwertowane bazy: 1 z 1")) << log;
            EXPECT_EQ(Has(log, "Sprawdzone wyniki: 1 z 1"), verify) << log;
            EXPECT_TRUE(Has(log, "Baza przekonwertowana z ostrzeżeniami:")) << log;
            EXPECT_TRUE(Has(log, "  Nieaktywne indeksy: T_S (tabela T).")) << log;
            EXPECT_TRUE(Has(log, "Bazy z ostrzeżeniami: 1 z 1")) << log;
            EXPECT_TRUE(Has(log, "Z ostrzeżeniami: " + (work / "udf.fdb") + ": ")) << log;
            // The server of 4.0 and 5.0 does not call them; 2.5 and 3.0 do.
            EXPECT_EQ(Has(log, udfLine), TargetIndex(target) >= 2) << log;
            if (TargetIndex(target) >= 2) {
                EXPECT_TRUE(Has(log, " Używają ich: wyzwalacz T_BI, procedura P_ABS.")) << log;
                // The restore itself says that it could not find the library.
                EXPECT_TRUE(Has(log, "Ostrzeżenia restore: 2; pierwsze: gbak: WARNING:function ABS "
                                     "is not defined"))
                    << log;
            }
            // The result is the converted database, with its rows.
            EXPECT_TRUE(fs::exists("wynik/udf.fdb")) << log;

            log = ConvertOnly(work / "d1.fdb");
            EXPECT_EQ(Has(log, "  Baza ma dialekt 1, który " + TargetDisplayName(target) +
                                   " zachowuje tylko dla zgodności."),
                      TargetIndex(target) >= 2)
                << log;

            EXPECT_EQ(Has(log, "Sprawdzone wyniki: 1 z 1"), verify) << log;

            log = ConvertOnly(work / "clean.fdb");
            EXPECT_TRUE(Has(log, "Przekonwertowane bazy: 1 z 1")) << log;
            EXPECT_FALSE(Has(log, "ostrzeżeniami")) << log;
            EXPECT_EQ(Has(log, "Sprawdzone wyniki: 1 z 1"), verify) << log;
        }
}

// The batch: a "warnings" array on the database's report line, none on a clean one, and the
// totals' count of databases that have some.
TEST_F(RealFindings, TheReportCarriesThemInItsOwnWords) {
    fs::create_directories("dane");
    MakeRealDatabase(2, "dane/udf.fdb", WithUdfs);
    MakeRealDatabase(2, "dane/clean.fdb", Clean);
    int status = -1;
    const std::string out =
        Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --jobs 2 --report r.json dane 2>&1",
              &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "converted 2 of 2 (1 with warnings), failed 0")) << out;
    EXPECT_TRUE(Has(out, "    warning: inactive indices: T_S (table T)")) << out;
    std::map<std::string, nlohmann::json> lines;
    std::istringstream report(ReadFile("r.json"));
    for (std::string l; std::getline(report, l);) {
        const auto j = nlohmann::json::parse(l);
        lines[j.contains("source") ? fs::path(j["source"].get<std::string>()).filename().string()
                                   : "totals"] = j;
    }
    ASSERT_EQ(lines.size(), 3u) << ReadFile("r.json");
    EXPECT_FALSE(lines["clean.fdb"].contains("warnings"));
    const auto warnings = lines["udf.fdb"]["warnings"];
    ASSERT_EQ(warnings.size(), 3u) << warnings.dump();
    EXPECT_EQ(warnings[0].get<std::string>().rfind("external functions (UDF): 3 (modules ib_udf, "
                                                   "fbudf: ABS, INVL, STRLEN), not called by "
                                                   "Firebird 5.0 by default",
                                                   0),
              0u);
    EXPECT_EQ(warnings[1], "inactive indices: T_S (table T)");
    EXPECT_EQ(lines["udf.fdb"]["status"], "converted");
    EXPECT_EQ(lines["totals"]["totals"]["warnings"], 1);
}

// A procedure that calls another whose output was changed under it: the 2.5 engine keeps it,
// the metadata of 5.0 cannot take it.
const std::string BrokenProcedure =
    "SET TERM ^;\n"
    "CREATE PROCEDURE P_INNER RETURNS (Y INTEGER) AS BEGIN Y = 1; SUSPEND; END^\n"
    "CREATE PROCEDURE P_OUTER RETURNS (Z INTEGER) AS BEGIN SELECT Y FROM P_INNER INTO :Z; "
    "SUSPEND; END^\n"
    "COMMIT^\n"
    "ALTER PROCEDURE P_INNER RETURNS (Q VARCHAR(10)) AS BEGIN Q = 'a'; SUSPEND; END^\n"
    "SET TERM ;^\n";

// Names that 5.0 reserves and 2.5 did not.
const std::string ReservedNames =
    "CREATE TABLE WINDOW (ID INTEGER, LOCAL INTEGER);\n"
    "SET TERM ^;\n"
    "CREATE PROCEDURE PUBLICATION (OVER INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = 1; SUSPEND; "
    "END^\n"
    "SET TERM ;^\n";

// The trial: the metadata of each database restored by the target in a scratch folder that
// goes afterwards; wynik untouched; each source as the backup of its metadata leaves it.
TEST_F(RealFindings, TheTrialNamesEachFindingAndWritesNothing) {
    fs::create_directories("dane");
    MakeRealDatabase(2, "dane/udf.fdb", WithUdfs);
    MakeRealDatabase(2, "dane/slowa.fdb", ReservedNames);
    MakeRealDatabase(2, "dane/zepsuta.fdb", BrokenProcedure);
    fs::create_directories("wynik");
    WriteFile("wynik/earlier.txt", "kept");
    fs::copy_file("dane/udf.fdb", "original.fdb");
    fs::copy_file("dane/udf.fdb", "plain.fdb");
    int status = -1;
    Shell("'" + RealTool(2, "gbak") + "' -z -b -g -m -v -y suppress plain.fdb stdout >/dev/null",
          &status);
    ASSERT_EQ(status, 0);

    SetTarget(TargetVersion::Fb50);
    AddFiles(*engine, host, {"dane/udf.fdb", "dane/slowa.fdb", "dane/zepsuta.fdb"});
    host.log.clear();
    StartTrial(*engine, host);
    const std::string log = host.LogText();
    EXPECT_TRUE(Has(log, "Próba metadanych: dane/udf.fdb\n")) << log;
    EXPECT_TRUE(Has(log, "  Funkcje zewnętrzne (UDF): 3 (moduły ib_udf, fbudf): ABS, INVL, "
                         "STRLEN. Firebird 5.0 domyślnie ich nie wywołuje"))
        << log;
    EXPECT_TRUE(Has(log, "  Nazwy, które Firebird 5.0 zastrzega jako słowa kluczowe: tabela "
                         "WINDOW, kolumna LOCAL (tabela WINDOW), procedura PUBLICATION, parametr "
                         "OVER (procedura PUBLICATION)."))
        << log;
    EXPECT_TRUE(Has(log, "Błąd próby (kod 1): dane/zepsuta.fdb: metadane nie dadzą się odtworzyć "
                         "w Firebird 5.0: invalid request BLR at offset "))
        << log;
    EXPECT_TRUE(Has(log, "Sprawdzone bazy (próba metadanych): 2 z 3")) << log;
    EXPECT_TRUE(Has(log, "Bazy z ostrzeżeniami: 2 z 2")) << log;
    EXPECT_TRUE(Has(log, "Sprawdzenie zakończone")) << log;

    EXPECT_EQ(ReadFile("wynik/earlier.txt"), "kept");
    EXPECT_EQ(std::distance(fs::directory_iterator("wynik"), fs::directory_iterator()), 1);
    for (const auto& e : fs::directory_iterator(work.Path()))
        EXPECT_NE(e.path().filename().string().rfind(".odslift-proba", 0), 0u) << e.path();
    EXPECT_EQ(ChangedPages("original.fdb", "dane/udf.fdb"),
              ChangedPages("original.fdb", "plain.fdb"));

    // A target without a list of its reserved words says that names were not checked.
    SetTarget(TargetVersion::Fb40);
    engine->ClearCatalogue();
    AddFiles(*engine, host, {"dane/slowa.fdb"});
    host.log.clear();
    StartTrial(*engine, host);
    EXPECT_TRUE(Has(host.LogText(), "Nazw będących słowami zastrzeżonymi nie sprawdzono: Firebird "
                                    "4.0 nie podaje ich listy"))
        << host.LogText();
}

// The batch's trial: status 0 when every database was checked, warnings included, and 1 when a
// metadata restore failed; no wynik is made.
TEST_F(RealFindings, TheBatchTrialsStatus) {
    fs::create_directories("dane");
    MakeRealDatabase(2, "dane/udf.fdb", WithUdfs);
    MakeRealDatabase(2, "zepsuta.fdb", BrokenProcedure);
    const std::string batch = "'" + std::string(ODSLIFT_BATCH) + "' --to 4.0 --check ";
    int status = -1;
    std::string out = Shell(batch + "--report r.json dane 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_TRUE(Has(out, "checked 1 of 1 (1 with warnings), failed 0")) << out;
    EXPECT_TRUE(Has(out, "note: Firebird 4.0 has no list of the words it reserves")) << out;
    EXPECT_TRUE(Has(ReadFile("r.json"), R"({"totals":{"checked":1,"failed":0,)")) << out;
    out = Shell(batch + "dane zepsuta.fdb 2>&1", &status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_TRUE(
        Has(out, "zepsuta.fdb: the metadata will not restore in Firebird 4.0: invalid request BLR"))
        << out;
    EXPECT_FALSE(fs::exists("wynik"));
}

} // namespace
