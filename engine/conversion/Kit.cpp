// The kit: whether the working folder holds one, whether its probe runs, which tools of the pipe
// it lacks and which ways down it offers.
#include "conversion/Kit.h"
#include "catalogue/VersionProbe.h"
#include "conversion/ConversionCommand.h"
#include "conversion/ToolTrial.h"
#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "words/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace odslift {

WorkersAllowed KitWorkersAllowed(Kit kit) {
    // The engine's root: beside the tools (a Windows kit), the kit's folder, or the root of its
    // own that the Linux wrappers name.
    const char sep = PathSeparator(HostOs);
    const std::string folder = KitFolderName(kit);
    WorkersAllowed allowed;
    allowed.file = KitPath(kit, "firebird.conf");
    for (const std::string& file : {allowed.file, folder + sep + "firebird.conf",
                                    folder + sep + "fb" + sep + "firebird.conf"}) {
        std::ifstream in(std::filesystem::path(file), std::ios::binary);
        if (!in)
            continue;
        allowed.file = file;
        for (std::string raw; std::getline(in, raw);) {
            const auto eq = raw.find('=');
            const std::string key = detail::Trimmed(raw.substr(0, eq), " \t\r");
            if (eq == std::string::npos || key.empty() || key[0] == '#' ||
                !detail::EqualsAsciiIgnoreCase(key, "MaxParallelWorkers"))
                continue;
            allowed.workers =
                std::max(1, std::atoi(detail::Trimmed(raw.substr(eq + 1), " \t\r").c_str()));
        }
        return allowed;
    }
    return allowed;
}

std::optional<std::pair<WorkersAllowed, int>> OneWorkerOnManyCores() {
    const Kit kit = Kits.back().kit;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const WorkersAllowed allowed = KitWorkersAllowed(kit);
    if (cores < 2 || allowed.workers > 1 || !RowOf(kit).parallelWorkers ||
        !platform::IsRunnableFile(ToolFile(KitPath(kit, "gbak"), HostOs)))
        return std::nullopt;
    return std::pair{allowed, cores};
}

int WorkersFor(int jobs) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int each = std::max(1, cores / std::max(1, jobs));
    // Two where a job has two cores or more: a restore fed by a pipe was fastest with two workers
    // on every machine measured, and more made it slower, with all of them slower than none
    // (8 cores, 500 MB of six indices: none 10.5 s, 2 7.7 s, 4 7.6 s, 8 8.6 s; 15 cores, 824 MB
    // of nine indices: none 11.7 s, 2 8.8 s, 3 9.5 s, 4 9.8 s, 7 12.4 s, 15 14.8 s).
    const int workers = std::min(2, each);
    return std::min(workers, KitWorkersAllowed(Kits.back().kit).workers);
}

bool KitPresent() {
    return platform::FileExists(ProbeToolFile());
}

std::optional<std::string> KitProblem(CommandRunner& runner) {
    // Present is not enough: a tool that cannot be run (no execute right, a library or a
    // wrapper's target missing) would leave the list silently empty.
    LineList said;
    const ToolRunResult r = runner.RunToolCommand(ProbeKitCommand(), false, &said);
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
                  ComposeConversionCommand(
                      "x.fdb", std::string(ResultsFolderName), g.code, pair, {}, HostOs,
                      {.backupByTarget = GoesDownByTargetBackup(t.target, g.code)}));
        }
    }
}
} // namespace

std::vector<std::string> ComparisonTools(TargetVersion target, VersionCode code) {
    if (!IsTarget(target) || !IsGeneration(code) ||
        TagNumber(code) <= TagNumber(CodeOfTarget(target)) || !TargetWriting(code))
        return {};
    return {IsqlPath(KitOfCode(code))};
}

std::vector<MissingTool> MissingTools(std::optional<TargetVersion> only) {
    std::vector<MissingTool> missing;
    ForEachPair(only, [&](const TargetRow& t, VersionCode code, const ConversionCommand& command) {
        std::vector<std::string> tools = command.tools;
        for (auto& tool : ComparisonTools(t.target, code))
            tools.push_back(std::move(tool));
        // A way down that the kit offers neither way names both of its tools.
        for (const std::string& tool : tools) {
            if (platform::IsRunnableFile(tool))
                continue;
            const std::string either = OtherWayDown(command, t.target, tool);
            auto known = std::find_if(missing.begin(), missing.end(),
                                      [&](const MissingTool& m) { return m.tool == tool; });
            if (known == missing.end())
                known = missing.insert(missing.end(), MissingTool{tool, either, {}});
            const std::pair of{code, t.target};
            if (std::find(known->pairs.begin(), known->pairs.end(), of) == known->pairs.end())
                known->pairs.push_back(of);
        }
    });
    return missing;
}

