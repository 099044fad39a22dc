/*
 * Turns the text after the interpreter's name into a chain of pipelines, or into an error that
 * says why it was refused. Parse drops the switch and the outer quotes, then a ChainReader walks
 * the command once and gathers characters into a segment until an operator or the end closes it. A
 * closed segment is cut into words and joins the last pipeline of the chain. The first refusal
 * ends the parse.
 */
#include "CmdLine.h"

#include <optional>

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

// Quotes switch grouping on and off and are dropped, so they may stand inside a word: a"b c"d
// gives the one word ab cd. A quote alone sets inWord, so "" gives an empty word.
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

// The command after "/C", without the quotes around a line that begins with one; none, with the
// error, for any other switch.
std::optional<std::string> CommandAfterSwitch(std::string_view text, std::string& error) {
    text = TrimLeft(text);
    if (text.size() < 2 || text[0] != '/' || (text[1] != 'C' && text[1] != 'c') ||
        (text.size() > 2 && !IsBlank(text[2]))) {
        error = "only \"/C command\" is supported";
        return std::nullopt;
    }
    std::string command(TrimLeft(text.substr(2)));
    if (!command.empty() && command.front() == '"') {
        // The last quote goes first, while its index still holds. With a single quote the index is
        // 0 and just the front erase runs. The command "a b" "c" becomes a b" "c, inner quotes
        // kept.
        const auto last = command.rfind('"');
        if (last > 0)
            command.erase(last, 1);
        command.erase(0, 1);
    }
    return command;
}

// The chain as its operators cut the command: "&&" ends a link, "|" a stage of its pipe; every
// other operator is refused with the error.
class ChainReader {
public:
    explicit ChainReader(std::string& error) : error_(error) {}

    std::optional<Chain> Read(const std::string& command) {
        bool inQuote = false;
        for (std::size_t i = 0; i < command.size(); ++i) {
            const char c = command[i];
            if (c == '"')
                inQuote = !inQuote;
            // Quotes stay in the segment because Words needs them for grouping. An unclosed one
            // swallows the operators after it, and Words then refuses the segment.
            if (inQuote || c == '"') {
                segment_ += c;
                continue;
            }
            const char next = i + 1 < command.size() ? command[i + 1] : '\0';
            if (!Take(c, next, i))
                return std::nullopt;
        }
        if (!CloseSegment(true))
            return std::nullopt;
        // An empty command ends as one pipeline without commands; clearing it gives the caller a
        // valid chain with nothing to run.
        if (chain_.size() == 1 && chain_.back().empty())
            chain_.clear();
        return std::move(chain_);
    }

private:
    // One character outside quotes; false, with the error, for an operator refused.
    bool Take(char c, char next, std::size_t& i) {
        if (c == '&') {
            if (next != '&') {
                error_ = "\"&\" is not supported";
                return false;
            }
            if (!CloseSegment(false))
                return false;
            // Opened after the link before it is closed, since CloseSegment adds to the last
            // pipeline. The increment steps over the second & in the caller's loop.
            chain_.emplace_back();
            ++i;
        } else if (c == '|') {
            if (next == '|') {
                error_ = "\"||\" is not supported";
                return false;
            }
            return CloseSegment(false);
        } else if (c == '<' || c == '>' || c == '^' || c == '\r' || c == '\n') {
            error_ = std::string("\"") + (c == '\r' || c == '\n' ? "line end" : std::string(1, c)) +
                     "\" is not supported";
            return false;
        } else {
            segment_ += c;
        }
        return true;
    }

    bool CloseSegment(bool last) {
        std::string_view raw = TrimLeft(segment_);
        if (raw.empty()) {
            // An empty command line is allowed (it does nothing); an empty operand is not.
            if (last && chain_.size() == 1 && chain_.back().empty())
                return true;
            error_ = "a command is missing next to an operator";
            return false;
        }
        auto words = Words(raw, error_);
        if (!words)
            return false;
        // The view raw points into segment_, so its text is copied before the clear. It keeps
        // trailing blanks, which the words lose.
        chain_.back().push_back(SimpleCommand{std::string(raw), std::move(*words)});
        segment_.clear();
        return true;
    }

    Chain chain_ = Chain(1);
    std::string segment_;
    std::string& error_;
};

} // namespace

ParseResult Parse(std::string_view text) {
    ParseResult result;
    const auto command = CommandAfterSwitch(text, result.error);
    if (!command)
        return result;
    if (auto chain = ChainReader(result.error).Read(*command))
        result.chain = std::move(*chain);
    return result;
}

} // namespace odslift::cmd
