// What a front end may ask of the working folder without an engine: where the results folder
// reaches.
#pragma once

#include <string>

namespace odslift {

// Whether emptying the results folder would delete `path`, by name, through links or through
// another way to the same folder (a bind mount), which only identities tell.
bool InsideResults(const std::string& path);

} // namespace odslift
