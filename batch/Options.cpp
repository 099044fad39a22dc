/*
 * Parses the command line of a batch run and writes its usage texts, both from one table of
 * options. Each row joins a name, an argument word, a help text and a function that stores the
 * value, so parser and help cannot list different options. Arguments are taken from left to right
 * until the first error or an option that only prints a text. Rules that span several options are
 * tested after the last argument. The result either carries an exit status and its text, or leaves
 * the status empty, which means run.
 */
#include "Options.h"

#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace odslift::batch {
namespace {

// One option: its name, the word for its argument (none for a switch), the lines of its help
// and what it does to the options. `apply` returns an error message, or nothing.
using Apply = std::function<std::optional<std::string>(Options&, const std::string&)>;

// An option that ends the parse at once and prints its text (--help, --version), status 0.
using Print = std::function<std::string()>;

// The parser looks at print first and returns with its text, so a row with print may leave apply
// null. A row without print must have apply, since calling an empty std::function throws. The
// argument word does double duty: it is shown in the help, and its presence tells the parser that
// a value must follow.
struct Spec {
    const char* name;
    const char* argument; // its word in the help; null for a switch
    std::string help;     // lines after the first start with "\n"
    Apply apply;
    Print print = nullptr;
    const char* needs = "an argument"; // what a missing argument is called
};

// A switch that turns a field on, and an option whose argument a field takes as it stands.
Apply Flag(bool Options::*field) {
    // A pointer to member names a field without an object, so rows built at start-up can work on
    // whichever Options the parser hands them.
    return [field](Options& o, const std::string&) {
        o.*field = true;
        return std::optional<std::string>();
    };
}
Apply Text(std::string Options::*field) {
    // An empty value passes here: "--password-env=" leaves the field empty, the same state as
    // without the option.
    return [field](Options& o, const std::string& value) {
        o.*field = value;
        return std::optional<std::string>();
    };
}

// A name the option cannot go without: an empty one would silently mean the default.
Apply NonEmptyText(std::string Options::*field, const char* what) {
    return [field, what](Options& o, const std::string& value) -> std::optional<std::string> {
        // For "--kit=" the message reads "an empty folder name is not one", and the field keeps
        // the value it had.
        if (value.empty())
            return std::string("an empty ") + what + " is not one";
        o.*field = value;
        return std::nullopt;
    };
}
// gbak's switches, as typed, but never a character that would make the command line more than
// the one command.
Apply SwitchText(std::string Options::*field, const char* option) {
    return [field, option](Options& o, const std::string& value) -> std::optional<std::string> {
        // The test comes before the assignment, so a refused text never reaches the field. The
        // message names the option itself because the parser passes it on without adding anything.
        if (const auto c = CommandCharacterIn(value))
            return std::string(option) + " holds " + ShownCharacter(*c) +
                   ", which gbak's switches never hold and which would make the command line "
                   "run more than gbak";
        o.*field = value;
        return std::nullopt;
    };
}

// "databases of ODS 13.0 (4.0) to 5.0: ...", from the target row that raises a generation in
// place.
std::string FastUpgradeHelp() {
    // The first row that upgrades in place supplies the text, and without such a row the help is
    // empty. Versions and the gfix path are taken from the tables, so the help follows a change
    // there.
    for (const auto& t : Targets) {
        if (t.upgradesInPlace == VersionCode::Unknown)
            continue;
        const std::string to = VersionNumberText(t.kit);
        return "databases of " + std::string(Generations[IndexOf(t.upgradesInPlace)].ods) + " (" +
               VersionNumberText(KitOfCode(t.upgradesInPlace)) + ") to " + to +
               ": a copy of the file and " + to + "'s\nown gfix -upgrade of the copy (" +
               GfixPath(t.kit, OsType::Posix) +
               "), no rebuild; only\nwhere no other process holds the source, else the pipe";
    }
    return {};
}

// Every option, in the order --help lists them.
const std::vector<Spec> OptionTable = {
    {"--to", "VERSION", TargetList() + ": the target (required)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // The field changes only on a match. Any other text is quoted back together with the list
         // of accepted targets.
         if (const auto t = TargetOfText(v)) {
             o.target = *t;
             return std::nullopt;
         }
         return "'" + v + "' is not a target: " + TargetList();
     },
     nullptr, "a version"},
    {"--backup-params", "TEXT", "extra gbak switches for the backup (default: none)",
     SwitchText(&Options::backupParams, "--backup-params")},
    {"--restore-params", "TEXT",
     std::string("extra gbak switches for the restore (default: ") + DefaultRestoreParams + ")",
     SwitchText(&Options::restoreParams, "--restore-params")},
    {"--backup-log", nullptr, "the backup writes <output>_BACKUP.log beside each result",
     Flag(&Options::backupLog)},
    {"--copy-users", nullptr,
     "after the databases, carry the accounts of SECURITY.FDB into the\n"
     "target's security database (targets " +
         TargetRange(TransfersUsers) +
         "), each with a new password\n"
         "kept in wynik/pass.txt",
     Flag(&Options::copyUsers)},
    {"--pass-file", nullptr,
     "kept for older scripts: --copy-users always keeps the accounts'\n"
     "new passwords in wynik/pass.txt, the one place they are written",
     Flag(&Options::passFile)},
    {"--password-env", "NAME",
     "for 2.5: the running 2.5 server's SYSDBA password is in the\n"
     "environment variable NAME; without it, it is asked for on the\n"
     "terminal. It never appears on a command line or in a log.",
     Text(&Options::passwordEnv)},
    {"--kit", "DIR",
     "work in DIR, the folder that holds " + KitFolderList(" and ") +
         " (the\ntools are named relative to it, so wynik is made there too);\n"
         "default: the working directory",
     NonEmptyText(&Options::kit, "folder name")},
    {"--clean", nullptr,
     "empty an existing wynik first; without it a wynik that is not\n"
     "empty stops the run before anything is written",
     Flag(&Options::clean)},
    {"--dry-run", nullptr,
     "print the plan (source, generation, output, command) and run\n"
     "nothing; nothing is deleted or created",
     Flag(&Options::dryRun)},
    {"--jobs", "N", "convert N databases side by side (default 1)",
     [](Options& o, const std::string& v) -> std::optional<std::string> {
         // Digits only: strtol alone would take " 2" or "+2".
         const bool digits =
             !v.empty() && v.size() <= 2 && v.find_first_not_of("0123456789") == v.npos;
         // At most two digits get this far, so strtol cannot overflow. Text that failed the check
         // becomes 0, which the range test below refuses with the same message. Base 10 makes "08"
         // the number 8, while "064" has three characters and is refused.
         const long n = digits ? std::strtol(v.c_str(), nullptr, 10) : 0;
         if (n < 1 || n > 64)
             return "'" + v + "' is not a number of jobs from 1 to 64";
         o.jobs = static_cast<int>(n);
         return std::nullopt;
     },
     nullptr, "a number"},
    {"--verify", nullptr,
     "check each result: its generation must be the target's, and\n"
     "every table must hold as many rows as the backup wrote (the\n"
     "source itself is never attached to)",
     Flag(&Options::verify)},
    {"--fast-upgrade", nullptr, FastUpgradeHelp(), Flag(&Options::fastUpgrade)},
    {"--check", nullptr,
     "convert nothing: a trial of the metadata only (gbak -m) into the\n"
     "target's restore in a scratch folder, which is removed; names what\n"
     "the target does differently with each database (external\n"
     "functions, names it reserves, ...). wynik is not touched. Status 0\n"
     "when every database was checked (warnings included), 1 when a\n"
     "metadata restore failed",
     Flag(&Options::check)},
    {"--report", "FILE",
     "one JSON object per line and database, and a last one with the\n"
     "totals",
     NonEmptyText(&Options::report, "file name")},
    {"--verbose", nullptr, "the tools' output on standard output too", Flag(&Options::verbose)},
    {"--help", nullptr, "this text", nullptr, [] { return HelpText(); }},
    {"--version", nullptr, "the program's version", nullptr,
     [] { return std::string(Version) + "\n"; }},
};

