// The part of the Windows command interpreter's language that the program speaks, parsed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odslift::cmd {

struct SimpleCommand {
    std::string raw;                // the segment's text, leading blanks removed
    std::vector<std::string> words; // blank-separated, quotes grouping and removed
};

using Pipeline = std::vector<SimpleCommand>; // a | b | c
using Chain = std::vector<Pipeline>;         // p1 && p2 && p3

struct ParseResult {
    std::optional<Chain> chain;
    std::string error; // why the text was refused, when `chain` is empty
};

// Takes what follows the interpreter's name ("/C command"), applies the leading-quote rule
// (a command that begins with a quote loses that quote and the last quote of the line) and
// splits it at "&&" and "|" outside quotes. Anything outside the supported subset is refused.
ParseResult Parse(std::string_view argumentText);

} // namespace odslift::cmd
