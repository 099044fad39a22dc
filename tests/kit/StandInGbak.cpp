// The stand-in gbak: backup to a stand-in stream, restore from it, and the downgrade builds.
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

// ---- gbak ----------------------------------------------------------------------------------

struct GbakArgs {
    // ParseGbak accepts exactly one of backup and create, so Gbak can choose the operation from
    // backup alone.
    bool backup = false, create = false, verbose = false;
    std::string logFile; // -y
    // Arguments that are not switches, in the order given and in their original case: the source
    // first, then the target. Backup expects "stdout" as the second, Restore "stdin" as the first.
    std::vector<std::string> files;
    std::string error;
};

// Walks the arguments once, matching switches in lower case. Errors are returned in g.error rather
// than printed; the checks after the loop run only while it is empty, so a missing switch value is
// reported ahead of a wrong file count.
GbakArgs ParseGbak(const std::vector<std::string>& args) {
    GbakArgs g;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = Lower(args[i]);
        // Takes the next argument as the current switch's value and moves i past it, so the loop
        // does not read it again. At the end of the list it sets g.error and returns an empty
        // string.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                g.error = "requires an argument: " + args[i];
                return {};
            }
            return args[++i];
        };
        // An empty argument counts as a file name; testing for it first also keeps a[0] from being
        // looked at in an empty string.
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
                   a == "-buffers" || a == "-par" || a == "-parallel") {
            // The value is dropped but must be consumed: otherwise the name after -user would land
            // in files and break the count of two.
            value();
        } else if (a == "-z") {
            // the version line is printed by the caller
        } else {
            // -g, -ig, -nt, -t, -l, -m and the other plain switches change nothing here
        }
    }
    // The two flags are equal when both or neither were given, so one comparison refuses both
    // cases.
    if (g.error.empty() && g.backup == g.create)
        g.error = "one of -b and -c is required";
    if (g.error.empty() && g.files.size() != 2)
        g.error = "a source and a target are required";
    return g;
}

// Decides which databases a kit's gbak can back up. Kit 4 takes 13.0 but refuses 13.1, while the
// default case takes any minor of 13.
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

// Returns the exit status 1, so callers can report and leave in one statement. It writes to stderr
// because stdout may be carrying the backup stream.
int Fail(const std::string& message) {
    std::fprintf(stderr, "gbak: ERROR:%s\ngbak:Exiting before completion due to errors\n",
                 message.c_str());
    return 1;
}

// Where the backup's messages go: the -y file when one is named (as the real tool does, its
// errors too), else standard error.
FILE* backupMessages = nullptr;

// Ends a backup that may already have its message file open. The file is closed and the pointer
// cleared, so nothing can write to a closed file later.
int BackupFail(const std::string& message) {
    if (!backupMessages)
        return Fail(message);
    std::fprintf(backupMessages, "gbak: ERROR:%s\ngbak:Exiting before completion due to errors\n",
                 message.c_str());
    std::fclose(backupMessages);
    backupMessages = nullptr;
    return 1;
}

