// The kit in the working folder: present, runnable, complete for each pair of versions.
#pragma once

#include "conversion/ToolTrial.h"
#include "odslift/IEngineHost.h"
#include "odslift/KitFacts.h"
#include "tools/CommandRunner.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift {

// What is wrong with a kit that is present: why its 5.0 gstat does not run (without it nothing
// is recognised), in the system's or the tool's words. Empty when it runs.
std::optional<std::string> KitProblem(CommandRunner& runner);
// At start-up: one log line when the working directory holds no kit, or a 5.0 gstat that does
// not run; with a kit, a line for each tool it lacks, naming the conversions that need it, and
// the ways down it offers.
// Every tool the pairs need that is there is tried once (kept in `trial`): a line for each that
// cannot be used, with the conversions it stops.
void ReportMissingKit(CommandRunner& runner, IEngineHost& host, ToolTrial& trial);

// Tries the tools that the pairs (of `only` that target, else of every one) need and that are
// there, those not tried yet; the ones that cannot be used, each with the pairs it stops.
// `waiting`: called on the calling thread while the tries run.
std::vector<UnstartableTool> TryKitTools(ToolTrial& trial, std::optional<TargetVersion> only = {},
                                         const std::function<void()>& waiting = {});

// The workers of each 5.0 gbak of a run of `jobs` side by side: two where each job has two of
// the cores or more, else one, so that jobs × workers never exceeds the cores, and at most what
// the kit allows.
int WorkersFor(int jobs);

// The tools a pair needs beside its pipe's: a way down is held against its source's metadata,
// which the source version's isql lists.
std::vector<std::string> ComparisonTools(TargetVersion target, VersionCode code);

} // namespace odslift
