// The engine's front door: the probe of a file with its cache, the kit, and the command of one
// database. Discovery, the results folder, the refusals before a run, the conversion step, the
// run, the summary and the user transfer each have a file of their own.
#include "Engine.h"
#include "EngineDetail.h"
#include "Messages.h"
#include "ResultCheck.h"

#include "LogFilter.h"
#include "ToolPaths.h"
#include "VersionProbe.h"
#include "Versions.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace odslift {

namespace detail {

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

std::string WriteTemporaryScript(const std::string& prefix, const std::string& text) {
    namespace fs = std::filesystem;
    // "<prefix><pid>-<time>.sql": the process that wrote it is named, so that a later run can
    // tell the script of a run that was killed from one in use.
    std::string path = (fs::temp_directory_path() /
                        (prefix + std::to_string(platform::CurrentProcessId()) + "-" +
                         std::to_string(static_cast<long long>(
                             std::chrono::system_clock::now().time_since_epoch().count())) +
                         ".sql"))
                           .string();
    if (const auto ec = platform::WriteWholeFile(path, text, true))
        throw std::runtime_error(
            msg::FileNotWritten(msg::TShown(path), platform::SystemErrorText(ec)));
    return path;
}

} // namespace detail

TEngine::TEngine(IEngineHost& host, std::string programFolder)
    : Runner(host), Catalogue([this](const std::string& p) { return ProbeDatabaseVersion(p); }),
      host_(host), programFolder_(std::move(programFolder)) {}

TEngine::~TEngine() = default;

VersionCode TEngine::ProbeDatabaseVersion(const std::string& path) {
    const auto before = platform::StampOf(path);
    if (const VersionCode known = KnownCode(path, before); known != VersionCode::Unknown)
        return known;
    const TProbeResult probe = ProbeDatabase(Runner, path);
    ReportMissingMessageFile(probe.missingMessageFile);
    Remember(path, before, probe.code);
    return probe.code;
}

// A file's generation is in its header, which changes only when the file is written: a file
// whose stamp is what it was when the probe recognised it is of the generation the probe told
// then, and is not probed again (a conversion re-probes every database it takes).
VersionCode TEngine::KnownCode(const std::string& path,
                               const std::optional<platform::FileStamp>& stamp) const {
    if (!stamp)
        return VersionCode::Unknown;
    const auto it = probed_.find(platform::FullPath(path));
    return it != probed_.end() && it->second.first == *stamp ? it->second.second
                                                             : VersionCode::Unknown;
}

void TEngine::Remember(const std::string& path, const std::optional<platform::FileStamp>& before,
                       VersionCode code) {
    const std::string key = platform::FullPath(path);
    // Only a recognised file that did not change while it was probed.
    if (IsGeneration(code) && before && platform::StampOf(path) == before)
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
    host_.AppendLog(msg::MessageFileMissing(msg::TShown(file)));
}

TConversionCommand TEngine::BuildConversionCommand(const std::string& entryPath,
                                                   const std::string& outputDir,
                                                   const std::string& toolsName) {
    // The probe runs nothing for a path that cannot be quoted; the composition names it.
    const VersionCode code = ProbeDatabaseVersion(entryPath);
    return ComposeConversionCommand(toolsName.empty() ? entryPath : toolsName, outputDir, code,
                                    Settings, Settings.Switches, HostOs,
                                    GoesDownByTargetBackup(Settings.Target, code));
}

bool TEngine::KitPresent() {
    return platform::FileExists(ProbeToolFile());
}

std::optional<std::string> TEngine::KitProblem() {
    // Present is not enough: a tool that cannot be run (no execute right, a library or a
    // wrapper's target missing) would leave the list silently empty.
    TLineList said;
    const ToolRunResult r =
        Runner.RunToolCommand(ForInterpreter(ProbeToolPath() + " -z", 'c'), false, &said);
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

namespace {
// Every pair (target, source generation) that the target takes, for `only` that target, with the
// command the pair would run (its tools are what the kit check looks at).
template <typename Visit> void ForEachPair(std::optional<TargetVersion> only, Visit visit) {
    for (const auto& t : Targets) {
        if (only && t.target != *only)
            continue;
        for (const auto& g : Generations) {
            if (DisabledUnder(t.target, g.code))
                continue;
            TConversionSettings pair;
            pair.Target = t.target;
            visit(t, g.code,
                  ComposeConversionCommand("x.fdb", std::string(ResultsFolderName), g.code, pair,
                                           {}, HostOs, GoesDownByTargetBackup(t.target, g.code)));
        }
    }
}
} // namespace

std::vector<TEngine::TMissingTool> TEngine::MissingTools(std::optional<TargetVersion> only) {
    std::vector<TMissingTool> missing;
    ForEachPair(
        only, [&](const TTargetRow& t, VersionCode code, const TConversionCommand& command) {
            // A way down that the kit offers neither way names both of its tools.
            for (const std::string& tool : command.tools) {
                if (platform::IsRunnableFile(tool))
                    continue;
                const std::string either = OtherWayDown(command, t.target, tool);
                auto known = std::find_if(missing.begin(), missing.end(),
                                          [&](const TMissingTool& m) { return m.tool == tool; });
                if (known == missing.end())
                    known = missing.insert(missing.end(), TMissingTool{tool, either, {}});
                const std::pair of{code, t.target};
                if (std::find(known->pairs.begin(), known->pairs.end(), of) == known->pairs.end())
                    known->pairs.push_back(of);
            }
        });
    return missing;
}

std::vector<TEngine::TWayDown> TEngine::WaysDown(std::optional<TargetVersion> only) {
    std::vector<TWayDown> ways;
    ForEachPair(
        only, [&](const TTargetRow& t, VersionCode code, const TConversionCommand& command) {
            if (Number(code) <= Number(t.writes) || command.tools.size() != 2 ||
                !std::all_of(command.tools.begin(), command.tools.end(), platform::IsRunnableFile))
                return;
            ways.push_back(
                {code, t.target, command.backupByTarget ? command.tools[0] : command.tools[1]});
        });
    return ways;
}

std::string WaysDownText(const std::vector<TEngine::TWayDown>& ways, const char* to,
                         const char* by) {
    std::string text;
    for (const auto& w : ways)
        text += (text.empty() ? "" : ", ") + GenerationTag(w.code) + to +
                VersionNumberText(KitOfTarget(w.target)) + by + w.tool;
    return text;
}

void TEngine::ReportMissingKit() {
    if (KitPresent()) {
        if (const auto problem = KitProblem())
            host_.AppendLog(msg::ProbeToolWillNotRun(ProbeToolPath(), *problem));
        for (const auto& m : MissingTools()) {
            std::string pairs;
            for (const auto& [code, target] : m.pairs)
                pairs += (pairs.empty() ? "" : ", ") + GenerationTag(code) + " do " +
                         VersionNumberText(KitOfTarget(target));
            host_.AppendLog(msg::KitLacksTool(m.tool, m.alternative, pairs));
        }
        if (const auto ways = WaysDown(); !ways.empty())
            host_.AppendLog(msg::KitWaysDown(WaysDownText(ways, " do ", " przez ")));
        return;
    }
    host_.AppendLog(msg::NoKit(msg::TShown(platform::FullPath(".")), ProbeToolPath()));
}

} // namespace odslift
