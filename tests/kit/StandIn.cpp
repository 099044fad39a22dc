// Stand-in Firebird tools for OdsLift's tests: one executable that acts as gstat, gbak (and
// the downgrade builds gbak30, gbak40, gbak50) or isql by the name it is installed under, and
// as the kit's version by the folder it lies in (<n>_0/bin/<tool>). A test fixture, not a
// Firebird tool: it reads and writes the stand-in format of StandInDatabase.h, and it reads
// the header page of real Firebird files, so a real Firebird 3 database probes as ODS 12.
//
//   fbstandin layout <folder> [--real-fb3] [--real-kits <dir>]
//                                            lays out a kit in <folder>: stand-ins, or the
//                                            real tools where they exist
//
// Environment switches for tests:
//   ODSLIFT_STANDIN_NOISE=1              gbak also prints "can't format message" lines
//   ODSLIFT_STANDIN_FAIL_BACKUP_AFTER=N  gbak -b stops with an error after N bytes of stream
//   ODSLIFT_STANDIN_SLEEP_MS=N           every tool waits N ms before it starts
//   ODSLIFT_STANDIN_STALL_RESTORE=1      gbak -c stops for ever once its output file exists
//   ODSLIFT_STANDIN_STALL_RESTORE=unstoppable  the same, and (POSIX) a process that no signal
//                                        to the run's process group reaches keeps the output
//                                        open, as a tool stuck in a file system that does not
//                                        answer does; <output>.stuck says when it stands
//   ODSLIFT_STANDIN_STALL_GSTAT=NAME     gstat on a file of that name never answers (a share that
//                                        stopped answering)
//   ODSLIFT_STANDIN_DROP_ROWS=1          gbak -c leaves out the last line of the data (a row)
#include "StandInDatabase.h"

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

namespace fs = std::filesystem;
using namespace odslift::kit;

namespace {

constexpr char BackupMagic[] = "ODSLIFT-STANDIN-BACKUP 1\n";
constexpr std::size_t BackupMagicSize = sizeof BackupMagic - 1;
constexpr char BackupTrailer[] = "ODSLIFT-STANDIN-END\n";
constexpr std::size_t BackupTrailerSize = sizeof BackupTrailer - 1;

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
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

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

struct Header {
    bool valid = false;
    std::string error;
    OdsVersion ods;
    std::uint16_t pageSize = 0;
};

std::uint16_t Get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

Header ReadHeader(std::istream& in, const std::string& path) {
    Header h;
    unsigned char page[66] = {};
    in.read(reinterpret_cast<char*>(page), sizeof page);
    if (in.gcount() < static_cast<std::streamsize>(sizeof page) || page[0] != 1 ||
        (Get16(page + 18) & 0x8000) == 0) {
        h.error = "file \"" + path + "\" is not a valid database";
        return h;
    }
    h.pageSize = Get16(page + 16);
    h.ods.major = Get16(page + 18) & 0x7FFF;
    h.ods.minor = Get16(page + (h.ods.major >= 12 ? 64 : 62));
    if (h.pageSize < sizeof page) {
        h.error = "file \"" + path + "\" is not a valid database";
        return h;
    }
    h.valid = true;
    return h;
}

void Usage(const std::string& tool) {
    std::fprintf(stderr,
                 "%s: test stand-in for the Firebird tool of the same name, built for OdsLift's "
                 "tests; it is not a Firebird tool and handles only the stand-in format.\n",
                 tool.c_str());
}

void Sleep() {
    const std::string ms = GetEnv("ODSLIFT_STANDIN_SLEEP_MS");
    if (!ms.empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms.c_str())));
}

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

// ---- gbak ----------------------------------------------------------------------------------

struct GbakArgs {
    bool backup = false, create = false, verbose = false;
    std::string logFile; // -y
    std::vector<std::string> files;
    std::string error;
};

