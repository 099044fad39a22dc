#include "tools/LogFilter.h"

#include <cctype>

namespace odslift {
namespace {

constexpr std::string_view Head = "can't format message ";
constexpr std::string_view Middle = " -- message file ";
constexpr std::string_view Tail = " not found";
// "can't format message " DD ":" DDD " -- message file "
constexpr std::size_t PrefixLength = Head.size() + 6 + Middle.size();

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool PrefixAt(std::string_view text, std::size_t p) {
    if (p + PrefixLength > text.size())
        return false;
    const std::size_t d = p + Head.size();
    return IsDigit(text[d]) && IsDigit(text[d + 1]) && text[d + 2] == ':' && IsDigit(text[d + 3]) &&
           IsDigit(text[d + 4]) && IsDigit(text[d + 5]) &&
           text.substr(d + 6, Middle.size()) == Middle;
}

} // namespace

std::string RemoveMissingMessageNoise(std::string text) {
    // Because ".*" spans line ends and is greedy, the leftmost match runs from the first
    // complete prefix to the last " not found" that starts after it. The search resumes after
    // that, where no " not found" is left, so there is never more than one match.
    const std::string_view view(text);
    std::size_t p = view.find(Head);
    if (p == std::string_view::npos)
        return text;
    const std::size_t last = view.rfind(Tail);
    if (last == std::string_view::npos)
        return text;
    while (p != std::string_view::npos && p + PrefixLength <= last) {
        if (PrefixAt(view, p)) {
            text.erase(p, last + Tail.size() - p);
            return text;
        }
        p = view.find(Head, p + 1);
    }
    return text;
}

} // namespace odslift
