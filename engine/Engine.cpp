#include "Engine.h"
#include "ResultCheck.h"

#include "LogFilter.h"
#include "NameBridge.h"
#include "StepDiagnosis.h"
#include "ToolPaths.h"
#include "VersionProbe.h"
#include "Versions.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace odslift {
namespace {

constexpr const char* Separator = "======================================";

const std::string UnsafePathText =
    std::string("Ścieżki nie można bezpiecznie przekazać do polecenia (cudzysłów, znak sterujący") +
    (HostOs == OsType::Windows ? " lub %" : "") + "): ";

bool EqualsAsciiIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

bool MatchesScanMask(std::string_view name) {
    // "*.fd*": a full stop followed by "fd" anywhere in the name, in any letter case.
    for (std::size_t i = 0; i + 3 <= name.size(); ++i)
        if (name[i] == '.' && (name[i + 1] | 0x20) == 'f' && (name[i + 2] | 0x20) == 'd')
            return true;
    return false;
}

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

// "firebird (4711), isql (4800)": the other processes that hold a file open; empty for none.
std::string HoldersText(const std::string& path) {
    std::string text;
    for (const auto& h : platform::HoldersOf(path)) {
        const std::string one = h.program + " (" + std::to_string(h.pid) + ")";
        if (text.find(one) == std::string::npos)
            text += (text.empty() ? "" : ", ") + one;
    }
    return text;
}

// The longest suffix the program gives a result's own files ("_BACKUP.log.w-toku").
constexpr std::size_t LongestOwnSuffix = 17;
constexpr std::size_t LongestFileName = 255;

} // namespace

TEngine::TEngine(IEngineHost& host, std::string programFolder)
    : Runner(host), Catalogue([this](const std::string& p) { return ProbeDatabaseVersion(p); }),
      host_(host), programFolder_(std::move(programFolder)) {}

TEngine::~TEngine() = default;

VersionCode TEngine::ProbeDatabaseVersion(const std::string& path) {
    const auto before = platform::StampOf(path);
    if (const VersionCode known = KnownCode(path, before))
        return known;
    const TProbeResult probe = ProbeDatabase(Runner, path);
    ReportMissingMessageFile(probe.missingMessageFile);
    Remember(path, before, probe.code);
    return probe.code;
}

// A file's generation is in its header, which changes only when the file is written: a file
// whose stamp is what it was when the probe recognised it is of the generation the probe told
// then, and is not probed again (a conversion re-probes every database it takes).
VersionCode TEngine::KnownCode(const std::string& path, const std::optional<platform::FileStamp>& stamp) const {
    if (!stamp)
        return 0;
    const auto it = probed_.find(platform::FullPath(path));
    return it != probed_.end() && it->second.first == *stamp ? it->second.second : 0;
}

void TEngine::Remember(const std::string& path, const std::optional<platform::FileStamp>& before, VersionCode code) {
    const std::string key = platform::FullPath(path);
    // Only a recognised file that did not change while it was probed.
    if (code >= 1 && code <= 5 && before && platform::StampOf(path) == before)
        probed_[key] = {*before, code};
    else
        probed_.erase(key);
}

void TEngine::ReportMissingMessageFile(const std::string& file) {
    // Without its message file gstat prints numbers in place of its texts, and the lines that
    // tell an older generation apart are lost with them: say so once, not once per file.
    if (file.empty() || missingMessageFileReported_)
        return;
    missingMessageFileReported_ = true;
    host_.AppendLog("Brak pliku komunikatów Firebird 5.0 (" + file + ") w zestawie 5_0" +
                    ": bez niego nie można rozpoznać baz starszych wersji (Firebird 1.x, "
                    "2.x i 3.0).");
}

// ---- discovery -------------------------------------------------------------------------------