GbakArgs ParseGbak(const std::vector<std::string>& args) {
    GbakArgs g;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = Lower(args[i]);
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                g.error = "requires an argument: " + args[i];
                return {};
            }
            return args[++i];
        };
        if (a.empty() || a[0] != '-') {
            g.files.push_back(args[i]);
        } else if (a == "-b" || a == "-backup_database") {
            g.backup = true;
        } else if (a == "-c" || a == "-create_database") {
            g.create = true;
        } else if (a == "-v" || a == "-verify") {
            g.verbose = true;
        } else if (a == "-y") {
            g.logFile = value();
        } else if (a == "-fix_fss_m" || a == "-fix_fss_d" || a == "-se" || a == "-user" ||
                   a == "-pas" || a == "-role" || a == "-p" || a == "-page_size" || a == "-bu" ||
                   a == "-buffers") {
            value();
        } else if (a == "-z") {
            // the version line is printed by the caller
        } else {
            // -g, -ig, -nt, -t, -l, -m and the other plain switches change nothing here
        }
    }
    if (g.error.empty() && g.backup == g.create)
        g.error = "one of -b and -c is required";
    if (g.error.empty() && g.files.size() != 2)
        g.error = "a source and a target are required";
    return g;
}

bool Supports(int kitVersion, OdsVersion ods) {
    switch (kitVersion) {
    case 2:
        return ods.major == 10 || ods.major == 11;
    case 3:
        return ods.major == 12;
    case 4:
        return ods.major == 13 && ods.minor == 0;
    default:
        return ods.major == 13;
    }
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "gbak: ERROR:%s\ngbak:Exiting before completion due to errors\n",
                 message.c_str());
    return 1;
}

// Where the backup's messages go: the -y file when one is named (as the real tool does, its
// errors too), else standard error.
FILE* backupMessages = nullptr;

int BackupFail(const std::string& message) {
    if (!backupMessages)
        return Fail(message);
    std::fprintf(backupMessages, "gbak: ERROR:%s\ngbak:Exiting before completion due to errors\n",
                 message.c_str());
    std::fclose(backupMessages);
    backupMessages = nullptr;
    return 1;
}

int Backup(int kit, const GbakArgs& g) {
    const std::string& src = g.files[0];
    if (g.files[1] != "stdout")
        return Fail("the stand-in backs up to stdout only");
    if (!g.logFile.empty() && Lower(g.logFile) != "suppress") {
        // The real tool refuses a status file that is already there.
        std::error_code there;
        if (fs::exists(g.logFile, there) || !(backupMessages = std::fopen(g.logFile.c_str(), "w")))
            return Fail("cannot open status and error output file " + g.logFile);
        std::fprintf(backupMessages, "gbak:gbak version stand-in\n");
    }
    std::ifstream in(src, std::ios::binary);
    if (!in)
        return BackupFail("I/O error during \"open\" operation for file \"" + src + "\"");
    const Header h = ReadHeader(in, src);
    if (!h.valid)
        return BackupFail(h.error);
    if (!Supports(kit, h.ods))
        return BackupFail("unsupported on-disk structure for file " + src + "; found " +
                          std::to_string(h.ods.major) + "." + std::to_string(h.ods.minor));
    in.seekg(h.pageSize);
    long long limit = -1;
    if (!GetEnv("ODSLIFT_STANDIN_FAIL_BACKUP_AFTER").empty())
        limit = std::atoll(GetEnv("ODSLIFT_STANDIN_FAIL_BACKUP_AFTER").c_str());
    std::string head(BackupMagic, BackupMagicSize);
    head += static_cast<char>(h.ods.major);
    head += static_cast<char>(h.ods.minor);
    std::fwrite(head.data(), 1, head.size(), stdout);
    long long written = static_cast<long long>(head.size());
    long long rows = 0; // a stand-in database's one table, DATA, has a row for every line
    std::vector<char> buf(1 << 16);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        auto n = static_cast<std::size_t>(in.gcount());
        if (limit >= 0 && written + static_cast<long long>(n) > limit)
            n = static_cast<std::size_t>(std::max(0LL, limit - written));
        if (n > 0 && std::fwrite(buf.data(), 1, n, stdout) != n)
            return BackupFail("write error on backup stream");
        rows += std::count(buf.data(), buf.data() + n, '\n');
        written += static_cast<long long>(n);
        if (limit >= 0 && written >= limit) {
            std::fflush(stdout);
            return BackupFail("simulated failure after " + std::to_string(limit) + " bytes");
        }
    }
    std::fwrite(BackupTrailer, 1, BackupTrailerSize, stdout);
    std::fflush(stdout);
    if (backupMessages) {
        std::fprintf(backupMessages, "gbak:readied database %s for backup\n", src.c_str());
        // As the real tool writes a table's data in verbose mode.
        std::fprintf(backupMessages,
                     "gbak:    writing data for table DATA\ngbak:%lld records written\n", rows);
        std::fprintf(backupMessages,
                     "gbak:closing file, committing, and finishing. %lld bytes written\n", written);
        std::fclose(backupMessages);
        backupMessages = nullptr;
    }
    return 0;
}

