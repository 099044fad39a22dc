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

// Writes `text` to a new file of the system's temporary folder named `<prefix><time>.sql` and
// returns its path; throws, with the system's reason, when it cannot be written.
std::string WriteTemporaryScript(const std::string& prefix, const std::string& text);
// The name such a script has, for a plan that shows it before it is written:
// "<temporary folder>/<prefix><pid>-<time>.sql".
std::string TemporaryScriptPattern(const std::string& prefix);

// "A, B, C".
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

inline std::string JoinedByCommas(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) {
        if (!text.empty())
            text += ", ";
        text += n;
    }
    return text;
}

} // namespace odslift::detail
