// What the next start does with a user transfer that was killed before it put the kit's own
// security database back.
#include "odslift/OwnNames.h"
#include "odslift/ToolPaths.h"
#include "tools/ScopeExit.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "users/AccountRows.h"
#include "users/UserTransfer.h"
#include "words/Messages.h"

#include "platform/RunGuard.h"
#include "platform/Text.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace odslift {
namespace {

using detail::NoteFailure;
using detail::SameBytes;
using detail::TransferMarkPath;

// The rows of an isql script's run on `database`, which begins with the program's own mark.
AccountListing RunAccountsScript(CommandRunner& runner, Kit kit, const std::string& text,
                                 const std::string& database) {
    const std::string script = detail::WriteTemporaryScript(
        AccountsScriptPrefix, std::string(ScriptMark) + " accounts\n" + text);
    LineList lines;
    runner.RunToolCommand(IsqlScriptCommand(kit, script, database), false, &lines);
    platform::RemoveFile(script);
    AccountListing listing;
    for (const auto& l : lines)
        listing.Read(l);
    return listing;
}

std::set<std::string> AccountsOf(CommandRunner& runner, Kit kit, const std::string& database,
                                 bool& listed) {
    if (!listed)
        return {};
    const AccountListing listing = RunAccountsScript(runner, kit, ListAccountsScript(), database);
    listed = listed && listing.Complete();
    return {listing.Names().begin(), listing.Names().end()};
}

// The accounts the killed run made whose passwords its pass file did not keep (the moment
// between a password's row and its line, when the run was killed) are dropped from the kit's
// file, and the pass file keeps the lines of the accounts that are there: both say the same.
void KeepOnlyAccountsWithPasswords(CommandRunner& runner, TargetVersion target,
                                   const std::string& passFile, InterruptedTransfer& found) {
    const Kit kit = KitOfTarget(target);
    const std::string& security = found.security;
    bool listed = true;
    const std::set<std::string> now = AccountsOf(runner, kit, security, listed);
    // The pristine copy is read from a copy of its own: an attachment writes to the file.
    std::error_code ec;
    const std::string pristine =
        (std::filesystem::temp_directory_path(ec) /
         (AccountsScriptPrefix + std::to_string(platform::CurrentProcessId()) + ".fdb"))
            .string();
    platform::RemoveFile(pristine);
    const ScopeExit removed([&pristine] { platform::RemoveFile(pristine); });
    listed = listed && !ec &&
             !platform::CopyFileFlushed(security + ".copy", pristine, [] { return true; });
    const std::set<std::string> before = AccountsOf(runner, kit, pristine, listed);
    found.counted = listed;
    if (!listed)
        return;
    const auto text = platform::ReadFilePart(passFile, 0, 64u << 20);
    const auto kept =
        text ? ReadPassFile(*text) : std::vector<std::pair<std::string, std::string>>();
    std::set<std::string> withPassword;
    std::string lines = PassFileHeading();
    for (const auto& [name, password] : kept)
        if (now.count(name) != 0 && before.count(name) == 0 && withPassword.insert(name).second)
            lines += PassFileLine(name, password);
    std::vector<std::string> without;
    for (const auto& name : now)
        if (before.count(name) == 0 && withPassword.count(name) == 0)
            without.push_back(name);
    if (!without.empty()) {
        const AccountListing dropped =
            RunAccountsScript(runner, kit, DropAccountsScript(without), security);
        const AccountsTransfer outcome = dropped.Outcome();
        for (const auto& name : without)
            if (std::none_of(outcome.notCarried.begin(), outcome.notCarried.end(),
                             [&](const NotCarried& n) {
                                 return n.name == name && n.cause != AccountCause::Unconfirmed;
                             }))
                found.dropped.push_back(name);
    }
    if (text) {
        const std::string beside = passFile + InProgressSuffix;
        if (!platform::WriteWholeFile(beside, platform::EncodeAnsi(lines), true))
            platform::RenameFile(beside, passFile);
    }
}

} // namespace

std::vector<InterruptedTransfer> RecoverInterruptedTransfers(CommandRunner& runner,
                                                             IEngineHost& host, bool lockHeldHere) {
    std::vector<InterruptedTransfer> recovered;
    std::unique_ptr<platform::FolderLock> lock;
    if (!lockHeldHere) {
        platform::FolderLock::Refusal refusal;
        lock = platform::FolderLock::TryTake(platform::FullPath(RunLockFileName), refusal);
        if (!lock)
            return recovered; // a run goes on, or the lock cannot be asked for: nothing is touched
    }
    for (const TargetRow& row : Targets) {
        const TargetVersion target = row.target;
        if (!TransfersUsers(target) || !platform::FileExists(TransferMarkPath(target)))
            continue;
        const std::string security = SecurityDatabasePath(target);
        // Killed before it wrote an account, or after it put the database back.
        if (SameBytes(security, security + ".copy")) {
            platform::RemoveFile(TransferMarkPath(target));
            continue;
        }
        // What the killed run did not: its accounts into wynik, the kit's file put back.
        const TransferCommands c = TransferCommandsFor(target);
        InterruptedTransfer found;
        found.security = security;
        found.into = ResultsPath(row.securityDatabase);
        found.passFile = c.passFile;
        KeepOnlyAccountsWithPasswords(runner, target, c.passFile, found);
        platform::CreateDirectoryChain(std::string(ResultsFolderName));
        std::vector<TransferFailure> failures;
        NoteFailure(failures, runner.RunToolCommand(c.copyToResults, false), c.copyToResults);
        NoteFailure(failures, runner.RunToolCommand(c.resetFromCopy, false), c.resetFromCopy);
        found.putBack = failures.empty() && SameBytes(security, security + ".copy");
        if (found.putBack) {
            platform::RemoveFile(TransferMarkPath(target));
            host.AppendLog(msg::InterruptedTransferRecovered(found));
        } else {
            found.why = failures.empty() ? msg::KitSecurityNotAsItWas(msg::Shown(security))
                                         : failures.front().step;
            host.AppendLog(msg::InterruptedTransferNotRecovered(msg::Shown(security), found.why));
        }
        recovered.push_back(std::move(found));
    }
    return recovered;
}

} // namespace odslift
