/*
 * Reads facts straight from files: gbak's error lines from its status file and the read-only flag
 * from a database's header page. The functions share no state, and a failed read ends the work
 * without an error of its own.
 */
#include "StepDiagnosis.h"

#include "platform/Platform.h"

#include <cstdio>

namespace odslift {

std::vector<std::string> BackupErrorLines(const std::string& statusFile) {
    constexpr std::string_view Mark = "gbak: ERROR:";
    std::vector<std::string> errors;
    auto take = [&](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.substr(0, Mark.size()) != Mark)
            return;
        line.remove_prefix(Mark.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (!line.empty())
            errors.push_back(platform::DecodeAnsi(line));
    };
    // Read in pieces: a verbose log of a large database runs to many megabytes, and the error
    // that matters stands at its end.
    constexpr std::size_t Piece = 1 << 20;
    std::string carried;
    // A line cut by a piece boundary stays in carried until the next piece completes it: "gbak:
    // ERR" and then "OR: x" are joined before take sees them. A short piece marks the end of the
    // file.
    for (long long at = 0;; at += static_cast<long long>(Piece)) {
        const auto part = platform::ReadFilePart(statusFile, at, Piece);
        if (!part)
            break;
        carried += *part;
        std::size_t start = 0;
        for (std::size_t end; (end = carried.find('\n', start)) != std::string::npos;
             start = end + 1)
            take(std::string_view(carried).substr(start, end - start));
        carried.erase(0, start);
        if (part->size() < Piece)
            break;
    }
    // The last line may lack its newline; an empty rest fails the mark test and adds nothing.
    take(carried);
    return errors;
}

std::optional<bool> MarkedReadOnly(const std::string& path) {
    const auto head = platform::ReadFilePart(path, 0, 64);
    // The 64 bytes cover the highest offset read below, 43.
    if (!head || head->size() < 64 || (*head)[0] != 1) // page type 1: the header page
        return std::nullopt;
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>((*head)[at])) |
               static_cast<unsigned>(static_cast<unsigned char>((*head)[at + 1])) << 8;
    };
    // The mask drops the top bit of the version word, so a stored 0x800C gives 12.
    const unsigned major = u16(18) & 0x7FFF;
    const unsigned flags = u16(42);
    // The flag moved when ODS 12 renumbered the header flags.
    if (major == 10 || major == 11)
        return (flags & 0x200) != 0;
    if (major == 12 || major == 13)
        return (flags & 0x20) != 0;
    return std::nullopt;
}

std::string Megabytes(long long bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace odslift