// Writes the stream as magic, one byte each for ODS major and minor, the data after the header
// page, then the trailer. Restore relies on this exact order.
int Backup(int kit, const GbakArgs& g) {
    const std::string& src = g.files[0];
    if (g.files[1] != "stdout")
        return Fail("the stand-in backs up to stdout only");
    if (!g.logFile.empty() && Lower(g.logFile) != "suppress") {
        // The real tool refuses a status file that is already there.
        std::error_code there;
        // Existence is tested before fopen, since mode "w" would empty a file already there. Fail
        // is used here because no message file is open yet.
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
    // Skips the header page by the size the database itself states; the header is not copied, as
    // Restore makes a new one.
    in.seekg(h.pageSize);
    // -1 means no limit. The limit counts the head too, but the head is written whole even when
    // the limit is smaller.
    long long limit = -1;
    if (!GetEnv("ODSLIFT_STANDIN_FAIL_BACKUP_AFTER").empty())
        limit = std::atoll(GetEnv("ODSLIFT_STANDIN_FAIL_BACKUP_AFTER").c_str());
    std::string head(BackupMagic, BackupMagicSize);
    head += static_cast<char>(h.ods.major);
    head += static_cast<char>(h.ods.minor);
    std::fwrite(head.data(), 1, head.size(), stdout);
    long long written = static_cast<long long>(head.size());
    long long rows = 0; // a stand-in database's one table, DATA, has a row for every line
    if (backupMessages && !GetEnv("ODSLIFT_STANDIN_STALL_BACKUP").empty()) {
        // A backup that never gets past its one table's data, as a long one is seen meanwhile.
        std::fprintf(backupMessages, "gbak:    writing table DATA\n"
                                     "gbak:    writing data for table DATA\n");
        std::fflush(backupMessages);
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::vector<char> buf(1 << 16);
    // The last read usually comes up short and fails the stream, yet gcount still gives its bytes,
    // so they are written before the loop ends.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        auto n = static_cast<std::size_t>(in.gcount());
        // With a limit of 100 and 40 bytes already written, a read of 65536 is cut to 60.
        if (limit >= 0 && written + static_cast<long long>(n) > limit)
            n = static_cast<std::size_t>(std::max(0LL, limit - written));
        if (n > 0 && std::fwrite(buf.data(), 1, n, stdout) != n)
            return BackupFail("write error on backup stream");
        // Counted after the cut, so only newlines actually sent are rows; a last line without a
        // newline is not counted.
        rows += std::count(buf.data(), buf.data() + n, '\n');
        written += static_cast<long long>(n);
        // Leaves without the trailer, which is how Restore recognises a cut stream. A limit equal
        // to the head plus all the data fails as well.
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
        // The byte count covers the head and the data, not the trailer.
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
    // Text mode on Windows would translate line ends and could take a Ctrl-Z byte for the end of
    // the input.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::vector<char> buf(1 << 16);
    // These bytes are now gone from stdin, so got is kept for writing them out again if the stream
    // is foreign.
    std::size_t got = std::fread(buf.data(), 1, BackupMagicSize + 2, stdin);
    const bool standIn =
        got == BackupMagicSize + 2 && std::memcmp(buf.data(), BackupMagic, BackupMagicSize) == 0;
    // Refused before the target is opened, so empty input leaves no file behind.
    if (got == 0)
        return Fail("expected backup description record");
    // The plain gbak of a kit restores backups of its own generation or older; the downgrade
    // builds (gbak30, gbak40, gbak50) take the newer ones.
    if (standIn && tool == "gbak") {
        const OdsVersion own = OdsOfKitVersion(kit);
        // Going through unsigned char keeps a byte of 128 or more from turning negative.
        const OdsVersion src{static_cast<unsigned char>(buf[BackupMagicSize]),
                             static_cast<unsigned char>(buf[BackupMagicSize + 1])};
        // Kit 4 writes 13.0, so it refuses a backup from 13.1; kit 3 at 12.0 accepts one from
        // 11.2.
        if (src.major > own.major || (src.major == own.major && src.minor > own.minor))
            return Fail("unsupported backup version: the backup comes from ODS " +
                        std::to_string(src.major) + "." + std::to_string(src.minor));
    }
    FILE* out = std::fopen(target.c_str(), "wb");
    if (!out)
        return Fail("I/O error during \"open\" operation for file \"" + target + "\"");
    // The new header carries the kit's own ODS, not the backup's. That is the whole downgrade:
    // gbak40 in kit 3 turns a 13.0 stream into a 12.0 database.
    const OdsVersion own = OdsOfKitVersion(kit);
    const std::string header = MakeHeaderPage(own);
    std::fwrite(header.data(), 1, header.size(), out);
    // The header page is flushed first, so a partly made database is on disk while the process
    // hangs.
    if (!GetEnv("ODSLIFT_STANDIN_STALL_RESTORE").empty()) {
        std::fflush(out);
#ifndef _WIN32
        // The child moves to a process group of its own and ignores SIGTERM, so a signal to the
        // parent's group does not reach it. The parent goes on to the endless wait below.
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
    // Tells only whether a password is set, without printing it.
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
        // The trailer may be split across two reads, so the tail is carried over between them. For
        // a trailer of 8 bytes, a tail of 108 would write 100 and keep 8.
        if (tail.size() > BackupTrailerSize) {
            const std::size_t flush = tail.size() - BackupTrailerSize;
            if (std::fwrite(tail.data(), 1, flush, out) != flush) {
                std::fclose(out);
                return Fail("write error on database file " + target);
            }
            tail.erase(0, flush);
        }
    }
    // The held bytes are not the trailer, so they are written as data before failing; the
    // incomplete target stays on disk.
    if (standIn && tail != std::string(BackupTrailer, BackupTrailerSize)) {
        std::fwrite(tail.data(), 1, tail.size(), out);
        std::fclose(out);
        return Fail("unexpected end of file on backup stream");
    }
    // Buffered output may fail only when it is flushed at closing, so the result is checked here
    // too.
    if (std::fclose(out) != 0)
        return Fail("write error on database file " + target);
    if (!GetEnv("ODSLIFT_STANDIN_DROP_ROWS").empty()) {
        // A restore that loses a row and says nothing of it.
        std::ifstream back(target, std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
        back.close();
        // The search starts before the final newline. For "a\nb\n" after a 4096-byte header the
        // size is 4100, the newline is found at 4097, and cutting to 4098 leaves "a\n". A single
        // row has no earlier newline and is kept.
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
    // Has to come before the -z test, because all_of is true for an empty list.
    if (args.empty()) {
        Usage(tool);
        return 1;
    }
    // As the real tool: its version alone, when asked for nothing else.
    if (std::all_of(args.begin(), args.end(),
                    [](const std::string& a) { return Lower(a) == "-z"; })) {
        std::printf("gbak:gbak version %s\n", VersionText(kit).c_str());
        return Fail("requires both input and output filenames");
    }
    const GbakArgs g = ParseGbak(args);
    if (!g.error.empty()) {
        Usage(tool);
        return Fail(g.error);
    }
    // Printed for a restore only: in a backup stdout is the stream itself, and this line would
    // spoil its head.
    if (g.create)
        std::printf("gbak:gbak version ODSLIFT-STANDIN-V%d.0 (test stand-in)\n", kit);
    // Text already buffered has to leave before the mode changes below; after that, Windows adds
    // no carriage returns to the backup's bytes.
    std::fflush(stdout);
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return g.backup ? Backup(kit, g) : Restore(kit, tool, g);
}

} // namespace odslift::kit::standin
