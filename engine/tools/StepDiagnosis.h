// What gbak and the command interpreter said of a step: the backup's own error lines, the tools'
// reason for a failure, the object a restore was at, its warnings, a type it did not understand
// and a tool that did not start.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace odslift {

// The lines that a gbak status file marks as errors ("gbak: ERROR:..."), without that mark and
// the blanks after it; the verbose progress lines are left out. Empty when the file is missing.
std::vector<std::string> BackupErrorLines(const std::string& statusFile);

// The tools' own reason for a failure, from the last of their output: the first line that they
// mark as an error (the text after "ERROR:"), else their last line that is not blank; empty
// when they printed nothing.
std::string ToolsOwnReason(const std::string& output);
// What a verbose restore was at when it met its first error: its last "restoring <what>" line
// of an object of its own before it ("stored procedure P_ILE", "data for table T"), split into
// gbak's word
// for the kind and the name; none when the output has no error, no such line, or one of a kind
// that gbak's own words name (a file).
struct RestoringObject {
    std::string kind; // "procedure", "index", "data for table", "column", ...
    std::string name;
};
std::optional<RestoringObject> RestoringAtError(const std::string& output);

// The type's name in "data type N not understood", which a gbak says of a type its version does
// not have (N is the type's code in BLR); none for another line or a code not known here.
std::optional<std::string> TypeNotUnderstood(const std::string& line);

// The tool of `tools` that the interpreter could not start: the one it names as not found
// ("'3_0/bin/gbak50' is not recognized as an internal or external command", as cmd.exe and
// odslift-cmd say it), or, with the interpreter's status for that, the one that is gone now.
// Empty when every tool started.
std::string ToolThatDidNotStart(const std::vector<std::string>& tools, const std::string& output,
                                int exitStatus);

// Whether a tool's output marks an error ("ERROR:" of gbak and isql).
bool SaysError(const std::string& output);

// Whether the system told a tool that the disk is full.
bool SaysNoSpace(const std::string& output);

// Whether a restore failed on a name longer than its version's catalogue holds (a truncation).
bool SaysNameTruncated(const std::string& output);

// Whether gbak's reason (ToolsOwnReason) is that it cannot read compiled code ("invalid request
// BLR"), which an older version's restore says of code a newer version compiled.
bool SaysCodeNotUnderstood(const std::string& reason);

// What an older gbak says where the source's triggers on DDL statements are met: their type's
// number out of its range, as it writes triggers.
bool SaysDdlTriggerFailure(const std::string& output);

// What 4.0's gbak says where 5.0's backup holds a partial index: a string truncated, a record
// length it did not expect, or "invalid metadata" with the switch it suggests.
bool SaysPartialIndexFailure(const std::string& output);

// The first `most` error lines of a tool's output, without their mark ("ERROR:") and gbak's
// "Exiting before completion", joined by " / ".
std::string ErrorLinesJoined(const std::string& output, int most);

// The restore's own warning lines in its output ("gbak: WARNING:...", "gbak: warning -- ..."):
// one line for each warning, its continuation lines left out; "do not recognize ... --
// continuing" with what the restore was at.
std::vector<std::string> RestoreWarningLines(const std::string& output);

// The same, read as the output arrives: pieces of any size, in the system's "ANSI" code page
// (a line cut between two pieces is read whole), and Lines() once it has ended.
class RestoreWarnings {
public:
    void Feed(std::string_view output);
    std::vector<std::string> Lines();

private:
    void Line(std::string_view line);
    std::string partial_;   // a line not yet ended
    std::string restoring_; // the last "restoring <kind> <name>" line's object, as it came
    std::vector<std::string> found_;
};

} // namespace odslift
