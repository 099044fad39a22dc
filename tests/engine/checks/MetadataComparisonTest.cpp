// What a database that went down a generation left behind: the source's and the result's user
// objects, as the metadata script's rows give them, held against each other.
#include "checks/MetadataComparison.h"
#include "checks/ResultCheck.h"
#include "support/TestSupport.h"
#include "tools/CommandRunner.h"
#include "words/Messages.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace odslift;
using Type = NamedObject::Type;

namespace {

// isql's list output of the metadata script for `rows` ("KIND|name|table|detail").
LineList Listing(const std::vector<std::string>& rows) {
    LineList lines = {"A                               ok", ""};
    for (const auto& r : rows)
        lines.push_back("M                               " + r + "   ");
    return lines;
}

const std::vector<std::string> Source = {
    "TAB|KONTA||",
    "TAB|FAKTURY||",
    "COL|ID|KONTA|8,0,0,4,0,,IDENTITY",
    "COL|SALDO|KONTA|16,1,-2,8,18,,",
    "COL|NAZWA|KONTA|37,0,0,40,0,WIN1250,",
    "COL|NR|FAKTURY|8,0,0,4,0,,",
    "IDX|PK_FAKTURY|FAKTURY|",
    "VIEW|V_KONTA||",
    "PKG|PK||",
    "FUNC|PK.PODWOJ||",
    "PROC|P_ILE||",
    "GRANT|SELECT ON KONTA TO KSIEGOWA|KONTA|",
};

std::vector<std::string> Without(std::vector<std::string> rows,
                                 const std::vector<std::string>& gone) {
    for (const auto& g : gone)
        rows.erase(std::remove(rows.begin(), rows.end(), g), rows.end());
    return rows;
}

} // namespace

TEST(MetadataComparison, ReadsTheScriptsRowsAndWordsTheTypes) {
    const auto objects = ReadMetadata(Listing({"COL|SALDO|KONTA|16,1,-2,8,18,,", "TAB|T||"}));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].type, Type::Column);
    EXPECT_EQ(objects[0].name, "SALDO");
    EXPECT_EQ(objects[0].table, "KONTA");
    EXPECT_EQ(objects[0].detail, "16,1,-2,8,18,,");
    const struct {
        const char* detail;
        const char* text;
    } types[] = {
        {"8,0,0,4,0,,", "INTEGER"},
        {"8,0,0,4,0,,IDENTITY", "INTEGER IDENTITY"},
        {"16,1,-2,8,18,,", "NUMERIC(18,2)"},
        {"8,2,-3,4,9,,", "DECIMAL(9,3)"},
        {"37,0,0,40,0,WIN1250,", "VARCHAR(40) CHARACTER SET WIN1250"},
        {"261,1,0,8,0,UTF8,", "BLOB SUB_TYPE 1 CHARACTER SET UTF8"},
        {"26,0,0,16,0,,", "INT128"},
        {"23,0,0,1,0,,", "BOOLEAN"},
        {"28,0,0,8,0,,", "TIME WITH TIME ZONE"},
    };
    for (const auto& t : types)
        EXPECT_EQ(ColumnTypeText(t.detail), t.text) << t.detail;
}

TEST(MetadataComparison, TheSameObjectsLeaveNothingBehind) {
    const auto d = CompareMetadata(ReadMetadata(Listing(Source)), ReadMetadata(Listing(Source)));
    EXPECT_TRUE(d.lostData.empty());
    EXPECT_TRUE(d.findings.empty());
}

// A lost table is named once (not with each of its columns and indices) and, like a lost column,
// fails the database; other objects lost are warnings, one for each kind.
TEST(MetadataComparison, LostTablesAndColumnsFailTheRestWarns) {
    const auto result =
        Without(Source, {"TAB|FAKTURY||", "COL|NR|FAKTURY|8,0,0,4,0,,", "IDX|PK_FAKTURY|FAKTURY|",
                         "COL|NAZWA|KONTA|37,0,0,40,0,WIN1250,", "VIEW|V_KONTA||", "PROC|P_ILE||"});
    const auto d = CompareMetadata(ReadMetadata(Listing(Source)), ReadMetadata(Listing(result)));
    ASSERT_EQ(d.lostData.size(), 2u);
    EXPECT_EQ(d.lostData[0].type, Type::Table);
    EXPECT_EQ(d.lostData[0].name, "FAKTURY");
    EXPECT_EQ(d.lostData[1].type, Type::Column);
    EXPECT_EQ(d.lostData[1].name, "NAZWA");
    EXPECT_EQ(d.lostData[1].table, "KONTA");
    ASSERT_EQ(d.findings.size(), 4u); // tables, columns, views, procedures
    for (const auto& f : d.findings)
        EXPECT_EQ(f.kind, Finding::Kind::Lost);
    EXPECT_EQ(d.findings[2].objects[0].name, "V_KONTA");
    EXPECT_EQ(d.findings[3].objects[0].name, "P_ILE");
    EXPECT_EQ(ObjectsText(d.lostData), "tabela FAKTURY, kolumna NAZWA (tabela KONTA)");
}

