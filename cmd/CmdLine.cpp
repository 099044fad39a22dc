#include "CmdLine.h"

namespace odslift::cmd {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::optional<std::vector<std::string>> Words(std::string_view s, std::string& error) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, inQuote = false;
    for (const char c : s) {
        if (c == '"') {
            inQuote = !inQuote;
            inWord = true;
        } else if (IsBlank(c) && !inQuote) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inQuote) {
        error = "unterminated quote";
        return std::nullopt;
    }
    if (inWord)
        words.push_back(word);
    return words;
}

} // namespace

ParseResult Parse(std::string_view text) {
    ParseResult result;
    text = TrimLeft(text);
    if (text.size() < 2 || text[0] != '/' || (text[1] != 'C' && text[1] != 'c') ||
        (text.size() > 2 && !IsBlank(text[2]))) {
        result.error = "only \"/C command\" is supported";
        return result;
    }
    std::string command(TrimLeft(text.substr(2)));
    if (!command.empty() && command.front() == '"') {
        const auto last = command.rfind('"');
        if (last > 0)
            command.erase(last, 1);
        command.erase(0, 1);
    }

    Chain chain(1);
    std::string segment;
    bool inQuote = false;
    auto closeSegment = [&](bool last) -> bool {
        std::string_view raw = TrimLeft(segment);
        if (raw.empty()) {
            // An empty command line is allowed (it does nothing); an empty operand is not.
            if (last && chain.size() == 1 && chain.back().empty())
                return true;
            result.error = "a command is missing next to an operator";
            return false;
        }
        auto words = Words(raw, result.error);
        if (!words)
            return false;
        chain.back().push_back(SimpleCommand{std::string(raw), std::move(*words)});
        segment.clear();
        return true;
    };
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '"')
            inQuote = !inQuote;
        if (inQuote || c == '"') {
            segment += c;
            continue;
        }
        const char next = i + 1 < command.size() ? command[i + 1] : '\0';
        if (c == '&') {
            if (next != '&') {
                result.error = "\"&\" is not supported";
                return result;
            }
            if (!closeSegment(false))
                return result;
            chain.emplace_back();
            ++i;
        } else if (c == '|') {
            if (next == '|') {
                result.error = "\"||\" is not supported";
                return result;
            }
            if (!closeSegment(false))
                return result;
        } else if (c == '<' || c == '>' || c == '^' || c == '\r' || c == '\n') {
            result.error = std::string("\"") +
                           (c == '\r' || c == '\n' ? "line end" : std::string(1, c)) +
                           "\" is not supported";
            return result;
        } else {
            segment += c;
        }
    }
    if (!closeSegment(true))
        return result;
    if (chain.size() == 1 && chain.back().empty())
        chain.clear();
    result.chain = std::move(chain);
    return result;
}

} // namespace odslift::cmd
