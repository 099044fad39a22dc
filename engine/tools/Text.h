// What the engine's own files share and a front end needs not see: the texts and rules that
// more than one of them uses.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace odslift::detail {

// A name compared with the letters A to Z in either case, and nothing else folded.
bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b);

// `s` without the blanks (`blanks`) at its ends.
inline std::string Trimmed(std::string_view s, std::string_view blanks = " ") {
    const auto from = s.find_first_not_of(blanks);
    return from == std::string_view::npos
               ? std::string()
               : std::string(s.substr(from, s.find_last_not_of(blanks) + 1 - from));
}

// The first line of a tool's output that says something; empty when none does.
inline std::string FirstSaidLine(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
        if (l.find_first_not_of(" \t") != std::string::npos)
            return l;
    return {};
}

// Writes `text` to a new file of the system's temporary folder named `<prefix><time>.sql` and
// returns its path; throws, with the system's reason, when it cannot be written.
std::string WriteTemporaryScript(const std::string& prefix, const std::string& text);
// The name such a script has, for a plan that shows it before it is written:
// "<temporary folder>/<prefix><pid>-<time>.sql".
std::string TemporaryScriptPattern(const std::string& prefix);

// `text` cut at every `sep`: "a|b|" is "a", "b", "".
inline std::vector<std::string> SplitAt(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find(sep, from);
        parts.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

} // namespace odslift::detail
