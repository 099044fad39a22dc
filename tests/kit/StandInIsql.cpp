// The stand-in isql: the lines of the kit's stand-in scripts, and the row counts of the check.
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

// ---- isql ----------------------------------------------------------------------------------

// Runs the lines of a script that the kit's stand-in scripts use:
//   -- OUTPUT: text      prints text
//   -- APPEND-TO: path   appends a line naming the database to the file at path
int Isql(int kit, const std::vector<std::string>& args) {
    std::string script, database;
    bool version = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string a = Lower(args[i]);
        if (a == "-z")
            version = true;
        else if (a == "-i" && i + 1 < args.size())
            script = args[++i];
        else if ((a == "-u" || a == "-ch" || a == "-p") && i + 1 < args.size())
            ++i;
        else if (!a.empty() && a[0] != '-')
            database = args[i];
    }
    // As the real tool: its version, and without a database it asks for one.
    if (version) {
        std::printf("ISQL Version: %s\n", VersionText(kit).c_str());
        if (database.empty()) {
            std::printf("Use CONNECT or CREATE DATABASE to specify a database\n");
            return 0;
        }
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

} // namespace odslift::kit::standin
