#include "tools/BackupProgress.h"

#include "platform/Files.h"

#include <algorithm>
#include <string_view>

namespace odslift {

void BackupProgress::Update() {
    if (file_.empty() || phase_.ended)
        return;
    // A few kilobytes at a time is what a backup writes between two calls.
    for (int reads = 0; reads < 16; ++reads) {
        const auto part = platform::ReadFilePart(file_, offset_, 64 * 1024);
        if (!part || part->empty())
            return;
        offset_ += static_cast<long long>(part->size());
        Feed(*part);
    }
}

void BackupProgress::Feed(const std::string& text) {
    std::size_t from = 0;
    for (;;) {
        const auto end = text.find('\n', from);
        if (end == std::string::npos) {
            partial_ += text.substr(from);
            return;
        }
        partial_ += text.substr(from, end - from);
        if (!partial_.empty() && partial_.back() == '\r')
            partial_.pop_back();
        Line(partial_);
        partial_.clear();
        from = end + 1;
    }
}

void BackupProgress::Line(const std::string& line) {
    // The same words in every version from 2.5 to 5.0: "gbak:    writing table T" in the
    // metadata, "gbak:    writing data for table T" before its rows, and the last line.
    std::string_view text(line);
    if (text.rfind("gbak:", 0) != 0)
        return;
    text.remove_prefix(5);
    // The items of a list are indented under its head ("gbak:writing tables"); the heads, among
    // them "gbak:writing table constraints", are not.
    const bool item = !text.empty() && text.front() == ' ';
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    constexpr std::string_view table = "writing table ", data = "writing data for table ",
                               end = "closing file, committing, and finishing";
    if (item && text.rfind(table, 0) == 0) {
        ++phase_.tables;
    } else if (item && text.rfind(data, 0) == 0) {
        ++phase_.table;
        phase_.name = std::string(text.substr(data.size()));
    } else if (text.rfind(end, 0) == 0) {
        phase_.ended = true;
    }
}

BackupPhase BackupProgress::Phase() const {
    BackupPhase p = phase_;
    p.tables = std::max(p.tables, p.table);
    return p;
}

} // namespace odslift
