// The program against the real Firebird 2.5, 3.0, 4.0 and 5.0 tools: the probe, every upgrade
// pair through the program's exact pipeline, the message-file noise and a stream cut short.
// The downgrade builds and ODS 10 stay with the stand-ins, which are held against captures of
// the real gstat here as well.
#include "catalogue/VersionProbe.h"
#include "form/MainFormLogic.h"
#include "kit/StandInDatabase.h"
#include "odslift/Engine.h"
#include "platform/TextUtil.h"
#include "support/TestSupport.h"
#include "tools/CommandRunner.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

namespace fs = std::filesystem;
using namespace odslift;
using namespace odslift::test;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Paths, dates and the database's GUID differ from run to run; everything else must not.
std::string Masked(const std::string& text) {
    std::string s =
        std::regex_replace(text, std::regex("Database \"[^\"]*\""), "Database \"<path>\"");
    s = std::regex_replace(s, std::regex("(execution|completion) time [^\n]*"), "$1 time <date>");
    s = std::regex_replace(s, std::regex("Creation date\t\t[^\n]*"), "Creation date\t\t<date>");
    return std::regex_replace(s, std::regex("\\{[0-9A-F-]{36}\\}"), "{<guid>}");
}

TEST(StandInGstat, PrintsWhatTheRealToolPrints) {
    TempDir dir;
    LayOutKit(dir.Path());
    ScopedCwd cwd(dir.Path());
    WriteFile("a131.fdb", kit::MakeHeaderPage({13, 1}, 8192) + std::string(8192, '\0'));
    WriteFile("a130.fdb", kit::MakeHeaderPage({13, 0}, 8192) + std::string(8192, '\0'));
    MakeStandInDatabase("a12.fdb", 12, 0);
    MakeStandInDatabase("a11.fdb", 11, 2);
    WriteFile("text.fdb", "this is not a database\n");
    WriteFile("empty.fdb", "");
    const struct {
        const char* file;
        const char* fixture;
        int status;
    } cases[] = {
        {"a131.fdb", "ods13_1.txt", 0},
        {"a130.fdb", "ods13_0.txt", 0},
        {"a12.fdb", "ods12.txt", 1},
        {"a11.fdb", "ods11.txt", 1},
        {"text.fdb", "text-file.txt", 1},
        {"empty.fdb", "empty-file.txt", 1},
        {"missing.fdb", "missing-file.txt", 1},
    };
    for (const auto& c : cases) {
        int status = -1;
        const std::string out = Shell("5_0/bin/gstat -h " + std::string(c.file) + " 2>&1", &status);
        const std::string real =
            ReadFile(std::string(ODSLIFT_TEST_DATA) + "/kit/gstat-5.0/" + c.fixture);
        ASSERT_FALSE(real.empty()) << c.fixture;
        EXPECT_EQ(Masked(out), Masked(real)) << c.file;
        EXPECT_EQ(status, c.status) << c.file;
    }
}

// A database of `version` (2: 2.5 ... 5: 5.0) with Polish text in a WIN1250 column.
const std::string Rows = "CREATE TABLE KLIENCI (ID INTEGER NOT NULL PRIMARY KEY, "
                         "NAZWA VARCHAR(60) CHARACTER SET WIN1250);\n"
                         "SET TERM ^;\n"
                         "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
                         "  WHILE (I < 20000) DO BEGIN\n"
                         "    INSERT INTO KLIENCI VALUES (:I, 'Zażółć gęślą jaźń ' || :I);\n"
                         "    I = I + 1; END END^\n"
                         "SET TERM ;^\n";
// One line that sums up the rows: count, sum of keys, and the text of the first, a middle and
// the last row.
const std::string Check = "SELECT 'CHK|' || COUNT(*) || '|' || SUM(ID) || '|' || MIN(NAZWA) || '|' "
                          "|| MAX(NAZWA) || '|' || (SELECT NAZWA FROM KLIENCI WHERE ID = 12345) "
                          "|| '|' FROM KLIENCI;";
const std::string Expected =
    "CHK|20000|199990000|Zażółć gęślą jaźń 0|Zażółć gęślą jaźń 9999|Zażółć gęślą jaźń 12345|";

std::string CheckLine(const std::string& isqlOutput) {
    const auto at = isqlOutput.find("CHK|");
    if (at == std::string::npos)
        return isqlOutput;
    const auto end = isqlOutput.find_last_of('|', isqlOutput.find('\n', at));
    return isqlOutput.substr(at, end - at + 1);
}

// The working folder's kit made of the real tools.
class RealKit : public KitWorkspace {
protected:
    void SetUp() override {
        ODSLIFT_NEED_REAL_KITS();
        KitWorkspace::SetUp();
    }
    void LayOut() override { LayOutRealKit(work.Path()); }
    // `db` alone in the list, converted to `target` as "Konwertuj" does.
    void ConvertTo(const std::string& db, TargetVersion target) {
        host.log.clear();
        engine->ClearCatalogue();
        SetTarget(target);
        AddFiles(*engine, host, {db});
        ASSERT_EQ(engine->Catalogue().Count(), 1) << host.LogText();
        StartConversion(*engine, host);
    }
};

TEST_F(RealKit, ProbeTellsEveryGeneration) {
    fs::create_directories("dane/folder.fdb");
    MakeRealDatabase(2, work / "dane/v25.fdb", "");
    MakeRealDatabase(3, work / "dane/v30.fdb", "");
    MakeRealDatabase(4, work / "dane/v40.fdb", "");
    MakeRealDatabase(5, work / "dane/v50.fdb", "");
    WriteFile("dane/text.fdb", std::string(10000, 't'));
    WriteFile("dane/empty.fdb", "");
    const struct {
        const char* path;
        int code; // the generation's number, 0 for none
    } cases[] = {
        {"dane/v25.fdb", 2},     {"dane/v30.fdb", 3},    {"dane/v40.fdb", 4},
        {"dane/v50.fdb", 5},     {"dane/text.fdb", 0},   {"dane/empty.fdb", 0},
        {"dane/missing.fdb", 0}, {"dane/folder.fdb", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagNumber(engine->ProbeDatabaseVersion(c.path)), c.code) << c.path;
    // The folder scan lists the four databases with their tags.
    AddFolderTree(*engine, host, work / "dane");
    std::vector<std::string> texts;
    for (int i = 0; i < engine->Catalogue().Count(); ++i)
        texts.push_back(form::CatalogueRowText(engine->Catalogue().Entry(i)));
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"dane/v25.fdb\t  [FB2]", "dane/v30.fdb\t  [FB3]",
                                               "dane/v40.fdb\t  [FB4]", "dane/v50.fdb\t  [FB5]"}));
    EXPECT_TRUE(host.log.empty());
}

