// What a database that went down a generation left behind: the user objects of the result held
// against those of the source, by kind. The source's side is read from a metadata-only copy of
// it, made by the source version's own backup and restore (nothing attaches to the source but
// that backup); the result's by the target's isql. A table or a column that did not come back
// fails the database; everything else lost, changed or new is a warning with the names.
#pragma once

#include "checks/Findings.h"
#include "odslift/Types.h"
#include "odslift/Versions.h"

#include <string>
#include <vector>

namespace odslift {

// One user object as the metadata script lists it: its kind, its name ("PKG.F" for a package's
// member), its table (a column's, an index's, a constraint's, a grant's object) and what is
// compared of it (a column's type).
struct MetadataObject {
    NamedObject::Type type;
    std::string name;
    std::string table;
    std::string detail;
    // A row of one attribute of the object ("SQL SECURITY", "IDENTITY", "WHERE", "PSQL", ...),
    // whose value is `detail`; empty for the object's own row.
    std::string attribute;
};

// The script that lists the user objects of a database, for the isql of `kit`: rows
// "M KIND|name|table|detail" beside the first row that every attached database gives.
std::string MetadataScriptText(Kit kit);

// The objects in isql's output of that script.
std::vector<MetadataObject> ReadMetadata(const LineList& lines);

// A column type as the script gives it ("8|0|0|4|0||" ...) in the words of SQL ("INTEGER",
// "NUMERIC(18,2)", "VARCHAR(60) CHARACTER SET WIN1250", "INTEGER IDENTITY").
std::string ColumnTypeText(const std::string& detail);

struct MetadataDifference {
    // Tables and columns of the source that the result lacks: the database fails.
    std::vector<NamedObject> lostData;
    // The warnings: one for each kind of object lost, the columns whose type changed, and the
    // objects new in the result (what came back as another kind), with the names.
    std::vector<Finding> findings;
};
MetadataDifference CompareMetadata(const std::vector<MetadataObject>& source,
                                   const std::vector<MetadataObject>& result);

} // namespace odslift
