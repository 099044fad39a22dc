// Discovery: the files a scan of a folder offers, their probes side by side, and what the list
// takes of them.
#include "catalogue/Discovery.h"
#include "tools/Text.h"
#include "words/Messages.h"

#include "catalogue/VersionProbe.h"
#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/TextUtil.h"
#include "tools/NameBridge.h"
#include "tools/ScopeExit.h"

namespace odslift {
namespace {

using detail::EqualsAsciiIgnoreCase;

bool MatchesScanMask(std::string_view name) {
    // "*.fd*": a full stop followed by "fd" anywhere in the name, in any letter case.
    for (std::size_t i = 0; i + 3 <= name.size(); ++i)
        if (name[i] == '.' && (name[i + 1] | 0x20) == 'f' && (name[i + 2] | 0x20) == 'd')
            return true;
    return false;
}

} // namespace

void FileDiscovery::CollectFolder(std::string folder, bool recursive,
                                  std::vector<std::string>& paths) {
    const char sep = PathSeparator(HostOs);
    if (folder.empty() || folder.back() != sep)
        folder += sep;
    // The program folder by name: spelled with other letters A to Z on Windows, exactly on
    // POSIX, where another spelling is another folder.
    const bool isProgramFolder = HostOs == OsType::Windows
                                     ? EqualsAsciiIgnoreCase(folder, programFolder_)
                                     : folder == programFolder_;
    std::error_code unreadable;
    const auto entries = platform::ListDirectory(folder, &unreadable);
    if (unreadable) {
        // A folder too deep for the system, or one without the right to read it: named, never
        // passed over in silence.
        host_.AppendLog(
            msg::FolderUnreadable(msg::Shown(folder), platform::SystemErrorText(unreadable)));
        skips_.push_back({PlanSkip::Cause::UnreadableFolder,
                          folder,
                          NameProblem::None,
                          {},
                          platform::SystemErrorText(unreadable),
                          VersionCode::Unknown});
        if (hooks_.OnFolderUnreadable)
            hooks_.OnFolderUnreadable(folder, platform::SystemErrorText(unreadable));
    }
    for (const auto& e : entries) {
        // Plain files only: a pipe or a device named *.fdb would block the probe for ever.
        if (!e.isFile || e.isHidden || e.isSystem || !MatchesScanMask(e.name))
            continue;
        if (!isProgramFolder && EqualsAsciiIgnoreCase(e.name, "SECURITY.FDB"))
            continue;
        std::string path = folder + e.name;
        // Below the program folder a file is listed by its relative path. Only a leading
        // occurrence is removed: the folder's text inside another path is part of that path.
        if (!programFolder_.empty() && path.rfind(programFolder_, 0) == 0)
            path.erase(0, programFolder_.size());
        paths.push_back(std::move(path));
    }
    if (!recursive)
        return;
    for (const auto& e : entries) {
        // Links are not entered, so a link to an ancestor cannot make the scan go round.
        if (!e.isDirectory || e.isHidden || e.isSystem || e.isLink)
            continue;
        CollectFolder(folder + e.name, true, paths);
    }
}

std::vector<AddOutcome> FileDiscovery::Offer(const std::vector<std::string>& paths) {
    std::vector<AddOutcome> outcomes;
    if (paths.empty())
        return outcomes;
    std::vector<SideBySideProbe> probes;
    {
        // Probed side by side; the window paints and shows how far the probes have got.
        host_.SetBusy(true);
        const ScopeExit busy([this] { host_.SetBusy(false); });
        const int total = static_cast<int>(paths.size());
        host_.ScanProgress(0, total);
        std::vector<std::optional<platform::FileStamp>> stamps;
        for (const auto& p : paths)
            stamps.push_back(platform::StampOf(p));
        probes = ProbeSideBySide(
            paths, [&](int done) { host_.ScanProgress(done, total); },
            std::chrono::seconds(settings_.ProbeTimeLimitSeconds));
        for (std::size_t i = 0; i < paths.size(); ++i)
            probe_.Remember(paths[i], stamps[i], probes[i].result.code);
        host_.ScanProgress(total, total);
    }
    // The list takes them in the order the scan found them, whatever order the probes ended in.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& probe = probes[i];
        if (probe.notAnswering)
            host_.AppendLog(msg::ProbeTimedOut(msg::Shown(paths[i]), ProbeToolPath(),
                                               settings_.ProbeTimeLimitSeconds));
        probe_.ReportMissingMessageFile(probe.result.missingMessageFile);
        // Said where the name's own problem does not already say it.
        if (probe.result.code == VersionCode::Unknown && !probe.result.bridgeError.empty() &&
            WhyNotRecognised(paths[i]) == NameProblem::None)
            host_.AppendLog(
                msg::NotRecognisedNoSecondName(msg::Shown(paths[i]), probe.result.bridgeError));
        outcomes.push_back(catalogue_.AddProbed(paths[i], probe.result.code));
        if (outcomes.back() == AddOutcome::NotRecognised)
            skips_.push_back({PlanSkip::Cause::NotRecognised,
                              paths[i],
                              WhyNotRecognised(paths[i]),
                              {},
                              {},
                              VersionCode::Unknown});
        if (outcomes.back() == AddOutcome::AlreadyListed && !catalogue_.SameAs().empty())
            skips_.push_back({PlanSkip::Cause::SameFileAs,
                              paths[i],
                              NameProblem::None,
                              catalogue_.SameAs(),
                              {},
                              VersionCode::Unknown});
        if (outcomes.back() == AddOutcome::AlreadyListed && !catalogue_.SameAs().empty())
            host_.AppendLog(
                msg::SameDatabaseAs(msg::Shown(paths[i]), msg::Shown(catalogue_.SameAs())));
        if (hooks_.OnOffered)
            hooks_.OnOffered(paths[i], outcomes.back());
    }
    return outcomes;
}

