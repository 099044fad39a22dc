// Where a backup is, from its own verbose lines as they reach its message file: the tables its
// metadata names, then the table whose data it writes, then the end, after which the restore
// builds its indices.
#pragma once

#include <string>

namespace odslift {

class TBackupProgress {
public:
    explicit TBackupProgress(std::string messageFile = {}) : file_(std::move(messageFile)) {}

    // Reads what the backup added to its file since the last call.
    void Update();
    // Reads `text` as the next part of the file (Update's work, without the file).
    void Feed(const std::string& text);
    // "tabela 12 z 40: KLIENCI", "indeksy" once the backup has ended, or empty before the first
    // table's data.
    std::string Text() const;

private:
    void Line(const std::string& line);

    std::string file_;
    long long offset_ = 0;
    std::string partial_; // a line not yet ended
    int tables_ = 0, table_ = 0;
    std::string name_;
    bool ended_ = false;
};

} // namespace odslift
