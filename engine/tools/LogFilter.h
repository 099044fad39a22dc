// The log filter: the tools' output as the log shows it, without the noise of a missing message
// file.
#pragma once

#include <string>
#include <string_view>

namespace odslift {

// Removes what the expression
//   can't format message [0-9][0-9]:[0-9][0-9][0-9] -- message file .* not found
// matches, case-sensitively, with "." matching every character including line ends and "*"
// greedy, matches taken from left to right. The tools print these lines when they cannot find
// their message file. Runs in linear time with no recursion, whatever the size.
// Works in place on the text it is given, so a large output is never copied.
std::string RemoveMissingMessageNoise(std::string text);

} // namespace odslift
