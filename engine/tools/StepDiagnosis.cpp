#include "tools/StepDiagnosis.h"
#include "odslift/Versions.h"
#include "tools/CommandRunner.h"
#include "tools/Text.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>

namespace odslift {
namespace {

// The little-endian 16-bit value at `at`, as the on-disk structure stores its numbers.
unsigned U16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// The first `size` bytes of `path` when they are a header page (page type 1).
std::optional<std::string> HeaderPage(const std::string& path, std::size_t size) {
    auto head = platform::ReadFilePart(path, 0, size);
    if (!head || head->size() < size || (*head)[0] != 1)
        return std::nullopt;
    return head;
}

} // namespace

namespace {

// gbak's word for the kind of what it restores, the object last; none for what gbak's own words
// name themselves (a file).
std::optional<RestoringObject> KindAndName(const std::string& restoring) {
    static const char* const Kinds[] = {"data for table",
                                        "privilege for user",
                                        "stored procedure",
                                        "global field",
                                        "procedure",
                                        "function",
                                        "trigger",
                                        "index",
                                        "table",
                                        "column",
                                        "package",
                                        "exception",
                                        "generator",
                                        "view",
                                        "domain",
                                        "parameter",
                                        "argument",
                                        "role"};
    for (const char* kind : Kinds) {
        const std::string prefix = std::string(kind) + " ";
        if (restoring.rfind(prefix, 0) != 0)
            continue;
        // A generator's value is set in passing ("generator G value: 1"): what fails after it is
        // not the generator, and gbak's own words say what it is.
        if (std::string_view(kind) == "generator")
            return std::nullopt;
        return RestoringObject{kind, restoring.substr(prefix.size())};
    }
    return std::nullopt;
}

} // namespace

std::optional<RestoringObject> RestoringAtError(const std::string& output) {
    std::string last, lastOwn; // the last "restoring" line, and the last of an object of its own
    bool failed = false;
    for (const auto& line : SplitLines(output)) {
        std::string_view text(line);
        if (text.find("ERROR:") != std::string_view::npos) {
            failed = true;
            break;
        }
        if (text.rfind("gbak:", 0) != 0)
            continue;
        text.remove_prefix(5);
        const bool own = !text.empty() && text.front() != ' ' && text.front() != '\t';
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        if (text.rfind("restoring ", 0) != 0)
            continue;
        last = std::string(text.substr(10));
        if (own)
            lastOwn = last;
    }
    if (!failed || last.empty())
        return std::nullopt;
    // A column, a parameter or a privilege belongs to the object above it, which is what fails.
    auto at = KindAndName(last);
    if (at &&
        (at->kind == "column" || at->kind == "parameter" || at->kind == "argument" ||
         at->kind == "privilege for user") &&
        !lastOwn.empty())
        at = KindAndName(lastOwn);
    return at;
}

std::string ToolsOwnReason(const std::string& output) {
    std::string last, error;
    int errorLines = 0;
    std::size_t start = 0;
    while (start < output.size()) {
        auto end = output.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = output.size();
        std::string_view line(output.data() + start, end - start);
        start = end + 1;
        if (const auto mark = line.find("ERROR:"); mark != std::string_view::npos) {
            // The first error and the lines that go on with it (indented after the mark), three
            // at most: "I/O error … "x.shd" / Error while trying to create file / File exists".
            line.remove_prefix(mark + 6);
            const bool goesOn = !line.empty() && (line.front() == ' ' || line.front() == '\t');
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
                line.remove_prefix(1);
            if (line.empty() || line.find("Exiting before completion") != line.npos)
                continue;
            if (!error.empty() && (!goesOn || errorLines == 3))
                break;
            error += (error.empty() ? "" : " / ") + std::string(line);
            ++errorLines;
            continue;
        }
        if (!error.empty())
            break;
        if (line.find_first_not_of(" \t") != std::string_view::npos)
            last = line;
    }
    return error.empty() ? last : error;
}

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
    take(carried);
    return errors;
}

