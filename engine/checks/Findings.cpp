/*
 * Asks a converted database, through an isql script, about objects that its target Firebird may
 * treat differently, and turns the printed rows into findings. FindingsScriptText puts the script
 * together from the parts that the target's catalogue can answer, and FindingsQuery keeps it in a
 * temporary file for as long as the object lives. Run gives back isql's answer, Read checks it for
 * failure, and ReadFindings sorts its rows through FindingRows. The rows are gathered alike for
 * every target; only at the end does the target's row decide whether external functions and
 * dialect 1 are reported.
 */
#include "checks/Findings.h"

#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/TextUtil.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "words/Messages.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace odslift {
namespace {

// One row per line of isql's list output, "R    KIND|name|more", in every dialect (single quotes
// are strings in both). The engine's own objects are left out.
constexpr const char* BaseScript =
    "-- odslift: findings\n"
    "SET LIST ON;\n"
    "SELECT 'ok' AS A FROM RDB$DATABASE;\n"
    "SELECT 'BADP|' || TRIM(RDB$PROCEDURE_NAME) AS R FROM RDB$PROCEDURES\n"
    "  WHERE RDB$VALID_BLR = 0 AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'BADT|' || TRIM(RDB$TRIGGER_NAME) AS R FROM RDB$TRIGGERS\n"
    "  WHERE RDB$VALID_BLR = 0 AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'IDX|' || TRIM(I.RDB$INDEX_NAME) || '|' || TRIM(I.RDB$RELATION_NAME) AS R\n"
    "  FROM RDB$INDICES I JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME = I.RDB$RELATION_NAME\n"
    "  WHERE COALESCE(I.RDB$INDEX_INACTIVE, 0) <> 0 AND COALESCE(T.RDB$SYSTEM_FLAG, 0) <> 1\n"
    "  ORDER BY 1;\n"
    "SELECT 'DIALECT|' || CAST(MON$SQL_DIALECT AS VARCHAR(2)) AS R FROM MON$DATABASE;\n";

// Since 3.0 functions have an engine (a UDR or PSQL) or none (a UDF), and PSQL functions have
// BLR of their own.
constexpr const char* FunctionsScript =
    "SELECT 'UDF|' || TRIM(RDB$FUNCTION_NAME) || '|' || TRIM(RDB$MODULE_NAME) AS R\n"
    "  FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME IS NOT NULL AND RDB$ENGINE_NAME IS NULL\n"
    "  AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT DISTINCT 'USE|' || COALESCE((SELECT FIRST 1 IIF(R.RDB$VIEW_BLR IS NULL,\n"
    "    '3|' || TRIM(RF.RDB$FIELD_NAME) || '|' || TRIM(RF.RDB$RELATION_NAME),\n"
    "    '1|' || TRIM(RF.RDB$RELATION_NAME))\n"
    "    FROM RDB$RELATION_FIELDS RF JOIN RDB$RELATIONS R\n"
    "    ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME WHERE D.RDB$DEPENDENT_TYPE = 3\n"
    "    AND RF.RDB$FIELD_SOURCE = D.RDB$DEPENDENT_NAME),\n"
    "  CAST(D.RDB$DEPENDENT_TYPE AS VARCHAR(4)) || '|' || TRIM(D.RDB$DEPENDENT_NAME)) AS R\n"
    "  FROM RDB$DEPENDENCIES D JOIN RDB$FUNCTIONS F\n"
    "  ON F.RDB$FUNCTION_NAME = D.RDB$DEPENDED_ON_NAME AND F.RDB$PACKAGE_NAME IS NULL\n"
    "  WHERE D.RDB$DEPENDED_ON_TYPE = 15 AND F.RDB$MODULE_NAME IS NOT NULL\n"
    "  AND F.RDB$ENGINE_NAME IS NULL AND COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'BADF|' || TRIM(RDB$FUNCTION_NAME) AS R FROM RDB$FUNCTIONS\n"
    "  WHERE RDB$VALID_BLR = 0 AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n";

// Since 5.0 the server lists the words it reserves.
constexpr const char* KeywordsScript =
    "SELECT 'KW|T|' || TRIM(R.RDB$RELATION_NAME) AS R FROM RDB$RELATIONS R\n"
    "  JOIN RDB$KEYWORDS K ON K.RDB$KEYWORD_NAME = R.RDB$RELATION_NAME AND K.RDB$KEYWORD_RESERVED\n"
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'KW|C|' || TRIM(F.RDB$FIELD_NAME) || '|' || TRIM(F.RDB$RELATION_NAME) AS R\n"
    "  FROM RDB$RELATION_FIELDS F JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = "
    "F.RDB$RELATION_NAME\n"
    "  JOIN RDB$KEYWORDS K ON K.RDB$KEYWORD_NAME = F.RDB$FIELD_NAME AND K.RDB$KEYWORD_RESERVED\n"
    "  WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'KW|P|' || TRIM(P.RDB$PROCEDURE_NAME) AS R FROM RDB$PROCEDURES P\n"
    "  JOIN RDB$KEYWORDS K ON K.RDB$KEYWORD_NAME = P.RDB$PROCEDURE_NAME AND "
    "K.RDB$KEYWORD_RESERVED\n"
    "  WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n"
    "SELECT 'KW|A|' || TRIM(A.RDB$PARAMETER_NAME) || '|' || TRIM(A.RDB$PROCEDURE_NAME) AS R\n"
    "  FROM RDB$PROCEDURE_PARAMETERS A\n"
    "  JOIN RDB$KEYWORDS K ON K.RDB$KEYWORD_NAME = A.RDB$PARAMETER_NAME AND "
    "K.RDB$KEYWORD_RESERVED\n"
    "  WHERE COALESCE(A.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1;\n";

// How many external functions are kept by name; the count goes on past it.
constexpr std::size_t FirstFew = 5;

} // namespace

