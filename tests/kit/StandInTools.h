// What the stand-in tools share: the stand-in backup stream's marks, the header page of a
// database file, the environment switches and the messages every tool prints.
#pragma once

#include "StandInDatabase.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace odslift::kit::standin {

namespace fs = std::filesystem;

inline constexpr char BackupMagic[] = "ODSLIFT-STANDIN-BACKUP 1\n";
inline constexpr std::size_t BackupMagicSize = sizeof BackupMagic - 1;
inline constexpr char BackupTrailer[] = "ODSLIFT-STANDIN-END\n";
inline constexpr std::size_t BackupTrailerSize = sizeof BackupTrailer - 1;

fs::path SelfPath(const char* argv0);
std::string Lower(std::string s);
std::string GetEnv(const char* name);
// With ODSLIFT_STANDIN_NOISE: the lines of a kit without its message file.
void Noise(const char* tool);

struct Header {
    bool valid = false;
    std::string error;
    OdsVersion ods;
    std::uint16_t pageSize = 0;
};
std::uint16_t Get16(const unsigned char* p);
Header ReadHeader(std::istream& in, const std::string& path);
void Usage(const std::string& tool);
// With ODSLIFT_STANDIN_SLEEP_MS: every tool waits before it starts.
void Sleep();

// The tools, each in a file of its own name.
int Gstat(const std::vector<std::string>& args);
int Gbak(int kit, const std::string& tool, const std::vector<std::string>& args);
int Isql(int kit, const std::vector<std::string>& args);
// "LI-V5.0.0.0 Firebird 5.0" (WI- on Windows): the version as the real tools print it, of the
// kit's version (2 is 2.5).
std::string VersionText(int kit);
int Layout(const fs::path& self, const std::vector<std::string>& args);

} // namespace odslift::kit::standin
