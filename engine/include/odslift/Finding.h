// What the target will do differently with a converted database, as data: the findings that
// each front end words in its own language.
#pragma once

#include <string>
#include <vector>

namespace odslift {

// A named object of the result: what it is, and for an index its table.
struct NamedObject {
    enum class Type {
        Procedure,
        Trigger,
        Function,
        Index,
        Table,
        Column,
        Parameter,
        View,
        Package,
        Generator,
        Exception,
        Domain,
        Constraint, // named with its table
        Role,
        Grant,    // named as "SELECT ON T TO U"
        Database, // the database itself (its default SQL SECURITY, its LINGER)
        Collation // a collation of the database's own
    } type;
    std::string name;
    std::string table; // an index's or a column's table, a parameter's procedure
};

struct Finding {
    enum class Kind {
        ExternalFunctions, // UDFs, which the target does not call by default
        InvalidObjects,    // procedures, triggers, functions whose BLR the target marks invalid
        InactiveIndices,   // indices of user tables left inactive
        RestoreWarnings,   // the restore's own "warning" lines
        Dialect1,          // a dialect 1 database on a target that keeps it for compatibility only
        ReservedNames,     // tables, columns, procedures, parameters named with a reserved word
        NotQueried,        // the result could not be asked: nothing above is established
        // After a database went down a generation, its result against the source's metadata:
        Lost,           // objects of one kind that the result lacks
        Changed,        // columns whose type changed: `names` holds "old → new" for each object
        LostAttributes, // what an object of the result lacks: `names` holds it for each object
        CameBackAs,     // objects lost (`objects`) while others appeared (`became`)
        Added           // objects of the result that the source did not have
    };
    Kind kind;
    std::vector<std::string> names;   // external functions (the first few), warning lines
    std::vector<std::string> modules; // external functions: their libraries
    std::vector<NamedObject> objects; // invalid objects, inactive indices, a UDF's callers
    int count = 0;                    // how many in all (names may hold only the first few)
    std::string detail;               // NotQueried: why
    std::vector<NamedObject> became;  // CameBackAs: what appeared in the lost objects' place
};

// The words of one language for what findings name (each front end has its own).
struct ObjectWords {
    const char* procedure;
    const char* trigger;
    const char* function;
    const char* table;     // "I (table T)"
    const char* column;    // "column C (table T)"
    const char* parameter; // "parameter A (procedure P)"
    const char* view;
    const char* package;
    const char* generator;
    const char* exception;
    const char* domain;
    const char* constraint; // "constraint K (table T)"
    const char* role;
    const char* grant;
    const char* database; // the database itself, named alone
    const char* collation;
};
// "procedure P_ABS", "T_S (table T)", "column C (table T)": the objects in those words.
std::vector<std::string> ObjectNames(const std::vector<NamedObject>& objects, const ObjectWords& w);
// "A, B, C".
std::string Joined(const std::vector<std::string>& names);
// "A, B, C" of the first few, and ", …" when there are more.
std::string Listed(const std::vector<std::string>& names, int count);

} // namespace odslift