void FileDiscovery::ScanFolder(std::string folder, bool recursive) {
    std::vector<std::string> paths;
    CollectFolder(std::move(folder), recursive, paths);
    Offer(paths);
}

void FileDiscovery::ScanProgramFolders() {
    {
        std::vector<std::string> paths;
        CollectFolder(programFolder_, false, paths);
        for (const auto& kit : Kits)
            CollectFolder(programFolder_ + std::string(kit.folder), false, paths);
        Offer(paths);
    }
    catalogue_.CheckAll(true);
}

NameProblem WhyNotRecognised(const std::string& path) {
    const std::string name = FileNameOf(path);
    if (!IsPathSafeForCommand(path))
        return NameProblem::Unsafe;
    if (!platform::FileExists(path))
        return platform::StampOf(path) ? NameProblem::NotAPlainFile : NameProblem::Missing;
    if (!name.empty() && name.back() == ' ')
        return NameProblem::TrailingBlank;
    if (NeedsBridge(path)) {
        const auto here = platform::IdentityOf(".");
        const auto there = platform::IdentityOf(path);
        if (here && there && here->volume != there->volume)
            return NameProblem::NotUtf8ElsewhereOnDisk;
    }
    return NameProblem::None;
}

std::vector<NotAdded> FileDiscovery::AddFiles(const std::vector<std::string>& paths) {
    const std::vector<AddOutcome> outcomes = Offer(paths);
    std::vector<NotAdded> notAdded;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        switch (outcomes[i]) {
        case AddOutcome::Added:
            // The entry it added is the last one at that moment: check it, disabled or not.
            for (int k = catalogue_.Count() - 1; k >= 0; --k)
                if (catalogue_.Entry(k).Path == paths[i]) {
                    catalogue_.SetChecked(k, true);
                    break;
                }
            break;
        case AddOutcome::NotRecognised:
            notAdded.push_back({paths[i], WhyNotRecognised(paths[i])});
            break;
        case AddOutcome::AlreadyListed:
            break;
        }
    }
    return notAdded;
}

AddOutcome FileDiscovery::AddDatabase(const std::string& path) {
    return Offer({path}).front();
}

void FileDiscovery::AddFolderTree(const std::string& folder) {
    ScanFolder(folder, true);
}

} // namespace odslift
