// The terminal: whether output goes to one, and a secret asked on it.
#pragma once

#include "Os.h"

#include <optional>
#include <string>

namespace odslift::platform {

// Whether standard output is a terminal (POSIX isatty, Windows _isatty).
bool StdoutIsTerminal();
// Asks on the terminal, without echo, and returns the line typed; empty when there is no
// terminal. POSIX: /dev/tty with echo off. Windows: the console with ENABLE_ECHO_INPUT off.
std::optional<std::string> ReadSecretFromTerminal(const std::string& prompt);

} // namespace odslift::platform