void TEngine::CollectFolder(std::string folder, bool recursive, std::vector<std::string>& paths) {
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
        host_.AppendLog("Nie można odczytać katalogu " + platform::SanitizeUtf8(folder) + " (" +
                        platform::SystemErrorText(unreadable) + "); jego bazy nie zostały dodane.");
        if (OnFolderUnreadable)
            OnFolderUnreadable(folder, platform::SystemErrorText(unreadable));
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

std::vector<AddOutcome> TEngine::Offer(const std::vector<std::string>& paths) {
    std::vector<AddOutcome> outcomes;
    if (paths.empty())
        return outcomes;
    std::vector<TSideBySideProbe> probes;
    {
        // Probed side by side; the window paints and shows how far the probes have got.
        struct Busy {
            IEngineHost& host;
            explicit Busy(IEngineHost& h) : host(h) { host.SetBusy(true); }
            ~Busy() { host.SetBusy(false); }
        } busy(host_);
        const int total = static_cast<int>(paths.size());
        host_.ScanProgress(0, total);
        std::vector<std::optional<platform::FileStamp>> stamps;
        for (const auto& p : paths)
            stamps.push_back(platform::StampOf(p));
        probes = ProbeSideBySide(paths, [&](int done) { host_.ScanProgress(done, total); });
        for (std::size_t i = 0; i < paths.size(); ++i)
            Remember(paths[i], stamps[i], probes[i].result.code);
        host_.ScanProgress(total, total);
    }
    // The list takes them in the order the scan found them, whatever order the probes ended in.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto& probe = probes[i];
        if (probe.notAnswering)
            host_.AppendLog("Baza " + paths[i] + " nie odpowiada: " + KitPath(5, "gstat") +
                            " -h nie zakończył się w ciągu " +
                            std::to_string(ProbeTimeLimitSeconds) +
                            " s i został zatrzymany; plik pominięto.");
        ReportMissingMessageFile(probe.result.missingMessageFile);
        outcomes.push_back(Catalogue.AddProbed(paths[i], probe.result.code));
        if (outcomes.back() == AddOutcome::AlreadyListed && !Catalogue.SameAs().empty())
            host_.AppendLog("Pominięto " + platform::SanitizeUtf8(paths[i]) + ": ta sama baza co " +
                            platform::SanitizeUtf8(Catalogue.SameAs()) + " (ten sam plik pod inną nazwą).");
        if (OnOffered)
            OnOffered(paths[i], outcomes.back());
    }
    return outcomes;
}

void TEngine::ScanFolder(std::string folder, bool recursive) {
    std::vector<std::string> paths;
    CollectFolder(std::move(folder), recursive, paths);
    Offer(paths);
}

void TEngine::ScanProgramFolders() {
    {
        TWaitCursor cursor(host_);
        std::vector<std::string> paths;
        CollectFolder(programFolder_, false, paths);
        for (int folder = 2; folder <= 5; ++folder)
            CollectFolder(programFolder_ + KitFolderName(folder), false, paths);
        Offer(paths);
    }
    Catalogue.CheckAll(true);
}

TEngine::NameProblem TEngine::WhyNotRecognised(const std::string& path) {
    const auto cut = path.find_last_of(HostOs == OsType::Windows ? "\\/:" : "/");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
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

namespace {

std::string InWords(TEngine::NameProblem p) {
    switch (p) {
    case TEngine::NameProblem::None:
        return {};
    case TEngine::NameProblem::Unsafe:
        return "nazwa zawiera cudzysłów lub znak sterujący, których nie można bezpiecznie przekazać do polecenia";
    case TEngine::NameProblem::Missing:
        return "plik nie istnieje";
    case TEngine::NameProblem::NotAPlainFile:
        return "to nie jest zwykły plik";
    case TEngine::NameProblem::TrailingBlank:
        return "nazwa kończy się spacją, którą narzędzia Firebird obcinają, więc szukają innego pliku";
    case TEngine::NameProblem::NotUtf8ElsewhereOnDisk:
        return "nazwa nie jest w UTF-8, a narzędzia Firebird przyjmują tylko takie; plik leży na innym dysku niż "
               "katalog roboczy, więc nie można tam utworzyć jego drugiej nazwy: zmień nazwę pliku albo "
               "przenieś go na dysk katalogu roboczego";
    }
    return {};
}

} // namespace

void TEngine::AddFiles(const std::vector<std::string>& paths) {
    TWaitCursor cursor(host_);
    const std::vector<AddOutcome> outcomes = Offer(paths);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        switch (outcomes[i]) {
        case AddOutcome::Added:
            // The entry it added is the last one at that moment: check it, disabled or not.
            for (int k = Catalogue.Count() - 1; k >= 0; --k)
                if (Catalogue.Entry(k).Path() == paths[i]) {
                    Catalogue.SetChecked(k, true);
                    break;
                }
            break;
        case AddOutcome::NotRecognised: {
            const std::string why = InWords(WhyNotRecognised(paths[i]));
            host_.ShowMessageBox("Błąd podczas dodawania bazy",
                                 "Nie udało się rozpoznać wersji bazy: " + platform::SanitizeUtf8(paths[i]) +
                                     (why.empty() ? "" : " (" + why + ")"),
                                 MessageIcon::Warning);
            break;
        }
        case AddOutcome::AlreadyListed:
            break;
        }
    }
}

AddOutcome TEngine::AddDatabase(const std::string& path) {
    return Offer({path}).front();
}

void TEngine::AddFolderTree(const std::string& folder) {
    TWaitCursor cursor(host_);
    ScanFolder(folder, true);
}

// ---- results folder and plan -----------------------------------------------------------------