const std::vector<Spec>& Table() {
    return OptionTable;
}

std::string Head() {
    return "Usage: odslift-batch --to VERSION [OPTION]... [PATH]...\n"
           "Converts Firebird databases to another on-disk structure with the gbak tools of the "
           "kit:\nthe backup of the source's version piped into the restore of the target's. The "
           "results\ngo to the folder wynik of the working directory, below it as the sources lie "
           "below their\ncommon folder.\n\n"
           "PATH is a database file or a folder, searched with its subfolders (plain files named\n"
           "*.fd*, links not followed). Without PATH the working directory and its folders\n" +
           KitFolderList(" and ") + " are searched. Files that the probe (" + ProbeToolPath() +
           " -h) does not\nrecognise are listed as skipped.\n\n";
}

const char* const Tail =
    "\n"
    "The tools' output goes to wynik/odslift-batch.log, in one block per database, in list\n"
    "order. Exit status: 0 every database converted (and verified), 1 any failed or was not\n"
    "started (no space, not writable) or the accounts were not carried, 2 bad usage or a\n"
    "refused run, 130 interrupted (Ctrl+C, SIGTERM or SIGHUP ends every running tool).\n";

} // namespace

ParseOutcome UsageOutcome(const std::string& message) {
    ParseOutcome r;
    r.exitStatus = ExitUsage;
    r.err = UsageText(message);
    return r;
}

