#include "users/UserTransfer.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "words/Messages.h"

#include "platform/TextUtil.h"
#include "tools/LogFilter.h"

#include <stdexcept>

#include "odslift/ToolPaths.h"

#include <algorithm>

namespace odslift {
namespace {

std::string UpperAscii(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return s;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        const auto start = line.find_first_not_of(" \t", i);
        if (start == std::string::npos)
            break;
        const auto end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        i = end;
    }
    return words;
}

bool NamesPassword(const std::string& label) {
    const std::string upper = UpperAscii(label);
    return upper.find("HASLO") != std::string::npos ||
           upper.find("HAS\xC5\x81O") != std::string::npos || // HASŁO
           upper.find("HAS\xC5\x82O") != std::string::npos || // HASłO
           upper.find("PASSWORD") != std::string::npos;
}

bool IsUnderline(const std::string& line) {
    return line.find('=') != std::string::npos &&
           line.find_first_not_of("= \t") == std::string::npos;
}

} // namespace

LineList MaskPasswords(const LineList& lines) {
    constexpr const char* Mask = "********";
    LineList out = lines;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto words = Words(out[i]);
        // isql's "SET LIST ON" form: a password label, blanks, the value.
        if (words.size() >= 2 && NamesPassword(words[0]) && !IsUnderline(out[i]) &&
            (i + 1 >= out.size() || !IsUnderline(out[i + 1]))) {
            out[i] = out[i].substr(0, out[i].find(words[1], words[0].size())) + Mask;
            continue;
        }
        // A column listing: headings, a line of "=" runs, rows up to an empty line.
        if (i + 1 >= out.size() || !IsUnderline(out[i + 1]))
            continue;
        std::vector<std::size_t> columns;
        for (std::size_t k = 0; k < words.size(); ++k)
            if (NamesPassword(words[k]))
                columns.push_back(k);
        if (columns.empty())
            continue;
        std::size_t row = i + 2;
        for (; row < out.size() && !Words(out[row]).empty(); ++row) {
            const auto values = Words(out[row]);
            if (values.size() != words.size()) {
                // A value with blanks in it, or a shape we do not know: nothing of it shows.
                out[row] = Mask;
                continue;
            }
            std::string masked = out[row];
            std::size_t at = 0;
            for (std::size_t k = 0; k < values.size(); ++k) {
                at = masked.find(values[k], at);
                if (std::find(columns.begin(), columns.end(), k) != columns.end()) {
                    masked.replace(at, values[k].size(), Mask);
                    at += std::string_view(Mask).size();
                } else {
                    at += values[k].size();
                }
            }
            out[row] = masked;
        }
        i = row;
    }
    return out;
}

bool IsLegacySecurity(const TDatabaseCatalogue& catalogue, int i,
                      const std::optional<platform::FileIdentity>& legacy) {
    const TCatalogueEntry& e = catalogue.Entry(i);
    if (UpperAscii(e.Text) == UpperAscii(LegacySecurityEntry))
        return true;
    return legacy && e.Code == VersionCode::Fb2 && e.Identity == legacy;
}

int LegacySecurityIndex(const TDatabaseCatalogue& catalogue,
                        const std::optional<platform::FileIdentity>& legacy) {
    for (int i = 0; i < catalogue.Count(); ++i)
        if (IsLegacySecurity(catalogue, i, legacy))
            return i;
    return -1;
}

int SecuritySourceIndex(const TDatabaseCatalogue& catalogue) {
    for (int i = 0; i < catalogue.Count(); ++i)
        if (UpperAscii(catalogue.Entry(i).Text).find("SECURITY.FDB\t  [FB") != std::string::npos)
            return i;
    return -1;
}

SecuritySource SecuritySourceKind(const TDatabaseCatalogue& catalogue,
                                  const std::optional<platform::FileIdentity>& legacy) {
    const int i = SecuritySourceIndex(catalogue);
    if (i < 0)
        return SecuritySource::None;
    return IsLegacySecurity(catalogue, i, legacy) ? SecuritySource::Legacy : SecuritySource::Listed;
}

