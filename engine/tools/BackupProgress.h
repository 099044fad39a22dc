// Where a backup is, from its own verbose lines as they reach its message file: the tables its
// metadata names, then the table whose data it writes, then the end, after which the restore
// builds its indices.
#pragma once

#include "odslift/IEngineHost.h"

#include <string>

namespace odslift {

class BackupProgress {
public:
    explicit BackupProgress(std::string messageFile = {}) : file_(std::move(messageFile)) {}

    // Reads what the backup added to its file since the last call.
    void Update();
    // Reads `text` as the next part of the file (Update's work, without the file).
    void Feed(const std::string& text);
    // The table whose data it writes, or its end.
    BackupPhase Phase() const;

private:
    void Line(const std::string& line);

    std::string file_;
    long long offset_ = 0;
    std::string partial_; // a line not yet ended
    BackupPhase phase_;
};

} // namespace odslift