int Restore(int kit, const std::string& tool, const GbakArgs& g) {
    const std::string& target = g.files[1];
    if (g.files[0] != "stdin")
        return Fail("the stand-in restores from stdin only");
    std::error_code ec;
    if (fs::exists(target, ec))
        return Fail("database " + target + " already exists.  To replace it, use the -REP switch");
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::vector<char> buf(1 << 16);
    std::size_t got = std::fread(buf.data(), 1, BackupMagicSize + 2, stdin);
    const bool standIn =
        got == BackupMagicSize + 2 && std::memcmp(buf.data(), BackupMagic, BackupMagicSize) == 0;
    if (got == 0)
        return Fail("expected backup description record");
    // The plain gbak of a kit restores backups of its own generation or older; the downgrade
    // builds (gbak30, gbak40, gbak50) take the newer ones.
    if (standIn && tool == "gbak") {
        const OdsVersion own = OdsOfKitVersion(kit);
        const OdsVersion src{static_cast<unsigned char>(buf[BackupMagicSize]),
                             static_cast<unsigned char>(buf[BackupMagicSize + 1])};
        if (src.major > own.major || (src.major == own.major && src.minor > own.minor))
            return Fail("unsupported backup version: the backup comes from ODS " +
                        std::to_string(src.major) + "." + std::to_string(src.minor));
    }
    FILE* out = std::fopen(target.c_str(), "wb");
    if (!out)
        return Fail("I/O error during \"open\" operation for file \"" + target + "\"");
    const OdsVersion own = OdsOfKitVersion(kit);
    const std::string header = MakeHeaderPage(own);
    std::fwrite(header.data(), 1, header.size(), out);
    if (!GetEnv("ODSLIFT_STANDIN_STALL_RESTORE").empty()) {
        std::fflush(out);
#ifndef _WIN32
        if (GetEnv("ODSLIFT_STANDIN_STALL_RESTORE") == "unstoppable" && ::fork() == 0) {
            ::setpgid(0, 0);
            ::signal(SIGTERM, SIG_IGN);
            // Said once it is out of reach, for a test that waits for that.
            std::ofstream(target + ".stuck") << ::getpid() << "\n";
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }
#endif
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (g.verbose) {
        std::printf("gbak: opened file stdin\n");
        std::printf("gbak: created database %s, page_size %u bytes\n", target.c_str(),
                    static_cast<unsigned>(StandInPageSize));
    }
    Noise("gbak");
    if (kit == 2)
        std::printf("gbak: server login by ISC_USER %s, password from ISC_PASSWORD: %s\n",
                    GetEnv("ISC_USER").c_str(), GetEnv("ISC_PASSWORD").empty() ? "no" : "yes");
    // A foreign stream (a real gbak backup) is kept whole as the data; a stand-in stream
    // carries its data between the head and the trailer.
    std::string tail;
    if (!standIn)
        std::fwrite(buf.data(), 1, got, out);
    for (;;) {
        const std::size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
        if (n == 0)
            break;
        if (!standIn) {
            std::fwrite(buf.data(), 1, n, out);
            continue;
        }
        // Hold back the last bytes, which should be the trailer.
        tail.append(buf.data(), n);
        if (tail.size() > BackupTrailerSize) {
            const std::size_t flush = tail.size() - BackupTrailerSize;
            if (std::fwrite(tail.data(), 1, flush, out) != flush) {
                std::fclose(out);
                return Fail("write error on database file " + target);
            }
            tail.erase(0, flush);
        }
    }
    if (standIn && tail != std::string(BackupTrailer, BackupTrailerSize)) {
        std::fwrite(tail.data(), 1, tail.size(), out);
        std::fclose(out);
        return Fail("unexpected end of file on backup stream");
    }
    if (std::fclose(out) != 0)
        return Fail("write error on database file " + target);
    if (!GetEnv("ODSLIFT_STANDIN_DROP_ROWS").empty()) {
        // A restore that loses a row and says nothing of it.
        std::ifstream back(target, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
        back.close();
        const auto end =
            all.size() > header.size() + 1 ? all.rfind('\n', all.size() - 2) : std::string::npos;
        if (end != std::string::npos && end >= header.size())
            fs::resize_file(target, end + 1, ec);
    }
    if (g.verbose) {
        std::printf("gbak: restoring data (%s, test stand-in)\n", tool.c_str());
        Noise("gbak");
        std::printf("gbak:finishing, closing, and going home\n");
    }
    return 0;
}

int Gbak(int kit, const std::string& tool, const std::vector<std::string>& args) {
    if (args.empty()) {
        Usage(tool);
        return 1;
    }
    const GbakArgs g = ParseGbak(args);
    if (!g.error.empty()) {
        Usage(tool);
        return Fail(g.error);
    }
    if (g.create)
        std::printf("gbak:gbak version ODSLIFT-STANDIN-V%d.0 (test stand-in)\n", kit);
    std::fflush(stdout);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return g.backup ? Backup(kit, g) : Restore(kit, tool, g);
}

// ---- isql ----------------------------------------------------------------------------------

// Runs the lines of a script that the kit's stand-in scripts use:
//   -- OUTPUT: text      prints text
//   -- APPEND-TO: path   appends a line naming the database to the file at path
int Isql(const std::vector<std::string>& args) {
    std::string script, database;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = Lower(args[i]);
        if (a == "-i" && i + 1 < args.size())
            script = args[++i];
        else if ((a == "-u" || a == "-ch" || a == "-p") && i + 1 < args.size())
            ++i;
        else if (!a.empty() && a[0] != '-')
            database = args[i];
    }
    if (script.empty() || database.empty()) {
        Usage("isql");
        return 1;
    }
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) {
        std::printf("Statement failed, SQLSTATE = 08001\n"
                    "I/O error during \"open\" operation for file \"%s\"\n"
                    "-Error while trying to open file\n"
                    "Use CONNECT or CREATE DATABASE to specify a database\n",
                    database.c_str());
        return 1;
    }
    std::ifstream in(script);
    if (!in) {
        std::printf("Could not open SQL input file \"%s\"\n", script.c_str());
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "-- odslift: count rows") {
            // The row counts as the real isql lists them: a stand-in database has one table,
            // DATA, with a row for every line of its data.
            std::ifstream db(database, std::ios::binary);
            std::string all((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
            const auto rows = all.size() > StandInPageSize
                                  ? std::count(all.begin() + StandInPageSize, all.end(), '\n')
                                  : 0;
            std::printf(
                "\nT                               DATA\nK                               0\n"
                "N                               %lld\n\n",
                static_cast<long long>(rows));
            return 0;
        }
        if (line.rfind("-- OUTPUT: ", 0) == 0) {
            std::printf("%s\n", line.substr(11).c_str());
        } else if (line.rfind("-- APPEND-TO: ", 0) == 0) {
            std::ofstream target(line.substr(14), std::ios::app | std::ios::binary);
            target << "users from " << database << "\n";
        }
    }
    return 0;
}

// ---- layout --------------------------------------------------------------------------------

int WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    return out ? 0 : 1;
}

