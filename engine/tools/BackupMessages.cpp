#include "tools/BackupMessages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace odslift {
namespace {

// Calls `line` with each "gbak:" line of a backup's message file, without its "gbak:" and line
// end; false when the file cannot be read.
template <typename Line> bool ForEachGbakLine(const std::string& messageFile, Line line) {
    std::ifstream in(std::filesystem::path(messageFile), std::ios::binary);
    if (!in)
        return false;
    for (std::string text; std::getline(in, text);) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.rfind("gbak:", 0) == 0)
            line(std::string_view(text).substr(5));
    }
    return true;
}

} // namespace

std::optional<std::map<std::string, long long>>
BackupGeneratorValues(const std::string& messageFile) {
    // The same words in every version from 2.5 to 5.0; a metadata-only backup writes none.
    constexpr std::string_view head = "writing generator ", value = " value ";
    std::map<std::string, long long> values;
    const bool read = ForEachGbakLine(messageFile, [&](std::string_view text) {
        text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ')));
        const auto at = text.rfind(value);
        if (text.rfind(head, 0) != 0 || at == std::string_view::npos || at < head.size())
            return;
        const std::string_view n = text.substr(at + value.size());
        if (n.empty() || n.find_first_not_of("-0123456789") != std::string_view::npos)
            return;
        values[std::string(text.substr(head.size(), at - head.size()))] =
            std::atoll(std::string(n).c_str());
    });
    if (!read || values.empty())
        return std::nullopt;
    return values;
}

std::optional<std::map<std::string, long long>> BackupRowCounts(const std::string& messageFile) {
    // "gbak:    writing data for table NAME" and, after it, "gbak:N records written" (the
    // same in every version from 2.5 to 5.0), repeated every 10000 records.
    constexpr std::string_view head = "writing data for table ", tail = " records written";
    std::map<std::string, long long> counts;
    std::string table;
    bool any = false;
    ForEachGbakLine(messageFile, [&](std::string_view text) {
        if (const auto at = text.find(head);
            at != std::string_view::npos &&
            text.substr(0, at).find_first_not_of(' ') == std::string_view::npos) {
            table = std::string(text.substr(at + head.size()));
        } else if (!table.empty() && text.size() > tail.size() &&
                   text.substr(text.size() - tail.size()) == tail) {
            const std::string_view n = text.substr(0, text.size() - tail.size());
            // Every 10000 records the tool tells how far it has got, and the total at the end:
            // the last of a table's counts is its number of rows.
            if (!n.empty() && n.find_first_not_of("0123456789 ") == std::string_view::npos) {
                counts[table] = std::atoll(std::string(n).c_str());
                any = true;
            } else {
                table.clear();
            }
        } else {
            table.clear();
        }
    });
    if (!any)
        return std::nullopt;
    return counts;
}

} // namespace odslift