// An identity that came back as a generator of its own, a package's function as a function of
// its own: both names in one warning; the column's type change in another; nothing fails.
TEST(MetadataComparison, WhatCameBackAsAnotherKindIsNamedWithBoth) {
    auto result =
        Without(Source, {"COL|ID|KONTA|8,0,0,4,0,,IDENTITY", "PKG|PK||", "FUNC|PK.PODWOJ||"});
    result.push_back("COL|ID|KONTA|8,0,0,4,0,,");
    result.push_back("FUNC|PODWOJ||");
    result.push_back("GEN|RDB$1||");
    const auto d = CompareMetadata(ReadMetadata(Listing(Source)), ReadMetadata(Listing(result)));
    EXPECT_TRUE(d.lostData.empty());
    ASSERT_EQ(d.findings.size(), 2u);
    EXPECT_EQ(d.findings[0].kind, Finding::Kind::Changed);
    EXPECT_EQ(ObjectsText(d.findings[0].objects), "kolumna ID (tabela KONTA)");
    EXPECT_EQ(d.findings[0].names, std::vector<std::string>{"INTEGER IDENTITY → INTEGER"});
    EXPECT_EQ(d.findings[1].kind, Finding::Kind::CameBackAs);
    EXPECT_EQ(ObjectsText(d.findings[1].objects), "pakiet PK, funkcja PK.PODWOJ");
    EXPECT_EQ(ObjectsText(d.findings[1].became), "funkcja PODWOJ, generator RDB$1");
    // Objects new in the result that stand for nothing lost are named as new.
    result.push_back("EXC|E_NOWY||");
    const auto more = CompareMetadata(ReadMetadata(Listing(Source)), ReadMetadata(Listing(result)));
    ASSERT_EQ(more.findings.size(), 3u);
    EXPECT_EQ(more.findings[2].kind, Finding::Kind::Added);
    EXPECT_EQ(ObjectsText(more.findings[2].objects), "wyjątek E_NOWY");
}

