// What isql printed when it ran one of the program's scripts: whether it answered, its own
// first message where it did not, and the script's rows, each a one-letter name, a blank and
// its value.
#pragma once

#include "odslift/Types.h"
#include "tools/CommandRunner.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift {

// What one isql run on a result printed, for the parts of a script that read their own rows.
struct IsqlAnswer {
    bool started = false;
    bool stopped = false; // ended by a stop asked for: what it printed says nothing of the result
    int exitStatus = 0;
    LineList lines;
};

// The first message of isql's own in `lines` (an error, a warning) with its "-" lines, its
// cause rather than "Statement failed, SQLSTATE = …": every row of the program's scripts is a
// one-letter name, a blank and its value.
std::string FirstMessageLine(const LineList& lines);

// Whether the run shows that isql could not attach to its database at all: it started, was not
// stopped, failed, and printed none of the scripts' rows (each script that asks a result begins
// with one that every attached database gives).
bool AttachFailed(const IsqlAnswer& answer);

// The isql of `kit` running the script file `script` on `database`, what it printed captured.
IsqlAnswer RunIsqlScript(CommandRunner& runner, Kit kit, const std::string& script,
                         const std::string& database);
// Why isql gave no answer to read (it did not start, was stopped, failed), with its first
// message; empty when it answered.
std::string IsqlFailure(const IsqlAnswer& answer);
// The values of a row of the program's scripts named `name` ("R    KIND|name|more"), split at
// '|'; nothing when `line` is no such row.
std::optional<std::vector<std::string>> ScriptRow(const std::string& line, char name);

} // namespace odslift