std::optional<TRefusal> TEngine::ClearResultsFolder() {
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
            return TRefusal{"Katalog \"" + platform::FullPath(results) + "\" jest dowiązaniem do " +
                            (ec ? std::string("miejsca, którego nie można odczytać") : target.string() + ", które nie jest katalogiem") +
                            ". Nic nie zostało usunięte."};
        host_.AppendLog("Katalog \"" + results + "\" jest dowiązaniem: wyniki trafią do " + target.string() + ".");
    }
    // A file that a process holds open (a client attached to a converted database) is not
    // deleted under it: Windows refuses that by itself, POSIX would unlink it and the rows that
    // client writes afterwards would be lost with it.
    if (const auto held = platform::FilesHeldOpen(results); !held.empty()) {
        const auto& first = held.front();
        std::string others;
        if (held.size() > 1)
            others = " (i " + std::to_string(held.size() - 1) + " innych otwartych plików)";
        return TRefusal{"Nie można opróżnić katalogu \"" + platform::FullPath(results) +
                        "\": plik " + first.path + " jest otwarty przez proces " +
                        std::to_string(first.pid) + " (" + first.program + ")" + others +
                        ". Zamknij go (odłącz bazę) i spróbuj ponownie; nic nie zostało usunięte."};
    }
    host_.AppendLog("Usuwanie plików z katalogu \"" + results + "\"");
    if (keepFolder) {
        for (const auto& e : platform::ListDirectory(results)) {
            const fs::path p = fs::path(results) / e.name;
            fs::remove_all(p, ec); // never follows a link inside
            if (ec)
                return TRefusal{"Nie można opróżnić katalogu \"" + platform::FullPath(results) + "\": " +
                                p.string() + ": " + platform::SystemErrorText(ec) +
                                ". Żadna baza nie została przekonwertowana."};
        }
        return std::nullopt;
    }
    // What rd says is not logged; it is kept for the case that the folder stays.
    TLineList said;
    Runner.RunToolCommand(" /C rd /s /q \"" + results + "\"", false, &said);
    if (fs::exists(fs::symlink_status(results, ec))) {
        // A read-only folder, a file in use: the earlier results would stay and mix with the
        // new ones, or stop a restore under their name.
        std::string reason;
        for (const auto& l : said)
            if (!l.empty())
                reason += (reason.empty() ? "" : " ") + l;
        return TRefusal{"Nie można opróżnić katalogu \"" + platform::FullPath(results) + "\": " +
                        (reason.empty() ? "katalog nadal istnieje" : platform::TrimSystemText(reason)) +
                        ". Żadna baza nie została przekonwertowana."};
    }
    if (const auto err = platform::CreateDirectoryChain(results))
        throw std::runtime_error("Nie można utworzyć katalogu \"" + results +
                                 "\": " + platform::SystemErrorText(err));
    return std::nullopt;
}

TOutputPlan TEngine::BuildOutputPlan(const std::vector<std::string>& dirs) {
    auto layout = outputplan::PlanOutput(dirs, HostOs);
    for (const auto& folder : layout.foldersToCreate) {
        if (platform::DirectoryExists(folder))
            continue;
        if (const auto ec = platform::CreateDirectoryChain(folder))
            throw std::runtime_error("Nie można utworzyć katalogu \"" + folder +
                                     "\": " + platform::SystemErrorText(ec));
    }
    return std::move(layout.plan);
}

std::string TEngine::EntryDirectory(const std::string& entryPath) {
    const std::string full = platform::FullPath(entryPath);
    return full.substr(0, full.rfind(PathSeparator(HostOs)) + 1);
}

// ---- conversion ------------------------------------------------------------------------------

TConversionCommand TEngine::BuildConversionCommand(const std::string& entryPath,
                                                   const std::string& outputDir,
                                                   const std::string& toolsName) {
    // The probe runs nothing for a path that cannot be quoted; the composition names it.
    const VersionCode code = ProbeDatabaseVersion(entryPath);
    return ComposeConversionCommand(toolsName.empty() ? entryPath : toolsName, outputDir, code, Settings,
                                    ProgramSwitches());
}

bool TEngine::KitPresent() {
    return platform::FileExists(KitPath(5, HostOs == OsType::Windows ? "gstat.exe" : "gstat"));
}

std::optional<std::string> TEngine::KitProblem() {
    // Present is not enough: a tool that cannot be run (no execute right, a library or a
    // wrapper's target missing) would leave the list silently empty.
    TLineList said;
    const ToolRunResult r = Runner.RunToolCommand(" /c " + KitPath(5, "gstat") + " -z", false, &said);
    for (const auto& l : said)
        if (l.find("gstat version") != std::string::npos)
            return std::nullopt;
    std::string first = r.started ? "no answer" : "it cannot be started";
    for (const auto& l : said)
        if (!l.empty()) {
            first = l;
            break;
        }
    return first;
}

void TEngine::ReportMissingKit() {
    if (KitPresent()) {
        if (const auto problem = KitProblem())
            host_.AppendLog("Nie można uruchomić " + KitPath(5, "gstat") + " (" + *problem +
                            "): bez niego żadna baza nie zostanie rozpoznana.");
        return;
    }
    host_.AppendLog("W katalogu roboczym " + platform::FullPath(".") +
                    " nie ma narzędzi Firebird: oczekiwane są katalogi 2_5, 3_0, 4_0 i 5_0 (z " +
                    KitPath(5, "gstat") + "); uruchom program w katalogu, który je zawiera.");
}