TEST_F(RealKit, EveryUpgradePairKeepsRowsAndText) {
    const struct {
        int from, target; // kit versions 2..5; target index = version - 2
        int ods;          // the result's ODS as gstat tells it: probe code
    } pairs[] = {{2, 3, 3}, {2, 5, 5}, {3, 4, 4}, {3, 5, 5}, {4, 5, 5}, {5, 5, 5}, {5, 4, 4}};
    for (const auto& p : pairs) {
        const std::string name = "v" + std::to_string(p.from) + "to" + std::to_string(p.target);
        SCOPED_TRACE(name);
        fs::create_directories("src");
        const std::string db = work / ("src/" + name + ".fdb");
        MakeRealDatabase(p.from, db, Rows);
        ASSERT_EQ(CheckLine(RealQuery(p.from, db, Check)), Expected);

        ConvertTo(db, static_cast<TargetVersion>(p.target - 2));
        const std::string out = "wynik/" + name + ".fdb";
        EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
        EXPECT_THAT(host.LogText(), HasSubstr("gbak:finishing, closing, and going home"));
        EXPECT_EQ(CheckLine(RealQuery(p.target, out, Check)), Expected);
        EXPECT_EQ(TagNumber(engine->ProbeDatabaseVersion(out)), p.ods);
        EXPECT_EQ(CheckLine(RealQuery(p.from, db, Check)), Expected); // the source is intact
        fs::remove_all("src");
    }
}

// 5.0's restore (and a 5.0 source's backup) run with workers, two for each job that has two of
// the machine's cores, and within what the kit's engine allows; every row of a database of many
// tables, blobs and indices comes back, and the result check holds with workers as without.
TEST_F(RealKit, ParallelWorkersRestoreEveryRow) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    if (cores < 2)
        GTEST_SKIP() << "one core: no workers to give";
    std::string sql;
    for (int t = 0; t < 12; ++t) {
        const std::string n = std::to_string(t);
        sql +=
            "CREATE TABLE T" + n +
            " (ID INTEGER PRIMARY KEY, S VARCHAR(40), B BLOB SUB_TYPE TEXT, N NUMERIC(18,2));\n"
            "CREATE INDEX IX_S" +
            n + " ON T" + n +
            " (S);\n"
            "CREATE DESCENDING INDEX IX_N" +
            n + " ON T" + n +
            " (N);\n"
            "SET TERM ^;\n"
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
            std::to_string(2000 + 500 * t) + ") DO BEGIN INSERT INTO T" + n +
            " VALUES (:I, 'wiersz ' || :I, 'blob ' || :I || ' ' || LPAD('', MOD(:I, 3000), 'x'), "
            ":I * 1.25); I = I + 1; END END^\n"
            "SET TERM ;^\n";
    }
    // Each table's rows, and a hash of every value in it.
    std::string check = "SET LIST ON;\n";
    for (int t = 0; t < 12; ++t) {
        const std::string n = std::to_string(t);
        check += "SELECT 'T" + n + "=' || COUNT(*) || ':' || SUM(HASH(S || '|' || N || '|' || " +
                 "HASH(B))) AS C FROM T" + n + ";\n";
    }
    for (const int from : {4, 5}) {
        SCOPED_TRACE(from);
        const std::string db = work / ("rownolegle" + std::to_string(from) + ".fdb");
        MakeRealDatabase(from, db, sql);
        const std::string before = RealQuery(from, db, check);
        ASSERT_THAT(before, HasSubstr("T11=7500:")) << before;
        int status = -1;
        for (const int jobs : {1, 2}) {
            const std::string plan =
                Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 5.0 --jobs " +
                          std::to_string(jobs) + " --dry-run '" + db + "' 2>&1",
                      &status);
            // Two for each job that has two cores or more: never more than the cores.
            const int workers = std::min(2, cores / jobs);
            ASSERT_LE(workers * jobs, cores);
            const std::string par = " -par " + std::to_string(workers);
            const auto pipe = plan.find("stdout|");
            ASSERT_NE(pipe, std::string::npos) << plan;
            EXPECT_EQ(plan.find(par, pipe) != std::string::npos, workers > 1) << plan;
            EXPECT_EQ(plan.substr(0, pipe).find(par) != std::string::npos, from == 5 && workers > 1)
                << plan;
        }
        const std::string out =
            Shell("'" + std::string(ODSLIFT_BATCH) +
                      "' --to 5.0 --clean --verify --report r.json '" + db + "' 2>&1",
                  &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_THAT(ReadFile("r.json"),
                    HasSubstr("\"checks\":{\"generation\":\"ok\",\"rows\":\"ok\"}"))
            << ReadFile("r.json");
        EXPECT_THAT(ReadFile("wynik/odslift-batch.log"), HasSubstr("wątków równoległych (-par "));
        EXPECT_THAT(out, Not(HasSubstr("WARNING"))) << out;
        const std::string result = "wynik/rownolegle" + std::to_string(from) + ".fdb";
        EXPECT_EQ(RealQuery(5, result, check), before);
    }
}

