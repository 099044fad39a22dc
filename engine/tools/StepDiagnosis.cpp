#include "tools/StepDiagnosis.h"
#include "tools/CommandRunner.h"
#include "tools/Text.h"

#include "platform/Platform.h"

#include <algorithm>
#include <cstdio>

namespace odslift {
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

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
} // namespace

void RestoreWarnings::Line(std::string_view line) {
    constexpr std::string_view NotRecognised = "do not recognize ";
    std::string_view text(line);
    if (text.rfind("gbak:", 0) != 0)
        return;
    text.remove_prefix(5);
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    if (text.rfind("restoring ", 0) == 0) {
        restoring_.assign(text.substr(10));
        return;
    }
    // "do not recognize index attribute 12 -- continuing": something of the source that this
    // version's restore leaves out without an error of its own.
    if (text.rfind(NotRecognised, 0) == 0) {
        found_.push_back(platform::DecodeAnsi(line) +
                         (restoring_.empty() ? "" : " (" + platform::DecodeAnsi(restoring_) + ")"));
        return;
    }
    if (text.size() < 7 || !detail::EqualsAsciiIgnoreCase(text.substr(0, 7), "warning"))
        return;
    // "gbak: WARNING:    module name ..." continues the warning above it.
    std::string_view rest = text.substr(7);
    if (!rest.empty() && rest.front() == ':') {
        rest.remove_prefix(1);
        if (rest.empty() || IsBlank(rest.front()))
            return;
    }
    found_.push_back(platform::DecodeAnsi(line));
}

void RestoreWarnings::Feed(std::string_view output) {
    // A line ends at CR, LF or CR LF; the empty lines between them say nothing here.
    while (!output.empty()) {
        const auto end = output.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            partial_.append(output);
            return;
        }
        if (partial_.empty()) {
            Line(output.substr(0, end));
        } else {
            partial_.append(output.substr(0, end));
            Line(partial_);
            partial_.clear();
        }
        output.remove_prefix(end + 1);
    }
}

std::vector<std::string> RestoreWarnings::Lines() {
    if (!partial_.empty()) {
        Line(partial_);
        partial_.clear();
    }
    return found_;
}

std::vector<std::string> RestoreWarningLines(const std::string& output) {
    RestoreWarnings warnings;
    warnings.Feed(output);
    return warnings.Lines();
}

std::optional<std::string> TypeNotUnderstood(const std::string& line) {
    constexpr std::string_view Head = "data type ", Tail = " not understood";
    const auto at = line.find(Head);
    const auto end = at == std::string::npos ? at : line.find(Tail, at);
    if (end == std::string::npos)
        return std::nullopt;
    const std::string code = line.substr(at + Head.size(), end - at - Head.size());
    static const std::pair<const char*, const char*> Types[] = {
        {"23", "BOOLEAN"}, {"24", "DECFLOAT(16)"},        {"25", "DECFLOAT(34)"},
        {"26", "INT128"},  {"28", "TIME WITH TIME ZONE"}, {"29", "TIMESTAMP WITH TIME ZONE"},
    };
    for (const auto& [number, name] : Types)
        if (code == number)
            return std::string(name);
    return std::nullopt;
}

std::string ToolThatDidNotStart(const std::vector<std::string>& tools, const std::string& output,
                                int exitStatus) {
    constexpr std::string_view NotFound = "' is not recognized as an internal or external command";
    if (const auto end = output.find(NotFound); end != std::string::npos) {
        const auto start = output.rfind('\'', end == 0 ? 0 : end - 1);
        if (start != std::string::npos && start < end)
            return output.substr(start + 1, end - start - 1);
    }
    const int notFoundStatus = HostOs == OsType::Windows ? 9009 : 127;
    if (exitStatus == notFoundStatus)
        for (const auto& tool : tools)
            if (!platform::IsRunnableFile(tool))
                return tool;
    return {};
}

std::string ErrorLinesJoined(const std::string& output, int most) {
    std::string why;
    int lines = 0;
    for (const auto& l : SplitLines(output)) {
        if (l.find("ERROR:") == std::string::npos || l.find("Exiting before completion") != l.npos)
            continue;
        const std::string text = l.substr(l.find("ERROR:") + 6);
        const auto start = text.find_first_not_of(' ');
        why += (why.empty() ? "" : " / ") +
               (start == std::string::npos ? std::string() : text.substr(start));
        if (++lines == most)
            break;
    }
    return why;
}

bool SaysError(const std::string& output) {
    return output.find("ERROR:") != std::string::npos;
}

bool SaysNoSpace(const std::string& output) {
    return output.find("No space left on device") != std::string::npos;
}

bool SaysNameTruncated(const std::string& output) {
    return output.find("string right truncation") != std::string::npos;
}

bool SaysCodeNotUnderstood(const std::string& reason) {
    return reason.find("BLR") != std::string::npos;
}

namespace {

bool SaysOneOf(const std::string& output, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](const char* w) { return output.find(w) != std::string::npos; });
}

} // namespace

bool SaysDdlTriggerFailure(const std::string& output) {
    return SaysOneOf(output, {"numeric value is out of range"});
}

bool SaysPartialIndexFailure(const std::string& output) {
    return SaysOneOf(output, {"string truncated", "expected record length", "FIX_FSS_METADATA"});
}

} // namespace odslift
