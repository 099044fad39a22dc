// What the kit in the working folder can and cannot do, for a front end to say: the tools it
// lacks, the ones that do not start, and the ways down it offers.
#pragma once

#include "odslift/Types.h"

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

} // namespace odslift
