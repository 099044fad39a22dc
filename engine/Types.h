// Types that the whole engine shares.
#pragma once

#include "platform/Platform.h"

#include <string>
#include <vector>

namespace odslift {

// A database's on-disk-structure generation as the probe reports it.
// 0 not recognised; 1 ODS 10; 2 ODS 11; 3 ODS 12; 4 ODS 13.0; 5 any later ODS 13 minor.
using VersionCode = int;

// The destination: 0 Firebird 2.5, 1 Firebird 3.0, 2 Firebird 4.0, 3 Firebird 5.0.
using TargetVersion = int;

using TLineList = std::vector<std::string>;

} // namespace odslift