int Usage(const std::string& message) {
    return Ended(UsageOutcome(message));
}

int Ended(const ParseOutcome& outcome) {
    // Help and version texts fill out, usage errors fill err; writing the empty one prints
    // nothing.
    std::fputs(outcome.out.c_str(), stdout);
    std::fputs(outcome.err.c_str(), stderr);
    return outcome.exitStatus.value_or(ExitConverted);
}

std::string UsageText(const std::string& message) {
    return "odslift-batch: " + message + "\nTry 'odslift-batch --help' for more information.\n";
}

std::string HelpText() {
    constexpr std::size_t Column = 25; // where the help of every option starts
    std::string text = Head();
    for (const Spec& s : Table()) {
        std::string left =
            std::string("  ") + s.name + (s.argument ? std::string(" ") + s.argument : "");
        // Pads the left part to 25 characters but keeps at least one space behind a longer one. "
        // --to VERSION" has 14 characters, so it grows to 25; one of 30 would grow to 31 and push
        // its first help line to the right.
        left.resize(std::max(left.size() + 1, Column), ' ');
        std::string help = s.help;
        // Every further help line is indented by putting 25 spaces behind its line break. The step
        // of 26 moves past the break and those spaces: after a break at position 40 the search
        // goes on at 66, the first character of the line's own text.
        for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += Column + 1)
            help.insert(at + 1, Column, ' ');
        text += left + help + "\n";
    }
    return text + Tail;
}

namespace {

// Whole names are compared, so a shortened "--verb" finds nothing. The pointer stays valid because
// the table is constant and lasts until the program ends.
const Spec* SpecNamed(const std::string& name) {
    for (const Spec& s : Table())
        if (name == s.name)
            return &s;
    return nullptr;
}

} // namespace

// Options are stored as they are read, so after an error the object holds what the earlier
// arguments set; look at exitStatus before using it. An option given twice keeps its last value,
// while paths add up in the order given.
ParseOutcome ParseOptions(const std::vector<std::string>& args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        bool hasValue = false;
        // Splits at the first '=' only: "--report=a=b.json" gives "--report" and "a=b.json". A
        // path such as "a=b.fdb" stays whole, as it has no leading dashes. hasValue is kept apart
        // from the text because "--report=" does give a value, an empty one.
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            hasValue = true;
        }
        // All that follows a bare "--" is a path, even with a leading dash. This must come before
        // the table is searched, where "--" would be an unknown option.
        if (a == "--") {
            o.paths.insert(o.paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                           args.end());
            break;
        }
        // An empty argument counts as a path too. A lone "-" does not: it goes on to the table and
        // is refused as unknown.
        if (a.empty() || a[0] != '-') {
            o.paths.push_back(a);
            continue;
        }
        const Spec* spec = SpecNamed(a);
        if (!spec)
            return UsageOutcome("unknown option '" + a + "'");
        // Returning here skips the checks behind the loop, so "--help" works without --to. An
        // error in an earlier argument still wins, since the parse ended there.
        if (spec->print) {
            ParseOutcome r;
            r.exitStatus = ExitHelp;
            r.out = spec->print();
            return r;
        }
        if (spec->argument && !hasValue) {
            if (i + 1 >= args.size())
                return UsageOutcome("option '" + a + "' requires " + spec->needs);
            // The next argument is the value whatever it looks like, so "--backup-params -g"
            // stores "-g". Moving i on keeps the loop from reading it again as an option.
            value = args[++i];
        } else if (!spec->argument && hasValue) {
            return UsageOutcome("option '" + a + "' takes no argument");
        }
        if (const auto error = spec->apply(o, value))
            return UsageOutcome(*error);
    }
    // Options may come in any order, so these checks wait until all are read. The missing target
    // is tested first because the next check dereferences it.
    if (!o.target)
        return UsageOutcome("the target is missing: --to " + TargetList());
    if (o.copyUsers && !TransfersUsers(*o.target))
        return UsageOutcome("--copy-users needs a target of " + TargetRange(TransfersUsers));
    return {};
}

} // namespace odslift::batch
