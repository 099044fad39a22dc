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

void TEngine::CollectFolder(std::string folder, bool recursive, std::vector<std::string>& paths) const {
    const char sep = PathSeparator(HostOs);
    if (folder.empty() || folder.back() != sep)
        folder += sep;
    // The program folder by name: spelled with other letters A to Z on Windows, exactly on
    // POSIX, where another spelling is another folder.
    const bool isProgramFolder = HostOs == OsType::Windows
                                     ? EqualsAsciiIgnoreCase(folder, programFolder_)
                                     : folder == programFolder_;
    const auto entries = platform::ListDirectory(folder);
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
        case AddOutcome::NotRecognised:
            host_.ShowMessageBox("Błąd podczas dodawania bazy",
                                 "Nie udało się rozpoznać wersji bazy: " + paths[i],
                                 MessageIcon::Warning);
            break;
        case AddOutcome::AlreadyListed:
            break;
        }
    }
}

void TEngine::AddFolderTree(const std::string& folder) {
    TWaitCursor cursor(host_);
    ScanFolder(folder, true);
}

// ---- results folder and plan -----------------------------------------------------------------

std::optional<TRefusal> TEngine::ClearResultsFolder() {
    const std::string results(ResultsFolderName);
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
    // What rd says is not logged; it is kept for the case that the folder stays.
    TLineList said;
    Runner.RunToolCommand(" /C rd /s /q \"" + results + "\"", false, &said);
    std::error_code gone;
    if (std::filesystem::exists(std::filesystem::symlink_status(results, gone))) {
        // A read-only folder, a file in use, a mount point: the earlier results would stay
        // and mix with the new ones, or stop a restore under their name.
        std::string reason;
        for (const auto& l : said)
            if (!l.empty())
                reason += (reason.empty() ? "" : " ") + l;
        return TRefusal{"Nie można opróżnić katalogu \"" + platform::FullPath(results) + "\": " +
                        (reason.empty() ? "katalog nadal istnieje" : platform::TrimSystemText(reason)) +
                        ". Żadna baza nie została przekonwertowana."};
    }
    if (const auto ec = platform::CreateDirectoryChain(results))
        throw std::runtime_error("Nie można utworzyć katalogu \"" + results +
                                 "\": " + platform::SystemErrorText(ec));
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

void TEngine::ReportMissingKit() {
    if (KitPresent()) {
        // Present is not enough: a tool that cannot be run (no execute right, a library or a
        // wrapper's target missing) would leave the list silently empty.
        TLineList said;
        const ToolRunResult r =
            Runner.RunToolCommand(" /c " + KitPath(5, "gstat") + " -z", false, &said);
        for (const auto& l : said)
            if (l.find("gstat version") != std::string::npos)
                return;
        std::string first = r.started ? "brak odpowiedzi" : "nie można go uruchomić";
        for (const auto& l : said)
            if (!l.empty()) {
                first = l;
                break;
            }
        host_.AppendLog("Nie można uruchomić " + KitPath(5, "gstat") + " (" + first +
                        "): bez niego żadna baza nie zostanie rozpoznana.");
        return;
    }
    host_.AppendLog("W katalogu roboczym " + platform::FullPath(".") +
                    " nie ma narzędzi Firebird: oczekiwane są katalogi 2_5, 3_0, 4_0 i 5_0 (z " +
                    KitPath(5, "gstat") + "); uruchom program w katalogu, który je zawiera.");
}

void TEngine::ReportUnfinishedResults() {
    std::vector<std::string> unfinished;
    const std::string suffix = InProgressSuffix;
    const std::string ownLog = std::string(BackupLogSuffix) + InProgressSuffix;
    auto walk = [&](auto&& self, const std::string& folder) -> void {
        for (const auto& e : platform::ListDirectory(folder)) {
            const std::string path = folder + PathSeparator(HostOs) + e.name;
            if (e.isDirectory && !e.isLink)
                self(self, path);
            else if (e.isFile && e.name.size() > suffix.size() &&
                     e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                     !(e.name.size() > ownLog.size() &&
                       e.name.compare(e.name.size() - ownLog.size(), ownLog.size(), ownLog) == 0))
                unfinished.push_back(path.substr(0, path.size() - suffix.size()));
        }
    };
    walk(walk, std::string(ResultsFolderName));
    if (unfinished.empty())
        return;
    std::string list;
    for (const auto& u : unfinished)
        list += (list.empty() ? "" : ", ") + u;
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
        step.notes.push_back(UnsafePathText + path);
        return step;
    }
    const auto planned = plan.find(EntryDirectory(path));
    if (planned == plan.end()) {
        step.notes.push_back("Pominięto: katalog tej bazy nie należy do planu konwersji (baza "
                            "została zaznaczona w trakcie konwersji)");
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
    const std::string& out = step.command.outputPath;
    if (!step.command.commandText.empty() && !MayStart(step, step.outputDir))
        return step;
    if (!step.bridge.empty() && !step.command.commandText.empty()) {
        // The restore never overwrites a result; neither does the move to its name.
        if (platform::FileExists(step.finalOutput)) {
            step.notes.push_back("Pominięto: plik wyniku " + platform::SanitizeUtf8(step.finalOutput) +
                                 " już istnieje.");
            step.reason = "plik wyniku już istnieje";
            step.run = false;
            step.bridge.clear();
            return step;
        }
        std::error_code ec = platform::CreateDirectoryChain(ResultsPath(BridgeFolderName));
        if (!ec) {
            platform::RemoveFile(out); // what a killed run left under the tools' name
            ec = MakeBridge(step.path, step.bridge);
        }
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
    step.existedBefore = !out.empty() && platform::FileExists(out);
    // Beside the output while it is restored: if the program is killed meanwhile, the
    // half-written file is known for what it is.
    if (!out.empty() && !step.existedBefore) {
        step.marker = out + InProgressSuffix;
        if (const auto ec = platform::WriteWholeFile(step.marker, "", false))
            step.notes.push_back("Nie można utworzyć znacznika " + step.marker + ": " +
                                platform::SystemErrorText(ec));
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

TStepOutcome TEngine::FinishStep(const TConversionStep& step, const ToolRunResult& run) {
    TStepOutcome outcome;
    const std::string& out = step.command.outputPath;
    const std::string& status = step.command.backupLogPath;
    bool flagged = false; // a failed result that still carries its final name
    if (!step.run || step.command.commandText.empty() || !run.started) {
        outcome.code = -1;
        outcome.reason = step.reason;
    } else if (run.exitStatus != 0 || !platform::FileExists(out)) {
        outcome.code = run.exitStatus;
        const bool noSpace = run.tail.find("No space left on device") != std::string::npos;
        // gbak's own status for a restore that finished with indexes it could not activate.
        const bool offline = run.exitStatus == 2 && !noSpace && platform::FileExists(out);
        // What a failed restore left behind must not pass for a result. A file that was
        // there before belongs to an earlier database and stays as it is.
        if (!step.existedBefore && platform::FileExists(out)) {
            const std::string failed = out + ".nieudana";
            if (noSpace && !platform::RemoveFile(out)) {
                // A half-written file on a full disk would only keep the next databases out.
                outcome.notes.push_back("Na dysku zabrakło miejsca: częściowo odtworzony plik " +
                                        out + " został usunięty, aby zwolnić miejsce.");
            } else if (const auto ec = platform::RenameFile(out, failed)) {
                outcome.notes.push_back("Nie można zmienić nazwy " + out + " na " + failed + ": " +
                                        platform::SystemErrorText(ec));
                flagged = true;
            } else if (offline) {
                outcome.notes.push_back(
                    "Dane zostały odtworzone, ale baza " + failed +
                    " jest w stanie offline (nie udało się aktywować indeksów). Polecenie "
                    "\"gfix -online " + failed + "\" udostępnia ją bez nieaktywnych indeksów.");
                outcome.reason = "dane odtworzone, baza offline: gfix -online " + failed;
            }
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
        // Without the backup log option the status file is the run's own; a failure keeps it
        // under the backup log's name, unless a file of that name is there already.
        if (!step.command.backupLogAsked && platform::FileExists(status)) {
            const std::string kept = out + BackupLogSuffix;
            if (!platform::FileExists(kept) && !platform::RenameFile(status, kept))
                outcome.notes.push_back("Komunikaty backupu: " + kept);
            else
                outcome.notes.push_back("Komunikaty backupu: " + status);
        }
    } else {
        outcome.converted = true;
        outcome.code = 0;
        // The check reads the backup's counts from its message file, so it runs first.
        if (check_)
            CheckResult(step, outcome);
        if (!step.command.backupLogAsked)
            platform::RemoveFile(status);
        if (MarkedReadOnly(out) == true)
            outcome.notes.push_back("Baza jest oznaczona w Firebird jako tylko do odczytu; wynik " +
                                    out + " także (\"gfix -mode read_write\" to zmienia).");
    }
    // The outcome is known; only a failed file that kept its name stays marked.
    if (!step.marker.empty() && !flagged)
        platform::RemoveFile(step.marker);
    outcome.output = out;
    if (!step.bridge.empty())
        MoveBridgedResult(step, outcome);
    return outcome;
}

// A source under a second name: its result, a failed one's ".nieudana" and a kept backup log go
// from the tools' names to the names that mirror the source's, and the second name goes.
void TEngine::MoveBridgedResult(const TConversionStep& step, TStepOutcome& outcome) {
    const std::string& out = step.command.outputPath;
    const std::string& final = step.finalOutput;
    for (const std::string& suffix : {std::string(), std::string(".nieudana"), std::string(BackupLogSuffix)}) {
        if (!platform::FileExists(out + suffix))
            continue;
        if (platform::FileExists(final + suffix)) {
            outcome.notes.push_back("Plik " + platform::SanitizeUtf8(final + suffix) + " już istnieje; wynik pozostaje jako " + out + suffix + ".");
            continue;
        }
        if (const auto ec = platform::RenameFile(out + suffix, final + suffix)) {
            outcome.notes.push_back("Nie można przenieść " + out + suffix + " do " + platform::SanitizeUtf8(final + suffix) +
                                    ": " + platform::SystemErrorText(ec));
            continue;
        }
        if (suffix.empty())
            outcome.output = final;
    }
    platform::RemoveFile(step.bridge);
    // The two folders of second names go once they are empty.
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
    case TCheckOutcome::Different: {
        // A result that the check found wrong must not pass for a result.
        outcome.converted = false;
        outcome.verifyFailed = true;
        outcome.reason = c.why;
        const std::string& out = step.command.outputPath;
        const std::string failed = out + ".nieudana";
        if (const auto ec = platform::RenameFile(out, failed))
            outcome.notes.push_back("Nie można zmienić nazwy " + out + " na " + failed + ": " +
                                    platform::SystemErrorText(ec));
        else
            outcome.notes.push_back("Wynik przemianowano na " + failed + ".");
        break;
    }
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
    for (const auto& f : summary.failures)
        host_.AppendLog((f.byCheck ? std::string("Błąd sprawdzenia wyniku: ")
                                   : "Błąd konwersji (kod " + std::to_string(f.code) + "): ") +
                        f.path + (f.reason.empty() ? "" : ": " + f.reason));
    for (const auto& f : summary.transferFailures)
        host_.AppendLog("Błąd kopiowania użytkowników (kod " + std::to_string(f.code) +
                        "): " + f.step);
    host_.AppendLog("Konwwersja zakończona");
}

// ---- user accounts ---------------------------------------------------------------------------

std::vector<TTransferFailure> TEngine::TransferUsers() {
    std::vector<TTransferFailure> failures;
    if (Settings.Target == 0)
        return failures;
    const int n = KitFolderOfTarget(Settings.Target);
    // The converted SECURITY.FDB keeps its file name. Windows finds it as security.fdb whatever
    // its case; on Linux the name is looked up without regard to case as well.
    std::string legacyName = "security.fdb";
    if (HostOs == OsType::Posix && !platform::FileExists(ResultsPath(legacyName))) {
        for (const auto& e : platform::ListDirectory(std::string(ResultsFolderName)))
            if (e.isFile && EqualsAsciiIgnoreCase(e.name, legacyName)) {
                legacyName = e.name;
                break;
            }
    }
    const TTransferCommands c = TransferCommands(n, HostOs, legacyName);
    // A step failed: its exit status (-1 when it could not start) and its command.
    auto check = [&failures](const ToolRunResult& r, const std::string& command) {
        if (!r.started || r.exitStatus != 0)
            failures.push_back({r.started ? r.exitStatus : -1, command.substr(4)});
        return failures.size();
    };
    host_.AppendLog("Kopiowanie użytkowników do security" + std::to_string(n) + ".fdb");
    if (!Catalogue.Contains(LegacySecurityEntry)) {
        check(Runner.RunToolCommand(c.plainScript, true), c.plainScript);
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
        check(r, c.fb2Script);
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
