// fbstandin layout: a kit of stand-ins, or of the real tools where they exist.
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

// ---- layout --------------------------------------------------------------------------------

int WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
    return out ? 0 : 1;
}

// Debian's Firebird 3.0 binary of a tool of the kit ("gbak", "isql", "gstat").
std::string DebianFb3Tool(const std::string& t) {
    return t == "gbak" ? "/usr/bin/gbak" : t == "isql" ? "/usr/bin/isql-fb" : "/usr/bin/fbstat";
}

// A shell script that anyone may run.
int WriteScript(const fs::path& dest, const std::string& text) {
    const int rc = WriteFile(dest, text);
    std::error_code ec;
    fs::permissions(dest,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    ec);
    return rc | (ec ? 1 : 0);
}

// A two-line script that runs a tool installed elsewhere.
int WriteWrapper(const fs::path& dest, const std::string& tool, const std::string& what) {
    return WriteScript(dest, "#!/bin/sh\n# " + what + "\nexec \"" + tool + "\" \"$@\"\n");
}

// The other way down on the real kits: the target version's own gbak over the source version's
// engine (its Firebird root, libraries and lock folder), which writes a backup of the target's
// format. For 2.5 the client library the binary asks for is a link to 3.0's.
int WriteBackupByTarget(const fs::path& dest, const fs::path& realKits, int source) {
    std::string env, tool;
    if (source == 3) {
        const fs::path links = dest.parent_path().parent_path() / "lib25";
        std::error_code ec;
        fs::create_directories(links, ec);
        fs::remove(links / "libfbembed.so.2.5", ec);
        fs::create_symlink("/usr/lib/x86_64-linux-gnu/libfbclient.so.2",
                           links / "libfbembed.so.2.5", ec);
        env = "FIREBIRD=/usr/lib/x86_64-linux-gnu/firebird/3.0\nexport FIREBIRD\n"
              "LD_LIBRARY_PATH='" +
              links.string() + "'\nexport LD_LIBRARY_PATH\n";
        tool = (realKits / "2_5" / "fb" / "bin" / "gbak").string();
    } else {
        const std::string kit = std::to_string(source) + "_0";
        env = "FIREBIRD='" + (realKits / kit / "fb").string() + "'\nexport FIREBIRD\n" +
              "FIREBIRD_LOCK=${FBKIT_LOCK_ROOT:-/tmp}/firebird-kit-" + kit +
              "\nexport FIREBIRD_LOCK\n" +
              "LD_LIBRARY_PATH=\"$FIREBIRD/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}\"\n"
              "export LD_LIBRARY_PATH\n";
        tool = "/usr/bin/gbak";
    }
    return WriteScript(dest, "#!/bin/sh\n# The older version's gbak over this kit's engine: a "
                             "backup in the older version's format\n" +
                                 env + "exec \"" + tool + "\" \"$@\"\n");
}

#ifndef _WIN32
// Debian's Firebird 3.0 root (its two configuration files are links into /etc).
const fs::path DebianFb3Root = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// A Firebird root of this kit folder's own, `<kit>/fb`: the version's root by hard links (4.0
// refuses a plugin reached through a symbolic link), and a firebird.conf of its own whose
// security database is the kit's `bin/security<n>.fdb`, as a Windows kit's engine uses the
// security database beside its client library. The engine's executables and libraries stay
// where they are. False, and nothing made, on a file system apart from the version's (a small
// disk of a test): the tools then run over the version's own root.
bool WriteOwnRoot(const fs::path& dest, const fs::path& from, int n, int& failed) {
    std::error_code ec;
    fs::remove_all(dest, ec);
    fs::create_directories(dest, ec);
    fs::create_hard_link(fs::canonical(from / "firebird.msg", ec), dest / "firebird.msg", ec);
    if (ec) {
        fs::remove_all(dest, ec);
        return false;
    }
    int rc = 0;
    std::string conf;
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path rel = it->path().lexically_relative(from);
        const std::string top = rel.begin()->string();
        if (top == "bin" || top == "lib" || rel == "firebird.log" ||
            rel.string().rfind("security", 0) == 0) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (rel == "firebird.msg") // linked above
            continue;
        if (rel == "firebird.conf") {
            std::ifstream in(it->path(), std::ios::binary);
            conf.assign(std::istreambuf_iterator<char>(in), {});
            continue;
        }
        std::error_code e;
        if (it->is_directory()) {
            fs::create_directories(dest / rel, e);
        } else {
            const fs::path real = fs::canonical(it->path(), e);
            if (!e)
                fs::create_hard_link(real, dest / rel, e);
            if (e) { // a configuration file of another file system: a copy
                e.clear();
                fs::copy_file(real, dest / rel, fs::copy_options::overwrite_existing, e);
            }
        }
        if (e) {
            std::fprintf(stderr, "cannot lay out %s: %s\n", (dest / rel).string().c_str(),
                         e.message().c_str());
            rc = 1;
        }
    }
    if (ec) {
        std::fprintf(stderr, "cannot read %s: %s\n", from.string().c_str(), ec.message().c_str());
        rc = 1;
    }
    rc |= WriteFile(dest / "firebird.conf", conf + "\nSecurityDatabase = $(root)/../bin/security" +
                                                std::to_string(n) + ".fdb\n");
    failed |= rc;
    return true;
}

