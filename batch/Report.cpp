#include "Report.h"

#include "odslift/Finding.h"
#include "odslift/OwnNames.h"
#include "odslift/Versions.h"
#include "odslift/Words.h"
#include "platform/Platform.h"
#include "platform/TextUtil.h"

#include <ctime>
#include <nlohmann/json.hpp>

namespace odslift::batch {
namespace {

using Json = nlohmann::ordered_json;

// The dump is made only for its encoding check: in its default strict mode nlohmann throws
// type_error on bytes that are not UTF-8.
bool ValidUtf8(const std::string& s) {
    try {
        (void)Json(s).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // A char above 0x7f can be negative, and shifting it would index outside the digits. As
        // unsigned, the byte 0xe9 gives 14 and 9, so "e9".
        const auto u = static_cast<unsigned char>(c);
        out += digits[u >> 4];
        out += digits[u & 15];
    }
    return out;
}

// A name, and its bytes beside it when the name alone cannot be written exactly.
void PutName(Json& o, const char* key, const std::string& name) {
    o[key] = name;
    // Dump replaces bytes that are not UTF-8, so such a name could not be found again from the
    // text alone. For the bytes 63 61 66 e9 under "source", "sourceHex" holds "636166e9".
    if (!ValidUtf8(name))
        o[std::string(key) + "Hex"] = Hex(name);
}

std::string Dump(const Json& o) {
    // The indent of -1 keeps the object on one line, as a report read line by line needs. The
    // replace handler puts U+FFFD in place of bad bytes, where the default would throw.
    return o.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

namespace {

std::string RowsText(const CheckFinding& f) {
    using Kind = CheckFinding::Kind;
    // Without a default case, compilers that warn about unhandled enumerators point here when a
    // kind is added.
    switch (f.kind) {
    case Kind::RowsAgree:
    // A database without tables has no row counts that could differ, so it passes.
    case Kind::NoTables:
        return "ok";
    // The reason for these two stands in the generation check, so it is not told a second time
    // here.
    case Kind::WrongGeneration:
    case Kind::DoesNotOpen:
        return "not checked";
    case Kind::RowsDiffer:
        return CheckReason(f).en;
    case Kind::CopyNotCounted:
    case Kind::NoBackupCounts:
    case Kind::ResultNotCounted:
    case Kind::TablesNotCounted:
    case Kind::Stopped:
        return "not checked: " + CheckReason(f).en;
    }
    return {};
}

} // namespace

ResultChecks ReportChecks(const CheckFinding& f) {
    ResultChecks c;
    // ReportLine writes the checks only when this is set, so a result that was not verified has no
    // "checks" key at all.
    c.run = true;
    // Only these two kinds speak against the generation. Differing row counts still give "ok" here
    // and show up in rows.
    c.ods = f.kind == CheckFinding::Kind::WrongGeneration
                ? "the result probes as " + GenerationTag(f.got) + ", not " +
                      GenerationTag(CodeOfTarget(f.target))
            : f.kind == CheckFinding::Kind::DoesNotOpen
                ? "the result does not open in " + TargetDisplayName(f.target) + ": " + f.detail
                : "ok";
    c.rows = RowsText(f);
    return c;
}

Record Skipped(const std::string& path, const std::string& reason) {
    Record r;
    r.source = path;
    r.status = "skipped";
    r.reason = reason;
    return r;
}

std::string ReportLine(const Record& r, TargetVersion target) {
    // ordered_json keeps keys as they are inserted, so the order of these statements is the order
    // in the file. An unknown generation or an empty output is written as null to keep those keys
    // on every line, while reason, checks and warnings are left out when empty.
    Json o;
    PutName(o, "source", r.source);
    o["generation"] = r.code != VersionCode::Unknown ? Json(GenerationTag(r.code)) : Json(nullptr);
    o["target"] = VersionNumberText(KitOfTarget(target));
    if (r.output.empty())
        o["output"] = nullptr;
    else
        PutName(o, "output", r.output);
    o["status"] = r.status;
    o["exitStatus"] = r.exitStatus;
    o["seconds"] = r.seconds;
    o["bytes"] = r.bytes;
    if (!r.reason.empty())
        o["reason"] = r.reason;
    if (r.checks.run)
        o["checks"] = Json{{"generation", r.checks.ods}, {"rows", r.checks.rows}};
    if (!r.warnings.empty())
        o["warnings"] = r.warnings;
    return Dump(o);
}

std::string TotalsLine(int converted, int failed, std::size_t skipped, bool interrupted, int warned,
                       bool checked) {
    Json totals;
    // The count goes under one key or the other, so a reader can tell a trial from a conversion by
    // the totals alone.
    totals[checked ? "checked" : "converted"] = converted;
    totals["failed"] = failed;
    totals["skipped"] = skipped;
    totals["interrupted"] = interrupted;
    totals["warnings"] = warned;
    // nlohmann takes a brace list made of pairs that start with a string as an object, so this
    // gives {"totals":{...}}.
    return Dump(Json{{"totals", totals}});
}

std::string AccountCauseText(const NotCarried& account, TargetVersion target) {
    const std::string version = TargetDisplayName(target);
    switch (account.cause) {
    case AccountCause::NameTooLong:
        return "the name is too long for " + version + " (" + std::to_string(account.name.size()) +
               " bytes; it takes " +
               (RowOf(target).longestNameBytes == 31 ? "31 bytes)" : "63 characters)");
    case AccountCause::NamePartTooLong:
        return "a first, middle or last name is longer than 32 characters";
    case AccountCause::Exists:
        return "already in the target";
    case AccountCause::Refused:
        return version + " refused it (SQLSTATE " + account.sqlState + ", code " + account.gdsCode +
               ")";
    case AccountCause::Unconfirmed:
        return "the script ended before it said the account was made (its password is kept)";
    }
    return {};
}

std::string TransferFailureText(const TransferFailure& f) {
    using Cause = TransferFailure::Cause;
    const std::string shown = platform::ShownText(f.detail);
    switch (f.cause) {
    case Cause::StepFailed:
        return f.step + " (status " + std::to_string(f.code) + ")";
    case Cause::SecurityNotConverted:
        return "no account was carried: " + shown + " was not converted in this run";
    case Cause::PassFileNeeded:
        return "no account was carried: without wynik/pass.txt their new passwords would be "
               "kept nowhere";
    case Cause::CopyMissing:
        return "no account was carried and nothing was written: " + shown +
               ", from which the kit's security database is put back, is missing";
    case Cause::MarkNotWritten:
        return "no account was carried and nothing was written: " + shown + " cannot be written (" +
               f.said + ")";
    case Cause::NotSecurity:
        return "no account was carried: " + shown +
               " is not a security database (no USERS, PLG$SRP or PLG$USERS table of accounts)";
    case Cause::CutShort:
        return "the transfer script ended before the end of its accounts (after " + f.detail + ")" +
               (f.said.empty() ? "" : ": " + platform::ShownText(f.said));
    case Cause::KitNotAsItWas:
        // The second name is made by adding ".copy" to detail, so detail must be the path of the
        // database itself, not of its copy.
        return shown + " differs from " + shown +
               ".copy after it was put back: the kit's security database is not as it was";
    }
    return f.step;
}

std::string AccountsText(const AccountsTransfer& accounts) {
    std::string line = "accounts: " + std::to_string(accounts.carried) + " carried into " +
                       platform::ShownText(accounts.into);
    // With five accounts carried and one left out the line reads like "accounts: 5 carried into S,
    // 1 not carried (BIURO: already in the target)". The bracket is dropped when none was left
    // out.
    if (!accounts.notCarried.empty()) {
        line += ", " + std::to_string(accounts.notCarried.size()) + " not carried (";
        for (std::size_t i = 0; i < accounts.notCarried.size(); ++i)
            line += (i > 0 ? "; " : "") +
                    platform::ShownText(AccountNameShown(accounts.notCarried[i].name)) + ": " +
                    AccountCauseText(accounts.notCarried[i], accounts.target);
        line += ")";
    }
    if (!accounts.passFile.empty())
        line += "; new passwords in " + platform::ShownText(accounts.passFile);
    return line;
}

std::string TransferLine(const std::optional<AccountsTransfer>& accounts,
                         const std::string& reason) {
    Json o;
    // One account left out is enough for "failed": with nine of ten carried, "carried" below still
    // says 9. Without a transfer the status is "failed" too, and only the reason can follow it.
    o["status"] = reason.empty() && accounts && accounts->notCarried.empty() ? "carried" : "failed";
    if (accounts) {
        o["carried"] = accounts->carried;
        o["into"] = accounts->into;
        // Made an array from the start, so that a transfer with nothing left out shows [] and not
        // null.
        Json notCarried = Json::array();
        for (const auto& n : accounts->notCarried) {
            Json a;
            PutName(a, "account", n.name);
            a["cause"] = AccountCauseText(n, accounts->target);
            notCarried.push_back(a);
        }
        o["notCarried"] = notCarried;
        if (!accounts->passFile.empty())
            o["passFile"] = accounts->passFile;
    }
    if (!reason.empty())
        o["reason"] = reason;
    return Dump(Json{{"copyUsers", o}});
}

std::string RunLine(TargetVersion target, bool check) {
    const std::tm utc = platform::UtcTime(std::time(nullptr));
    char started[32];
    std::strftime(started, sizeof started, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return Dump(Json{{"run", Json{{"started", started},
                                  {"target", VersionNumberText(KitOfTarget(target))},
                                  {"mode", check ? "check" : "convert"}}}});
}

std::string RefusedLine(const std::string& reason) {
    return Dump(Json{{"refused", reason}});
}

// Returns why the report must not go to this path, or nothing when it may.
std::optional<std::string> NotAReport(const std::string& path) {
    if (!platform::FileExists(path)) {
        // Something that is no file but still has a stamp stands in the way; without a stamp the
        // path is free.
        if (platform::StampOf(path))
            return "it is not a plain file";
        return std::nullopt;
    }
    // The first line is enough to judge by, so a large file is not read whole. A first line longer
    // than 64 KB is cut, does not parse and counts as foreign.
    const auto head = platform::ReadFilePart(path, 0, 64 * 1024);
    if (!head)
        return "it cannot be read";
    // An empty file has no content to lose, so it may be replaced.
    if (head->empty())
        return std::nullopt;
    const std::string first = head->substr(0, head->find('\n'));
    // The false turns parse exceptions off: text that is not JSON gives a discarded value, which
    // is no object and so ends in the refusal below.
    const Json o = Json::parse(first, nullptr, false);
    if (o.is_object() && (o.contains("run") || o.contains("source") || o.contains("totals") ||
                          o.contains("refused") || o.contains("copyUsers")))
        return std::nullopt;
    return "it exists and is not a report of odslift-batch";
}

std::error_code WriteReport(const std::string& path, const std::string& text) {
    // Writing under another name in the same folder leaves an earlier report untouched if the
    // write fails, and lets the rename stay within one file system.
    const std::string fresh = path + InProgressSuffix;
    if (const auto ec = platform::WriteWholeFile(fresh, text, false)) {
        platform::RemoveFile(fresh);
        return ec;
    }
    return platform::RenameFile(fresh, path);
}

namespace {
const ObjectWords& EnglishWords = EnglishObjectWords();
} // namespace

// Which fields count depends on the kind. names holds function names for ExternalFunctions,
// warning texts for RestoreWarnings and, for Changed and LostAttributes, a remark on the object at
// the same index.
std::string FindingReportText(const Finding& f, TargetVersion target) {
    const std::string version = TargetDisplayName(target);
    switch (f.kind) {
    case Finding::Kind::ExternalFunctions: {
        std::string text = "external functions (UDF): " + std::to_string(f.count) + " (" +
                           (f.modules.size() == 1 ? "module " : "modules ") + Joined(f.modules) +
                           ": " + Listed(f.names, f.count) + "), not called by " + version +
                           " by default (UdfAccess = None)";
        if (!f.objects.empty())
            text += "; used by " + Joined(ObjectNames(f.objects, EnglishWords));
        return text;
    }
    case Finding::Kind::InvalidObjects:
        return "marked invalid by " + version + ": " + Joined(ObjectNames(f.objects, EnglishWords));
    case Finding::Kind::InactiveIndices:
        return "inactive indices: " + Joined(ObjectNames(f.objects, EnglishWords));
    case Finding::Kind::RestoreWarnings:
        return "restore warnings: " + std::to_string(f.count) +
               (f.names.empty() ? std::string() : ", first: " + f.names.front());
    case Finding::Kind::ReservedNames:
        return "names reserved by " + version + ": " + Joined(ObjectNames(f.objects, EnglishWords));
    case Finding::Kind::Dialect1:
        return "dialect 1, which " + version + " keeps for compatibility only";
    case Finding::Kind::NotQueried:
        return "not established what " + version + " does differently";
    case Finding::Kind::Lost:
        return "not carried to " + version + ": " + Joined(ObjectNames(f.objects, EnglishWords));
    case Finding::Kind::Changed: {
        std::vector<std::string> changes = ObjectNames(f.objects, EnglishWords);
        // Pairs each object with the remark at its index. Both bounds are needed as the lists may
        // differ in length: with three objects and two remarks, the third object stands alone.
        for (std::size_t i = 0; i < changes.size() && i < f.names.size(); ++i)
            changes[i] += ": " + f.names[i];
        return "changed: " + Joined(changes);
    }
    case Finding::Kind::LostAttributes: {
        std::vector<std::string> lost = ObjectNames(f.objects, EnglishWords);
        // Paired by index as for Changed; a remark beyond the last object is dropped.
        for (std::size_t i = 0; i < lost.size() && i < f.names.size(); ++i)
            lost[i] += ": " + f.names[i];
        return "lost in " + version + ": " + Joined(lost);
    }
    // The lists on both sides of the arrow are joined whole, not matched one to one, so their
    // lengths may differ.
    case Finding::Kind::CameBackAs:
        return "came back as other objects: " + Joined(ObjectNames(f.objects, EnglishWords)) +
               " -> " + Joined(ObjectNames(f.became, EnglishWords));
    case Finding::Kind::Added:
        return "new in the result: " + Joined(ObjectNames(f.objects, EnglishWords));
    }
    return {};
}

} // namespace odslift::batch
