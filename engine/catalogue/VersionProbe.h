// The probe of a file's generation by the kit's gstat: its command, what its output says, and
// many files probed side by side within a time limit.
#pragma once

#include "tools/CommandRunner.h"

#include "odslift/Types.h"
#include <chrono>

#include <functional>
#include <string>
#include <vector>

namespace odslift {

// Reads gstat's output: "encountered <ODS>" on the first line (a file older than the tool reads)
// or else the first line that begins, after blanks and tabs, with "ODS version" gives the ODS,
// and the generation rows (GenerationOfOds) its generation: 10 is FB1, 13.0 FB4, 13.1 FB5, an
// ODS no row has not recognised (Unknown), as is output without such a line. Real gstat listings
// put that line at different places (line 10 with its message file, earlier without it), so its
// position is not part of the rule.
VersionCode ClassifyGstatOutput(const LineList& lines);

// The message file that a tool said it could not find ("can't format message NN:N -- message
// file <path> not found"), or an empty string when no line says so.
std::string MissingMessageFile(const LineList& lines);

// " /c 5_0\bin\gstat -h "path"" (Linux: 5_0/bin/gstat). Only the header page is read: without
// -h gstat goes on to analyse every page of the database.
ToolCommand ProbeCommand(const std::string& path, OsType os = HostOs);
// " /c 5_0\bin\gstat -z": the kit check's question, which every gstat answers with its version.
inline ToolCommand ProbeKitCommand(OsType os = HostOs) {
    ToolCommand command = ToolCommandOf(ProbeToolPath(os) + " -z");
    command.switchLetter = 'c';
    return command;
}

struct ProbeResult {
    VersionCode code = VersionCode::Unknown;
    std::string missingMessageFile; // see MissingMessageFile
    // A name that the tools cannot take whose second name could not be made: the system's
    // reason (the probe then ran on the name as it is, which the tools refuse).
    std::string bridgeError;
};

// Probes with the Firebird 5.0 gstat of the kit. A path that cannot be quoted safely, or that
// names something other than a plain file (a FIFO would block gstat for ever), is never put
// into a command and counts as not recognised.
ProbeResult ProbeDatabase(CommandRunner& runner, const std::string& path);
VersionCode ProbeDatabaseVersion(CommandRunner& runner, const std::string& path);

struct SideBySideProbe {
    ProbeResult result;
    bool notAnswering = false; // ended after the time limit
};
// Probes every path with the kit's 5.0 gstat, as many at a time as the machine has cores, each
// within `timeLimit` (a file on a share that stopped answering must not hold the list back for
// ever); `waiting(done)` is called on this thread every 30 ms until all are done.
// The results are in the order of `paths`. Runs nothing through the host: safe from a keep-alive.
std::vector<SideBySideProbe> ProbeSideBySide(const std::vector<std::string>& paths,
                                             const std::function<void(int done)>& waiting,
                                             std::chrono::seconds timeLimit);

} // namespace odslift
