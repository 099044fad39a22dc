#include "tools/LogFilter.h"

#include <gtest/gtest.h>

using odslift::RemoveMissingMessageNoise;

namespace {

TEST(LogFilter, MatchingRules) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"no noise here", "no noise here"},
        {"x can't format message 13:247 -- message file C:\\fb\\firebird.msg not found y", "x  y"},
        // "." matches line ends, "*" is greedy: up to the last " not found"
        {"a can't format message 13:247 -- message file m not found\nb\nc not found!", "a !"},
        // the file part may be empty
        {"can't format message 13:247 -- message file  not found", ""},
        // case-sensitive
        {"Can't format message 13:247 -- message file m not found",
         "Can't format message 13:247 -- message file m not found"},
        {"can't format message 13:247 -- message file m NOT FOUND",
         "can't format message 13:247 -- message file m NOT FOUND"},
        // two digits, a colon, three digits
        {"can't format message 1:247 -- message file m not found",
         "can't format message 1:247 -- message file m not found"},
        {"can't format message 13:2477 -- message file m not found",
         "can't format message 13:2477 -- message file m not found"},
        // an incomplete first prefix does not hide a complete later one
        {"can't format message xx:247 -- and can't format message 13:247 -- message file m not "
         "found.",
         "can't format message xx:247 -- and ."},
        // the " not found" must come after the prefix
        {" not found can't format message 13:247 -- message file m",
         " not found can't format message 13:247 -- message file m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveMissingMessageNoise(c.in), c.out) << c.in;
}

TEST(LogFilter, LargeOutputNeedsNoRecursion) {
    // Far beyond the size at which a backtracking matcher runs out of stack.
    std::string big = "gbak: can't format message 13:247 -- message file m not found\n";
    big.reserve(40u << 20);
    while (big.size() < (32u << 20))
        big += "gbak: writing data for table KLIENCI, 1234 records\r\n";
    big += " not found\ntail";
    EXPECT_EQ(RemoveMissingMessageNoise(big), "gbak: \ntail");
    const std::string clean(32u << 20, 'x');
    EXPECT_EQ(RemoveMissingMessageNoise(clean), clean);
}

} // namespace
