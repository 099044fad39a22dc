// The results folder: where it really is, what is held open below it, emptying it, what a
// killed run left in it, and the plan of folders below it.
#include "results/ResultsFolder.h"
#include "results/OutputPlan.h"
#include "tools/Text.h"
#include "words/Messages.h"

#include "odslift/ToolPaths.h"
#include "platform/TextUtil.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace odslift {
namespace {

// Folder names ignore letter case on Windows only.
bool StartsWithFolder(std::string_view text, std::string_view prefix) {
    return HostOs == OsType::Windows ? platform::StartsWithIgnoreCase(text, prefix)
                                     : text.substr(0, prefix.size()) == prefix;
}

// Whether `path` lies inside `folder`, lexically or once links are resolved.
bool IsInside(const std::string& path, const std::string& folder) {
    const char sep = PathSeparator(HostOs);
    std::string f = platform::FullPath(folder);
    if (f.empty() || f.back() != sep)
        f += sep;
    if (StartsWithFolder(platform::FullPath(path), f))
        return true;
    std::error_code ec;
    const auto realFolder = std::filesystem::weakly_canonical(folder, ec);
    if (ec)
        return false;
    const auto realPath = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    std::string rf = realFolder.string();
    if (rf.empty() || rf.back() != sep)
        rf += sep;
    return StartsWithFolder(realPath.string(), rf);
}

} // namespace

std::optional<Refusal> ClearResultsFolder(CommandRunner& runner, IEngineHost& host) {
    const std::string results(ResultsFolderName);
    namespace fs = std::filesystem;
    std::error_code ec;
    const bool link = fs::is_symlink(fs::symlink_status(results, ec));
    // A link named wynik stays a link and a mount point stays mounted: what they lead to is
    // emptied, and the results go there. Every check below is of that real folder.
    const bool keepFolder = link || platform::IsMountPoint(results);
    if (link) {
        const auto target = fs::weakly_canonical(results, ec);
        if (ec || !fs::is_directory(target, ec))
            return msg::Refused(msg::ResultsLinkRefused(msg::Shown(platform::FullPath(results)),
                                                        msg::Shown(target.string()),
                                                        static_cast<bool>(ec)));
        host.AppendLog(msg::ResultsLinkFollowed(msg::Shown(results), msg::Shown(target.string())));
    }
    // A file that a process holds open (a client attached to a converted database) is not
    // deleted under it: Windows refuses that by itself, POSIX would unlink it and the rows that
    // client writes afterwards would be lost with it.
    if (const auto held = platform::FilesHeldOpen(results); !held.empty()) {
        const auto& first = held.front();
        return msg::Refused(msg::ResultsFileHeld(msg::Shown(platform::FullPath(results)),
                                                 msg::Shown(first.path), first.pid, first.program,
                                                 held.size() - 1));
    }
    host.AppendLog(msg::EmptyingResults(msg::Shown(results)));
    if (keepFolder) {
        for (const auto& e : platform::ListDirectory(results)) {
            const fs::path p = fs::path(results) / e.name;
            fs::remove_all(p, ec); // never follows a link inside
            if (ec)
                return msg::Refused(msg::ResultsFileNotRemoved(
                    msg::Shown(platform::FullPath(results)), msg::Shown(p.string()),
                    platform::SystemErrorText(ec)));
        }
        return std::nullopt;
    }
    // What rd says is not logged; it is kept for the case that the folder stays. Where there is
    // no folder, there is nothing for it to remove.
    LineList said;
    if (fs::exists(fs::symlink_status(results, ec)))
        runner.RunToolCommand(ToolCommandOf("rd /s /q \"" + results + "\""), false, &said);
    if (fs::exists(fs::symlink_status(results, ec))) {
        // A read-only folder, a file in use: the earlier results would stay and mix with the
        // new ones, or stop a restore under their name.
        std::string reason;
        for (const auto& l : said)
            if (!l.empty())
                reason += (reason.empty() ? "" : " ") + l;
        return msg::Refused(msg::ResultsNotEmptied(
            msg::Shown(platform::FullPath(results)),
            reason.empty() ? msg::ResultsStillThere()
                           : Reason::Verbatim(platform::TrimSystemText(reason))));
    }
    if (const auto err = platform::CreateDirectoryChain(results))
        throw std::runtime_error(
            msg::FolderNotCreated(msg::Shown(results), platform::SystemErrorText(err)));
    return std::nullopt;
}

