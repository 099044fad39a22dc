/*
 * Runs a script through isql and judges the captured lines. RunIsqlScript fills the answer;
 * AttachFailed and IsqlFailure read its flags, exit status and lines, and ScriptRow takes a single
 * row apart. Telling script rows from isql's own messages rests on the row's shape alone, a
 * capital letter and then a blank.
 */
#include "tools/IsqlAnswer.h"

#include "platform/TextUtil.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "words/Messages.h"

#include <algorithm>

namespace odslift {

namespace {
// A row of the program's scripts: a one-letter name, a blank and its value.
bool IsScriptRow(const std::string& l) {
    return l.size() >= 2 && l[0] >= 'A' && l[0] <= 'Z' && l[1] == ' ';
}
} // namespace

std::string FirstMessageLine(const LineList& lines) {
    auto blank = [](const std::string& l) { return l.find_first_not_of(" \t") == l.npos; };
    std::string first;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (blank(l) || IsScriptRow(l))
            continue;
        // "Statement failed, SQLSTATE = 08001" says only that something failed: the cause is
        // the message after it, with its "-" lines.
        if (l.rfind("Statement failed, SQLSTATE", 0) == 0 && first.empty()) {
            // Kept as a fallback, returned only when no other message follows.
            first = l;
            continue;
        }
        std::string said = l;
        // "Dynamic SQL Error" followed by "-Token unknown" becomes "Dynamic SQL Error -Token
        // unknown"; the first line without a leading "-" ends the message.
        for (std::size_t k = i + 1; k < lines.size() && lines[k].rfind('-', 0) == 0; ++k)
            said += " " + lines[k];
        return said;
    }
    return first;
}

bool AttachFailed(const IsqlAnswer& answer) {
    if (!answer.started || answer.stopped || answer.exitStatus == 0)
        return false;
    // A single row proves that the script reached the database, so a later failure is not one of
    // attaching. No output at all counts as not attached.
    return std::none_of(answer.lines.begin(), answer.lines.end(), IsScriptRow);
}

std::optional<std::vector<std::string>> ScriptRow(const std::string& line, char name) {
    if (line.size() < 2 || line[0] != name || line[1] != ' ')
        return std::nullopt;
    // In "R    T|A|5" the value starts at index 5 and ends at 9, which leaves "T|A|5" to split. A
    // name with only blanks after it is no row.
    const auto at = line.find_first_not_of(' ', 1);
    if (at == std::string::npos)
        return std::nullopt;
    const auto end = line.find_last_not_of(" \r");
    return detail::SplitAt(line.substr(at, end + 1 - at), '|');
}

IsqlAnswer RunIsqlScript(CommandRunner& runner, Kit kit, const std::string& script,
                         const std::string& database) {
    IsqlAnswer answer;
    const ToolRunResult r =
        runner.RunToolCommand(IsqlScriptCommand(kit, script, database), false, &answer.lines);
    answer.started = r.started;
    answer.stopped = r.stopped;
    answer.exitStatus = r.exitStatus;
    return answer;
}

std::string IsqlFailure(const IsqlAnswer& answer) {
    if (answer.started && !answer.stopped && answer.exitStatus == 0)
        return {};
    // The order matters: the exit status tells something only for a run that started and was not
    // stopped.
    std::string why = !answer.started  ? msg::IsqlDidNotStart()
                      : answer.stopped ? msg::StoppedByUser().pl
                                       : msg::IsqlExited(answer.exitStatus);
    if (const std::string first = FirstMessageLine(answer.lines); !first.empty())
        why += " (" + platform::ShownText(first) + ")";
    return why;
}

} // namespace odslift
