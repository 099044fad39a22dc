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

namespace fs = std::filesystem;
using namespace odslift::kit;
using namespace odslift::kit::standin;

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
        return Isql(kit, args);
    Usage(tool);
    return 2;
}
