// The command line of odslift-batch, declared once: the table that parses it also writes --help.
#pragma once

#include "odslift/ConversionSettings.h"
#include "odslift/Types.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift::batch {

// The exit statuses: every database converted, any failed, bad usage or a refused run, an
// interrupted run; --help and --version print and end with their own.
constexpr int ExitConverted = 0, ExitFailed = 1, ExitUsage = 2, ExitInterrupted = 130;
constexpr int ExitHelp = 0;
inline constexpr const char* Version = "odslift-batch 0.1.0";

struct Options {
    std::optional<TargetVersion> target; // required
    std::string backupParams, restoreParams = DefaultRestoreParams;
    bool backupLog = false, copyUsers = false, passFile = false, clean = false, dryRun = false;
    bool verify = false, verbose = false, check = false, fastUpgrade = false;
    std::string passwordEnv, kit, report;
    int jobs = 1;
    std::vector<std::string> paths;
};

// What the parse decided: the options to run with, or a status to end with and what to print.
struct ParseOutcome {
    std::optional<int> exitStatus; // empty: run
    std::string out, err;          // for standard output and standard error
};

ParseOutcome ParseOptions(const std::vector<std::string>& args, Options& options);

// The text of --help, made from the same table.
std::string HelpText();
// "odslift-batch: <message>" and the hint to --help, each ended by a line break.
std::string UsageText(const std::string& message);
// The one usage error: "odslift-batch: <message>" and the hint to --help, status 2; as an
// outcome of the parse, or printed to standard error.
ParseOutcome UsageOutcome(const std::string& message);
int Usage(const std::string& message);
// Prints what an outcome says and gives its status.
int Ended(const ParseOutcome& outcome);

} // namespace odslift::batch