// A plain tool of kit folder n over its own root.
int WriteRealTool(const fs::path& dest, const fs::path& realKits, int n, const std::string& t) {
    const fs::path root = dest.parent_path().parent_path() / "fb";
    std::string env = "FIREBIRD='" + root.string() + "'\nexport FIREBIRD\n";
    std::string tool;
    if (n == 3) {
        tool = DebianFb3Tool(t);
    } else {
        const fs::path kit = realKits / (std::to_string(n) + "_0") / "fb";
        env += "FIREBIRD_LOCK=${FBKIT_LOCK_ROOT:-/tmp}/firebird-kit-" + std::to_string(n) +
               "_0\nexport FIREBIRD_LOCK\nLD_LIBRARY_PATH='" + (kit / "lib").string() +
               "'${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}\nexport LD_LIBRARY_PATH\n";
        tool = (kit / "bin" / t).string();
    }
    return WriteScript(dest, "#!/bin/sh\n# The real Firebird " + std::to_string(n) +
                                 ".0 tool, embedded, over this kit folder's own root\n" + env +
                                 "exec \"" + tool + "\" \"$@\"\n");
}

// The kit's security database, real, with its pristine copy, and the transfer scripts the
// program ships.
int WriteRealSecurity(const fs::path& bin, const fs::path& realKits, int n) {
    const fs::path sec = bin / ("security" + std::to_string(n) + ".fdb");
    std::error_code ec;
    fs::remove(sec, ec);
    int rc = 0;
    if (n == 3) {
        // Debian's embedded 3.0 brings none: an empty database, in which the SRP user manager
        // makes its tables at the first account.
        const std::string sql = "CREATE DATABASE '" + sec.string() + "' USER 'SYSDBA';\n";
        const fs::path script = bin / ".security.sql";
        rc |= WriteFile(script, sql);
        const std::string cmd = "'" + (bin / "isql").string() + "' -q -i '" + script.string() + "'";
        rc |= std::system(cmd.c_str()) == 0 ? 0 : 1;
        fs::remove(script, ec);
    } else {
        fs::copy_file(realKits / (std::to_string(n) + "_0") / "fb" / sec.filename(), sec, ec);
        rc |= ec ? 1 : 0;
    }
    fs::copy_file(sec, sec.string() + ".copy", fs::copy_options::overwrite_existing, ec);
    rc |= ec ? 1 : 0;
    for (const char* script : {"copy_users.sql", "copy_users_fb2.sql"}) {
        fs::copy_file(fs::path(ODSLIFT_KIT_SCRIPTS) / script, bin / script,
                      fs::copy_options::overwrite_existing, ec);
        rc |= ec ? 1 : 0;
    }
    if (rc)
        std::fprintf(stderr, "cannot lay out the security database of %s\n", bin.string().c_str());
    return rc;
}
#endif