// Every way down the Parts allow, with the real tools: the target's own gbak over the source's
// engine writes a backup of the target's format, the target's gbak restores it, and the result
// is checked (its generation and every table's rows) and read back by the target's isql. A kit
// with neither way down skips the database, naming both tools and how to make the second.
TEST_F(RealKit, EveryWayDownConvertsRealDatabases) {
    const struct {
        int from, target; // kit versions
        int ods;          // the result's generation
        const char* tool; // the backup tool of the way down
    } pairs[] = {
        {5, 3, 3, "5_0/bin/gbak30"}, {4, 3, 3, "4_0/bin/gbak30"}, {3, 2, 2, "3_0/bin/gbak25"}};
    engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = true; });
    engine->ChangeSettings(
        [&](TConversionSettings& s) { s.FPassword25 = "not used by the embedded 2.5"; });
    for (const auto& p : pairs) {
        const std::string name = "v" + std::to_string(p.from) + "to" + std::to_string(p.target);
        SCOPED_TRACE(name);
        fs::create_directories("src");
        const std::string db = work / ("src/" + name + ".fdb");
        MakeRealDatabase(p.from, db, Rows);
        ConvertTo(db, static_cast<TargetVersion>(p.target - 2));
        const std::string out = "wynik/" + name + ".fdb";
        EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
        EXPECT_GE(Find("Sprawdzone wyniki: 1 z 1"), 0) << host.LogText();
        EXPECT_THAT(host.LogText(),
                    HasSubstr("gbak version LI-V" + std::to_string(p.target == 2 ? 2 : 3)))
            << host.LogText();
        EXPECT_EQ(TagNumber(engine->ProbeDatabaseVersion(out)), p.ods);
        EXPECT_EQ(CheckLine(RealQuery(p.target, out, Check)), Expected);
        EXPECT_EQ(CheckLine(RealQuery(p.from, db, Check)), Expected);

        // The plan shows the way down's own command.
        int status = -1;
        const std::string plan =
            Shell("'" + std::string(ODSLIFT_BATCH) + "' --to " + (p.target == 2 ? "2.5" : "3.0") +
                      " --dry-run '" + db + "' 2>&1",
                  &status);
        EXPECT_THAT(plan,
                    HasSubstr("/C set ISC_USER=SYSDBA&& \"" + std::string(p.tool) + "\" -z -b"))
            << plan;
        // The batch names the ways down the kit offers to that target.
        EXPECT_THAT(plan, HasSubstr("note: the kit goes down by: ")) << plan;
        EXPECT_THAT(plan, HasSubstr(" by " + std::string(p.tool))) << plan;
        // The metadata trial goes down the same way.
        const std::string trial =
            Shell("'" + std::string(ODSLIFT_BATCH) + "' --to " + (p.target == 2 ? "2.5" : "3.0") +
                      " --check --password-env HOME '" + db + "' 2>&1",
                  &status);
        EXPECT_EQ(status, 0) << trial;
        EXPECT_THAT(trial, HasSubstr("checked 1 of 1")) << trial;
        // The batch converts it the same way, checked.
        const std::string batch =
            Shell("'" + std::string(ODSLIFT_BATCH) + "' --to " + (p.target == 2 ? "2.5" : "3.0") +
                      " --clean --verify --password-env HOME '" + db + "' 2>&1",
                  &status);
        EXPECT_EQ(status, 0) << batch;
        EXPECT_THAT(batch, HasSubstr("converted 1 of 1, failed 0")) << batch;
        EXPECT_EQ(CheckLine(RealQuery(p.target, out, Check)), Expected);

        // Without it, and without the special restore build, nothing starts.
        const std::string kept = ReadFile(p.tool);
        fs::remove(p.tool);
        fs::remove_all("wynik");
        const std::string log = ConvertOnly(db);
        EXPECT_THAT(log, HasSubstr(std::string("albo ") + p.tool)) << log;
        EXPECT_THAT(log, HasSubstr(HostOs == OsType::Windows ? "skopiuj gbak.exe"
                                                             : "utwórz " + std::string(p.tool)))
            << log;
        EXPECT_FALSE(fs::exists(out));
        WriteFile(p.tool, kept);
        fs::permissions(p.tool, fs::perms::owner_all);
        fs::remove_all("src");
        fs::remove_all("wynik");
    }
}

