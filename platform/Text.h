// Text: the system's "ANSI" code page, case-insensitive comparisons, the system's error texts.
#pragma once

#include "Os.h"

#include <ctime>
#include <string>
#include <string_view>
#include <system_error>

namespace odslift::platform {

// Text in the system's "ANSI" code page (Windows: CP_ACP; POSIX: the character set of the
// locale that the environment names, UTF-8 on any modern system). Decoding never throws:
// bytes that are not valid become U+FFFD.
std::string DecodeAnsi(std::string_view bytes);
// The same, on a text of any size held once: valid UTF-8 under a UTF-8 locale stays where it
// is, untouched; anything else is replaced by its decoded form.
void DecodeAnsiInPlace(std::string& text);
std::string EncodeAnsi(std::string_view utf8);

// Case-insensitive comparisons. Windows: CompareStringW with NORM_IGNORECASE (locale-aware) and
// CompareStringOrdinal (file names). POSIX: both use simple Unicode case folding of the C.UTF-8
// locale, so the result does not depend on the process locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool EqualsOrdinalIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
// A key that two texts share exactly when EqualsIgnoreCase holds for them.
std::string CaseFoldKey(std::string_view text);
// Orders without regard to letter case: negative, zero or positive.
int CompareIgnoreCase(std::string_view a, std::string_view b);

// `when` in UTC, as the system's calendar breaks it down.
std::tm UtcTime(std::time_t when);

// The system's text for an error code, trailing characters below 33 and full stops cut.
std::string SystemErrorText(const std::error_code& code);

} // namespace odslift::platform
