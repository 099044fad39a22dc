// Which system the program runs on, and what every concern of the platform layer shares.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace odslift {

enum class OsType { Windows, Posix };

#ifdef _WIN32
inline constexpr OsType HostOs = OsType::Windows;
#else
inline constexpr OsType HostOs = OsType::Posix;
#endif

// Variables that a started process sees on top of the program's own environment.
using EnvironmentAdditions = std::vector<std::pair<std::string, std::string>>;

} // namespace odslift