// A two-line script that runs a tool installed elsewhere.
int WriteWrapper(const fs::path& dest, const std::string& tool, const std::string& what) {
    const int rc = WriteFile(dest, "#!/bin/sh\n# " + what + "\nexec \"" + tool + "\" \"$@\"\n");
    std::error_code ec;
    fs::permissions(dest,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    return rc | (ec ? 1 : 0);
}

int Layout(const fs::path& self, const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr,
                     "usage: fbstandin layout <folder> [--real-fb3] [--real-kits <dir>]\n"
                     "  --real-fb3        3_0's gbak and isql run Debian's Firebird 3.0\n"
                     "  --real-kits <dir> gbak, gstat and isql of every version are the\n"
                     "                    real ones: <dir>/<n>_0/bin for 2.5, 4.0 and 5.0,\n"
                     "                    Debian's for 3.0; the downgrade builds stay\n"
                     "                    stand-ins\n");
        return 2;
    }
    const fs::path root = args[0];
    bool realFb3 = false;
    fs::path realKits;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--real-fb3") {
            realFb3 = true;
        } else if (args[i] == "--real-kits" && i + 1 < args.size()) {
            realKits = fs::absolute(args[++i]);
            realFb3 = true;
        } else {
            std::fprintf(stderr, "fbstandin layout: unknown argument %s\n", args[i].c_str());
            return 2;
        }
    }
