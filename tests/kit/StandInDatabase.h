// The file format of the stand-in Firebird tools, a test fixture: a header page laid out as a
// real Firebird header page (page type 1 at offset 0; page size at 16; ODS major with the
// 0x8000 flag at 18; ODS minor at 64 from ODS 12 on, at 62 before; little-endian), followed by
// the database's data as plain bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace odslift::kit {

// 4 KB: the real gstat reads that much before it looks at a header.
inline constexpr std::uint16_t StandInPageSize = 4096;

struct OdsVersion {
    int major = 0;
    int minor = 0;
};

inline std::string MakeHeaderPage(OdsVersion ods, std::uint16_t pageSize = StandInPageSize) {
    std::string page(pageSize, '\0');
    auto put16 = [&page](std::size_t at, unsigned v) {
        page[at] = static_cast<char>(v & 0xFF);
        page[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    page[0] = 1;
    put16(16, pageSize);
    put16(18, 0x8000u | static_cast<unsigned>(ods.major));
    put16(ods.major >= 12 ? 64 : 62, static_cast<unsigned>(ods.minor));
    return page;
}

// Writes a stand-in database file; returns false when the file cannot be written.
inline bool WriteStandInDatabase(const std::string& path, OdsVersion ods, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << MakeHeaderPage(ods) << data;
    return static_cast<bool>(out.flush());
}

// The ODS that each kit version's stand-in gbak writes on restore.
inline OdsVersion OdsOfKitVersion(int folderNumber) {
    switch (folderNumber) {
    case 2:
        return {11, 2};
    case 3:
        return {12, 0};
    case 4:
        return {13, 0};
    default:
        return {13, 1};
    }
}

} // namespace odslift::kit
