#include "users/UserTransfer.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "users/AccountRows.h"
#include "words/Messages.h"

#include "platform/RunGuard.h"
#include "platform/TextUtil.h"
#include "tools/LogFilter.h"

#include <stdexcept>

#include "odslift/OwnNames.h"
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
    if (e.Code == VersionCode::Fb2 && UpperAscii(e.Path) == UpperAscii(LegacySecurityEntry))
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
        if (const std::string upper = UpperAscii(catalogue.Entry(i).Path);
            upper.size() >= 12 && upper.compare(upper.size() - 12, 12, "SECURITY.FDB") == 0)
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
    return i >= 0 && catalogue.Entry(i).Path == path;
}

bool IsLegacySecurityPath(const TDatabaseCatalogue& catalogue, const std::string& programFolder,
                          const std::string& path) {
    const auto legacy = LegacySecurityIdentity(programFolder);
    for (int i = 0; i < catalogue.Count(); ++i)
        if (catalogue.Entry(i).Path == path)
            return IsLegacySecurity(catalogue, i, legacy);
    return false;
}

namespace detail {

std::size_t NoteFailure(std::vector<TransferFailure>& failures, const ToolRunResult& r,
                        const ToolCommand& command) {
    if (!r.started || r.exitStatus != 0)
        failures.push_back({r.started ? r.exitStatus : -1, command.text, {}, {}, {}, {}});
    return failures.size();
}

bool SameBytes(const std::string& a, const std::string& b) {
    const long long size = platform::FileSize(a);
    if (size < 0 || size != platform::FileSize(b))
        return false;
    const auto x = platform::ReadFilePart(a, 0, static_cast<std::size_t>(size));
    const auto y = platform::ReadFilePart(b, 0, static_cast<std::size_t>(size));
    return x && y && *x == *y;
}

std::string TransferMarkPath(TargetVersion target) {
    return SecurityDatabasePath(target) + TransferMarkSuffix;
}

} // namespace detail

namespace {

using detail::NoteFailure;
using detail::SameBytes;
using detail::TransferMarkPath;

// The copies that end every transfer: the kit's security database, with the accounts, into
// wynik, then the kit's file put back from its pristine copy and held against it. They run
// whatever a stop asked for, which would otherwise end them before they start.
void CopyOutAndReset(CommandRunner& runner, IEngineHost& host, TargetVersion target,
                     const TransferCommands& c, bool copyOut,
                     std::vector<TransferFailure>& failures) {
    const bool stopped = runner.StopRequested();
    runner.ResetStop();
    if (copyOut)
        NoteFailure(failures, runner.RunToolCommand(c.copyToResults, false), c.copyToResults);
    const std::size_t before = failures.size();
    const std::string security = SecurityDatabasePath(target);
    if (NoteFailure(failures, runner.RunToolCommand(c.resetFromCopy, false), c.resetFromCopy) ==
        before) {
        if (SameBytes(security, security + ".copy"))
            platform::RemoveFile(TransferMarkPath(target));
        else
            failures.push_back({-1,
                                c.resetFromCopy.text,
                                msg::KitSecurityNotAsItWas(msg::Shown(security)),
                                TransferFailure::Cause::KitNotAsItWas,
                                security,
                                {}});
    }
    if (failures.size() != before)
        host.Warn(msg::TransferFailedCaption(),
                  msg::SecurityNotRestored(msg::Shown(security), failures.back().code));
    if (stopped)
        runner.RequestStop();
}

// One run of a transfer script: its rows read as they arrive, each new password added to the
// pass file the moment the script says it, before its account is created, so that a run killed
// half-way leaves the passwords of the accounts it made.
struct ScriptRun {
    AccountListing listing;
    ToolRunResult result;
    std::error_code passFileError;
};

ScriptRun RunTransferScript(CommandRunner& runner, const ToolCommand& command,
                            const std::string& passFile) {
    ScriptRun run;
    std::string partial;
    const auto take = [&run, &passFile](std::string_view line) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto row = run.listing.Read(line);
        if (row && row->kind == AccountRow::Kind::Password && !run.passFileError)
            run.passFileError = platform::AppendToFile(
                passFile, platform::EncodeAnsi(PassFileLine(row->name, row->password)));
    };
    const auto onOutput = [&](std::string_view fresh) {
        partial += fresh;
        for (auto end = partial.find('\n'); end != std::string::npos; end = partial.find('\n')) {
            take(std::string_view(partial).substr(0, end));
            partial.erase(0, end + 1);
        }
    };
    run.result = runner.RunToolCommand(command, false, nullptr, nullptr, onOutput);
    if (!partial.empty())
        take(partial);
    return run;
}