#ifdef _WIN32
    const std::string exe = ".exe";
#else
    const std::string exe;
#endif
    int rc = 0;
    for (int n = 2; n <= 5; ++n) {
        const std::string folder = std::to_string(n) + (n == 2 ? "_5" : "_0");
        const fs::path bin = root / folder / "bin";
        fs::create_directories(bin);
        std::vector<std::string> tools{"gstat", "gbak", "isql"};
        if (n == 2)
            tools.push_back("gbak30");
        if (n == 3) {
            tools.push_back("gbak40");
            tools.push_back("gbak50");
        }
        for (const auto& t : tools) {
            const fs::path dest = bin / (t + exe);
            std::error_code ec;
            fs::remove(dest, ec);
            const bool plainTool = t == "gbak" || t == "isql" || t == "gstat";
            if (n == 3 && plainTool && (realFb3 && (t != "gstat" || !realKits.empty()))) {
                const char* real = t == "gbak"   ? "/usr/bin/gbak"
                                   : t == "isql" ? "/usr/bin/isql-fb"
                                                 : "/usr/bin/fbstat";
                rc |= WriteWrapper(dest, real, "Debian's real Firebird 3.0 tool");
                continue;
            }
            if (n != 3 && plainTool && !realKits.empty()) {
                // The kits' own wrappers find their Firebird root through the link.
                fs::create_symlink(realKits / folder / "bin" / t, dest, ec);
                if (ec) {
                    std::fprintf(stderr, "cannot link %s: %s\n", dest.string().c_str(),
                                 ec.message().c_str());
                    rc = 1;
                }
                continue;
            }
            fs::copy_file(self, dest, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                std::fprintf(stderr, "cannot copy %s: %s\n", dest.string().c_str(),
                             ec.message().c_str());
                rc = 1;
            }
        }
        if (n >= 3) {
            const std::string sec = "security" + std::to_string(n) + ".fdb";
            const std::string kitSec = (fs::path(folder) / "bin" / sec).string();
            WriteStandInDatabase((bin / sec).string(), OdsOfKitVersion(n), "security database\n");
            WriteStandInDatabase((bin / (sec + ".copy")).string(), OdsOfKitVersion(n),
                                 "security database\n");
            rc |= WriteFile(bin / "copy_users.sql", "-- test stand-in transfer script\n"
                                                    "-- OUTPUT: Przeniesiono konta do " +
                                                        sec +
                                                        "\n"
                                                        "-- APPEND-TO: " +
                                                        kitSec + "\n");
            rc |= WriteFile(bin / "copy_users_fb2.sql",
                            "-- test stand-in transfer script for a Firebird 2 security database;\n"
                            "-- it prints the listing that the real isql prints for the accounts\n"
                            "-- OUTPUT: \n"
                            "-- OUTPUT: UZYTKOWNIK                       HASLO         \n"
                            "-- OUTPUT: =============================== ============= \n"
                            "-- OUTPUT: JAN                              Jan#2024      \n"
                            "-- OUTPUT: ANNA                             Óśka!7        \n"
                            "-- OUTPUT: \n"
                            "-- APPEND-TO: " +
                                kitSec + "\n");
        }
    }
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const fs::path self = SelfPath(argv[0]);
    std::string tool = Lower(self.stem().string());
    if (tool == "fbstandin") {
        if (!args.empty() && args[0] == "layout")
            return Layout(self, std::vector<std::string>(args.begin() + 1, args.end()));
        Usage("fbstandin");
        return 2;
    }
    Sleep();
    // <n>_0/bin/<tool>: the kit's version is the first digit of the folder above bin.
    const std::string versionFolder = self.parent_path().parent_path().filename().string();
    const int kit = versionFolder.empty() ? 5 : versionFolder[0] - '0';
    if (tool == "gstat")
        return Gstat(args);
    if (tool.rfind("gbak", 0) == 0) {
        // gbak30, gbak40 and gbak50 are restore builds of the kit's own version.
        return Gbak(kit, tool, args);
    }
    if (tool == "isql")
        return Isql(args);
    Usage(tool);
    return 2;
}
