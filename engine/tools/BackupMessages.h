// What a backup wrote in its message file (gbak's verbose lines): each table's rows and each
// generator's value, in the words of every version from 2.5 to 5.0.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace odslift {

// A table's rows as the backup wrote them, by table name, read from the backup's message file
// (its verbose output); nothing when the file holds no counts (another language, no -v).
std::optional<std::map<std::string, long long>> BackupRowCounts(const std::string& messageFile);

// Each generator's value as the backup wrote it ("gbak:    writing generator G value 10"), by
// name; nothing when the file cannot be read or names no generator's value.
std::optional<std::map<std::string, long long>>
BackupGeneratorValues(const std::string& messageFile);

} // namespace odslift
