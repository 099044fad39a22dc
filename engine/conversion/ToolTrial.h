// Each tool of the kit tried once with its version switch: a tool that is there but does not
// start (a DLL or a library it needs is missing, a wrapper points nowhere), prints no version, or
// is another version than its folder calls for, is known before a database needs it.
#pragma once

#include "odslift/KitFacts.h"

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace odslift {

// The version a tool of the kit must print, from where it lies: its folder's ("5_0/bin/gbak":
// "5.0"), and for a way-down tool the older of its folder's and its name's ("5_0/bin/gbak30",
// the 3.0 gbak over 5.0's engine, and "3_0/bin/gbak50", 3.0's restore build for 5.0's backups:
// both "3.0"). Empty for a path that is not a kit tool's.
std::string ExpectedToolVersion(const std::string& tool);

// The version a tool printed for its version switch ("gbak:gbak version LI-V5.0.4.1812
// Firebird 5.0", "ISQL Version: WI-V3.0.11.33637 Firebird 3.0": "5.0", "3.0"); empty when no
// line says one.
std::string PrintedVersion(const LineList& lines);

// What one try found: nothing (it answered with the version it should) or why it cannot be used.
std::optional<UnstartableTool> JudgeToolTry(const std::string& tool, bool started, bool timedOut,
                                            int exitStatus, const LineList& lines);

class ToolTrial {
public:
    // Tries, side by side, each tool of `tools` that is there and was not tried yet, each with a
    // time limit of its own. Safe to call from any thread; the calling thread calls `waiting`
    // every few tens of milliseconds until the tries have ended (a window handles its events).
    void TryTools(const std::vector<std::string>& tools, const std::function<void()>& waiting = {},
                  std::chrono::milliseconds timeLimit = std::chrono::seconds(10));
    // A tool that was tried and cannot be used; none for one that answered or was not tried.
    std::optional<UnstartableTool> Failed(const std::string& tool) const;
    // Every tool that failed its try, in the order of their paths.
    std::vector<UnstartableTool> Failures() const;
    std::set<std::string> FailedTools() const;

private:
    mutable std::mutex mutex_;
    std::set<std::string> tried_;
    std::map<std::string, UnstartableTool> failed_;
};

} // namespace odslift