std::optional<bool> MarkedReadOnly(const std::string& path) {
    const auto head = HeaderPage(path, 64);
    if (!head)
        return std::nullopt;
    const unsigned major = U16(*head, 18) & 0x7FFF;
    const unsigned flags = U16(*head, 42);
    for (const auto& g : Generations)
        if (g.odsMajor == static_cast<int>(major))
            return (flags & g.readOnlyFlag) != 0;
    return std::nullopt;
}

DatabaseFiles FilesOfDatabase(const std::string& path) {
    DatabaseFiles files;
    const auto head = HeaderPage(path, 1024);
    if (!head)
        return files;
    const auto& h = *head;
    const std::size_t pageSize = U16(h, 16);
    if ((U16(h, 18) & 0x7FFF) != 13 || pageSize < 1024 || pageSize > 65536 || pageSize % 1024)
        return files;
    const unsigned flags = U16(h, 42);
    files.isShadow = (flags & 0x1) != 0;
    files.backupLocked = (flags & 0xC00) != 0; // stalled (nbackup -L) or merging its delta
    // The header's clumplets from byte 128 on: a tag, a length, the data; tag 2 names a
    // continuation file, tag 6 a delta file of nbackup's.
    for (std::size_t at = 128; at + 2 <= h.size() && h[at] != 0;) {
        const auto tag = static_cast<unsigned char>(h[at]);
        const std::size_t length = static_cast<unsigned char>(h[at + 1]);
        if (at + 2 + length > h.size())
            break;
        if (tag == 2)
            files.continuation.push_back(h.substr(at + 2, length));
        if (tag == 6)
            files.backupLocked = true;
        at += 2 + length;
    }
    // The data pages (type 5) of relation 10, each with its count of record slots and their
    // lengths; a slot of some length is a row (or a deleted one not yet collected: the same
    // answer, to be safe).
    constexpr std::size_t Chunk = 1 << 20;
    const std::size_t chunk = Chunk - Chunk % pageSize;
    for (long long at = 0;; at += static_cast<long long>(chunk)) {
        const auto part = platform::ReadFilePart(path, at, chunk);
        if (!part)
            break;
        for (std::size_t p = 0; p + pageSize <= part->size(); p += pageSize) {
            const std::string& d = *part;
            if (d[p] != 5 || U16(d, p + 20) != 10)
                continue;
            const std::size_t slots = std::min<std::size_t>(U16(d, p + 22), (pageSize - 24) / 4);
            for (std::size_t s = 0; s < slots; ++s)
                files.filesListed |= U16(d, p + 24 + 4 * s + 2) != 0;
        }
        if (part->size() < chunk)
            break;
    }
    files.read = true;
    return files;
}

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

std::vector<std::string> RestoreWarningLines(const std::string& output) {
    std::vector<std::string> found;
    constexpr std::string_view NotRecognised = "do not recognize ";
    if (output.find("ARNING") == std::string::npos && output.find("arning") == std::string::npos &&
        output.find(NotRecognised) == std::string::npos)
        return found;
    // What the restore was at: its last "restoring <kind> <name>" line.
    std::string restoring;
    for (const auto& line : SplitLines(output)) {
        std::string_view text(line);
        if (text.rfind("gbak:", 0) != 0)
            continue;
        text.remove_prefix(5);
        while (!text.empty() && IsBlank(text.front()))
            text.remove_prefix(1);
        if (text.rfind("restoring ", 0) == 0) {
            restoring = std::string(text.substr(10));
            continue;
        }
        // "do not recognize index attribute 12 -- continuing": something of the source that this
        // version's restore leaves out without an error of its own.
        if (text.rfind(NotRecognised, 0) == 0) {
            found.push_back(line + (restoring.empty() ? "" : " (" + restoring + ")"));
            continue;
        }
        if (text.size() < 7 || !detail::EqualsAsciiIgnoreCase(text.substr(0, 7), "warning"))
            continue;
        // "gbak: WARNING:    module name ..." continues the warning above it.
        std::string_view rest = text.substr(7);
        if (!rest.empty() && rest.front() == ':') {
            rest.remove_prefix(1);
            if (rest.empty() || IsBlank(rest.front()))
                continue;
        }
        found.push_back(line);
    }
    return found;
}

} // namespace odslift