TOutputPlan BuildOutputPlan(const std::vector<std::string>& dirs) {
    auto layout = outputplan::PlanOutput(dirs, HostOs);
    for (const auto& folder : layout.foldersToCreate) {
        if (platform::DirectoryExists(folder))
            continue;
        if (const auto ec = platform::CreateDirectoryChain(folder))
            throw std::runtime_error(
                msg::FolderNotCreated(msg::Shown(folder), platform::SystemErrorText(ec)));
    }
    return std::move(layout.plan);
}

std::string EntryDirectory(const std::string& entryPath) {
    const std::string full = platform::FullPath(entryPath);
    return full.substr(0, full.rfind(PathSeparator(HostOs)) + 1);
}

std::vector<std::string> UnfinishedResults(bool lockHeldHere) {
    std::vector<std::string> unfinished;
    // A run that holds the folder's lock is going on: its working names are not leftovers.
    if (!lockHeldHere) {
        platform::FolderLock::Refusal refusal;
        if (!platform::FolderLock::TryTake(platform::FullPath(RunLockFileName), refusal) &&
            !refusal.error)
            return unfinished;
    }
    const std::string suffix = InProgressSuffix;
    const std::string ownLog = std::string(BackupLogSuffix) + InProgressSuffix;
    auto endsWith = [](const std::string& name, const std::string& end) {
        return name.size() > end.size() &&
               name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    auto walk = [&](auto&& self, const std::string& folder) -> void {
        for (const auto& e : platform::ListDirectory(folder)) {
            const std::string path = folder + PathSeparator(HostOs) + e.name;
            if (e.isDirectory && !e.isLink)
                self(self, path);
            else if (e.isFile && endsWith(e.name, suffix) && !endsWith(e.name, ownLog))
                unfinished.push_back(path);
        }
    };
    walk(walk, std::string(ResultsFolderName));
    return unfinished;
}

std::vector<std::string> RemoveLeftovers(bool lockHeldHere) {
    namespace fs = std::filesystem;
    std::vector<std::string> removed;
    std::unique_ptr<platform::FolderLock> lock;
    if (!lockHeldHere) {
        platform::FolderLock::Refusal refusal;
        lock = platform::FolderLock::TryTake(platform::FullPath(RunLockFileName), refusal);
        if (!lock)
            return removed; // a run goes on, or the lock cannot be asked for: nothing is touched
    }
    // "<prefix><pid>-<time>.sql" of a process that is gone, which begins with the mark.
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    for (const auto& e :
         ec ? std::vector<platform::DirEntry>() : platform::ListDirectory(temp.string())) {
        if (!e.isFile || e.isLink)
            continue;
        std::string rest;
        for (const char* prefix :
             {FindingsScriptPrefix, CheckScriptPrefix, MetadataScriptPrefix, AccountsScriptPrefix})
            if (e.name.rfind(prefix, 0) == 0)
                rest = e.name.substr(std::char_traits<char>::length(prefix));
        const auto dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 || rest.size() < 4 ||
            rest.compare(rest.size() - 4, 4, ".sql") != 0 ||
            rest.find_first_not_of("0123456789") != dash)
            continue;
        const int pid = std::atoi(rest.substr(0, dash).c_str());
        const std::string path = (temp / e.name).string();
        const auto head = platform::ReadFilePart(path, 0, 64);
        if (pid == platform::CurrentProcessId() || platform::ProcessRuns(pid) || !head ||
            head->rfind(ScriptMark, 0) != 0)
            continue;
        if (!platform::RemoveFile(path))
            removed.push_back(path);
    }
    // The trial's scratch folders, by their mark.
    for (const auto& e : platform::ListDirectory(".")) {
        if (!e.isDirectory || e.isLink || e.name.rfind(TrialFolderName, 0) != 0 ||
            !platform::FileExists(e.name + PathSeparator(HostOs) + TrialFolderMark))
            continue;
        fs::remove_all(fs::path(e.name), ec); // links inside are not followed
        if (!ec)
            removed.push_back(platform::FullPath(e.name));
    }
    return removed;
}