std::vector<UnstartableTool> TryKitTools(ToolTrial& trial, std::optional<TargetVersion> only,
                                         const std::function<void()>& waiting) {
    std::vector<std::pair<std::string, std::pair<VersionCode, TargetVersion>>> needed;
    ForEachPair(only, [&](const TargetRow& t, VersionCode code, const ConversionCommand& command) {
        std::vector<std::string> tools = command.tools;
        for (auto& tool : ComparisonTools(t.target, code))
            tools.push_back(std::move(tool));
        // The target's isql asks every result what the target does differently.
        tools.push_back(IsqlPath(t.kit));
        for (const auto& tool : tools)
            needed.push_back({tool, {code, t.target}});
    });
    std::vector<std::string> tools;
    for (const auto& [tool, pair] : needed)
        tools.push_back(tool);
    trial.TryTools(tools, waiting);
    std::vector<UnstartableTool> failures;
    for (const auto& [tool, pair] : needed) {
        const auto failed = trial.Failed(tool);
        if (!failed)
            continue;
        const std::string& name = tool;
        auto known = std::find_if(failures.begin(), failures.end(),
                                  [&](const UnstartableTool& u) { return u.tool == name; });
        if (known == failures.end())
            known = failures.insert(failures.end(), *failed);
        if (std::find(known->pairs.begin(), known->pairs.end(), pair) == known->pairs.end())
            known->pairs.push_back(pair);
    }
    return failures;
}

std::vector<WayDown> WaysDown(std::optional<TargetVersion> only,
                              const std::set<std::string>& failing) {
    std::vector<WayDown> ways;
    const auto usable = [&](const std::string& tool) {
        return platform::IsRunnableFile(tool) && !failing.count(tool);
    };
    ForEachPair(only, [&](const TargetRow& t, VersionCode code, const ConversionCommand& command) {
        const auto compare = ComparisonTools(t.target, code);
        if (TagNumber(code) <= TagNumber(t.writes) || command.tools.size() != 2 ||
            !std::all_of(command.tools.begin(), command.tools.end(), usable) ||
            !std::all_of(compare.begin(), compare.end(), usable))
            return;
        ways.push_back(
            {code, t.target, command.backupByTarget ? command.tools[0] : command.tools[1]});
    });
    return ways;
}

std::string PairsText(const std::vector<std::pair<VersionCode, TargetVersion>>& pairs,
                      const char* to) {
    std::string text;
    for (const auto& [code, target] : pairs)
        text += (text.empty() ? "" : ", ") + GenerationTag(code) + to +
                VersionNumberText(KitOfTarget(target));
    return text;
}

std::string WaysDownText(const std::vector<WayDown>& ways, const char* to, const char* by) {
    std::string text;
    for (const auto& w : ways)
        text += (text.empty() ? "" : ", ") + GenerationTag(w.code) + to +
                VersionNumberText(KitOfTarget(w.target)) + by + w.tool;
    return text;
}

void ReportMissingKit(CommandRunner& runner, IEngineHost& host, ToolTrial& trial) {
    if (KitPresent()) {
        if (const auto problem = KitProblem(runner))
            host.AppendLog(msg::ProbeToolWillNotRun(ProbeToolPath(), *problem));
        for (const auto& m : MissingTools())
            host.AppendLog(msg::KitLacksTool(m.tool, m.alternative, PairsText(m.pairs, " do ")));
        // The window handles its events while the tools are tried.
        for (const auto& u : TryKitTools(trial, {}, [&host] { host.KeepAlive(RunProgress{}); }))
            host.AppendLog(msg::KitToolUnusable(u, PairsText(u.pairs, " do ")));
        if (const auto ways = WaysDown({}, trial.FailedTools()); !ways.empty())
            host.AppendLog(msg::KitWaysDown(WaysDownText(ways, " do ", " przez ")));
        if (const auto one = OneWorkerOnManyCores())
            host.AppendLog(
                msg::KitOneWorker(KitFolderName(Kits.back().kit), one->first.file, one->second));
        return;
    }
    host.AppendLog(msg::NoKit(msg::Shown(platform::FullPath(".")), ProbeToolPath()));
}

} // namespace odslift
