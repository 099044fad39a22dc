/*
 * Lists a database's metadata through an isql script and tells what differs between a source and
 * its converted result. MetadataScriptText builds the script for a kit's version, ReadMetadata
 * turns its "M" rows into objects and attributes, and CompareMetadata matches the two lists by
 * kind, table, name and attribute. Where generator values are known from elsewhere,
 * TakeGeneratorValues has to change the lists before they are compared. Inside the comparison the
 * order of steps matters: losses and additions are collected first, and then LostWithTheirCode and
 * CameBack move entries between them. Smaller functions pick out of a list the objects with a
 * certain attribute.
 */
#include "checks/MetadataComparison.h"

#include <optional>
#include <utility>

#include "tools/IsqlAnswer.h"
#include "tools/Text.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace odslift {
namespace {

// The rows every version's catalogue gives, "M KIND|name|table|detail" in isql's list output.
// The engine's own objects are left out (system flag, RDB$ names of their own).
constexpr const char* CommonScript =
    "-- odslift: metadata\n"
    "SET LIST ON;\n"
    "SELECT 'ok' AS A FROM RDB$DATABASE;\n"
    "SELECT TRIM(IIF(RDB$VIEW_BLR IS NULL, 'TAB', 'VIEW')) || '|' || TRIM(RDB$RELATION_NAME) ||\n"
    "  '||' AS M\n"
    "  FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'COL|' || TRIM(RF.RDB$FIELD_NAME) || '|' || TRIM(RF.RDB$RELATION_NAME) || '|' ||\n"
    "  F.RDB$FIELD_TYPE || ',' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || ',' ||\n"
    "  COALESCE(F.RDB$FIELD_SCALE, 0) || ',' ||\n"
    "  COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH, 0) || ',' ||\n"
    "  COALESCE(F.RDB$FIELD_PRECISION, 0) || ',' ||\n"
    "  IIF(F.RDB$FIELD_TYPE IN (14, 37, 40) OR (F.RDB$FIELD_TYPE = 261 AND\n"
    "    F.RDB$FIELD_SUB_TYPE = 1), COALESCE(TRIM(CS.RDB$CHARACTER_SET_NAME), ''), '') ||\n"
    "  ',' || %IDENTITY% AS M\n"
    "  FROM RDB$RELATION_FIELDS RF\n"
    "  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME\n"
    "  JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"
    "  LEFT JOIN RDB$CHARACTER_SETS CS ON CS.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID\n"
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND R.RDB$VIEW_BLR IS NULL ORDER BY 1;\n"
    "SELECT 'TRG|' || TRIM(RDB$TRIGGER_NAME) || '||' AS M FROM RDB$TRIGGERS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$TRIGGER_NAME NOT IN\n"
    "  (SELECT RDB$TRIGGER_NAME FROM RDB$CHECK_CONSTRAINTS WHERE RDB$TRIGGER_NAME IS NOT NULL)\n"
    "  ORDER BY 1;\n"
    "SELECT 'GEN|' || TRIM(RDB$GENERATOR_NAME) || '||' AS M FROM RDB$GENERATORS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'EXC|' || TRIM(RDB$EXCEPTION_NAME) || '||' AS M FROM RDB$EXCEPTIONS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'DOM|' || TRIM(RDB$FIELD_NAME) || '||' AS M FROM RDB$FIELDS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'\n"
    "  ORDER BY 1;\n"
    "SELECT 'IDX|' || TRIM(I.RDB$INDEX_NAME) || '|' || TRIM(I.RDB$RELATION_NAME) || '|' AS M\n"
    "  FROM RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME\n"
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'CON|' || TRIM(RDB$CONSTRAINT_NAME) || '|' || TRIM(RDB$RELATION_NAME) || '|' AS M\n"
    "  FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$'\n"
    "  ORDER BY 1;\n"
    "SELECT 'ROLE|' || TRIM(RDB$ROLE_NAME) || '||' AS M FROM RDB$ROLES\n"
    "  WHERE RDB$ROLE_NAME <> 'RDB$ADMIN' ORDER BY 1;\n"
    // Grants on tables, views and procedures and of roles, column by column where given, with
    // their grant or admin option; since 3.0 also on functions, packages and sequences (%GRANTS%),
    // but for the rights on them that 3.0 gives their owner.
    "SELECT DISTINCT 'GRANT|' || TRIM(TRIM(DECODE(RDB$PRIVILEGE, 'S', 'SELECT', 'I', 'INSERT',\n"
    "  'U', 'UPDATE', 'D', 'DELETE', 'R', 'REFERENCES', 'X', 'EXECUTE', 'M', 'ROLE',\n"
    "  'G', 'USAGE', RDB$PRIVILEGE)) || COALESCE('(' || TRIM(RDB$FIELD_NAME) || ')', '') ||\n"
    "  ' ON ' || TRIM(RDB$RELATION_NAME) || ' TO ' || TRIM(RDB$USER) ||\n"
    "  DECODE(RDB$GRANT_OPTION, 1, ' WITH GRANT OPTION', 2, ' WITH ADMIN OPTION', '')) || '|' ||\n"
    "  TRIM(RDB$RELATION_NAME) || '|' AS M FROM RDB$USER_PRIVILEGES P\n"
    "  WHERE RDB$PRIVILEGE IN ('S', 'I', 'U', 'D', 'R', 'X', 'M', 'G')\n"
    "  AND RDB$RELATION_NAME NOT STARTING WITH 'RDB$'\n"
    "  AND RDB$RELATION_NAME NOT STARTING WITH 'MON$'\n"
    "  AND RDB$RELATION_NAME NOT STARTING WITH 'SEC$'\n"
    "  AND RDB$RELATION_NAME NOT STARTING WITH 'SQL$' AND %GRANTS% ORDER BY 1;\n";
// Takes the place of %GRANTS% for a kit before 3.0.
constexpr const char* Grants25 = "RDB$OBJECT_TYPE IN (0, 1, 5, 13)";
// Takes the place of %GRANTS% since 3.0. The outer brackets are needed because it follows an AND
// and is itself a chain of ORs. P is the alias that CommonScript gives to RDB$USER_PRIVILEGES. A
// sequence's grant to its owner is left out, while the same grant to another user is listed.
constexpr const char* Grants30 =
    "(RDB$OBJECT_TYPE IN (0, 1, 5, 13) OR (RDB$OBJECT_TYPE = 14 AND NOT EXISTS (\n"
    "  SELECT 1 FROM RDB$GENERATORS G WHERE G.RDB$GENERATOR_NAME = P.RDB$RELATION_NAME\n"
    "  AND G.RDB$OWNER_NAME = P.RDB$USER)) OR (RDB$OBJECT_TYPE = 15 AND NOT EXISTS (\n"
    "  SELECT 1 FROM RDB$FUNCTIONS F WHERE F.RDB$FUNCTION_NAME = P.RDB$RELATION_NAME\n"
    "  AND F.RDB$OWNER_NAME = P.RDB$USER)) OR (RDB$OBJECT_TYPE = 18 AND NOT EXISTS (\n"
    "  SELECT 1 FROM RDB$PACKAGES K WHERE K.RDB$PACKAGE_NAME = P.RDB$RELATION_NAME\n"
    "  AND K.RDB$OWNER_NAME = P.RDB$USER)))";

// Procedures and functions: since 3.0 a package's members are named with their package.
constexpr const char* RoutinesScript25 =
    "SELECT 'PROC|' || TRIM(RDB$PROCEDURE_NAME) || '||' AS M FROM RDB$PROCEDURES\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'FUNC|' || TRIM(RDB$FUNCTION_NAME) || '||' AS M FROM RDB$FUNCTIONS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n";
// A routine outside a package has a NULL package name, which makes the whole "name and dot" NULL,
// and COALESCE turns that into nothing: F stays "F", and F of the package PKG becomes "PKG.F".
// LostWithTheirCode takes the name apart again at that dot.
constexpr const char* RoutinesScript30 =
    "SELECT 'PROC|' || COALESCE(TRIM(RDB$PACKAGE_NAME) || '.', '') || TRIM(RDB$PROCEDURE_NAME)\n"
    "  || '||' AS M FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'FUNC|' || COALESCE(TRIM(RDB$PACKAGE_NAME) || '.', '') || TRIM(RDB$FUNCTION_NAME)\n"
    "  || '||' AS M FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'PKG|' || TRIM(RDB$PACKAGE_NAME) || '||' AS M FROM RDB$PACKAGES\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n";

// The attributes of objects, "M ATTR:KIND:ATTRIBUTE|name|table|value", each in the versions
// whose catalogue has a place for it: what an older target has no place for shows as lost.
// A value has its line ends made blanks, so that isql prints it on one line.
// clang-format off
#define ODSLIFT_ONE_LINE(x) "REPLACE(REPLACE(" x ", ASCII_CHAR(13), ' '), ASCII_CHAR(10), ' ')"
// DESCENDING has no value: that the row is there says it all. COMPUTED BY carries the expression's
// source as its value. Both leave out indices of system tables by the table's flag, not by the
// index's own.
constexpr const char* IndexAttributesScript =
    "SELECT 'ATTR:IDX:DESCENDING|' || TRIM(I.RDB$INDEX_NAME) || '|' ||\n"
    "  TRIM(I.RDB$RELATION_NAME) || '|' AS M FROM RDB$INDICES I\n"
    "  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME\n"
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$INDEX_TYPE = 1 ORDER BY 1;\n"
    "SELECT 'ATTR:IDX:COMPUTED BY|' || TRIM(I.RDB$INDEX_NAME) || '|' ||\n"
    "  TRIM(I.RDB$RELATION_NAME) || '|' ||\n"
    "  " ODSLIFT_ONE_LINE("CAST(I.RDB$EXPRESSION_SOURCE AS VARCHAR(4000))") " AS M\n"
    "  FROM RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME\n"
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$EXPRESSION_SOURCE IS NOT NULL\n"
    "  ORDER BY 1;\n";
// A column's default, a computed column's expression and a NOT NULL, and a check constraint's
// condition, every version alike. The columns' rows all come from the user tables' columns.
#define ODSLIFT_USER_COLUMNS                                                                        \
    "  FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE\n"  \
    "  JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME\n"                       \
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0"
// The beginning of a column's row, up to the bar before the value. A row without a value ends
// there, as NOT NULL does; the others join their source text to it.
#define ODSLIFT_COLUMN_ROW(attribute)                                                              \
    "SELECT 'ATTR:COL:" attribute "|' || TRIM(RF.RDB$FIELD_NAME) || '|' ||\n"                     \
    "  TRIM(RF.RDB$RELATION_NAME) || '|'"
// A column's own default or NOT NULL goes before that of its domain, hence the order in COALESCE.
// A check constraint is kept by one trigger for inserts and one for updates, with the same source;
// asking for trigger type 1 takes the insert's alone.
constexpr const char* ColumnAttributesScript =
    ODSLIFT_COLUMN_ROW("DEFAULT") " || "
    ODSLIFT_ONE_LINE("CAST(COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) AS VARCHAR(4000))")
    " AS M\n" ODSLIFT_USER_COLUMNS " AND R.RDB$VIEW_BLR IS NULL\n"
    "  AND COALESCE(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) IS NOT NULL ORDER BY 1;\n"
    ODSLIFT_COLUMN_ROW("COMPUTED BY") " || "
    ODSLIFT_ONE_LINE("CAST(F.RDB$COMPUTED_SOURCE AS VARCHAR(4000))")
    " AS M\n" ODSLIFT_USER_COLUMNS " AND F.RDB$COMPUTED_SOURCE IS NOT NULL ORDER BY 1;\n"
    ODSLIFT_COLUMN_ROW("NOT NULL") " AS M\n" ODSLIFT_USER_COLUMNS
    " AND R.RDB$VIEW_BLR IS NULL\n"
    "  AND COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1 ORDER BY 1;\n"
    "SELECT DISTINCT 'ATTR:CON:CHECK|' || TRIM(C.RDB$CONSTRAINT_NAME) || '|' ||\n"
    "  TRIM(C.RDB$RELATION_NAME) || '|' || "
    ODSLIFT_ONE_LINE("CAST(T.RDB$TRIGGER_SOURCE AS VARCHAR(4000))") " AS M\n"
    "  FROM RDB$RELATION_CONSTRAINTS C\n"
    "  JOIN RDB$CHECK_CONSTRAINTS K ON K.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME\n"
    "  JOIN RDB$TRIGGERS T ON T.RDB$TRIGGER_NAME = K.RDB$TRIGGER_NAME\n"
    "  WHERE C.RDB$CONSTRAINT_TYPE = 'CHECK' AND T.RDB$TRIGGER_TYPE = 1 ORDER BY 1;\n";
#undef ODSLIFT_COLUMN_ROW
#undef ODSLIFT_USER_COLUMNS
// The database's own collations, with their attributes (case, accent, padding) and their
// specific attributes (an ICU collation's locale and version, since 4.0).
constexpr const char* CollationsScript =
    "SELECT 'COLL|' || TRIM(RDB$COLLATION_NAME) || '||' AS M FROM RDB$COLLATIONS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'ATTR:COLL:ATTRIBUTES|' || TRIM(RDB$COLLATION_NAME) || '||' ||\n"
    "  TRIM(IIF(BIN_AND(COALESCE(RDB$COLLATION_ATTRIBUTES, 0), 2) = 2, 'CASE INSENSITIVE ', '') "
    "||\n"
    "  IIF(BIN_AND(COALESCE(RDB$COLLATION_ATTRIBUTES, 0), 4) = 4, 'ACCENT INSENSITIVE ', '') ||\n"
    "  IIF(BIN_AND(COALESCE(RDB$COLLATION_ATTRIBUTES, 0), 1) = 1, 'PAD SPACE', 'NO PAD')) AS M\n"
    "  FROM RDB$COLLATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'ATTR:COLL:SPECIFIC ATTRIBUTES|' || TRIM(RDB$COLLATION_NAME) || '||' ||\n"
    "  " ODSLIFT_ONE_LINE("CAST(RDB$SPECIFIC_ATTRIBUTES AS VARCHAR(4000))") " AS M\n"
    "  FROM RDB$COLLATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0\n"
    "  AND RDB$SPECIFIC_ATTRIBUTES IS NOT NULL ORDER BY 1;\n";
// Comments, for every kind that takes one in every version; the first 1000 characters are
// compared. Routines are named as their rows name them (%PACKAGE%).
#define ODSLIFT_COMMENT(kind, name, table, from, where)                                            \
    "SELECT 'ATTR:" kind ":COMMENT|' || " name " || '|' || " table " || '|' ||\n  "                \
    ODSLIFT_ONE_LINE("CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 1000) AS VARCHAR(4000))")          \
    " AS M\n  FROM " from " WHERE RDB$DESCRIPTION IS NOT NULL" where " ORDER BY 1;\n"
// Begins with AND because ODSLIFT_COMMENT puts it straight after its own WHERE condition.
#define ODSLIFT_NOT_SYSTEM " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
// Tables and views have a query written out, since their kind depends on the row and the macro
// takes a fixed one. The macro names RDB$DESCRIPTION without an alias, so its `from` has to be a
// single table. The database's own comment has neither name nor table.
constexpr const char* CommentsScript =
    ODSLIFT_COMMENT("DB", "''", "''", "RDB$DATABASE", "")
    "SELECT TRIM(IIF(RDB$VIEW_BLR IS NULL, 'ATTR:TAB', 'ATTR:VIEW')) || ':COMMENT|' ||\n"
    "  TRIM(RDB$RELATION_NAME) || '||' || "
    ODSLIFT_ONE_LINE("CAST(SUBSTRING(RDB$DESCRIPTION FROM 1 FOR 1000) AS VARCHAR(4000))")
    " AS M\n  FROM RDB$RELATIONS WHERE RDB$DESCRIPTION IS NOT NULL" ODSLIFT_NOT_SYSTEM
    " ORDER BY 1;\n"
    ODSLIFT_COMMENT("COL", "TRIM(RF.RDB$FIELD_NAME)", "TRIM(RF.RDB$RELATION_NAME)",
                    "RDB$RELATION_FIELDS RF", " AND RF.RDB$RELATION_NAME NOT STARTING WITH 'RDB$'"
                    " AND RF.RDB$RELATION_NAME NOT STARTING WITH 'MON$'")
    ODSLIFT_COMMENT("PROC", "%PACKAGE%TRIM(RDB$PROCEDURE_NAME)", "''", "RDB$PROCEDURES",
                    ODSLIFT_NOT_SYSTEM)
    ODSLIFT_COMMENT("FUNC", "%PACKAGE%TRIM(RDB$FUNCTION_NAME)", "''", "RDB$FUNCTIONS",
                    ODSLIFT_NOT_SYSTEM)
    ODSLIFT_COMMENT("TRG", "TRIM(RDB$TRIGGER_NAME)", "''", "RDB$TRIGGERS", ODSLIFT_NOT_SYSTEM)
    ODSLIFT_COMMENT("GEN", "TRIM(RDB$GENERATOR_NAME)", "''", "RDB$GENERATORS", ODSLIFT_NOT_SYSTEM)
    ODSLIFT_COMMENT("EXC", "TRIM(RDB$EXCEPTION_NAME)", "''", "RDB$EXCEPTIONS", ODSLIFT_NOT_SYSTEM)
    ODSLIFT_COMMENT("DOM", "TRIM(RDB$FIELD_NAME)", "''", "RDB$FIELDS",
                    ODSLIFT_NOT_SYSTEM " AND RDB$FIELD_NAME NOT STARTING WITH 'RDB$'")
    ODSLIFT_COMMENT("IDX", "TRIM(RDB$INDEX_NAME)", "TRIM(RDB$RELATION_NAME)", "RDB$INDICES",
                    ODSLIFT_NOT_SYSTEM)
    ODSLIFT_COMMENT("ROLE", "TRIM(RDB$ROLE_NAME)", "''", "RDB$ROLES",
                    " AND RDB$ROLE_NAME <> 'RDB$ADMIN'")
    ODSLIFT_COMMENT("COLL", "TRIM(RDB$COLLATION_NAME)", "''", "RDB$COLLATIONS", ODSLIFT_NOT_SYSTEM);
// Kept apart from CommentsScript because RDB$PACKAGES exists only since 3.0.
constexpr const char* PackageComments30Script =
    ODSLIFT_COMMENT("PKG", "TRIM(RDB$PACKAGE_NAME)", "''", "RDB$PACKAGES", ODSLIFT_NOT_SYSTEM);
#undef ODSLIFT_NOT_SYSTEM
#undef ODSLIFT_COMMENT
// Each generator's value, every version alike: its name goes into GEN_ID quoted, and bare where
// quoting is not taken (a dialect 1 database, which has no BIGINT either: the value comes as
// text); a generator neither form reads is left out.
constexpr const char* GeneratorValuesScript =
    "SET TERM ^;\n"
    "EXECUTE BLOCK RETURNS (M VARCHAR(400) CHARACTER SET UTF8) AS\n"
    "  DECLARE N VARCHAR(252) CHARACTER SET UTF8;\n"
    "  DECLARE V VARCHAR(30);\n"
    "BEGIN\n"
    "  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS\n"
    "    WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1 INTO :N DO\n"
    "  BEGIN\n"
    "    V = NULL;\n"
    "    BEGIN\n"
    "      EXECUTE STATEMENT 'SELECT CAST(GEN_ID(\"' || REPLACE(N, '\"', '\"\"') ||\n"
    "        '\", 0) AS VARCHAR(30)) FROM RDB$DATABASE' INTO :V;\n"
    "      WHEN ANY DO V = NULL;\n"
    "    END\n"
    "    IF (V IS NULL) THEN\n"
    "    BEGIN\n"
    "      EXECUTE STATEMENT 'SELECT CAST(GEN_ID(' || N || ', 0) AS VARCHAR(30))\n"
    "        FROM RDB$DATABASE' INTO :V;\n"
    "      WHEN ANY DO V = NULL;\n"
    "    END\n"
    "    IF (V IS NOT NULL) THEN\n"
    "    BEGIN\n"
    "      M = 'ATTR:GEN:VALUE|' || N || '||' || V;\n"
    "      SUSPEND;\n"
    "    END\n"
    "  END\n"
    "END^\n"
    "SET TERM ;^\n";
// PSQL BODY marks a function with neither module nor engine, and LostWithTheirCode looks for that
// word. For DDL, 24576 is 16384 + 8192: of these two bits a trigger must have the first and not
// the second. An identity's value reads like "BY DEFAULT (START WITH 1 INCREMENT BY 1)", with
// %IDENTITY_TYPE% filled in by MetadataScriptText.
constexpr const char* Attributes30Script =
    "SELECT 'ATTR:COL:IDENTITY|' || TRIM(RF.RDB$FIELD_NAME) || '|' ||\n"
    "  TRIM(RF.RDB$RELATION_NAME) || '|' || %IDENTITY_TYPE% || ' (START WITH ' ||\n"
    "  COALESCE(G.RDB$INITIAL_VALUE, 0) || ' INCREMENT BY ' ||\n"
    "  COALESCE(G.RDB$GENERATOR_INCREMENT, 1) || ')' AS M FROM RDB$RELATION_FIELDS RF\n"
    "  JOIN RDB$GENERATORS G ON G.RDB$GENERATOR_NAME = RF.RDB$GENERATOR_NAME ORDER BY 1;\n"
    "SELECT 'ATTR:FUNC:PSQL BODY|' || COALESCE(TRIM(RDB$PACKAGE_NAME) || '.', '') ||\n"
    "  TRIM(RDB$FUNCTION_NAME) || '||' AS M FROM RDB$FUNCTIONS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$MODULE_NAME IS NULL\n"
    "  AND RDB$ENGINE_NAME IS NULL ORDER BY 1;\n"
    "SELECT 'ATTR:DB:LINGER|||' || RDB$LINGER AS M FROM RDB$DATABASE\n"
    "  WHERE COALESCE(RDB$LINGER, 0) <> 0;\n"
    "SELECT 'ATTR:TRG:DDL|' || TRIM(RDB$TRIGGER_NAME) || '||' AS M FROM RDB$TRIGGERS\n"
    "  WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND BIN_AND(RDB$TRIGGER_TYPE, 24576) = 16384\n"
    "  ORDER BY 1;\n";
// An object on which nothing was declared holds NULL and gives no row. `where` has to begin with
// AND, as it follows a condition.
#define ODSLIFT_SQL_SECURITY(kind, name, table, where)                                             \
    "SELECT 'ATTR:" kind ":SQL SECURITY|' || " name " || '||' ||\n"                                \
    "  IIF(RDB$SQL_SECURITY, 'DEFINER', 'INVOKER') AS M FROM " table "\n"                          \
    "  WHERE RDB$SQL_SECURITY IS NOT NULL" where " ORDER BY 1;\n"
// The database's row is written out because it has no name to select. A role's system privileges
// are binary, so they are printed as hex digits, and a role whose privileges are all zero gives no
// row.
constexpr const char* Attributes40Script =
    ODSLIFT_SQL_SECURITY("TAB", "TRIM(RDB$RELATION_NAME)", "RDB$RELATIONS",
                         " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
    ODSLIFT_SQL_SECURITY("PROC",
                         "COALESCE(TRIM(RDB$PACKAGE_NAME) || '.', '') || TRIM(RDB$PROCEDURE_NAME)",
                         "RDB$PROCEDURES", " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
    ODSLIFT_SQL_SECURITY("FUNC",
                         "COALESCE(TRIM(RDB$PACKAGE_NAME) || '.', '') || TRIM(RDB$FUNCTION_NAME)",
                         "RDB$FUNCTIONS", " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
    ODSLIFT_SQL_SECURITY("TRG", "TRIM(RDB$TRIGGER_NAME)", "RDB$TRIGGERS",
                         " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
    ODSLIFT_SQL_SECURITY("PKG", "TRIM(RDB$PACKAGE_NAME)", "RDB$PACKAGES",
                         " AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0")
    "SELECT 'ATTR:DB:SQL SECURITY|||' || IIF(RDB$SQL_SECURITY, 'DEFINER', 'INVOKER') AS M\n"
    "  FROM RDB$DATABASE WHERE RDB$SQL_SECURITY IS NOT NULL;\n"
    "SELECT 'ATTR:ROLE:SYSTEM PRIVILEGES|' || TRIM(RDB$ROLE_NAME) || '||' ||\n"
    "  HEX_ENCODE(RDB$SYSTEM_PRIVILEGES) AS M FROM RDB$ROLES\n"
    "  WHERE RDB$ROLE_NAME <> 'RDB$ADMIN' AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0\n"
    "  AND RDB$SYSTEM_PRIVILEGES <> x'0000000000000000' ORDER BY 1;\n";
// PartialIndices looks for this attribute by its name, WHERE.
constexpr const char* Attributes50Script =
    "SELECT 'ATTR:IDX:WHERE|' || TRIM(I.RDB$INDEX_NAME) || '|' ||\n"
    "  TRIM(I.RDB$RELATION_NAME) || '|' ||\n"
    "  " ODSLIFT_ONE_LINE("CAST(I.RDB$CONDITION_SOURCE AS VARCHAR(4000))") " AS M\n"
    "  FROM RDB$INDICES I JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = I.RDB$RELATION_NAME\n"
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND I.RDB$CONDITION_SOURCE IS NOT NULL\n"
    "  ORDER BY 1;\n";
#undef ODSLIFT_SQL_SECURITY
#undef ODSLIFT_ONE_LINE
// clang-format on

using Type = NamedObject::Type;

// The words that the scripts put in front of their rows. ReadMetadata passes over a row whose word
// is not here, so a new kind of row needs an entry here and a place in Rank.
const std::map<std::string, Type>& Kinds() {
    static const std::map<std::string, Type> kinds = {
        {"TAB", Type::Table},      {"VIEW", Type::View},     {"COL", Type::Column},
        {"TRG", Type::Trigger},    {"GEN", Type::Generator}, {"EXC", Type::Exception},
        {"DOM", Type::Domain},     {"IDX", Type::Index},     {"CON", Type::Constraint},
        {"ROLE", Type::Role},      {"GRANT", Type::Grant},   {"PROC", Type::Procedure},
        {"FUNC", Type::Function},  {"PKG", Type::Package},   {"DB", Type::Database},
        {"COLL", Type::Collation},
    };
    return kinds;
}

// The order in which the kinds are named, the data first.
int Rank(Type t) {
    // The rank is also the first part of a Key and the key of the `lost` groups, so no two kinds
    // may share a number: they would fall into one group, and objects of the same name could hide
    // each other. A new kind needs a case of its own.
    switch (t) {
    case Type::Table:
        return 0;
    case Type::Column:
        return 1;
    case Type::View:
        return 2;
    case Type::Package:
        return 3;
    case Type::Procedure:
        return 4;
    case Type::Function:
        return 5;
    case Type::Trigger:
        return 6;
    case Type::Generator:
        return 7;
    case Type::Exception:
        return 8;
    case Type::Domain:
        return 9;
    case Type::Index:
        return 10;
    case Type::Constraint:
        return 11;
    case Type::Role:
        return 12;
    case Type::Grant:
        return 13;
    case Type::Parameter:
        return 14;
    case Type::Database:
        return 15;
    case Type::Collation:
        return 16;
    }
    return 17;
}

using Key = std::tuple<int, std::string, std::string, std::string>; // kind, table, name, attribute

// The detail is left out on purpose: an object whose detail differs is still found on the other
// side and counts as changed, not as lost and added. An object's own row has an empty attribute
// and so sorts just before the rows of its attributes.
Key KeyOf(const MetadataObject& o) {
    return {Rank(o.type), o.table, o.name, o.attribute};
}

NamedObject Named(const MetadataObject& o) {
    return {o.type, o.name, o.table};
}

// Routines and generators lost while others appeared came back as those others (a package's
// function as a procedure, an identity's generator as a generator of its own): taken out of
// `lost` and `added` into one finding with both names.
Finding CameBack(std::map<int, Finding>& lost, const Finding& changed, Finding& added) {
    // The kinds that may turn into one another on the way to another version.
    const auto routine = [](Type t) {
        return t == Type::Package || t == Type::Procedure || t == Type::Function ||
               t == Type::Generator;
    };
    Finding cameBack{Finding::Kind::CameBackAs, {}, {}, {}, 0, {}, {}};
    // With no new object of these kinds there is nothing the lost ones could have come back as,
    // and they stay in `lost`.
    const bool anyNewRoutine = std::any_of(added.objects.begin(), added.objects.end(),
                                           [&](const NamedObject& o) { return routine(o.type); });
    if (anyNewRoutine) {
        for (auto it = lost.begin(); it != lost.end();) {
            // A group holds objects of one type, so the first speaks for all. It must not be
            // empty: CompareMetadata makes a group only together with an object, and
            // LostWithTheirCode removes those it empties.
            if (routine(it->second.objects.front().type)) {
                for (auto& o : it->second.objects)
                    cameBack.objects.push_back(o);
                // The erased iterator is no longer valid; the loop goes on from the one that erase
                // returns.
                it = lost.erase(it);
            } else {
                ++it;
            }
        }
        // Identity columns that lost their generator pair with a new generator as well.
        const bool identityLost =
            std::any_of(changed.names.begin(), changed.names.end(), [](const std::string& n) {
                // Leans on ColumnTypeText, which puts IDENTITY last, and on the arrow that
                // CompareMetadata joins the two types with: "INTEGER IDENTITY → INTEGER" is found.
                // A change to either text has to be made here as well.
                return n.find("IDENTITY →") != std::string::npos;
            });
        if (!cameBack.objects.empty() || identityLost) {
            for (auto it = added.objects.begin(); it != added.objects.end();) {
                // Nothing is matched one to one: all new objects of these kinds go into `became`,
                // as the rows do not tell which came from which.
                if (routine(it->type)) {
                    cameBack.became.push_back(*it);
                    it = added.objects.erase(it);
                    // The count has to follow the list, as the caller leaves the finding out by
                    // its count.
                    --added.count;
                } else {
                    ++it;
                }
            }
            // names[i] belongs to objects[i]. These columns are copied, so they also stay in
            // `changed`.
            if (cameBack.objects.empty()) // the identity columns themselves
                for (std::size_t i = 0; i < changed.objects.size(); ++i)
                    if (changed.names[i].find("IDENTITY →") != std::string::npos)
                        cameBack.objects.push_back(changed.objects[i]);
            // Counts what was lost, not what it became: two lost functions and one new procedure
            // give 2. With nothing found it stays 0, and the caller leaves the finding out.
            cameBack.count = static_cast<int>(cameBack.objects.size());
        }
    }
    return cameBack;
}

// A function whose PSQL body did not come back, and that the result does not hold under its own
// name (2.5 keeps a package's function as a bare declaration under the function's own name), is
// lost with its package: it did not come back as anything. Taken out of `lost`, so that no other
// object is said to stand in its place, with the declaration that stands there out of `added`.
std::map<int, Finding> LostWithTheirCode(std::map<int, Finding>& lost, Finding& added,
                                         const Finding& lostAttributes) {
    // Grouped by rank like `lost`, so that CompareMetadata can put the groups back under the same
    // keys.
    std::map<int, Finding> taken;
    std::set<std::string> functions, packages;
    // CompareAttribute adds to objects and names together, so the same index reads both. It also
    // reports the attributes of functions that are gone, which is what this loop needs.
    for (std::size_t i = 0; i < lostAttributes.objects.size(); ++i)
        if (lostAttributes.objects[i].type == Type::Function &&
            lostAttributes.names[i] == "PSQL BODY") {
            // "PKG.F" puts "PKG.F" among the functions and "PKG" among the packages; a plain "F"
            // has no package to add.
            const std::string& name = lostAttributes.objects[i].name;
            functions.insert(name);
            if (const auto dot = name.find('.'); dot != std::string::npos)
                packages.insert(name.substr(0, dot));
        }
    // For "PKG.F" this holds "F". For a name without a dot, find gives npos, and npos + 1 wraps
    // round to 0, so the whole name is taken.
    std::set<std::string> gone; // the functions' own names, as a declaration takes them
    for (const auto& [type, names] :
         {std::pair{Type::Function, &functions}, std::pair{Type::Package, &packages}}) {
        // A function that is still in the result is not in `lost`, and neither is a package that
        // came back, so both are left alone even when their names were gathered above.
        const auto group = lost.find(Rank(type));
        if (group == lost.end())
            continue;
        auto& objects = group->second.objects;
        for (auto it = objects.begin(); it != objects.end();) {
            if (names->count(it->name) == 0) {
                ++it;
                continue;
            }
            if (type == Type::Function)
                gone.insert(it->name.substr(it->name.find('.') + 1));
            auto& into =
                taken.try_emplace(group->first, Finding{Finding::Kind::Lost, {}, {}, {}, 0, {}, {}})
                    .first->second;
            // Copied before the erase below, which destroys the element.
            into.objects.push_back(*it);
            ++into.count;
            --group->second.count;
            it = objects.erase(it);
        }
        // A group without objects must not stay: CameBack reads the first object of each group.
        if (objects.empty())
            lost.erase(group);
    }
    // A whole example: the source has the package PKG with the function F, the result a bare
    // function F. PKG and PKG.F go from `lost` to `taken`, and F goes from `added`, so neither is
    // reported as something new or as something that came back.
    for (auto it = added.objects.begin(); it != added.objects.end();) {
        if (it->type == Type::Function && gone.count(it->name) != 0) {
            it = added.objects.erase(it);
            --added.count;
        } else {
            ++it;
        }
    }
    return taken;
}

std::set<std::string> LostTables(const std::map<Key, const MetadataObject*>& theirs,
                                 const std::map<Key, const MetadataObject*>& ours) {
    std::set<std::string> lost;
    for (const auto& [key, o] : theirs)
        if (o->type == Type::Table && !ours.count(key))
            lost.insert(o->name);
    return lost;
}

// The objects of the result that the source did not have (their attributes are compared from
// the source's side only).
void AddNew(const std::map<Key, const MetadataObject*>& ours,
            const std::map<Key, const MetadataObject*>& theirs, Finding& added) {
    // Unlike losses, additions are not folded into their table: a new table with three columns
    // gives four objects.
    for (const auto& [key, o] : ours)
        if (o->attribute.empty() && !theirs.count(key)) {
            added.objects.push_back(Named(*o));
            ++added.count;
        }
}

std::string AttributeText(const MetadataObject& o) {
    // A condition's or an expression's source begins with its own keyword ("WHERE A > 0").
    if (o.detail.size() >= o.attribute.size() &&
        detail::EqualsAsciiIgnoreCase(std::string_view(o.detail).substr(0, o.attribute.size()),
                                      o.attribute))
        return o.detail;
    // COMPUTED BY with "(A + B)" gives "COMPUTED BY (A + B)", VALUE with "15" gives "VALUE 15",
    // and NOT NULL, which has no detail, stays as it is.
    return o.attribute + (o.detail.empty() ? "" : " " + o.detail);
}

// One attribute of the source's against the result's (`found`, none when the result has no such
// row): lost, where the object is there without it (or is a routine, whose code went with it);
// changed, with both values. An object that is gone is named as lost on its own.
void CompareAttribute(const MetadataObject& o, const MetadataObject* found,
                      const std::map<Key, const MetadataObject*>& ours,
                      const std::set<std::string>& lostTables, Finding& lost, Finding& changed) {
    if (found) {
        // A generator that stood at 15 and now stands at 20 gives "VALUE 15 → VALUE 20". Equal
        // values leave no trace.
        if (found->detail != o.detail) {
            changed.objects.push_back(Named(o));
            changed.names.push_back(AttributeText(o) + " → " + AttributeText(*found));
            ++changed.count;
        }
        return;
    }
    // The key with an empty attribute is that of the object's own row. The database has no such
    // row, only attributes, so without the test for its type it would pass for gone.
    const bool objectThere =
        o.type == Type::Database || ours.count(Key{Rank(o.type), o.table, o.name, ""}) != 0;
    if ((!objectThere && o.type != Type::Function) || lostTables.count(o.table) != 0)
        return;
    // objects and names must grow together, since LostWithTheirCode reads them by the same index.
    lost.objects.push_back(Named(o));
    lost.names.push_back(AttributeText(o));
    ++lost.count;
}

} // namespace

// The parts are chosen by comparing kits, so the values of Kit have to rise with the version.
// CommonScript has to come first, as its SET LIST ON holds for all that follows.
std::string MetadataScriptText(Kit kit) {
    // Each part from the version whose catalogue first has it on: a later version keeps it.
    const bool since30 = kit >= Kit::Fb30;
    std::string text = CommonScript;
    // An identity column: since 3.0 its generator is named in the column's row.
    const std::string identity =
        since30 ? "IIF(RF.RDB$GENERATOR_NAME IS NULL, '', 'IDENTITY')" : "''";
    // The mark has to be in CommonScript: without it find gives npos, and replace throws
    // std::out_of_range. Before 3.0 an empty SQL string takes its place, so that a column's detail
    // still has the seven fields that ColumnTypeText expects.
    const auto at = text.find("%IDENTITY%");
    text.replace(at, std::string("%IDENTITY%").size(), identity);
    const auto grants = text.find("%GRANTS%");
    text.replace(grants, std::string("%GRANTS%").size(), since30 ? Grants30 : Grants25);
    text += since30 ? RoutinesScript30 : RoutinesScript25;
    text += IndexAttributesScript;
    text += ColumnAttributesScript;
    text += CollationsScript;
    std::string comments = CommentsScript;
    // NULL joined with a dot is NULL, so a routine outside a package gets no prefix, the same as
    // in RoutinesScript30. The names must agree with that script, or a comment would not find its
    // routine's row.
    const std::string package = since30 ? "COALESCE(TRIM(RDB$PACKAGE_NAME) || '.', '') || " : "";
    // The mark stands once for procedures and once for functions, hence the loop. The text put in
    // its place must not hold the mark itself, or the loop would not end.
    for (auto p = comments.find("%PACKAGE%"); p != std::string::npos;
         p = comments.find("%PACKAGE%"))
        comments.replace(p, std::string("%PACKAGE%").size(), package);
    text += comments;
    if (since30)
        text += PackageComments30Script;
    text += GeneratorValuesScript;
    if (since30) {
        std::string attributes = Attributes30Script;
        // GENERATED ALWAYS came with 4.0, so for a 3.0 database the type is a fixed text. The
        // single quotes belong to it, as it is put into the script as an SQL string.
        const auto type = attributes.find("%IDENTITY_TYPE%");
        attributes.replace(type, std::string("%IDENTITY_TYPE%").size(),
                           kit == Kit::Fb30
                               ? "'BY DEFAULT'"
                               : "TRIM(IIF(RF.RDB$IDENTITY_TYPE = 0, 'ALWAYS', 'BY DEFAULT'))");
        text += attributes;
    }
    // Not an else to the 3.0 part: a 5.0 kit gets the parts of 3.0, 4.0 and 5.0.
    if (kit >= Kit::Fb40)
        text += Attributes40Script;
    if (kit >= Kit::Fb50)
        text += Attributes50Script;
    return text;
}

// Keeps the order of the rows and passes over every line that is not a full row of a known kind,
// such as the script's "A ok".
std::vector<MetadataObject> ReadMetadata(const LineList& lines) {
    std::vector<MetadataObject> objects;
    for (const auto& line : lines) {
        const auto parts = ScriptRow(line, 'M');
        // The scripts write three bars even where table or detail is empty, as in "TAB|ORDERS||",
        // so a whole row has four parts.
        if (!parts || parts->size() < 4)
            continue;
        std::string kindWord = (*parts)[0], attribute;
        // "ATTR:KIND:ATTRIBUTE": a row of one attribute, whose value may hold "|" itself.
        if (kindWord.rfind("ATTR:", 0) == 0) {
            // The search starts behind "ATTR:", which is five characters long. In
            // "ATTR:IDX:COMPUTED BY" the second colon is at 8, so the kind is the three characters
            // from 5, "IDX", and the attribute is what follows, "COMPUTED BY".
            const auto colon = kindWord.find(':', 5);
            if (colon == std::string::npos)
                continue;
            // Cut out before the next line overwrites kindWord, from which both are taken.
            attribute = kindWord.substr(colon + 1);
            kindWord = kindWord.substr(5, colon - 5);
        }
        const auto kind = Kinds().find(kindWord);
        if (kind == Kinds().end())
            continue;
        std::string value = (*parts)[3];
        // Puts back the bars at which the row was split: the expression "A || B" comes as "A ", ""
        // and " B" and is joined to "A || B" again. For an object's own row, further parts are
        // ignored.
        for (std::size_t i = 4; !attribute.empty() && i < parts->size(); ++i)
            value += "|" + (*parts)[i];
        objects.push_back({kind->second, (*parts)[1], (*parts)[2], std::move(value), attribute});
    }
    return objects;
}

namespace {

// RDB$FIELD_TYPE's names of the types that have no length, precision or subtype in their name.
std::optional<std::string> PlainTypeName(int type) {
    // The numeric types here are the plain ones: ColumnTypeText deals with NUMERIC and DECIMAL,
    // which share their codes, before it asks.
    static const std::pair<int, const char*> Names[] = {
        {7, "SMALLINT"},
        {8, "INTEGER"},
        {16, "BIGINT"},
        {26, "INT128"},
        {10, "FLOAT"},
        {27, "DOUBLE PRECISION"},
        {12, "DATE"},
        {13, "TIME"},
        {35, "TIMESTAMP"},
        {28, "TIME WITH TIME ZONE"},
        {29, "TIMESTAMP WITH TIME ZONE"},
        {23, "BOOLEAN"},
        {24, "DECFLOAT(16)"},
        {25, "DECFLOAT(34)"},
    };
    for (const auto& [code, name] : Names)
        if (code == type)
            return std::string(name);
    return std::nullopt;
}

} // namespace

// The detail is what CommonScript joins with commas: type, subtype, scale, length, precision,
// character set, identity. "37,0,0,40,0,UTF8," gives "VARCHAR(40) CHARACTER SET UTF8".
std::string ColumnTypeText(const std::string& detail) {
    const auto p = detail::SplitAt(detail, ',');
    // With fewer fields the reads below would go past the end, so the detail is shown as it came.
    if (p.size() < 7)
        return detail;
    const int type = std::atoi(p[0].c_str());
    const int sub = std::atoi(p[1].c_str());
    // The catalogue keeps the scale as a negative power of ten: -2 means two decimal places, and
    // becomes 2 here.
    const int scale = -std::atoi(p[2].c_str());
    const std::string& length = p[3];
    const std::string& precision = p[4];
    const std::string& charset = p[5];
    // "16,1,-2,8,18,," is a BIGINT by its code, but its subtype 1 and scale 2 make it
    // "NUMERIC(18,2)". "8,0,0,4,0,," has neither and stays an INTEGER.
    const bool exact = (type == 7 || type == 8 || type == 16 || type == 26) && (sub != 0 || scale);
    // A code that no branch knows gives "typ " and the number, so that a difference between two
    // unknown types can still be seen.
    std::string text;
    if (exact)
        text = std::string(sub == 2 ? "DECIMAL(" : "NUMERIC(") + precision + "," +
               std::to_string(scale) + ")";
    else if (type == 14 || type == 37 || type == 40)
        text = std::string(type == 14   ? "CHAR("
                           : type == 37 ? "VARCHAR("
                                        : "CSTRING(") +
               length + ")";
    else if (type == 261)
        text = "BLOB SUB_TYPE " + std::to_string(sub);
    else
        text = PlainTypeName(type).value_or("typ " + p[0]);
    // The script fills this field only for character types and text BLOBs.
    if (!charset.empty())
        text += " CHARACTER SET " + charset;
    // Has to stay the last word of the text: CameBack looks for it right before the arrow.
    if (p[6] == "IDENTITY")
        text += " IDENTITY";
    return text;
}

// Gives the first table, in the order of the list, that has both an ALWAYS and a BY DEFAULT
// identity column, or an empty string when there is none.
std::string TableOfBothIdentities(const std::vector<MetadataObject>& objects) {
    std::map<std::string, int> kinds; // by table: 1 ALWAYS, 2 BY DEFAULT
    for (const auto& o : objects)
        if (o.type == Type::Column && o.attribute == "IDENTITY") {
            int& seen = kinds[o.table];
            // One bit for each type: an ALWAYS column makes 1, a BY DEFAULT column of the same
            // table then makes 1 | 2 = 3. Two columns of the same type leave the number as it was.
            // A table not seen before starts at 0.
            seen |= o.detail.rfind("ALWAYS", 0) == 0 ? 1 : 2;
            if (seen == 3)
                return o.table;
        }
    return {};
}

// Puts `values` in place of the generator values that the source's own script read. Without
// `values` both lists lose theirs, and generators are then compared without their values.
void TakeGeneratorValues(std::vector<MetadataObject>& source, std::vector<MetadataObject>& result,
                         const std::optional<std::map<std::string, long long>>& values) {
    const auto isValue = [](const MetadataObject& o) {
        return o.type == Type::Generator && o.attribute == "VALUE";
    };
    // Done in either case: a value left here would have the same key as the one added below, and
    // CompareMetadata keeps the first of two.
    std::erase_if(source, isValue);
    if (!values) {
        std::erase_if(result, isValue);
        return;
    }
    // Gathered apart, because adding to `source` while the loop walks it could invalidate its
    // iterators.
    std::vector<MetadataObject> said;
    // Goes by the generators that the source has, so a name found only in `values` is ignored. A
    // generator that `values` does not name gets no VALUE row, and its value in the result is then
    // not compared, as attributes are compared from the source's side.
    for (const auto& o : source)
        if (o.type == Type::Generator && o.attribute.empty())
            if (const auto v = values->find(o.name); v != values->end())
                said.push_back({Type::Generator, o.name, {}, std::to_string(v->second), "VALUE"});
    source.insert(source.end(), said.begin(), said.end());
}

// Reads the DDL rows of Attributes30Script, so a list read with a kit before 3.0 gives none.
std::vector<NamedObject> DdlTriggers(const std::vector<MetadataObject>& objects) {
    std::vector<NamedObject> triggers;
    for (const auto& o : objects)
        if (o.type == Type::Trigger && o.attribute == "DDL")
            triggers.push_back({o.type, o.name, {}});
    return triggers;
}

// Reads the WHERE rows of Attributes50Script, so a list read with a kit before 5.0 gives none.
std::vector<NamedObject> PartialIndices(const std::vector<MetadataObject>& objects) {
    std::vector<NamedObject> indices;
    for (const auto& o : objects)
        if (o.type == Type::Index && o.attribute == "WHERE")
            indices.push_back({o.type, o.name, o.table});
    return indices;
}

// Reads the two lists without changing them. The findings come out as losses by kind, changes,
// lost attributes, objects that came back as others, and additions, each only if it has something
// to tell.
MetadataDifference CompareMetadata(const std::vector<MetadataObject>& source,
                                   const std::vector<MetadataObject>& result) {
    // The maps point into the two vectors, which must not change while they are in use. What is
    // returned holds copies made by Named. Of two rows with the same key the first is kept.
    std::map<Key, const MetadataObject*> theirs, ours;
    for (const auto& o : source)
        theirs.emplace(KeyOf(o), &o);
    for (const auto& o : result)
        ours.emplace(KeyOf(o), &o);
    MetadataDifference d;
    std::map<int, Finding> lost; // by kind, in the order of Rank
    Finding changed{Finding::Kind::Changed, {}, {}, {}, 0, {}, {}};
    Finding added{Finding::Kind::Added, {}, {}, {}, 0, {}, {}};
    // A table that is gone takes its columns, indices, constraints and grants with it: the
    // table is named, not each of them.
    const std::set<std::string> lostTables = LostTables(theirs, ours);
    Finding lostAttributes{Finding::Kind::LostAttributes, {}, {}, {}, 0, {}, {}};
    // The map is sorted by rank, table and name, so the objects within a finding come in that
    // order, whatever the order of the script's rows.
    for (const auto& [key, o] : theirs) {
        const auto found = ours.find(key);
        // Attributes are dealt with apart and left here, or one that is missing would be named
        // below as a lost object.
        if (!o->attribute.empty()) {
            CompareAttribute(*o, found == ours.end() ? nullptr : found->second, ours, lostTables,
                             lostAttributes, changed);
            continue;
        }
        if (found == ours.end()) {
            if (o->type != Type::Table && lostTables.count(o->table))
                continue;
            // Tables and columns hold the rows' data, so their loss is also listed on its own,
            // besides the finding for their kind.
            if (o->type == Type::Table || o->type == Type::Column)
                d.lostData.push_back(Named(*o));
            // The first loss of a kind makes its group; later ones find it there.
            auto& f = lost.try_emplace(std::get<0>(key),
                                       Finding{Finding::Kind::Lost, {}, {}, {}, 0, {}, {}})
                          .first->second;
            f.objects.push_back(Named(*o));
            ++f.count;
        } else if (o->type == Type::Column && o->detail != found->second->detail) {
            // Only columns are compared by detail: in the rows of the other objects that part is
            // empty.
            changed.objects.push_back(Named(*o));
            // For a column that was INT128 and is now BIGINT this gives "INT128 → BIGINT".
            changed.names.push_back(ColumnTypeText(o->detail) + " → " +
                                    ColumnTypeText(found->second->detail));
            ++changed.count;
        }
    }
    // Has to be complete before the next two steps, since both take objects out of it.
    AddNew(ours, theirs, added);
    // Has to run before CameBack, which would otherwise take these functions and packages as
    // having come back as whatever else is new.
    std::map<int, Finding> withoutCode = LostWithTheirCode(lost, added, lostAttributes);
    Finding cameBack = CameBack(lost, changed, added);
    for (auto& [rank, f] : withoutCode) {
        // Now that CameBack is done, the losses set aside go back among the others. CameBack may
        // have removed the group of this rank, so it is made again where needed.
        auto& into = lost.try_emplace(rank, Finding{Finding::Kind::Lost, {}, {}, {}, 0, {}, {}})
                         .first->second;
        for (auto& o : f.objects)
            into.objects.push_back(std::move(o));
        into.count += f.count;
    }
    // The map runs by rank, so tables come first, then columns, then the rest.
    for (auto& [rank, f] : lost)
        d.findings.push_back(std::move(f));
    if (changed.count > 0)
        d.findings.push_back(std::move(changed));
    if (lostAttributes.count > 0)
        d.findings.push_back(std::move(lostAttributes));
    if (cameBack.count > 0)
        d.findings.push_back(std::move(cameBack));
    // The steps above may have emptied it, with the count brought down to 0, and then it is left
    // out.
    if (added.count > 0)
        d.findings.push_back(std::move(added));
    return d;
}

} // namespace odslift