void ReportLeftovers(IEngineHost& host, bool lockHeldHere) {
    std::string list;
    for (const auto& r : RemoveLeftovers(lockHeldHere))
        list += (list.empty() ? "" : ", ") + msg::Shown(r).Text();
    if (!list.empty())
        host.AppendLog(msg::LeftoversRemoved(list));
}

void ReportUnfinishedResults(IEngineHost& host) {
    const auto unfinished = UnfinishedResults(false);
    if (unfinished.empty())
        return;
    std::string list;
    for (const auto& u : unfinished)
        list += (list.empty() ? "" : ", ") + msg::Shown(u).Text();
    host.AppendLog(msg::UnfinishedResults(list, msg::Shown(std::string(ResultsFolderName))));
}

namespace {

// Whether emptying `results` would delete `path`: `path` lies inside it by name, once links
// are resolved, or through another way to the same folder (a bind mount, a share mounted
// twice), which only the folders' identities tell.
bool WouldBeDeleted(const std::string& path, const std::string& results) {
    if (IsInside(path, results))
        return true;
    const auto target = platform::IdentityOf(results);
    if (!target)
        return false;
    std::vector<std::string> starts{platform::FullPath(path)};
    std::error_code ec;
    const auto real = std::filesystem::weakly_canonical(path, ec);
    if (!ec)
        starts.push_back(real.string());
    const char* separators = HostOs == OsType::Windows ? "\\/" : "/";
    for (std::string p : starts) {
        // The entry's own folder and every folder above it, the root included.
        for (auto cut = p.find_last_of(separators); cut != std::string::npos;
             cut = p.find_last_of(separators)) {
            p.erase(cut);
            const bool root = p.empty() || p.back() == ':';
            if (platform::IdentityOf(root ? p + PathSeparator(HostOs) : p) == target)
                return true;
            if (root)
                break;
        }
    }
    return false;
}

} // namespace

bool InsideResults(const std::string& path) {
    return WouldBeDeleted(path, std::string(ResultsFolderName));
}

std::vector<std::string> SelectedDirectories(const TDatabaseCatalogue& catalogue) {
    std::vector<std::string> dirs;
    for (int i = 0; i < catalogue.Count(); ++i) {
        const auto& e = catalogue.Entry(i);
        if (e.Selected() && IsPathSafeForCommand(e.Path))
            dirs.push_back(EntryDirectory(e.Path));
    }
    return dirs;
}

std::string MakeScratchFolder() {
    namespace fs = std::filesystem;
    // A name that is taken (a trial that was killed, anything else) is left alone.
    for (int n = 1; n < 100; ++n) {
        std::string name =
            n > 1 ? platform::Concat({TrialFolderName, "-", std::to_string(n)}) : TrialFolderName;
        std::error_code ec;
        if (fs::create_directory(fs::path(name), ec) && !ec) {
            // Marked as this program's, so that what a killed run leaves can be told from a
            // folder of the same name that is someone else's.
            platform::WriteWholeFile(name + PathSeparator(HostOs) + TrialFolderMark,
                                     std::to_string(platform::CurrentProcessId()), false);
            return name;
        }
    }
    return {};
}

} // namespace odslift
