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

// Whether the header page of a database marks it read-only inside Firebird; empty when the
// file holds no header page that this program knows.
std::optional<bool> MarkedReadOnly(const std::string& path);

// A size for people: "12.3 MB".
std::string Megabytes(long long bytes);

} // namespace odslift