std::vector<std::string> TEngine::UnfinishedResults() const {
    std::vector<std::string> unfinished;
    // A run that holds the folder's lock is going on: its working names are not leftovers.
    {
        platform::FolderLock::Refusal refusal;
        if (!platform::FolderLock::TryTake(platform::FullPath(RunLockFileName), refusal) && !refusal.error)
            return unfinished;
    }
    const std::string suffix = InProgressSuffix;
    const std::string ownLog = std::string(BackupLogSuffix) + InProgressSuffix;
    auto endsWith = [](const std::string& name, const std::string& end) {
        return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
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

void TEngine::ReportUnfinishedResults() {
    const auto unfinished = UnfinishedResults();
    if (unfinished.empty())
        return;
    std::string list;
    for (const auto& u : unfinished)
        list += (list.empty() ? "" : ", ") + platform::SanitizeUtf8(u);
    host_.AppendLog("Niedokończone wyniki przerwanej konwersji: " + list +
                    ". Nie są bazami gotowymi do użycia; \"Konwertuj\" usuwa je razem z "
                    "katalogiem \"" + std::string(ResultsFolderName) + "\".");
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

bool TEngine::InsideResults(const std::string& path) {
    return WouldBeDeleted(path, std::string(ResultsFolderName));
}

std::unique_ptr<platform::FolderLock> TEngine::TakeRunLock(std::optional<TRefusal>& refused) {
    const std::string path = platform::FullPath(RunLockFileName);
    platform::FolderLock::Refusal refusal;
    if (auto lock = platform::FolderLock::TryTake(path, refusal))
        return lock;
    const std::string folder = platform::FullPath(".");
    if (refusal.error) {
        refused = TRefusal{"Nie można założyć blokady " + path + " katalogu roboczego " + folder +
                           ": " + platform::SystemErrorText(refusal.error) +
                           ". Nic nie zostało usunięte."};
        return nullptr;
    }
    std::string who;
    if (!refusal.holder.empty()) {
        const auto blank = refusal.holder.find(' ');
        who = " (proces " + refusal.holder.substr(0, blank) +
              (blank == std::string::npos ? "" : ", " + refusal.holder.substr(blank + 1)) + ")";
    }
    refused = TRefusal{"W katalogu roboczym " + folder + " trwa już konwersja" + who +
                       ". Poczekaj na jej koniec; nic nie zostało usunięte."};
    return nullptr;
}

std::optional<TRefusal> TEngine::CheckRunAllowed() const {
    const std::string results(ResultsFolderName);
    // Nothing is deleted for a run that cannot convert anything: started in a folder without
    // the kit, `wynik` there would be someone else's folder of that name.
    if (!KitPresent()) {
        return TRefusal{"W katalogu roboczym " + platform::FullPath(".") +
                        " nie ma narzędzi Firebird (" + KitPath(5, "gstat") +
                        "). Nic nie zostało usunięte."};
    }
    if (Catalogue.SelectedCount() == 0)
        return TRefusal{"Nie zaznaczono żadnej bazy do konwersji. Katalog \"" + results +
                        "\" pozostał bez zmian."};
    // Emptying the results folder would delete a source that lies inside it.
    for (int i = 0; i < Catalogue.Count(); ++i) {
        const auto& e = Catalogue.Entry(i);
        if (e.Selected() && WouldBeDeleted(e.Path(), results)) {
            return TRefusal{"Baza " + e.Path() + " leży w katalogu \"" + results +
                            "\", który jest opróżniany przed konwersją. Przenieś ją w inne "
                            "miejsce albo odznacz; nic nie zostało usunięte."};
        }
    }
    return std::nullopt;
}

std::vector<std::string> TEngine::SelectedDirectories() const {
    std::vector<std::string> dirs;
    for (int i = 0; i < Catalogue.Count(); ++i) {
        const auto& e = Catalogue.Entry(i);
        if (e.Selected() && IsPathSafeForCommand(e.Path()))
            dirs.push_back(EntryDirectory(e.Path()));
    }
    return dirs;
}

std::vector<std::string> TEngine::BlockHead(const std::string& path) {
    return {Separator, "Konwersja: " + path};
}

TConversionStep TEngine::PlanStep(const std::string& path, const TOutputPlan& plan) {
    TConversionStep step;
    step.path = path;
    if (!IsPathSafeForCommand(path)) {
        step.notes.push_back(UnsafePathText + platform::SanitizeUtf8(path));
        step.reason = "ścieżki nie można bezpiecznie przekazać do polecenia";
        return step;
    }
    const auto nameStart = HostOs == OsType::Windows ? path.find_last_of("\\/:") : path.rfind('/');
    const std::string fileName = nameStart == std::string::npos ? path : path.substr(nameStart + 1);
    if (fileName.size() + LongestOwnSuffix > LongestFileName) {
        step.notes.push_back("Pominięto: nazwa pliku " + platform::SanitizeUtf8(fileName) + " ma " +
                             std::to_string(fileName.size()) + " bajtów, a obok wyniku powstaje plik o nazwie dłuższej o " +
                             std::to_string(LongestOwnSuffix) + " bajtów, na co system nie pozwala (najwyżej " +
                             std::to_string(LongestFileName) + "). Skróć nazwę pliku.");
        step.reason = "nazwa pliku za długa (" + std::to_string(fileName.size()) + " bajtów, najwyżej " +
                      std::to_string(LongestFileName - LongestOwnSuffix) + ")";
        return step;
    }
    const auto planned = plan.find(EntryDirectory(path));
    if (planned == plan.end()) {
        step.notes.push_back("Pominięto: katalog tej bazy nie należy do planu konwersji (baza "
                            "została zaznaczona w trakcie konwersji)");
        step.reason = "zaznaczona w trakcie konwersji";
        return step;
    }
    step.run = true;
    step.outputDir = planned->second;
    if (NeedsBridge(path)) {
        // The tools see the source and the result under names they take; the result moves to
        // the name that mirrors the source's when the outcome is known.
        const std::string bridgeResults = ResultsPath(BridgeFolderName);
        step.bridge = BridgeName(path, BridgeFolderName);
        step.command = BuildConversionCommand(path, bridgeResults, step.bridge);
        const auto slash = path.rfind('/');
        step.finalOutput = planned->second + PathSeparator(HostOs) + path.substr(slash == std::string::npos ? 0 : slash + 1);
    } else {
        step.command = BuildConversionCommand(path, planned->second);
    }
    step.code = step.command.code;
    if (step.command.commandText.empty() && step.command.refusal.empty() && step.code == 0) {
        // Listed, then moved away or replaced before the run reached it.
        const bool gone = !platform::StampOf(path);
        step.notes.push_back(gone ? "Pliku " + platform::SanitizeUtf8(path) + " już nie ma (przeniesiony lub usunięty po dodaniu do listy)."
                                  : "Plik " + platform::SanitizeUtf8(path) + " nie jest już rozpoznawany jako baza danych (" +
                                        KitPath(5, "gstat") + " -h); został zmieniony po dodaniu do listy.");
        step.reason = gone ? "pliku już nie ma" : "plik nie jest już bazą danych";
    }
    if (!step.command.refusal.empty())
        step.notes.push_back(UnsafePathText + step.command.refusal);
    if (!step.command.leftOut.empty())
        step.notes.push_back("Pominięto przełącznik restore \"" + step.command.leftOut + "\": baza " +
                             EntryTag(step.code) +
                             " przechowuje metadane w UTF8, więc nie ma w niej czego naprawiać, a "
                             "przełącznik odczytałby je jako inny zestaw znaków i zepsuł.");
    return step;
}

TConversionStep TEngine::BeginStep(const std::string& path) {
    TConversionStep step = PlanStep(path, FDictionary);
    if (!step.run)
        return step;
    if (!step.command.commandText.empty() && !MayStart(step, step.outputDir))
        return step;
    if (step.command.commandText.empty())
        return step;
    step.holders = HoldersText(step.path);
    // The restore never writes over a file, and the result never takes a name that is taken.
    const std::string& final = step.bridge.empty() ? step.command.outputPath : step.finalOutput;
    for (const std::string& taken : {final, step.command.workingPath}) {
        if (!platform::FileExists(taken))
            continue;
        step.notes.push_back("Pominięto: plik " + platform::SanitizeUtf8(taken) + " już istnieje.");
        step.reason = "plik wyniku już istnieje";
        step.run = false;
        step.bridge.clear();
        return step;
    }
    if (!step.bridge.empty()) {
        std::error_code ec = platform::CreateDirectoryChain(ResultsPath(BridgeFolderName));
        if (!ec)
            ec = MakeBridge(step.path, step.bridge);
        if (ec) {
            const std::string why = platform::SystemErrorText(ec);
            step.notes.push_back("Pominięto: nazwy " + platform::SanitizeUtf8(step.path) +
                                 " nie ma w UTF-8, a narzędzia Firebird przyjmują tylko takie; nie można "
                                 "utworzyć drugiej nazwy tej bazy " + step.bridge + " (" + why +
                                 "). Zmień nazwę pliku albo umieść go na dysku katalogu roboczego.");
            step.reason = "nazwa spoza UTF-8, bez drugiej nazwy (" + why + ")";
            step.run = false;
            step.bridge.clear();
            return step;
        }
        step.notes.push_back("Nazwa " + platform::SanitizeUtf8(step.path) +
                             " nie jest w UTF-8, którego wymagają narzędzia Firebird: otrzymują one bazę "
                             "jako " + step.bridge + ", a wynik trafi do " +
                             platform::SanitizeUtf8(step.finalOutput) + ".");
    }
    return step;
}

// Whether a source may go into its command: it must open for writing (Firebird needs that for
// the backup of a database that is not marked read-only) and fit beside the results. False,
// with the step's note and reason, when it may not.
bool TEngine::MayStart(TConversionStep& step, const std::string& outputDir) {
    const std::string& path = step.path;
    if (const auto ec = platform::CheckOpensForWriting(path); ec && MarkedReadOnly(path) != true) {
        const std::string why = platform::SystemErrorText(ec);
        step.notes.push_back("Pominięto: bazy " + path + " nie można otworzyć do zapisu (" + why +
                             "), a Firebird potrzebuje tego do backupu bazy, która nie jest "
                             "oznaczona jako tylko do odczytu.");
        step.reason = "nie można otworzyć do zapisu (" + why + ")";
        step.run = false;
        return false;
    }
    const long long size = platform::FileSize(path);
    const auto free = platform::FreeSpace(outputDir);
    if (size >= 0 && free && *free < size) {
        step.notes.push_back("Pominięto: za mało miejsca na dysku katalogu " +
                             platform::FullPath(outputDir) + ": wolne " + Megabytes(*free) +
                             ", a baza źródłowa ma " + Megabytes(size) + ".");
        step.reason = "za mało miejsca na dysku (wolne " + Megabytes(*free) + ", baza " +
                      Megabytes(size) + ")";
        step.run = false;
        return false;
    }
    return true;
}

namespace {

constexpr const char* FailedSuffix = ".nieudana";

} // namespace

// Moves `from` to `to` or, where that name is taken, to the next free name; a note says where it
// went when that is not `to`, or why it stayed. The name the file has afterwards.
std::string TEngine::MoveResult(const std::string& from, const std::string& to, TStepOutcome& outcome) {
    const platform::MovedTo moved = platform::RenameToFreeName(from, to);
    if (moved.error) {
        outcome.notes.push_back("Nie można zmienić nazwy " + from + " na " + platform::SanitizeUtf8(to) + ": " +
                                platform::SystemErrorText(moved.error) + "; plik pozostaje jako " + from + ".");
        return from;
    }
    if (moved.name != to)
        outcome.notes.push_back("Plik " + platform::SanitizeUtf8(to) + " już istnieje, więc " + from +
                                " otrzymał nazwę " + platform::SanitizeUtf8(moved.name) + ".");
    return moved.name;
}

// A result that must not pass for one: renamed ".nieudana" (never over another file).
std::string TEngine::MarkFailed(const TConversionStep& step, TStepOutcome& outcome) {
    const std::string& final = step.bridge.empty() ? step.command.outputPath : step.finalOutput;
    return MoveResult(step.command.workingPath, final + FailedSuffix, outcome);
}

TStepOutcome TEngine::FinishStep(const TConversionStep& step, const ToolRunResult& run) {
    TStepOutcome outcome;
    const std::string& working = step.command.workingPath;
    const std::string& status = step.command.backupLogPath;
    const std::string& final = step.bridge.empty() ? step.command.outputPath : step.finalOutput;
    outcome.output = final;
    if (!step.run || step.command.commandText.empty() || !run.started) {
        outcome.code = -1;
        outcome.reason = step.reason;
        outcome.skipped = !step.run;
    } else if (run.exitStatus != 0 || !platform::FileExists(working)) {
        outcome.code = run.exitStatus;
        const bool noSpace = run.tail.find("No space left on device") != std::string::npos;
        // gbak's own status for a restore that finished with indexes it could not activate.
        const bool offline = run.exitStatus == 2 && !noSpace && platform::FileExists(working);
        // What a failed restore left behind must not pass for a result.
        if (platform::FileExists(working)) {
            if (noSpace && !platform::RemoveFile(working)) {
                // A half-written file on a full disk would only keep the next databases out.
                outcome.notes.push_back("Na dysku zabrakło miejsca: częściowo odtworzony plik " +
                                        working + " został usunięty, aby zwolnić miejsce.");
                outcome.output.clear();
            } else {
                const std::string failed = MarkFailed(step, outcome);
                outcome.output = failed;
                if (offline && failed != working) {
                    outcome.notes.push_back(
                        "Dane zostały odtworzone, ale baza " + platform::SanitizeUtf8(failed) +
                        " jest w stanie offline (nie udało się aktywować indeksów). Polecenie "
                        "\"gfix -online " + platform::SanitizeUtf8(failed) +
                        "\" udostępnia ją bez nieaktywnych indeksów.");
                    outcome.reason = "dane odtworzone, baza offline: gfix -online " + platform::SanitizeUtf8(failed);
                }
            }
        } else {
            outcome.output.clear();
        }
        if (noSpace)
            outcome.reason = "brak miejsca na dysku (No space left on device)";
        // The backup's own account of what went wrong: its error lines after the tools' output,
        // the first of them in the summary.
        const auto errors = BackupErrorLines(status);
        if (!errors.empty()) {
            outcome.notes.push_back("Błędy backupu:");
            for (const auto& e : errors)
                outcome.notes.push_back("  " + e);
            if (outcome.reason.empty())
                outcome.reason = errors.front();
        }
        if (run.stopped && outcome.reason.empty())
            outcome.reason = "przerwana przez użytkownika";
        // A source that another process holds (a running server, its clients): the tools' own
        // words ("lock" operation) do not say who, the system does.
        if (!run.stopped) {
            std::string holders = HoldersText(step.path);
            if (holders.empty())
                holders = step.holders;
            if (!holders.empty()) {
                outcome.notes.push_back("Baza " + platform::SanitizeUtf8(step.path) + " jest otwarta przez proces " + holders +
                                        ". Zatrzymaj serwer Firebird albo odłącz jego klientów od tej bazy, "
                                        "albo konwertuj jej kopię.");
                outcome.reason = "baza otwarta przez proces " + holders +
                                 " (zatrzymaj serwer, odłącz klientów albo konwertuj kopię)" +
                                 (outcome.reason.empty() ? "" : ": " + outcome.reason);
            }
        }
        KeepBackupMessages(step, outcome);
    } else {
        outcome.converted = true;
        outcome.code = 0;
        // The check reads the backup's counts from its message file, so it runs first; it
        // reads the result under its working name.
        if (check_)
            CheckResult(step, outcome);
        if (!step.command.backupLogAsked)
            platform::RemoveFile(status);
        if (outcome.converted) {
            if (!step.holders.empty())
                outcome.notes.push_back("Baza była otwarta przez proces " + step.holders +
                                        " w trakcie backupu: wynik zawiera jej dane z chwili rozpoczęcia "
                                        "backupu, bez zmian zapisanych później.");
            if (MarkedReadOnly(working) == true)
                outcome.notes.push_back("Baza jest oznaczona w Firebird jako tylko do odczytu; wynik " +
                                        platform::SanitizeUtf8(final) + " także (\"gfix -mode read_write\" to zmienia).");
            outcome.output = MoveResult(working, final, outcome);
        } else {
            outcome.output = MarkFailed(step, outcome);
            outcome.notes.push_back("Wynik przemianowano na " + platform::SanitizeUtf8(outcome.output) + ".");
        }
    }
    if (!step.bridge.empty())
        RemoveBridge(step);
    return outcome;
}

// Without the backup log option the message file is the run's own; a failure keeps it under
// the backup log's name (never over another file), or says that the backup wrote nothing.
void TEngine::KeepBackupMessages(const TConversionStep& step, TStepOutcome& outcome) {
    const std::string& status = step.command.backupLogPath;
    if (step.command.backupLogAsked || !platform::FileExists(status))
        return;
    if (platform::FileSize(status) == 0) {
        platform::RemoveFile(status);
        outcome.notes.push_back("Backup nie zapisał żadnych komunikatów.");
        return;
    }
    const std::string& final = step.bridge.empty() ? step.command.outputPath : step.finalOutput;
    const std::string kept = MoveResult(status, final + BackupLogSuffix, outcome);
    outcome.notes.push_back("Komunikaty backupu: " + platform::SanitizeUtf8(kept));
}

// A source under a second name: the second name and the folders that held it go once the
// outcome is known (the result went straight to the name that mirrors the source's).
void TEngine::RemoveBridge(const TConversionStep& step) {
    platform::RemoveFile(step.bridge);
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(ResultsPath(BridgeFolderName)), ec);
    std::filesystem::remove(std::filesystem::path(BridgeFolderName), ec);
}

void TEngine::CheckResult(const TConversionStep& step, TStepOutcome& outcome) {
    TCheckOutcome c = check_->Check(step, Settings.Target);
    outcome.checks = c.checks;
    for (auto& l : c.lines)
        outcome.notes.push_back(std::move(l));
    switch (c.verdict) {
    case TCheckOutcome::Verified:
        outcome.verified = true;
        break;
    case TCheckOutcome::NotVerified:
        outcome.notVerified = c.why;
        break;
    case TCheckOutcome::Different:
        // A result that the check found wrong must not pass for a result.
        outcome.converted = false;
        outcome.verifyFailed = true;
        outcome.reason = c.why;
        break;
    }
}

void TEngine::WriteSummary(const TRunSummary& summary) {
    if (summary.stopped)
        host_.AppendLog("Konwersja przerwana przez użytkownika.");
    host_.AppendLog("Przekonwertowane bazy: " + std::to_string(summary.converted) + " z " +
                    std::to_string(summary.taken));
    if (summary.checked) {
        host_.AppendLog("Sprawdzone wyniki: " + std::to_string(summary.verified) + " z " +
                        std::to_string(summary.converted));
        for (const auto& n : summary.notVerified)
            host_.AppendLog("Nie sprawdzono: " + n.path + ": " + n.reason);
    }
    if (!summary.skipped.empty())
        host_.AppendLog("Pominięte bazy: " + std::to_string(summary.skipped.size()));
    for (const auto& k : summary.skipped)
        host_.AppendLog("Pominięto: " + platform::SanitizeUtf8(k.path) + (k.reason.empty() ? "" : ": " + k.reason));
    for (const auto& f : summary.failures)
        host_.AppendLog((f.byCheck ? std::string("Błąd sprawdzenia wyniku: ")
                                   : "Błąd konwersji (kod " + std::to_string(f.code) + "): ") +
                        f.path + (f.reason.empty() ? "" : ": " + f.reason));
    for (const auto& f : summary.transferFailures)
        host_.AppendLog("Błąd kopiowania użytkowników (kod " + std::to_string(f.code) +
                        "): " + f.step + (f.reason.empty() ? "" : ": " + f.reason));
    host_.AppendLog("Konwwersja zakończona");
}

// ---- user accounts ---------------------------------------------------------------------------

std::optional<platform::FileIdentity> TEngine::LegacySecurityIdentity() const {
    // Windows finds SECURITY.FDB whatever its case; on Linux the name is looked up without
    // regard to case as well.
    for (const auto& e : platform::ListDirectory(programFolder_))
        if (e.isFile && EqualsAsciiIgnoreCase(e.name, "SECURITY.FDB"))
            return platform::IdentityOf(programFolder_ + e.name);
    return std::nullopt;
}

bool TEngine::IsLegacySecurityPath(const std::string& path) const {
    const auto legacy = LegacySecurityIdentity();
    for (int i = 0; i < Catalogue.Count(); ++i)
        if (Catalogue.Entry(i).Path() == path)
            return IsLegacySecurity(Catalogue, i, legacy);
    return false;
}

std::vector<TTransferFailure> TEngine::TransferUsers() {
    std::vector<TTransferFailure> failures;
    if (Settings.Target == 0)
        return failures;
    const int n = KitFolderOfTarget(Settings.Target);
    const bool legacy = LegacySecurityIndex(Catalogue, LegacySecurityIdentity()) >= 0;
    const TTransferCommands c = TransferCommands(n, HostOs, legacyResult_);
    // A step failed: its exit status (-1 when it could not start), its command and, for a
    // script, the first line that says what failed (isql may end with 0 all the same).
    auto check = [&failures](const ToolRunResult& r, const std::string& command, const TLineList* said = nullptr) {
        const std::string why = said ? ScriptFailure(*said) : std::string();
        if (!r.started || r.exitStatus != 0 || !why.empty())
            failures.push_back({r.started ? r.exitStatus : -1, command.substr(4), why});
        return failures.size();
    };
    host_.AppendLog("Kopiowanie użytkowników do security" + std::to_string(n) + ".fdb");
    if (!legacy) {
        TLineList lines;
        const ToolRunResult r = Runner.RunToolCommand(c.plainScript, true, &lines);
        check(r, c.plainScript, &lines);
    } else if (legacyResult_.empty()) {
        // The accounts are read from the converted SECURITY.FDB, and this run made none.
        failures.push_back({-1, KitPath(n, "copy_users_fb2.sql"),
                            "baza SECURITY.FDB nie została przekonwertowana w tej konwersji"});
    } else {
        // The script's output names the accounts with their new passwords: pass.txt keeps
        // them, the log shows them masked.
        TLineList lines;
        const ToolRunResult r = Runner.RunToolCommand(c.fb2Script, false, &lines);
        std::string shown;
        for (const auto& l : MaskPasswords(lines))
            shown += l + "\n";
        host_.AppendLog(RemoveMissingMessageNoise(std::move(shown)));
        host_.ProcessPendingEvents();
        check(r, c.fb2Script, &lines);
        if (Settings.WritePassFile) {
            std::string text;
            for (const auto& l : lines)
                text += l + "\r\n";
            // Owner-only on Linux: the file holds what the script says about the accounts.
            if (const auto ec =
                    platform::WriteWholeFile(c.passFile, platform::EncodeAnsi(text), true))
                throw std::runtime_error("Nie można zapisać pliku \"" + c.passFile +
                                         "\": " + platform::SystemErrorText(ec));
        }
    }
    check(Runner.RunToolCommand(c.copyToResults, false), c.copyToResults);
    const std::size_t before = failures.size();
    if (check(Runner.RunToolCommand(c.resetFromCopy, false), c.resetFromCopy) != before) {
        const std::string security = KitPath(n, "security" + std::to_string(n) + ".fdb");
        host_.ShowMessageBox("Błąd kopiowania użytkowników",
                             "Nie udało się przywrócić " + security + " z kopii " + security +
                                 ".copy (kod " + std::to_string(failures.back().code) +
                                 "). Baza bezpieczeństwa zestawu narzędzi nie jest już w stanie "
                                 "początkowym: przywróć ją z kopii przed następną konwersją.",
                             MessageIcon::Warning);
    }
    return failures;
}

} // namespace odslift
