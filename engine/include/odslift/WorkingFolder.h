// What a front end may ask of the working folder and its kit without an engine: whether the kit
// is there and complete, which ways down it offers, where the results folder reaches, and why a
// file's name keeps it from the tools.
#pragma once

#include "odslift/DatabaseCatalogue.h"
#include "odslift/KitFacts.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace odslift {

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

// Whether emptying the results folder would delete `path`, by name, through links or through
// another way to the same folder (a bind mount), which only identities tell.
bool InsideResults(const std::string& path);
// Why a file that the probe did not recognise could not be, where its name or its place tells
// it without the tool.
NameProblem WhyNotRecognised(const std::string& path);

} // namespace odslift