// A type that the older version does not have fails the database loudly, and its reason names
// the column, its type and the version, not only the tool's code for it.
TEST_F(RealKit, ATypeTheOlderVersionLacksIsNamed) {
    const struct {
        int from, target;
        const char* column;
        const char* type;
    } cases[] = {
        {4, 3, "INT128", "INT128"},
        {4, 3, "DECFLOAT(16)", "DECFLOAT(16)"},
        {4, 3, "TIME WITH TIME ZONE", "TIME WITH TIME ZONE"},
        {3, 2, "BOOLEAN", "BOOLEAN"},
    };
    engine->ChangeSettings(
        [&](TConversionSettings& s) { s.FPassword25 = "not used by the embedded 2.5"; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const std::string db = work / "nowy.fdb";
        fs::remove(db);
        MakeRealDatabase(c.from, db,
                         std::string("CREATE TABLE KONTA (ID INTEGER, SALDO ") + c.column + ");");
        fs::remove_all("wynik");
        SetTarget(static_cast<TargetVersion>(c.target - 2));
        const std::string log = ConvertOnly(db);
        EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << log;
        // The column, from the source's own metadata, and the version that lacks its type.
        EXPECT_THAT(log,
                    HasSubstr("nowy.fdb: kolumna SALDO (tabela KONTA) typu " + std::string(c.type) +
                              ": Firebird " + (c.target == 2 ? "2.5" : "3.0") +
                              " nie ma tego typu (data type "))
            << log;
        EXPECT_FALSE(fs::exists("wynik/nowy.fdb"));
    }
}

// What a database that goes down a generation leaves behind is named against the source's own
// metadata: an identity that came back as a generator, a package's function as a function of
// its own; the metadata trial names the same before converting. A result that lost a column
// fails, though every table has its rows.
TEST_F(RealKit, WhatAWayDownLeavesBehindIsNamed) {
    const std::string db = work / "pakiet.fdb";
    MakeRealDatabase(
        3, db,
        "CREATE TABLE KONTA (ID INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,\n"
        "  NAZWA VARCHAR(40) CHARACTER SET WIN1250, SALDO NUMERIC(18,2));\n"
        "CREATE DOMAIN D_KWOTA AS NUMERIC(12,2);\n"
        "CREATE TABLE FAKTURY (NR INTEGER NOT NULL PRIMARY KEY, KWOTA D_KWOTA);\n"
        "CREATE VIEW V_KONTA AS SELECT ID, NAZWA FROM KONTA;\n"
        "CREATE EXCEPTION E_BRAK 'brak';\n"
        "CREATE ROLE KSIEGOWA;\n"
        "GRANT SELECT ON KONTA TO KSIEGOWA;\n"
        "SET TERM ^;\n"
        "CREATE PACKAGE PK AS BEGIN FUNCTION PODWOJ(X INTEGER) RETURNS INTEGER; END^\n"
        "CREATE PACKAGE BODY PK AS BEGIN\n"
        "  FUNCTION PODWOJ(X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 2; END END^\n"
        "CREATE PROCEDURE P_ILE RETURNS (N INTEGER) AS BEGIN\n"
        "  SELECT COUNT(*) FROM KONTA INTO :N; SUSPEND; END^\n"
        "CREATE FUNCTION PF(X INTEGER) RETURNS INTEGER AS BEGIN RETURN X + 1; END^\n"
        "SET TERM ;^\n"
        "ALTER DATABASE SET LINGER TO 30;\n"
        "CREATE SEQUENCE S_NR;\n"
        "GRANT EXECUTE ON FUNCTION PF TO KSIEGOWA;\n"
        "GRANT USAGE ON SEQUENCE S_NR TO KSIEGOWA;\n"
        "GRANT UPDATE ON FAKTURY TO KSIEGOWA WITH GRANT OPTION;\n"
        "INSERT INTO KONTA (NAZWA, SALDO) VALUES ('Zażółć gęślą jaźń', 12.5);");
    // The record versions that making the database left are collected first (a backup without
    // -g reads every table), so that what a backup's attachment changes is the same every time.
    int status = -1;
    Shell("ISC_USER=SYSDBA '" + RealTool(3, "gbak") + "' -z -b -v -y suppress '" + db +
              "' stdout >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    const std::string original = work / "original.fdb", plain = work / "plain.fdb";
    fs::copy_file(db, original);
    fs::copy_file(db, plain);
    Shell("ISC_USER=SYSDBA '" + RealTool(3, "gbak") + "' -z -b -g -v -y suppress '" + plain +
              "' stdout >/dev/null 2>&1",
          &status);
    ASSERT_EQ(status, 0);
    engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = true; });
    engine->ChangeSettings(
        [&](TConversionSettings& s) { s.FPassword25 = "not used by the embedded 2.5"; });
    SetTarget(TargetVersion::Fb25);
    const std::string log = ConvertOnly(db);
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << log;
    EXPECT_GE(Find("Sprawdzone wyniki: 1 z 1"), 0) << log;
    // The source changed only where a plain backup's own attachment changes it, though its
    // metadata was backed up once more for the comparison.
    EXPECT_EQ(ChangedPages(original, db), ChangedPages(original, plain));
    EXPECT_THAT(log, HasSubstr("Zmienione w wyniku: kolumna ID (tabela KONTA): INTEGER IDENTITY → "
                               "INTEGER."))
        << log;
    // The package's function is a bare declaration in 2.5: the package and its function are lost,
    // and only the identity came back as something else.
    EXPECT_THAT(log, HasSubstr("W wyniku brakuje (Firebird 2.5 ich nie przeniósł): pakiet PK."))
        << log;
    EXPECT_THAT(log,
                HasSubstr("W wyniku brakuje (Firebird 2.5 ich nie przeniósł): funkcja PK.PODWOJ."))
        << log;
    EXPECT_THAT(log, HasSubstr("Wróciły jako inne obiekty: kolumna ID (tabela KONTA) → generator "
                               "RDB$1."))
        << log;
    // 2.5 keeps a PSQL function as a declaration without its code, and has no identity or
    // LINGER.
    EXPECT_THAT(log, HasSubstr("Utracone w wyniku (Firebird 2.5 nie ma na to miejsca albo tego nie "
                               "przeniósł): kolumna ID (tabela KONTA): IDENTITY BY DEFAULT (START "
                               "WITH 0 INCREMENT BY 1), funkcja PF: PSQL BODY, funkcja PK.PODWOJ: "
                               "PSQL BODY, baza: LINGER 30."))
        << log;
    // 2.5 has no grants on functions or sequences; the other grants (one with its grant option),
    // tables, views, domains, exceptions, roles and the procedure came back as they were.
    EXPECT_THAT(log, HasSubstr("W wyniku brakuje (Firebird 2.5 ich nie przeniósł): uprawnienie "
                               "EXECUTE ON PF TO KSIEGOWA, uprawnienie USAGE ON S_NR TO "
                               "KSIEGOWA."))
        << log;
    EXPECT_THAT(log, Not(HasSubstr("UPDATE ON FAKTURY"))) << log;
    EXPECT_THAT(log, Not(HasSubstr("W wyniku są obiekty"))) << log;
    EXPECT_THAT(RealQuery(2, "wynik/pakiet.fdb", "SELECT NAZWA FROM KONTA;"),
                HasSubstr("Zażółć gęślą jaźń"));
    // The source's metadata copy went with its scratch folder.
    EXPECT_FALSE(fs::exists(".odslift-proba"));

    // The trial names the same, in the batch's words.
    const std::string trial = Shell("'" + std::string(ODSLIFT_BATCH) +
                                        "' --to 2.5 --check --password-env HOME '" + db + "' 2>&1",
                                    &status);
    EXPECT_EQ(status, 0) << trial;
    EXPECT_THAT(trial, HasSubstr("warning: came back as other objects: column ID (table KONTA) -> "
                                 "generator RDB$1"))
        << trial;
    EXPECT_THAT(trial, HasSubstr("warning: not carried to Firebird 2.5: package PK")) << trial;

    // A restore that loses a column, with every row there: the database fails all the same.
    fs::remove("2_5/bin/gbak");
    WriteFile("2_5/bin/gbak",
              "#!/bin/sh\n'" + RealTool(2, "gbak") +
                  "' \"$@\" || exit $?\n"
                  "for last; do :; done\n"
                  "case \" $* \" in *' -c '*) echo 'ALTER TABLE KONTA DROP SALDO;' | '" +
                  RealTool(2, "isql") + "' -q \"$last\" || exit 1;; esac\n");
    fs::permissions("2_5/bin/gbak", fs::perms::owner_all);
    fs::remove_all("wynik");
    const std::string lost = ConvertOnly(db);
    EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << lost;
    EXPECT_THAT(
        lost, HasSubstr("pakiet.fdb: w wyniku brakuje: kolumna SALDO (tabela KONTA) (Firebird 2.5 "
                        "ich nie przeniósł)"))
        << lost;
    EXPECT_TRUE(fs::exists("wynik/pakiet.fdb.nieudana"));
    EXPECT_FALSE(fs::exists("wynik/pakiet.fdb"));
}

