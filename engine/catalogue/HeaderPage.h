// What a database file says of itself on its own pages, read as a copy reads them (never
// attached to): whether it is marked read-only, and the other files that belong to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace odslift {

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

} // namespace odslift