// What the script's run says: isql's own output and each account into the log, a failure of
// the script as a whole, and the accounts.
void ReportScript(const TransferRun& run, const ToolCommand& command, const ScriptRun& script,
                  const std::string& source, std::vector<TransferFailure>& failures) {
    const AccountListing& listing = script.listing;
    std::string shown;
    // The rows came between empty lines; what isql said besides them is its own.
    for (const auto& l : MaskPasswords(listing.ToolOutput()))
        if (l.find_first_not_of(" \t") != std::string::npos)
            shown += platform::DecodeAnsi(l) + "\n";
    const AccountsTransfer accounts = listing.Outcome();
    for (const auto& n : accounts.notCarried)
        shown += msg::AccountNotCarried(n, run.settings.Target) + "\n";
    if (accounts.carried > 0)
        shown += msg::AccountsCarriedCount(accounts.carried) + "\n";
    run.host.AppendLog(RemoveMissingMessageNoise(std::move(shown)));
    run.host.ProcessPendingEvents();
    const ToolRunResult& r = script.result;
    const int code = r.started ? r.exitStatus : -1;
    LineList said;
    for (const auto& l : listing.ToolOutput())
        said.push_back(platform::DecodeAnsi(l));
    const std::size_t listed = accounts.carried + accounts.notCarried.size();
    if (listing.NotSecurity()) {
        failures.push_back({code,
                            command.text,
                            msg::NotASecurityDatabase(msg::Shown(source)),
                            TransferFailure::Cause::NotSecurity,
                            source,
                            {}});
    } else if (!listing.Complete() || !r.started || r.exitStatus != 0) {
        std::string why = ScriptFailure(said);
        failures.push_back({code, command.text, msg::AccountListCutShort(listed, why),
                            TransferFailure::Cause::CutShort, std::to_string(listed),
                            std::move(why)});
    }
}

// Why the transfer cannot start; nothing is written before every part it needs is known to be
// there.
std::optional<TransferFailure> WhyNotStarted(const TransferRun& run, bool legacy,
                                             const std::string& result, const std::string& source,
                                             const std::string& scriptName,
                                             const ToolCommand& reset) {
    if (result.empty())
        return TransferFailure{-1,
                               scriptName,
                               msg::SecurityNotConverted(msg::Shown(source)),
                               TransferFailure::Cause::SecurityNotConverted,
                               source,
                               {}};
    // Every account gets a new password, kept nowhere but in the pass file: a listed database's
    // transfer keeps it whatever the option says (that source leaves the option off), and with
    // the option turned off the accounts are not made at all.
    if (legacy && !run.settings.WritePassFile)
        return TransferFailure{
            -1, scriptName, msg::PassFileNeeded(), TransferFailure::Cause::PassFileNeeded, {}, {}};
    const std::string copy = SecurityDatabasePath(run.settings.Target) + ".copy";
    if (!platform::FileExists(copy))
        return TransferFailure{-1,
                               reset.text,
                               msg::KitSecurityCopyMissing(msg::Shown(copy)),
                               TransferFailure::Cause::CopyMissing,
                               copy,
                               {}};
    return std::nullopt;
}