// 5.0's partial unique index means nothing to 4.0, whose restore says only that it does not
// know the index's attribute, and loses rows: a way down counts the rows whether or not the
// check was asked for, and such a result fails.
TEST_F(RealKit, AWayDownThatLosesRowsFailsUnasked) {
    const std::string db = work / "czesciowy.fdb";
    MakeRealDatabase(5, db,
                     "CREATE TABLE T (C INTEGER);\n"
                     "INSERT INTO T VALUES (50);\nINSERT INTO T VALUES (150);\n"
                     "INSERT INTO T VALUES (200);\nCOMMIT;\n"
                     "CREATE UNIQUE INDEX UX_T_C ON T (C) WHERE C > 100;");
    ASSERT_FALSE(engine->Settings().VerifyResults);
    SetTarget(TargetVersion::Fb40);
    const std::string log = ConvertOnly(db);
    EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << log;
    EXPECT_THAT(log, HasSubstr("Błąd sprawdzenia wyniku: " + db +
                               ": tabela T: 3 wierszy w źródle (według backupu), 1 w wyniku"))
        << log;
    EXPECT_TRUE(fs::exists("wynik/czesciowy.fdb.nieudana")) << log;
    EXPECT_FALSE(fs::exists("wynik/czesciowy.fdb"));

    // The same index not unique loses every row, and the failure names what 4.0's restore left
    // out without an error of its own, with its object.
    fs::remove_all("wynik");
    const std::string full = work / "pelny.fdb";
    MakeRealDatabase(5, full,
                     "CREATE TABLE T (C INTEGER);\n"
                     "INSERT INTO T VALUES (50);\nINSERT INTO T VALUES (150);\nCOMMIT;\n"
                     "CREATE INDEX IX_T_C ON T (C) WHERE C > 100;");
    const std::string lost = ConvertOnly(full);
    EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << lost;
    EXPECT_THAT(lost, HasSubstr("Błąd sprawdzenia wyniku: " + full +
                                ": tabela T: 2 wierszy w źródle (według backupu), 0 w wyniku "
                                "(restore: gbak:do not recognize index attribute 12 -- continuing "
                                "(index IX_T_C) i 1 więcej)"))
        << lost;
}

// A name longer than 3.0 holds fails 4.0's or 5.0's way down with gbak's truncation; the
// reason names the objects from the source's own metadata, and keeps gbak's words.
TEST_F(RealKit, ANameTooLongForTheTargetIsNamed) {
    const std::string db = work / "dlugie.fdb";
    MakeRealDatabase(5, db,
                     "CREATE TABLE ZBYT_DLUGA_NAZWA_TABELI_KTOREJ_NIE_MA_W_3_0 (ID INTEGER);\n"
                     "CREATE TABLE KROTKA (ID INTEGER);");
    SetTarget(TargetVersion::Fb30);
    const std::string log = ConvertOnly(db);
    EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << log;
    EXPECT_THAT(log, HasSubstr(db + ": tabela ZBYT_DLUGA_NAZWA_TABELI_KTOREJ_NIE_MA_W_3_0: nazwy "
                                    "dłuższe niż 31 bajtów, a Firebird 3.0 więcej nie przyjmuje; "
                                    "skróć je w źródle albo zostań przy nowszej wersji ("))
        << log;
    EXPECT_THAT(log, Not(HasSubstr("KROTKA:"))) << log;
    EXPECT_FALSE(fs::exists(".odslift-proba"));
}

