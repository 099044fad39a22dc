// The path rules of the folders below the results folder, pure.
#pragma once

#include "odslift/Step.h"
#include "platform/Platform.h"

#include <map>
#include <string>
#include <vector>

namespace odslift {

// The path rules of the results folder, pure, with the platform as a parameter so that the
// Windows rules (drive letters, UNC shares, backslashes) are checked on every host.
namespace outputplan {

// "C:" for a drive path, "\\server\share" for a UNC path (Windows); empty otherwise.
std::string DrivePart(const std::string& path, OsType os);

// The deepest directory that all `dirs` share, without separators at its ends; empty when
// they lie on different drives or have nothing in common.
std::string FindCommonRoot(const std::vector<std::string>& dirs, OsType os);

// "wynik", or "wynik" + separator + rel. Throws for characters not allowed in paths.
std::string JoinResults(const std::string& rel, OsType os);

struct PlanLayout {
    TOutputPlan plan;
    std::vector<std::string> foldersToCreate; // in sorted order, no case-insensitive doubles
};
PlanLayout PlanOutput(const std::vector<std::string>& dirs, OsType os);

} // namespace outputplan
} // namespace odslift
