// What the target Firebird will do differently with a converted database: read once from the
// result by the target's own isql (never from the source) after a restore that ended well, and
// from the restore's own warnings. Each finding is a warning: the database stays converted.
// The findings carry their data; each front end words them (the log in Polish, the batch's
// report in English).
#pragma once

#include "CommandRunner.h"
#include "Types.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift {

// A named object of the result: what it is, and for an index its table.
struct TNamedObject {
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
        Grant // named as "SELECT ON T TO U"
    } type;
    std::string name;
    std::string table; // an index's or a column's table, a parameter's procedure
};

struct TFinding {
    enum class Kind {
        ExternalFunctions, // UDFs, which the target does not call by default
        InvalidObjects,    // procedures, triggers, functions whose BLR the target marks invalid
        InactiveIndices,   // indices of user tables left inactive
        RestoreWarnings,   // the restore's own "warning" lines
        Dialect1,          // a dialect 1 database on a target that keeps it for compatibility only
        ReservedNames,     // tables, columns, procedures, parameters named with a reserved word
        NotQueried,        // the result could not be asked: nothing above is established
        // After a database went down a generation, its result against the source's metadata:
        Lost,       // objects of one kind that the result lacks
        Changed,    // columns whose type changed: `names` holds "old → new" for each object
        CameBackAs, // objects lost (`objects`) while others appeared (`became`)
        Added       // objects of the result that the source did not have
    };
    Kind kind;
    std::vector<std::string> names;    // external functions (the first few), warning lines
    std::vector<std::string> modules;  // external functions: their libraries
    std::vector<TNamedObject> objects; // invalid objects, inactive indices, a UDF's callers
    int count = 0;                     // how many in all (names may hold only the first few)
    std::string detail;                // NotQueried: why
    std::vector<TNamedObject> became;  // CameBackAs: what appeared in the lost objects' place
};

// The words of one language for what findings name (each front end has its own).
struct TObjectWords {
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
};
// "procedure P_ABS", "T_S (table T)", "column C (table T)": the objects in those words.
std::vector<std::string> ObjectNames(const std::vector<TNamedObject>& objects,
                                     const TObjectWords& w);
// "A, B, C".
std::string Joined(const std::vector<std::string>& names);
// "A, B, C" of the first few, and ", …" when there are more.
std::string Listed(const std::vector<std::string>& names, int count);

// The restore's own warning lines in its output ("gbak: WARNING:...", "gbak: warning -- ..."):
// one line for each warning, its continuation lines left out.
std::vector<std::string> RestoreWarningLines(const std::string& output);

// What one isql run on a result printed, for the parts of a script that read their own rows.
struct TIsqlAnswer {
    bool started = false;
    bool stopped = false; // ended by a stop asked for: what it printed says nothing of the result
    int exitStatus = 0;
    TLineList lines;
};

// The first message of isql's own in `lines` (an error, a warning) with its "-" lines, its
// cause rather than "Statement failed, SQLSTATE = …": every row of the program's scripts is a
// one-letter name, a blank and its value.
std::string FirstMessageLine(const TLineList& lines);

// Whether the run shows that isql could not attach to its database at all: it started, was not
// stopped, failed, and printed none of the scripts' rows (each script that asks a result begins
// with one that every attached database gives).
bool AttachFailed(const TIsqlAnswer& answer);

// The isql of `kit` running the script file `script` on `database`, what it printed captured.
TIsqlAnswer RunIsqlScript(TCommandRunner& runner, Kit kit, const std::string& script,
                          const std::string& database);
// Why isql gave no answer to read (it did not start, was stopped, failed), with its first
// message; empty when it answered.
std::string IsqlFailure(const TIsqlAnswer& answer);
// The values of a row of the program's scripts named `name` ("R    KIND|name|more"), split at
// '|'; nothing when `line` is no such row.
std::optional<std::vector<std::string>> ScriptRow(const std::string& line, char name);

// The findings' script for `target`: its rows are "R" lines, so it can run in one isql with
// other scripts whose rows are named otherwise.
std::string FindingsScriptText(TargetVersion target);

// The query of a run's results for one target. Writes its script to a temporary file of its own,
// removed with this object.
class TFindingsQuery {
public:
    TFindingsQuery(TCommandRunner& runner, TargetVersion target);
    TFindingsQuery(const TFindingsQuery&) = delete;
    TFindingsQuery& operator=(const TFindingsQuery&) = delete;
    ~TFindingsQuery();

    // Runs the script on the result at `database` (the restore's file); Read words it.
    TIsqlAnswer Run(const std::string& database);
    // Asks the result at `database` and adds what the restore printed.
    std::vector<TFinding> Ask(const std::string& database,
                              const std::vector<std::string>& restoreWarnings) {
        return Read(Run(database), restoreWarnings);
    }
    // The same from an isql run that held the findings' script among others.
    std::vector<TFinding> Read(const TIsqlAnswer& answer,
                               const std::vector<std::string>& restoreWarnings) const;

private:
    TCommandRunner& runner_;
    TargetVersion target_;
    std::string script_;
};

// What the script's output says, for `target` (the part without tools).
std::vector<TFinding> ReadFindings(const TLineList& lines, TargetVersion target);

// The log's words (FindingMessages.cpp): one line per finding.
std::string FindingText(const TFinding& f, TargetVersion target);
// Objects in the log's words: "kolumna SALDO (tabela KONTA), tabela FAKTURY".
std::string ObjectsText(const std::vector<TNamedObject>& objects);
// Why a database that lost tables or columns on its way down failed, in the log's words.
std::string LostDataReason(const std::vector<TNamedObject>& lost, TargetVersion target);
// The summary's words (FindingMessages.cpp): short, one for each finding of a database's line.
std::string FindingSummaryText(const TFinding& f);

} // namespace odslift