// What the source's catalogue holds beyond its objects is held against the result's: what 3.0
// has no place for (SQL SECURITY, a partial index's condition, a role's system privileges) is
// named as lost, an identity that came back otherwise as changed, with both values; the trial
// names the same.
TEST_F(RealKit, AttributesAWayDownLosesAreNamed) {
    const std::string db = work / "cechy.fdb";
    MakeRealDatabase(
        5, db,
        "CREATE TABLE T (ID INTEGER GENERATED ALWAYS AS IDENTITY (START WITH 100 "
        "INCREMENT 5) PRIMARY KEY, A INTEGER);\n"
        "CREATE INDEX IX_A ON T (A) WHERE A > 0;\n"
        "CREATE DESCENDING INDEX IX_D ON T (A);\n"
        "CREATE ROLE KADRY SET SYSTEM PRIVILEGES TO USER_MANAGEMENT;\n"
        "CREATE COLLATION UNICODE_AI FOR UTF8 FROM UNICODE CASE INSENSITIVE ACCENT INSENSITIVE;\n"
        "SET TERM ^;\n"
        "CREATE PROCEDURE P SQL SECURITY INVOKER AS BEGIN END^\n"
        "SET TERM ;^\n"
        "CREATE SEQUENCE S;\n"
        "ALTER SEQUENCE S RESTART WITH 41;\n"
        "COMMENT ON TABLE T IS 'opis';\n"
        "COMMENT ON SEQUENCE S IS 'licznik';\n"
        "INSERT INTO T (A) VALUES (1);");
    SetTarget(TargetVersion::Fb30);
    const std::string log = ConvertOnly(db);
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << log;
    EXPECT_THAT(log, HasSubstr("Utracone w wyniku (Firebird 3.0 nie ma na to miejsca albo tego nie "
                               "przeniósł): "))
        << log;
    EXPECT_THAT(log, HasSubstr("procedura P: SQL SECURITY INVOKER")) << log;
    EXPECT_THAT(log, HasSubstr("IX_A (tabela T): WHERE A > 0")) << log;
    EXPECT_THAT(log, HasSubstr("rola KADRY: SYSTEM PRIVILEGES ")) << log;
    EXPECT_THAT(log, HasSubstr("kolumna ID (tabela T): IDENTITY ALWAYS (START WITH 100 INCREMENT "
                               "BY 5) → IDENTITY BY DEFAULT (START WITH 100 INCREMENT BY "))
        << log;
    // 3.0 keeps the collation's accent, not its ICU version.
    EXPECT_THAT(log, HasSubstr("sortowanie UNICODE_AI: SPECIFIC ATTRIBUTES COLL-VERSION=")) << log;
    EXPECT_THAT(log, HasSubstr(";ICU-VERSION=")) << log;
    EXPECT_THAT(log, Not(HasSubstr("sortowanie UNICODE_AI: ATTRIBUTES"))) << log;
    // Kept by 3.0 as it was: nothing said of it.
    for (const char* kept : {"DESCENDING", "COMMENT", "VALUE"})
        EXPECT_THAT(log, Not(HasSubstr(kept))) << log;

    // A table of both kinds of identity: 4.0's and 5.0's gbak restore no row of it, which the
    // metadata trial alone would not see; the source's metadata does.
    const std::string both = work / "dwie.fdb";
    MakeRealDatabase(5, both,
                     "CREATE TABLE D (A INTEGER GENERATED ALWAYS AS IDENTITY, B INTEGER GENERATED "
                     "BY DEFAULT AS IDENTITY, C INTEGER);\n"
                     "INSERT INTO D (C) VALUES (1);");
    int code = -1;
    const std::string tried =
        Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 4.0 --check '" + both + "' 2>&1", &code);
    EXPECT_EQ(code, 1) << tried;
    EXPECT_THAT(tried, HasSubstr("table D has both GENERATED ALWAYS and GENERATED BY DEFAULT AS "
                                 "IDENTITY columns"))
        << tried;
    SetTarget(TargetVersion::Fb40);
    fs::remove_all("wynik");
    const std::string converted = ConvertOnly(both);
    EXPECT_THAT(converted, HasSubstr(both + ": OVERRIDING clause should be used")) << converted;

    int status = -1;
    const std::string trial =
        Shell("'" + std::string(ODSLIFT_BATCH) + "' --to 3.0 --check '" + db + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << trial;
    EXPECT_THAT(trial, HasSubstr("warning: lost in Firebird 3.0: ")) << trial;
    EXPECT_THAT(trial, HasSubstr("procedure P: SQL SECURITY INVOKER")) << trial;
}

// A restore that fails on one object names it, from gbak's last "restoring" line, before gbak's
// words; code that the older target does not understand says so and what can be done.
TEST_F(RealKit, ARestoreThatFailsNamesItsObject) {
    const std::string db = work / "int128.fdb";
    MakeRealDatabase(4, db,
                     "CREATE TABLE T (ID INTEGER);\n"
                     "SET TERM ^;\n"
                     "CREATE PROCEDURE P_DUZA (X INT128) AS BEGIN END^\n"
                     "SET TERM ;^");
    SetTarget(TargetVersion::Fb30);
    const std::string log = ConvertOnly(db);
    EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << log;
    EXPECT_THAT(log, HasSubstr(db + ": procedura P_DUZA: Firebird 3.0 nie rozumie kodu "
                                    "skompilowanego przez Firebird 4.0 (invalid request BLR at "
                                    "offset 6 / data operation not supported); przepisz go w "
                                    "źródle albo zostań przy Firebird 4.0"))
        << log;
    // The batch says the same in its own words.
    int status = -1;
    const std::string out = Shell("'" + std::string(ODSLIFT_BATCH) +
                                      "' --to 3.0 --clean --report r.json '" + db + "' 2>&1",
                                  &status);
    EXPECT_EQ(status, 1) << out;
    const std::string english = "procedure P_DUZA: Firebird 3.0 does not understand the code "
                                "Firebird 4.0 compiled (invalid request BLR at offset 6 / data "
                                "operation not supported); rewrite it in the source or stay with "
                                "Firebird 4.0";
    EXPECT_THAT(out, HasSubstr("failed " + db + ": " + english)) << out;
    EXPECT_THAT(ReadFile("r.json"), HasSubstr("\"reason\":\"" + english)) << ReadFile("r.json");

    // What the target has no place for, named from the source's metadata by the trial as by the
    // conversion: 2.5's gbak cannot even write a trigger on DDL statements, 4.0's cannot read a
    // partial index from 5.0's backup.
    const std::string ddl = work / "ddl.fdb", partial = work / "czesciowy.fdb";
    MakeRealDatabase(3, ddl,
                     "CREATE TABLE T (ID INTEGER);\n"
                     "SET TERM ^;\n"
                     "CREATE TRIGGER TR_DDL BEFORE ANY DDL STATEMENT AS BEGIN END^\n"
                     "SET TERM ;^");
    MakeRealDatabase(5, partial,
                     "CREATE TABLE T (ID INTEGER, S INTEGER);\n"
                     "CREATE INDEX IX_T_S ON T (S) WHERE ID > 100;\n"
                     "INSERT INTO T VALUES (1, 5);");
    const struct {
        std::string db, target, named;
    } lacking[] = {
        {ddl, "2.5", "trigger TR_DDL: Firebird 2.5 has no triggers on DDL statements"},
        {partial, "4.0",
         "IX_T_S (table T): Firebird 4.0 has no partial indices (… WHERE), and its gbak does not "
         "restore them from a Firebird 5.0 backup"},
    };
    for (const auto& c : lacking)
        for (const char* mode : {"--check", "--clean"}) {
            SCOPED_TRACE(c.db + " " + mode);
            const std::string said =
                Shell("'" + std::string(ODSLIFT_BATCH) + "' --to " + c.target + " " + mode +
                          " --password-env HOME '" + c.db + "' 2>&1",
                      &status);
            EXPECT_EQ(status, 1) << said;
            EXPECT_THAT(said, HasSubstr("failed " + c.db + ": " + c.named)) << said;
        }
    engine->ChangeSettings(
        [&](TConversionSettings& s) { s.FPassword25 = "not used by the embedded 2.5"; });
    SetTarget(TargetVersion::Fb25);
    fs::remove_all("wynik");
    const std::string down = ConvertOnly(ddl);
    EXPECT_THAT(down, HasSubstr(ddl + ": wyzwalacz TR_DDL: Firebird 2.5 nie ma wyzwalaczy na "
                                      "polecenia DDL"))
        << down;
}

TEST_F(RealKit, StreamCutShortFailsVisibly) {
    // The source's backup tool: the real 3.0 gbak whose stream is cut after 64 KB.
    fs::remove("3_0/bin/gbak");
    WriteFile("3_0/bin/gbak",
              "#!/bin/sh\n"
              "case \" $* \" in *\" -b \"*) /usr/bin/gbak \"$@\" | head -c 65536;;\n"
              "*) exec /usr/bin/gbak \"$@\";; esac\n");
    fs::permissions("3_0/bin/gbak", fs::perms::owner_all);
    MakeRealDatabase(3, work / "cut.fdb", Rows);
    AddFiles(*engine, host, {work / "cut.fdb"});
    StartConversion(*engine, host);
    EXPECT_GE(Find("Przekonwertowane bazy: 0 z 1"), 0) << host.LogText();
    bool reported = false;
    for (const auto& l : host.log)
        reported |= l.rfind("Błąd konwersji (kod ", 0) == 0 &&
                    l.find(work / "cut.fdb") != std::string::npos &&
                    l.find("(kod 0)") == std::string::npos;
    EXPECT_TRUE(reported) << host.LogText();
    EXPECT_FALSE(fs::exists("wynik/cut.fdb"));
    EXPECT_TRUE(fs::exists("wynik/cut.fdb.nieudana"));
    EXPECT_EQ(host.log.back(), "Konwwersja zakończona");
}

TEST_F(RealKit, KitWithoutMessageFile) {
    // A copy of the 5.0 kit without firebird.msg in the working folder's 5_0.
    fs::remove_all("5_0");
    fs::copy(fs::path(RealKitsFolder()) / "5_0", "5_0", fs::copy_options::recursive);
    fs::remove("5_0/fb/firebird.msg");
    fs::create_directories("dane");
    MakeRealDatabase(5, work / "dane/nowa.fdb", Rows);
    MakeRealDatabase(3, work / "dane/stara.fdb", "");

    // The probe still tells a 5.0 database; an older one cannot be told any more, and the log
    // says why, once.
    AddFolderTree(*engine, host, work / "dane");
    ASSERT_EQ(engine->Catalogue().Count(), 1) << host.LogText();
    EXPECT_EQ(form::CatalogueRowText(engine->Catalogue().Entry(0)), "dane/nowa.fdb\t  [FB5]");
    AddFiles(*engine, host, {"dane/stara.fdb"});
    ASSERT_EQ(host.boxes.size(), 1u);
    int notes = 0;
    for (const auto& l : host.log)
        if (l.rfind("Brak pliku komunikatów Firebird 5.0 (" +
                        work / "5_0/fb/firebird.msg) w zestawie 5_0",
                    0) == 0)
            ++notes;
    EXPECT_EQ(notes, 1) << host.LogText();

    // The restore's verbose lines are all such messages: the three-digit ones are filtered
    // out of the log, as one span, while a capture keeps them.
    host.log.clear();
    engine->CheckAll(true);
    StartConversion(*engine, host);
    EXPECT_GE(Find("Przekonwertowane bazy: 1 z 1"), 0) << host.LogText();
    EXPECT_EQ(CheckLine(RealQuery(5, "wynik/nowa.fdb", Check)), Expected);
    const std::string log = host.LogText();
    LineList raw;
    CommandRunner(host).RunToolCommand(
        ToolCommandOf(
            "set ISC_USER=SYSDBA&& \"5_0/bin/gbak\" -z -b -v -y suppress \"dane/nowa.fdb\" stdout| "
            "\"5_0/bin/gbak\" -z -c -v stdin \"again.fdb.w-toku\""),
        false, &raw);
    std::size_t noisy = 0;
    for (const auto& l : raw)
        noisy += std::regex_search(
            l, std::regex("can't format message 12:[0-9]{3} -- message file .* not found"));
    EXPECT_GT(noisy, 10u) << (raw.empty() ? std::string("no output") : raw[0]);
    EXPECT_FALSE(std::regex_search(
        log, std::regex("can't format message [0-9]{2}:[0-9]{3} -- message file")))
        << log;
}

// What "-fix_fss_m WIN1250", the default restore switch, does to metadata that is well formed:
// it reads the text as WIN1250 although it is already UTF-8. From a 2.5 source, metadata text
// (a table comment, a procedure's source) comes back spoilt while the data in the columns and
// the procedure's compiled form are right; without the switch all of it converts whole. From
// generation 3 on, where metadata is UTF-8 that the engine checks, the program leaves the switch
// out and says so: Polish and Cyrillic text and a table named with Polish letters (which the
// switch would make the restore lose) come back as they were.
TEST_F(RealKit, TheDefaultRestoreSwitchOnWellFormedMetadata) {
    const std::string polishText =
        Rows + "COMMENT ON TABLE KLIENCI IS 'Zażółć gęślą jaźń';\n"
               "SET TERM ^;\n"
               "CREATE PROCEDURE POWITANIE RETURNS (T VARCHAR(40) CHARACTER SET WIN1250) AS\n"
               "BEGIN T = 'Dzień dobry, Łódź'; SUSPEND; END^\n"
               "SET TERM ;^\n";
    const std::string polishTextQuery =
        "SELECT 'META|' || RDB$DESCRIPTION || '|' FROM RDB$RELATIONS WHERE "
        "RDB$RELATION_NAME = 'KLIENCI';\n"
        "SELECT 'PROC|' || T || '|' FROM POWITANIE;\n"
        "SELECT 'SRC|' || RDB$PROCEDURE_SOURCE || '|' FROM RDB$PROCEDURES WHERE "
        "RDB$PROCEDURE_NAME = 'POWITANIE';";
    const std::string polishName =
        "CREATE TABLE \"Małe\" (ID INTEGER);\nINSERT INTO \"Małe\" VALUES (7);\n";
    const std::string polishNameQuery = "SELECT 'ID|' || ID FROM \"Małe\";";
    const std::string mixedText =
        "CREATE TABLE KLIENCI (ID INTEGER);\n"
        "COMMENT ON TABLE KLIENCI IS 'Zażółć gęślą jaźń / Съешь же ещё этих булок';\n"
        "SET TERM ^;\n"
        "CREATE PROCEDURE POWITANIE RETURNS (T VARCHAR(60) CHARACTER SET UTF8) AS\n"
        "BEGIN T = 'Dzień dobry, Łódź / Привет'; SUSPEND; END^\n"
        "SET TERM ;^\n";
    const std::vector<std::pair<std::string, bool>> mixedKept = {
        {"META|Zażółć gęślą jaźń / Съешь же ещё этих булок|", true},
        {"Dzień dobry, Łódź / Привет';", true},
        {"PROC|Dzień dobry, Łódź / Привет|", true}};
    const std::string defaults = SwitchStrings{}.RestoreParams;
    const struct {
        const char* name;
        int generation;
        const std::string& sql;
        std::string restoreParams;
        bool converts;
        const std::string& query;
        std::vector<std::pair<std::string, bool>>
            found; // text in the result, and whether it is there
    } cases[] = {
        {"2.5 text, default switch",
         2,
         polishText,
         defaults,
         true,
         polishTextQuery,
         {{"META|Zażółć gęślą jaźń|", false},
          {"Dzień dobry, Łódź';", false},
          {"PROC|Dzień dobry, Łódź|", true}}},
        {"2.5 text, no switch",
         2,
         polishText,
         "",
         true,
         polishTextQuery,
         {{"META|Zażółć gęślą jaźń|", true},
          {"Dzień dobry, Łódź';", true},
          {"PROC|Dzień dobry, Łódź|", true}}},
        {"3.0 table name, default switch",
         3,
         polishName,
         defaults,
         true,
         polishNameQuery,
         {{"ID|7", true}}},
        {"3.0 Polish and Cyrillic text, default switch", 3, mixedText, defaults, true,
         polishTextQuery, mixedKept},
        {"5.0 Polish and Cyrillic text, default switch", 5, mixedText, defaults, true,
         polishTextQuery, mixedKept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = work / ("meta" + std::to_string(&c - cases) + ".fdb");
        const std::string out = "wynik/" + fs::path(db).filename().string();
        MakeRealDatabase(c.generation, db, c.sql);
        engine->ClearCatalogue();
        AddFiles(*engine, host, {db});
        engine->ChangeSettings(
            [&](TConversionSettings& s) { s.Switches.RestoreParams = c.restoreParams; });
        host.log.clear();
        StartConversion(*engine, host);
        ASSERT_GE(
            Find(c.converts ? "Przekonwertowane bazy: 1 z 1" : "Przekonwertowane bazy: 0 z 1"), 0)
            << host.LogText();
        EXPECT_EQ(fs::exists(out), c.converts);
        EXPECT_EQ(fs::exists(out + ".nieudana"), !c.converts);
        // Left out, and said once, for a generation 3 or later source only.
        const std::string log = host.LogText();
        const std::string leftOut = "Pominięto przełącznik restore \"" + defaults + "\": baza [FB";
        const bool said = log.find(leftOut) != std::string::npos;
        EXPECT_EQ(said, c.generation >= 3 && c.restoreParams == defaults) << log;
        if (said)
            EXPECT_EQ(log.find(leftOut), log.rfind(leftOut)) << log;
        if (!c.converts)
            continue;
        const std::string after = RealQuery(5, out, c.query);
        for (const auto& [text, there] : c.found)
            EXPECT_EQ(after.find(text) != std::string::npos, there) << text << "\n" << after;
        if (c.sql == polishText)
            EXPECT_EQ(CheckLine(RealQuery(5, out, Check)), Expected);
    }
}

} // namespace

namespace {

#ifndef _WIN32
// File and folder names whose bytes are not UTF-8 (Latin-2 "ł" as one byte), which the real
// tools refuse: listed, converted and checked like any other, the results under the names that
// mirror the sources', nothing of the second names left behind.
TEST_F(RealKit, NamesThatAreNotUtf8) {
    const std::string file = "dane/z\xb3y.fdb", inFolder = "dane/kat\xb3/b.fdb";
    fs::create_directories(work / "dane/kat\xb3");
    MakeRealDatabase(3, work / "dane/plain.fdb", Rows);
    fs::copy_file(work / "dane/plain.fdb", work / file);
    fs::copy_file(work / "dane/plain.fdb", work / inFolder);
    fs::remove(work / "dane/plain.fdb");
    AddFolderTree(*engine, host, "dane");
    ASSERT_EQ(engine->Catalogue().Count(), 2) << host.LogText();
    engine->CheckAll(true);
    engine->ChangeSettings([&](TConversionSettings& s) { s.VerifyResults = true; });
    StartConversion(*engine, host);
    EXPECT_GE(Find("Przekonwertowane bazy: 2 z 2"), 0) << host.LogText();
    EXPECT_GE(Find("Sprawdzone wyniki: 2 z 2"), 0) << host.LogText();
    for (const std::string& source : {file, inFolder}) {
        SCOPED_TRACE(source);
        const std::string result = "wynik/" + source.substr(5);
        ASSERT_TRUE(fs::exists(result)) << host.LogText();
        EXPECT_EQ(OdsMajorOf(result), 13);
        fs::create_hard_link(result, "check.fdb");
        EXPECT_EQ(CheckLine(RealQuery(5, "check.fdb", Check)), Expected);
        fs::remove("check.fdb");
    }
    EXPECT_FALSE(fs::exists(".odslift-nazwy"));
    EXPECT_FALSE(fs::exists("wynik/.odslift-nazwy"));
    EXPECT_THAT(host.LogText(), HasSubstr("nie jest w UTF-8"));

    // Where the second name cannot be made (its folder's name taken by a file), the log says
    // why the file was not recognised.
    WriteFile(".odslift-nazwy", "not a folder");
    engine->ClearCatalogue();
    host.log.clear();
    AddFolderTree(*engine, host, "dane");
    EXPECT_EQ(engine->Catalogue().Count(), 0);
    EXPECT_THAT(host.LogText(),
                HasSubstr("Nie rozpoznano " + platform::SanitizeUtf8(file) +
                          ": jej nazwa nie jest w UTF-8, a drugiej nazwy dla narzędzi "
                          "Firebird nie można utworzyć ("))
        << host.LogText();
}
#endif

} // namespace