namespace {

// The findings as the script's rows fill them.
struct FindingRows {
    // The four findings start with a count of 0, and ReadFindings passes on only those whose count
    // has grown.
    Finding udf_{Finding::Kind::ExternalFunctions, {}, {}, {}, 0, {}, {}};
    Finding invalid_{Finding::Kind::InvalidObjects, {}, {}, {}, 0, {}, {}};
    Finding indices_{Finding::Kind::InactiveIndices, {}, {}, {}, 0, {}, {}};
    Finding reserved_{Finding::Kind::ReservedNames, {}, {}, {}, 0, {}, {}};
    bool dialect1_ = false;

    // One row: "KIND|name|more|of".
    void Add(const std::vector<std::string>& parts) {
        // The row must have at least one part. The others may be missing and are then read as
        // empty.
        const std::string& kind = parts[0];
        // What a part means depends on the kind: "USE|3|TOTAL|ORDERS" gives name "3" (the
        // dependent's type), more "TOTAL" and of "ORDERS", while "IDX|IX_A|ORDERS" gives the index
        // as name and its table as more.
        const std::string name = parts.size() > 1 ? parts[1] : std::string();
        const std::string more = parts.size() > 2 ? parts[2] : std::string();
        const std::string of = parts.size() > 3 ? parts[3] : std::string();
        if (kind == "UDF") {
            // With seven functions the count ends at 7 and names holds the first five.
            if (++udf_.count <= static_cast<int>(FirstFew))
                udf_.names.push_back(name);
            // Each module is listed once, in the order in which the rows first name it.
            if (std::find(udf_.modules.begin(), udf_.modules.end(), more) == udf_.modules.end())
                udf_.modules.push_back(more);
        } else if (kind == "USE") {
            // A computed column is named by its field and table, or its view: its own name is
            // the engine's RDB$n.
            udf_.objects.push_back({UserType(name), more, name == "3" ? of : std::string()});
        } else if (kind == "BADP" || kind == "BADT" || kind == "BADF") {
            // Procedures, triggers and functions with invalid BLR share one finding; the object's
            // type tells them apart.
            ++invalid_.count;
            invalid_.objects.push_back({InvalidType(kind), name, {}});
        } else if (kind == "IDX") {
            ++indices_.count;
            indices_.objects.push_back({NamedObject::Type::Index, name, more});
        } else if (kind == "KW" && parts.size() > 2) {
            // Here the first part after the kind is a letter: "KW|C|ORDER|SALES" is the column
            // ORDER of the table SALES, and "KW|T|ORDER" a table, with `of` left empty.
            ++reserved_.count;
            reserved_.objects.push_back({KeywordType(name), more, of});
        } else if (kind == "DIALECT") {
            dialect1_ = name == "1";
        }
    }

private:
    using Type = NamedObject::Type;
    // RDB$DEPENDENT_TYPE: 1 a view, 2 a trigger, 3 a computed column, 5 a procedure, 15 a
    // function.
    static Type UserType(const std::string& dependentType) {
        // The script also gives 1 for a computed expression that belongs to a view, so that the
        // view is named and not its column. A type without a test here counts as a function.
        if (dependentType == "1")
            return Type::View;
        if (dependentType == "2")
            return Type::Trigger;
        if (dependentType == "3")
            return Type::Column;
        return dependentType == "5" ? Type::Procedure : Type::Function;
    }
    static Type InvalidType(const std::string& kind) {
        if (kind == "BADP")
            return Type::Procedure;
        return kind == "BADT" ? Type::Trigger : Type::Function;
    }
    // A reserved word names a table (T), a column (C), a procedure (P) or a parameter.
    static Type KeywordType(const std::string& what) {
        if (what == "T")
            return Type::Table;
        if (what == "C")
            return Type::Column;
        return what == "P" ? Type::Procedure : Type::Parameter;
    }
};

} // namespace