int Layout(const fs::path& self, const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(
            stderr,
            "usage: fbstandin layout <folder> [--real-fb3] [--real-kits <dir>]\n"
            "  --real-fb3        3_0's gbak and isql run Debian's Firebird 3.0\n"
            "  --real-kits <dir> gbak, gstat, isql, gfix and nbackup of every version are the\n"
            "                    real ones: <dir>/<n>_0/bin for 2.5, 4.0 and 5.0,\n"
            "                    Debian's for 3.0, each over a root of the kit\n"
            "                    folder's own (n_0/fb) whose security database is\n"
            "                    n_0/bin/security<n>.fdb; the transfer scripts are\n"
            "                    the program's own\n");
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
        // The special restore builds exist as stand-ins only; the real kits go down by the
        // target's own gbak over the source's engine instead.
        if (n == 2 && realKits.empty())
            tools.push_back("gbak30");
        if (n == 3 && realKits.empty()) {
            tools.push_back("gbak40");
            tools.push_back("gbak50");
        }
        if (!realKits.empty() && n >= 3) {
            const fs::path down = bin / (n == 3 ? "gbak25" : "gbak30");
            std::error_code ec;
            fs::remove(down, ec);
            rc |= WriteBackupByTarget(down, realKits, n);
        }
        // The real kits' gfix and nbackup beside their other tools; the stand-in kit has none.
        if (n != 3 && !realKits.empty()) {
            tools.push_back("gfix");
            tools.push_back("nbackup");
        }
        [[maybe_unused]] bool ownRoot = false; // the real kits are Linux's
#ifndef _WIN32
        if (n >= 3 && !realKits.empty())
            ownRoot = WriteOwnRoot(root / folder / "fb",
                                   n == 3 ? DebianFb3Root : realKits / folder / "fb", n, rc);
#endif
        for (const auto& t : tools) {
            const fs::path dest = bin / (t + exe);
            std::error_code ec;
            fs::remove(dest, ec);
            const bool plainTool =
                t == "gbak" || t == "isql" || t == "gstat" || t == "gfix" || t == "nbackup";
#ifndef _WIN32
            if (ownRoot && plainTool) {
                rc |= WriteRealTool(dest, realKits, n, t);
                continue;
            }
#endif
            if (n == 3 && plainTool && (realFb3 && (t != "gstat" || !realKits.empty()))) {
                rc |= WriteWrapper(dest, DebianFb3Tool(t), "Debian's real Firebird 3.0 tool");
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
#ifndef _WIN32
        if (ownRoot) {
            rc |= WriteRealSecurity(bin, realKits, n);
            continue;
        }
#endif
        if (n >= 3) {
            const std::string sec = "security" + std::to_string(n) + ".fdb";
            const std::string kitSec = (fs::path(folder) / "bin" / sec).string();
            WriteStandInDatabase((bin / sec).string(), OdsOfKitVersion(n), "security database\n");
            WriteStandInDatabase((bin / (sec + ".copy")).string(), OdsOfKitVersion(n),
                                 "security database\n");
            // What the program's scripts print through the real isql (SET LIST ON): a row a
            // line, each account by the hexadecimal digits of its name.
            const auto rows = [](const std::string& kind,
                                 const std::vector<std::pair<std::string, std::string>>& accounts) {
                std::string text = "-- OUTPUT: \n";
                const auto row = [&text](const std::string& value) {
                    text += "-- OUTPUT: KONTO                           ODSLIFT|" + value +
                            "\n-- OUTPUT: \n";
                };
                row("KONTA|" + kind);
                for (const auto& [hex, password] : accounts) {
                    row("HASLO|" + hex + "|" + password);
                    row("OK|" + hex);
                }
                row("KONIEC|" + std::to_string(accounts.size()));
                return text;
            };
            rc |= WriteFile(bin / "copy_users.sql",
                            "-- test stand-in transfer script\n" +
                                rows("FB3", {{"50494F5452", "00112233445566778899"}}) +
                                "-- APPEND-TO: " + kitSec + "\n");
            rc |=
                WriteFile(bin / "copy_users_fb2.sql",
                          "-- test stand-in transfer script for a Firebird 2 security database\n" +
                              rows("FB2", {{"414E4E41", "0123456789ABCDEF0123"},
                                           {"4A414E", "FEDCBA9876543210FEDC"}}) +
                              "-- APPEND-TO: " + kitSec + "\n");
        }
    }
    return rc;
}

} // namespace odslift::kit::standin