std::string ScriptFailure(const LineList& output) {
    bool said = false;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const std::string& l = output[i];
        if (l.find_first_not_of(" \t") != std::string::npos)
            said = true;
        if (l.rfind("Statement failed", 0) == 0 ||
            l.find("Use CONNECT or CREATE DATABASE") != std::string::npos) {
            // The line after "Statement failed, SQLSTATE = ..." names the cause.
            for (std::size_t k = i + 1; k < output.size(); ++k)
                if (output[k].find_first_not_of(" \t") != std::string::npos)
                    return output[k];
            return l;
        }
    }
    return said ? std::string() : msg::IsqlSaidNothing();
}

TCopyUsersDecision CopyUsersRule(const TDatabaseCatalogue& catalogue, bool copyUsersOn,
                                 const std::optional<platform::FileIdentity>& legacy) {
    TCopyUsersDecision d;
    SecuritySource kind = SecuritySource::None;
    if (copyUsersOn) {
        kind = SecuritySourceKind(catalogue, legacy);
        d.CopyUsers = kind != SecuritySource::None;
        d.ShowUnavailable = kind == SecuritySource::None;
    }
    d.PassFileAllowed = d.CopyUsers && kind == SecuritySource::Legacy;
    d.WritePassFile = d.PassFileAllowed;
    return d;
}

TransferCommands TransferCommandsFor(TargetVersion target, OsType os,
                                     const std::string& legacyResult,
                                     const std::string& listedResult) {
    const Kit kit = KitOfTarget(target);
    const std::string security = SecurityDatabasePath(target, os);
    // The database's path is quoted (its folder may hold a blank), so the whole line is quoted
    // once more: the interpreter takes off the first and the last quote of a line that begins
    // with one.
    const auto script = [&](const char* name, const char* charset, const std::string& db) {
        return ToolCommandOf(Quoted(Quoted(IsqlPath(kit, os)) + " -bail -i " +
                                    KitPath(kit, name, os) + " -u SYSDBA " + charset +
                                    Quoted(PathForCommand(db, os))));
    };
    TransferCommands c;
    c.plainScript = script("copy_users.sql", "-ch UTF8 ", listedResult);
    c.fb2Script = script("copy_users_fb2.sql", "", legacyResult);
    c.copyToResults =
        ToolCommandOf("copy /Y " + Quoted(security) + " " + Quoted(ResultsPath("", os)) + " ");
    c.resetFromCopy =
        ToolCommandOf("copy /Y " + Quoted(security + ".copy") + " " + Quoted(security) + " ");
    c.passFile = ResultsPath(PassFileName, os);
    return c;
}

// ---- the transfer of a run ------------------------------------------------------------------

std::optional<platform::FileIdentity> LegacySecurityIdentity(const std::string& programFolder) {
    // Windows finds SECURITY.FDB whatever its case; on Linux the name is looked up without
    // regard to case as well.
    for (const auto& e : platform::ListDirectory(programFolder))
        if (e.isFile && detail::EqualsAsciiIgnoreCase(e.name, "SECURITY.FDB"))
            return platform::IdentityOf(programFolder + e.name);
    return std::nullopt;
}

bool IsListedSecurityPath(const TDatabaseCatalogue& catalogue, const std::string& path) {
    const int i = SecuritySourceIndex(catalogue);
    return i >= 0 && catalogue.Entry(i).Path() == path;
}

bool IsLegacySecurityPath(const TDatabaseCatalogue& catalogue, const std::string& programFolder,
                          const std::string& path) {
    const auto legacy = LegacySecurityIdentity(programFolder);
    for (int i = 0; i < catalogue.Count(); ++i)
        if (catalogue.Entry(i).Path() == path)
            return IsLegacySecurity(catalogue, i, legacy);
    return false;
}