// The findings come out in a fixed order, whatever the order of the rows: external functions,
// invalid objects, inactive indices, reserved names, dialect.
std::vector<Finding> ReadFindings(const LineList& lines, TargetVersion target) {
    FindingRows rows;
    for (const auto& line : lines)
        if (const auto parts = ScriptRow(line, 'R'))
            rows.Add(*parts);
    Finding& udf = rows.udf_;
    Finding& invalid = rows.invalid_;
    Finding& indices = rows.indices_;
    Finding& reserved = rows.reserved_;
    const bool dialect1 = rows.dialect1_;
    // The target's value is the index into Targets, so that table has to keep the order of
    // TargetVersion.
    const TargetRow& row = Targets[static_cast<std::size_t>(target)];
    std::vector<Finding> findings;
    // USE rows add objects but do not count, so without a UDF row there is no such finding, even
    // if something is listed as a user.
    if (udf.count > 0 && row.udfOffByDefault)
        findings.push_back(std::move(udf));
    if (invalid.count > 0)
        findings.push_back(std::move(invalid));
    if (indices.count > 0)
        findings.push_back(std::move(indices));
    if (reserved.count > 0)
        findings.push_back(std::move(reserved));
    // There is no object to name here; the count of 1 stands for the database itself.
    if (dialect1 && row.dialect1ForCompatibility)
        findings.push_back({Finding::Kind::Dialect1, {}, {}, {}, 1, {}, {}});
    return findings;
}

// BaseScript has to come first: its SET LIST ON also holds for the parts added after it, whose
// rows are read as "R" lines. The other parts are added only where the target's catalogue has the
// columns and tables they ask for.
std::string FindingsScriptText(TargetVersion target) {
    std::string text = BaseScript;
    if (RowOf(target).functionsHaveEngines)
        text += FunctionsScript;
    if (RowOf(target).listsKeywords)
        text += KeywordsScript;
    return text;
}

// The script is written once, here, and every Run of this object uses the same file.
FindingsQuery::FindingsQuery(CommandRunner& runner, TargetVersion target)
    : runner_(runner), target_(target),
      script_(detail::WriteTemporaryScript(FindingsScriptPrefix, FindingsScriptText(target))) {}

// The file goes with the object. That is why the class cannot be copied: two objects would share
// one path, and the first to go would take the script from the other.
FindingsQuery::~FindingsQuery() {
    platform::RemoveFile(script_);
}

// The isql is that of the target's kit, as the script asks for columns that an older server may
// not know.
IsqlAnswer FindingsQuery::Run(const std::string& database) {
    return RunIsqlScript(runner_, KitOfTarget(target_), script_, database);
}

std::vector<Finding> FindingsQuery::Read(const IsqlAnswer& answer,
                                         const std::vector<std::string>& restoreWarnings) const {
    std::vector<Finding> findings;
    // When isql failed, its rows are not read at all, so that half an answer does not pass for a
    // full one. The one finding made instead has a count of 0 and the reason in detail.
    if (std::string why = IsqlFailure(answer); !why.empty()) {
        Finding f{Finding::Kind::NotQueried, {}, {}, {}, 0, {}, {}};
        f.detail = std::move(why);
        findings.push_back(std::move(f));
    } else {
        findings = ReadFindings(answer.lines, target_);
    }
    // The restore's warnings are added whether or not the query succeeded, since they do not come
    // from it.
    if (!restoreWarnings.empty()) {
        Finding w{Finding::Kind::RestoreWarnings, {}, {}, {}, 0, {}, {}};
        w.count = static_cast<int>(restoreWarnings.size());
        // Only the first warning's text is kept: twelve warnings give a count of 12 and one name.
        w.names.push_back(restoreWarnings.front());
        findings.push_back(std::move(w));
    }
    return findings;
}

} // namespace odslift
