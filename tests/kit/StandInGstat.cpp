// The stand-in gstat: the header page of a database, as the real one prints it.
#include "StandInTools.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace odslift::kit::standin {

// ---- gstat ---------------------------------------------------------------------------------

// What the real Firebird 5.0 "gstat -h" prints (tests/kit/gstat-5.0 holds captures of it): the
// header listing on stdout for ODS 13, one line on stderr and status 1 for anything else. The
// header fields the program does not read carry the values of a freshly created database.
std::string Ctime(std::time_t t) {
    char buf[64];
    std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", std::localtime(&t));
    return buf;
}

int GstatError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
}

int Gstat(const std::vector<std::string>& args) {
    std::string path;
    for (const auto& a : args) {
        if (a == "-h" || a == "-header")
            continue;
        if (a == "-z") { // as the real tool: its version, then it goes on
            std::printf("gstat version ODSLIFT-STANDIN-V5.0 (test stand-in)\n");
            continue;
        }
        if (!a.empty() && a[0] == '-' && path.empty()) {
            Usage("gstat");
            return 1;
        }
        path = a;
    }
    if (path.empty())
        return GstatError("please retry, giving a database name");
    if (!GetEnv("ODSLIFT_STANDIN_STALL_GSTAT").empty() &&
        fs::path(path).filename() == GetEnv("ODSLIFT_STANDIN_STALL_GSTAT"))
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return GstatError(std::strerror(EISDIR));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return GstatError(std::strerror(errno));
    // The real tool reads 4 KB before it looks at the header.
    unsigned char page[4096] = {};
    in.read(reinterpret_cast<char*>(page), sizeof page);
    if (in.gcount() < static_cast<std::streamsize>(sizeof page))
        return GstatError("Unexpected end of database file.");
    const int major = Get16(page + 18) & 0x7FFF;
    if (major != 13)
        return GstatError("Wrong ODS version, expected 13, encountered " + std::to_string(major));
    const int minor = Get16(page + 64);
    const std::time_t now = std::time(nullptr);
    char created[64];
    std::strftime(created, sizeof created, "%b %d, %Y %H:%M:%S", std::localtime(&now));
    std::string c = created;
    if (c.size() > 13 && c[13] == '0') // "Dec 16, 2026 2:43:20": the hour has no leading zero
        c.erase(13, 1);
    std::printf("\n"
                "Database \"%s\"\n"
                "Gstat execution time %s\n"
                "\n"
                "Database header page information:\n"
                "\tFlags\t\t\t0\n"
                "\tGeneration\t\t7\n"
                "\tSystem Change Number\t0\n"
                "\tPage size\t\t%u\n"
                "\tODS version\t\t%d.%d\n"
                "\tOldest transaction\t1\n"
                "\tOldest active\t\t2\n"
                "\tOldest snapshot\t\t2\n"
                "\tNext transaction\t3\n"
                "\tSequence number\t\t0\n"
                "\tNext attachment ID\t3\n"
                "\tImplementation\t\tHW=AMD/Intel/x64 little-endian OS=Linux CC=gcc\n"
                "\tShadow count\t\t0\n"
                "\tPage buffers\t\t0\n"
                "\tNext header page\t0\n"
                "\tDatabase dialect\t3\n"
                "\tCreation date\t\t%s\n"
                "\tAttributes\t\tforce write\n"
                "\n"
                "    Variable header data:\n"
                "\tDatabase GUID:\t{00000000-0000-4000-8000-000000000000}\n"
                "\t*END*\n"
                "Gstat completion time %s\n"
                "\n",
                fs::absolute(path).lexically_normal().string().c_str(), Ctime(now).c_str(),
                static_cast<unsigned>(Get16(page + 16)), major, minor, c.c_str(),
                Ctime(now).c_str());
    return 0;
}

} // namespace odslift::kit::standin
