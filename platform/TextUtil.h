// Helpers that every platform implementation shares.
#pragma once

#include <string>
#include <string_view>

namespace odslift::platform {

// Cuts trailing characters below 33 and full stops from a system message.
std::string TrimSystemText(std::string text);
// Keeps valid UTF-8 as it is and turns every invalid byte into U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
// Length of the valid UTF-8 sequence at `i` (its code point in `cp`), or 0 when invalid.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp);
void AppendUtf8(std::string& out, char32_t cp);
// Simple case folding of one code point (per platform).
char32_t FoldCase(char32_t cp);

} // namespace odslift::platform
