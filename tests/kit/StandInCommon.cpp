// What the stand-in tools share.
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

// The tool's role comes from its file name and its version from the folder above, so the full path
// matters. The name in argv may be bare, without a folder, and serves only when the system gives
// no answer. On Linux the link leads to the real file, so a tool installed as a symbolic link
// would be seen under its target's name.
fs::path SelfPath(const char* argv0) {
#ifdef _WIN32
    wchar_t buf[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    if (n > 0)
        return fs::path(std::wstring(buf, n));
#else
    std::error_code ec;
    auto p = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return p;
#endif
    return fs::path(argv0);
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be.
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A variable that is unset and one that is set to nothing both read as "", so a switch is on only
// when it has text.
std::string GetEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

void Noise(const char* tool) {
    if (GetEnv("ODSLIFT_STANDIN_NOISE").empty())
        return;
    std::printf("%s: can't format message 13:247 -- message file /opt/firebird/firebird.msg "
                "not found\n",
                tool);
}

// Low byte first: the bytes 0C 80 give 0x800C.
std::uint16_t Get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A failed check sets the error and leaves the header's valid flag alone, so a caller must look at
// that flag before using the other fields.
Header ReadHeader(std::istream& in, const std::string& path) {
    Header h;
    // 66 bytes reach just past the last field read, the two bytes at offset 64.
    unsigned char page[66] = {};
    in.read(reinterpret_cast<char*>(page), sizeof page);
    if (in.gcount() < static_cast<std::streamsize>(sizeof page) || page[0] != 1 ||
        (Get16(page + 18) & 0x8000) == 0) {
        h.error = "file \"" + path + "\" is not a valid database";
        return h;
    }
    h.pageSize = Get16(page + 16);
    // The top bit marks a Firebird file and is not part of the number: 0x800C becomes ODS 12. From
    // ODS 12 on, the minor number lies two bytes further along.
    h.ods.major = Get16(page + 18) & 0x7FFF;
    h.ods.minor = Get16(page + (h.ods.major >= 12 ? 64 : 62));
    if (h.pageSize < sizeof page) {
        h.error = "file \"" + path + "\" is not a valid database";
        return h;
    }
    h.valid = true;
    return h;
}

std::string VersionText(int kit) {
    const std::string version = kit == 2 ? "2.5" : std::to_string(kit) + ".0";
#ifdef _WIN32
    const char* platform = "WI";
#else
    const char* platform = "LI";
#endif
    return std::string(platform) + "-V" + version + ".0.0 Firebird " + version;
}

void Usage(const std::string& tool) {
    std::fprintf(stderr,
                 "%s: test stand-in for the Firebird tool of the same name, built for OdsLift's "
                 "tests; it is not a Firebird tool and handles only the stand-in format.\n",
                 tool.c_str());
}

// Text that is not a number reads as 0, which means no wait.
void Sleep() {
    const std::string ms = GetEnv("ODSLIFT_STANDIN_SLEEP_MS");
    if (!ms.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms.c_str())));
}

} // namespace odslift::kit::standin