// The pass file once more, with only the accounts that may exist: written beside it and moved
// over it, so that it never lacks the lines it had.
std::error_code KeepPasswords(const AccountListing& listing, const std::string& passFile) {
    std::string text = PassFileHeading();
    for (const auto& [name, password] : listing.KeptPasswords())
        text += PassFileLine(name, password);
    const std::string beside = passFile + InProgressSuffix;
    if (const auto ec = platform::WriteWholeFile(beside, platform::EncodeAnsi(text), true))
        return ec;
    return platform::RenameFile(beside, passFile);
}

} // namespace

TransferOutcome TransferUsers(const TransferRun& run) {
    CommandRunner& runner = run.runner;
    IEngineHost& host = run.host;
    const TDatabaseCatalogue& catalogue = run.catalogue;
    const TargetVersion target = run.settings.Target;
    TransferOutcome out;
    std::vector<TransferFailure>& failures = out.failures;
    if (!TransfersUsers(target))
        return out;
    const Kit kit = KitOfTarget(target);
    const bool legacy =
        LegacySecurityIndex(catalogue, LegacySecurityIdentity(run.programFolder)) >= 0;
    const TransferCommands c =
        TransferCommandsFor(target, HostOs, run.legacyResult, run.listedResult);
    host.AppendLog(msg::CopyingUsers(msg::Shown(std::string(RowOf(target).securityDatabase))));
    const int listed = SecuritySourceIndex(catalogue);
    const std::string source =
        legacy ? std::string("SECURITY.FDB")
               : (listed >= 0 ? catalogue.Entry(listed).Path : std::string("SECURITY.FDB"));
    const std::string& result = legacy ? run.legacyResult : run.listedResult;
    const ToolCommand& script = legacy ? c.fb2Script : c.plainScript;
    const std::string scriptName = KitPath(kit, legacy ? "copy_users_fb2.sql" : "copy_users.sql");
    if (auto why = WhyNotStarted(run, legacy, result, source, scriptName, c.resetFromCopy)) {
        failures.push_back(std::move(*why));
        return out;
    }
    // Owner-only on Linux: the file holds the accounts' new passwords.
    if (const auto ec =
            platform::WriteWholeFile(c.passFile, platform::EncodeAnsi(PassFileHeading()), true))
        throw std::runtime_error(
            msg::QuotedFileNotWritten(msg::Shown(c.passFile), platform::SystemErrorText(ec)));
    const std::string mark = TransferMarkPath(target);
    if (const auto ec =
            platform::WriteWholeFile(mark, "OdsLift: kopiowanie kont w toku\n", false)) {
        failures.push_back(
            {-1, scriptName,
             msg::TransferMarkNotWritten(msg::Shown(mark), platform::SystemErrorText(ec)),
             TransferFailure::Cause::MarkNotWritten, mark, platform::SystemErrorText(ec)});
        return out;
    }

    const ScriptRun ran = RunTransferScript(runner, script, c.passFile);
    ReportScript(run, script, ran, source, failures);
    const std::error_code passError =
        ran.passFileError ? ran.passFileError : KeepPasswords(ran.listing, c.passFile);
    // A transfer whose passwords could not be kept leaves no accounts: the kit is put back and
    // its database is not copied out.
    CopyOutAndReset(runner, host, target, c, !passError, failures);
    if (passError)
        throw std::runtime_error(msg::QuotedFileNotWritten(msg::Shown(c.passFile),
                                                           platform::SystemErrorText(passError)));
    if (ran.listing.SawSource()) {
        AccountsTransfer accounts = ran.listing.Outcome();
        accounts.target = target;
        accounts.into = ResultsPath(RowOf(target).securityDatabase);
        if (!ran.listing.KeptPasswords().empty())
            accounts.passFile = c.passFile;
        out.accounts = std::move(accounts);
    }
    return out;
}

} // namespace odslift
