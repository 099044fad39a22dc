// What the kit in the working folder can and cannot do, for a front end to say and to ask without
// an engine: whether it is there, the tools it lacks, the ones that do not start, the ways down
// it offers and the workers its engine allows.
#pragma once

#include "odslift/Types.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace odslift {

// A tool of the pipe that the kit lacks (or cannot run), with the conversions (source
// generation, target) that need it.
struct MissingTool {
    std::string tool;
    std::string alternative; // a tool that would do instead (the other way down), if any
    std::vector<std::pair<VersionCode, TargetVersion>> pairs;
};

// A tool of the kit that is there and, tried once with its version switch, cannot be used: why,
// and the conversions (source generation, target) that it stops.
struct UnstartableTool {
    enum class Cause {
        DidNotStart,  // the system or its loader refused it (status 127, 0xC0000135, …)
        NoAnswer,     // it did not end within the time limit
        NoVersion,    // it ran and printed no version
        WrongVersion, // it is another version than its folder calls for
    };
    std::string tool;
    Cause cause = Cause::DidNotStart;
    int status = -1;
    std::string said;     // its (or the system's) first line; WrongVersion: the version it is
    std::string expected; // the version its place calls for ("3.0")
    std::vector<std::pair<VersionCode, TargetVersion>> pairs;
};

// A way down that the kit offers: a source generation, an older target, and the tool that takes
// it there (the target's gbak over the source's engine, a special restore build, or the target's
// own gbak).
struct WayDown {
    VersionCode code;
    TargetVersion target;
    std::string tool;
};

// Whether the working directory holds a kit: the 5.0 gstat that every probe runs.
bool KitPresent();
// The tools of the pipe that the kit lacks (or cannot run), for `only` that target, else for
// every one.
std::vector<MissingTool> MissingTools(std::optional<TargetVersion> only = {});
// The ways down that the kit offers, for `only` that target, else for every one; none through a
// tool of `failing` (one that was tried and cannot be used).
std::vector<WayDown> WaysDown(std::optional<TargetVersion> only = {},
                              const std::set<std::string>& failing = {});
// "FB5 do 3.0 przez 5_0/bin/gbak30, …": the ways in the words given.
std::string WaysDownText(const std::vector<WayDown>& ways, const char* to, const char* by);
// "FB5 do 3.0, FB4 do 3.0": pairs in the words given.
std::string PairsText(const std::vector<std::pair<VersionCode, TargetVersion>>& pairs,
                      const char* to);
// How many parallel workers the engine of a kit allows its gbak (MaxParallelWorkers in its
// firebird.conf, 1 where it is not set, as the released kits ship it), and the file that says it
// or, where none is found, where it would lie.
struct WorkersAllowed {
    int workers = 1;
    std::string file;
};
WorkersAllowed KitWorkersAllowed(Kit kit);
// The kit that has parallel workers (5.0) allows one on a machine of more cores, and its 5.0
// gbak is there: what the start-up check says, with the machine's cores. None otherwise.
std::optional<std::pair<WorkersAllowed, int>> OneWorkerOnManyCores();

} // namespace odslift