namespace {

// An attribute is held against the same object's: lost where the object came back without it,
// changed with both values, passed over where the object itself is gone (that is named on its
// own); a value may hold "|".
TEST(MetadataComparison, AttributesLostOrChanged) {
    const auto source = ReadMetadata(Listing({
        "TAB|T||",
        "COL|ID|T|8,0,0,4,0,,IDENTITY",
        "ATTR:COL:IDENTITY|ID|T|ALWAYS (START WITH 100 INCREMENT BY 5)",
        "IDX|IX_A|T|",
        "ATTR:IDX:WHERE|IX_A|T|WHERE A || B > ''",
        "PROC|P||",
        "ATTR:PROC:SQL SECURITY|P||INVOKER",
        "PROC|GONE||",
        "ATTR:PROC:SQL SECURITY|GONE||DEFINER",
        "ATTR:DB:LINGER|||30",
    }));
    ASSERT_EQ(source.size(), 10u);
    EXPECT_EQ(source[4].attribute, "WHERE");
    EXPECT_EQ(source[4].detail, "WHERE A || B > ''");
    const auto result = ReadMetadata(Listing({
        "TAB|T||",
        "COL|ID|T|8,0,0,4,0,,IDENTITY",
        "ATTR:COL:IDENTITY|ID|T|BY DEFAULT (START WITH 100 INCREMENT BY 5)",
        "IDX|IX_A|T|",
        "PROC|P||",
    }));
    const MetadataDifference d = CompareMetadata(source, result);
    EXPECT_TRUE(d.lostData.empty());
    const auto find = [&](Finding::Kind kind) {
        return std::find_if(d.findings.begin(), d.findings.end(),
                            [&](const Finding& f) { return f.kind == kind; });
    };
    const auto lost = find(Finding::Kind::LostAttributes);
    ASSERT_NE(lost, d.findings.end());
    EXPECT_EQ(lost->names,
              (std::vector<std::string>{"SQL SECURITY INVOKER", "WHERE A || B > ''", "LINGER 30"}));
    const auto changed = find(Finding::Kind::Changed);
    ASSERT_NE(changed, d.findings.end());
    EXPECT_EQ(changed->names, (std::vector<std::string>{
                                  "IDENTITY ALWAYS (START WITH 100 INCREMENT BY 5) → IDENTITY BY "
                                  "DEFAULT (START WITH 100 INCREMENT BY 5)"}));
    // The lost procedure is named once, as an object.
    const auto gone = find(Finding::Kind::Lost);
    ASSERT_NE(gone, d.findings.end());
    EXPECT_EQ(gone->objects.size(), 1u);
    EXPECT_EQ(gone->objects[0].name, "GONE");
}

// A metadata copy has no generator values: the source's are the backup's own (BackupMessages),
// and a value that came back otherwise is changed; without them (a trial) none is compared.
TEST(MetadataComparison, GeneratorValuesAreTheBackups) {
    const std::optional<std::map<std::string, long long>> values =
        std::map<std::string, long long>{{"G1", 10}, {"G 2", -4}, {"RDB$1", 0}};
    const std::vector<std::string> rows = {"GEN|G1||", "ATTR:GEN:VALUE|G1||0", "GEN|G 2||",
                                           "ATTR:GEN:VALUE|G 2||0"};
    auto source = ReadMetadata(Listing(rows));
    auto result = ReadMetadata(
        Listing({"GEN|G1||", "ATTR:GEN:VALUE|G1||10", "GEN|G 2||", "ATTR:GEN:VALUE|G 2||0"}));
    TakeGeneratorValues(source, result, values);
    const MetadataDifference d = CompareMetadata(source, result);
    ASSERT_EQ(d.findings.size(), 1u);
    EXPECT_EQ(d.findings[0].kind, Finding::Kind::Changed);
    EXPECT_EQ(d.findings[0].names, (std::vector<std::string>{"VALUE -4 → VALUE 0"}));
    EXPECT_EQ(ObjectsText(d.findings[0].objects), "generator G 2");

    source = ReadMetadata(Listing(rows));
    TakeGeneratorValues(source, result, std::nullopt);
    EXPECT_TRUE(CompareMetadata(source, result).findings.empty());
}

// The script reads every version's catalogue: comments of each kind and generators' values, a
// dialect 1 database's too (whose GEN_ID takes no quoted name).
TEST(MetadataComparison, TheScriptReadsEveryVersionsCatalogue) {
    if (HostOs == OsType::Windows)
        GTEST_SKIP() << "the real kits here are Linux's";
    ODSLIFT_NEED_REAL_KITS();
    const test::TempDir dir;
    const struct {
        int version;
        Kit kit;
        int dialect;
    } cases[] = {{2, Kit::Fb25, 3},
                 {2, Kit::Fb25, 1},
                 {3, Kit::Fb30, 3},
                 {4, Kit::Fb40, 3},
                 {5, Kit::Fb50, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " dialect " + std::to_string(c.dialect));
        std::string file = std::to_string(c.version * 10 + c.dialect);
        file += ".fdb";
        const std::string db = dir / file;
        const std::string quoted = c.dialect == 3 ? "CREATE GENERATOR \"g mały\";\n"
                                                    "SET GENERATOR \"g mały\" TO 7;\n"
                                                  : "";
        test::MakeRealDatabase(c.version, db,
                               "CREATE TABLE T (A INTEGER);\n"
                               "CREATE GENERATOR G1;\n"
                               "SET GENERATOR G1 TO 42;\n" +
                                   quoted +
                                   "COMMENT ON TABLE T IS 'tabela\nz dwóch linii';\n"
                                   "COMMENT ON COLUMN T.A IS 'kolumna';\n"
                                   "COMMENT ON GENERATOR G1 IS 'licznik';\n"
                                   "COMMENT ON DATABASE IS 'baza';\n",
                               c.dialect);
        const std::string listing = test::RealQuery(c.version, db, MetadataScriptText(c.kit));
        const auto objects = ReadMetadata(SplitLines(listing));
        const auto has = [&](Type type, const std::string& name, const std::string& attribute,
                             const std::string& value) {
            return std::any_of(objects.begin(), objects.end(), [&](const MetadataObject& o) {
                return o.type == type && o.name == name && o.attribute == attribute &&
                       o.detail == value;
            });
        };
        EXPECT_TRUE(has(Type::Generator, "G1", "VALUE", "42"));
        if (c.dialect == 3) {
            EXPECT_TRUE(has(Type::Generator, "g mały", "VALUE", "7"));
        }
        EXPECT_TRUE(has(Type::Table, "T", "COMMENT", "tabela z dwóch linii"));
        EXPECT_TRUE(has(Type::Column, "A", "COMMENT", "kolumna"));
        EXPECT_TRUE(has(Type::Generator, "G1", "COMMENT", "licznik"));
        EXPECT_TRUE(has(Type::Database, "", "COMMENT", "baza"));
        EXPECT_TRUE(has(Type::Table, "T", "", "")) << listing;
    }
}

} // namespace
