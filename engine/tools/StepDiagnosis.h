// What a finished or about-to-start conversion step can tell about itself without running a
// tool: the backup's own error lines, and whether a database is marked read-only inside
// Firebird.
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

// Whether the header page of a database marks it read-only inside Firebird; empty when the
// file holds no header page that this program knows.
std::optional<bool> MarkedReadOnly(const std::string& path);

// What an ODS 13 database file says of the other files that belong to it, read from its own
// pages as a copy reads them (never attached to): the continuation files its header names, the
// state nbackup -L leaves (its changes go to a .delta file), whether it is itself a shadow, and
// whether its table of files (RDB$FILES, relation 10) holds a row on any of its data pages:
// secondary files or shadows, which the header does not list. Every such file is named by an
// absolute path inside the database, so whatever attaches to a copy of it writes them.
struct DatabaseFiles {
    bool read = false; // an ODS 13 header was read; nothing below is known otherwise
    std::vector<std::string> continuation;
    bool backupLocked = false;
    bool isShadow = false;
    bool filesListed = false;
    bool SingleFile() const {
        return read && continuation.empty() && !backupLocked && !isShadow && !filesListed;
    }
};
DatabaseFiles FilesOfDatabase(const std::string& path);

// The restore's own warning lines in its output ("gbak: WARNING:...", "gbak: warning -- ..."):
// one line for each warning, its continuation lines left out.
std::vector<std::string> RestoreWarningLines(const std::string& output);

} // namespace odslift