namespace {

// A step failed: its exit status (-1 when it could not start), its command and, for a script,
// the first line that says what failed (isql may end with 0 all the same). How many failed.
std::size_t NoteFailure(std::vector<TransferFailure>& failures, const ToolRunResult& r,
                        const ToolCommand& command, const LineList* said) {
    const std::string why = said ? ScriptFailure(*said) : std::string();
    if (!r.started || r.exitStatus != 0 || !why.empty())
        failures.push_back({r.started ? r.exitStatus : -1, command.text, why});
    return failures.size();
}

// A script's output names the accounts with their new passwords: the log shows them masked,
// `passFile` (when given) keeps them.
void RunTransferScript(const TransferRun& run, const ToolCommand& command,
                       const std::string& passFile, std::vector<TransferFailure>& failures) {
    LineList lines;
    const ToolRunResult r = run.runner.RunToolCommand(command, false, &lines);
    std::string shown;
    for (const auto& l : MaskPasswords(lines))
        shown += l + "\n";
    run.host.AppendLog(RemoveMissingMessageNoise(std::move(shown)));
    run.host.ProcessPendingEvents();
    NoteFailure(failures, r, command, &lines);
    if (passFile.empty())
        return;
    std::string text;
    for (const auto& l : lines)
        text += l + "\r\n";
    // Owner-only on Linux: the file holds what the script says about the accounts.
    if (const auto ec = platform::WriteWholeFile(passFile, platform::EncodeAnsi(text), true))
        throw std::runtime_error(
            msg::QuotedFileNotWritten(msg::Shown(passFile), platform::SystemErrorText(ec)));
}

} // namespace

std::vector<TransferFailure> TransferUsers(const TransferRun& run) {
    CommandRunner& runner = run.runner;
    IEngineHost& host = run.host;
    const TDatabaseCatalogue& catalogue = run.catalogue;
    const TargetVersion target = run.settings.Target;
    std::vector<TransferFailure> failures;
    if (!TransfersUsers(target))
        return failures;
    const Kit kit = KitOfTarget(target);
    const bool legacy =
        LegacySecurityIndex(catalogue, LegacySecurityIdentity(run.programFolder)) >= 0;
    const TransferCommands c =
        TransferCommandsFor(target, HostOs, run.legacyResult, run.listedResult);
    auto check = [&failures](const ToolRunResult& r, const ToolCommand& command,
                             const LineList* said = nullptr) {
        return NoteFailure(failures, r, command, said);
    };
    auto runScript = [&](const ToolCommand& command, bool writePassFile) {
        RunTransferScript(run, command, writePassFile ? c.passFile : std::string(), failures);
    };
    host.AppendLog(msg::CopyingUsers(msg::Shown(std::string(RowOf(target).securityDatabase))));
    if (!legacy) {
        const int listed = SecuritySourceIndex(catalogue);
        if (run.listedResult.empty()) {
            // The accounts are read from the listed security database's result, and this run
            // made none.
            failures.push_back(
                {-1, KitPath(kit, "copy_users.sql"),
                 msg::SecurityNotConverted(msg::Shown(listed >= 0 ? catalogue.Entry(listed).Path()
                                                                  : std::string("SECURITY.FDB")))});
        } else {
            // The new passwords are kept whatever the pass-file option says, which this kind of
            // source leaves off: accounts whose passwords nobody saw could not be used.
            runScript(c.plainScript, true);
            host.AppendLog(msg::PasswordsKeptIn(msg::Shown(c.passFile)));
        }
    } else if (run.legacyResult.empty()) {
        // The accounts are read from the converted SECURITY.FDB, and this run made none.
        failures.push_back({-1, KitPath(kit, "copy_users_fb2.sql"),
                            msg::SecurityNotConverted(msg::Shown(std::string("SECURITY.FDB")))});
    } else {
        runScript(c.fb2Script, run.settings.WritePassFile);
    }
    check(runner.RunToolCommand(c.copyToResults, false), c.copyToResults);
    const std::size_t before = failures.size();
    if (check(runner.RunToolCommand(c.resetFromCopy, false), c.resetFromCopy) != before) {
        const std::string security = SecurityDatabasePath(target);
        host.ShowMessageBox(msg::TransferFailedCaption(),
                            msg::SecurityNotRestored(msg::Shown(security), failures.back().code),
                            MessageIcon::Warning);
    }
    return failures;
}

} // namespace odslift
