// The front door: each operation hands its work to the subsystem that does it, and a run is made
// for each Prepare and dropped when it has run.
#include "odslift/Engine.h"

#include "catalogue/Discovery.h"
#include "catalogue/Probe.h"
#include "conversion/Kit.h"
#include "conversion/Run.h"
#include "odslift/ToolPaths.h"
#include "results/OutputPlan.h"
#include "results/ResultsFolder.h"
#include "tools/CommandRunner.h"
#include "tools/ScopeExit.h"
#include "users/UserTransfer.h"
#include "words/Messages.h"

#include <stdexcept>

namespace odslift {

struct TEngine::TParts {
    TParts(TEngine& engine, IEngineHost& h, std::string folder)
        : host(h), programFolder(std::move(folder)), runner(h), probe(runner, h),
          discovery(engine.Catalogue, probe, h, engine.Hooks, engine.Settings, programFolder) {}

    TRunParts ForRun(TEngine& engine) {
        return {host, runner, probe, engine.Catalogue, engine.Hooks, programFolder};
    }

    IEngineHost& host;
    const std::string programFolder;
    TCommandRunner runner;
    TProbe probe;
    TDiscovery discovery;
    std::unique_ptr<TRun> prepared; // from Prepare to the end of Run
};

TEngine::TEngine(IEngineHost& host, std::string programFolder)
    : Catalogue([this](const std::string& p) { return ProbeDatabaseVersion(p); }),
      parts_(std::make_unique<TParts>(*this, host, std::move(programFolder))) {}

TEngine::~TEngine() = default;

const std::string& TEngine::ProgramFolder() const {
    return parts_->programFolder;
}

void TEngine::SetTarget(TargetVersion target) {
    Settings.Target = target;
    Catalogue.ApplyTarget(target);
}

VersionCode TEngine::ProbeDatabaseVersion(const std::string& path) {
    return parts_->probe.Version(path);
}

void TEngine::RequestStop() {
    parts_->runner.RequestStop();
}
bool TEngine::StopRequested() const {
    return parts_->runner.StopRequested();
}
void TEngine::ResetStop() {
    parts_->runner.ResetStop();
}

void TEngine::ScanFolder(std::string folder, bool recursive) {
    parts_->discovery.ScanFolder(std::move(folder), recursive);
}
void TEngine::ScanProgramFolders() {
    parts_->discovery.ScanProgramFolders();
}
std::vector<TNotAdded> TEngine::AddFiles(const std::vector<std::string>& paths) {
    return parts_->discovery.AddFiles(paths);
}
AddOutcome TEngine::AddDatabase(const std::string& path) {
    return parts_->discovery.AddDatabase(path);
}
void TEngine::AddFolderTree(const std::string& folder) {
    parts_->discovery.AddFolderTree(folder);
}

void TEngine::ReportMissingKit() {
    odslift::ReportMissingKit(parts_->runner, parts_->host);
}
std::optional<std::string> TEngine::KitProblem() {
    return odslift::KitProblem(parts_->runner);
}
void TEngine::ReportUnfinishedResults() {
    odslift::ReportUnfinishedResults(parts_->host);
}
void TEngine::ReportLeftovers(bool lockHeldHere) {
    odslift::ReportLeftovers(parts_->host, lockHeldHere);
}
std::vector<std::string> TEngine::UnfinishedResults(bool lockHeldHere) const {
    return odslift::UnfinishedResults(lockHeldHere);
}
std::vector<std::string> TEngine::RemoveLeftovers(bool lockHeldHere) const {
    return odslift::RemoveLeftovers(lockHeldHere);
}

TRunPlan TEngine::PlanRun(bool copyUsersOn, bool lockHeldHere) {
    TRunPlan plan;
    plan.skips = parts_->discovery.Skips();
    for (int i = 0; i < Catalogue.Count(); ++i) {
        const auto& e = Catalogue.Entry(i);
        if (!e.Enabled)
            plan.skips.push_back({TPlanSkip::Cause::DisabledUnderTarget,
                                  e.Path(),
                                  NameProblem::None,
                                  {},
                                  {},
                                  e.Code});
        else
            plan.needsServerPassword |= NeedsServerPassword(Settings.Target, e.Code);
    }
    plan.copyUsers = CopyUsersRule(copyUsersOn);
    plan.unfinished = UnfinishedResults(lockHeldHere);
    // The plan computed and never laid out.
    const auto layout = outputplan::PlanOutput(SelectedDirectories(Catalogue), HostOs);
    TRun run(parts_->ForRun(*this), Settings, runmodes::Converting, layout.plan);
    for (int i = 0; i < Catalogue.Count(); ++i)
        if (Catalogue.Entry(i).Selected())
            plan.steps.push_back(run.PlanStep(Catalogue.Entry(i).Path()));
    return plan;
}

std::unique_ptr<platform::FolderLock> TEngine::TakeRunLock(std::optional<TRefusal>& refusal) {
    return odslift::TakeRunLock(refusal);
}

std::optional<TRefusal>
TEngine::Prepare(const TRunMode& mode, std::unique_ptr<platform::FolderLock>& lock,
                 const std::function<std::optional<TRefusal>()>& beforeEmptying) {
    parts_->prepared.reset();
    const bool heldBefore = lock != nullptr;
    std::optional<TRefusal> refusal = LockAndCheck(lock, Catalogue, parts_->host);
    if (!refusal && beforeEmptying)
        refusal = beforeEmptying();
    TOutputPlan plan;
    std::string scratch;
    if (!refusal && mode.emptiesResults) {
        refusal = ClearResultsFolder(parts_->runner, parts_->host);
        if (!refusal)
            plan = BuildOutputPlan(SelectedDirectories(Catalogue));
    } else if (!refusal) {
        // The trial's folder of its own on the working folder's disk: every source folder gets
        // a folder of its own there, so that equal names do not meet.
        scratch = MakeScratchFolder();
        if (scratch.empty())
            refusal = TRefusal{
                msg::TrialFolderNotCreated(msg::TShown(platform::FullPath(TrialFolderName))),
                msg::TrialStoppedCaption()};
        int n = 0;
        for (const auto& dir : SelectedDirectories(Catalogue))
            if (!refusal && plan.find(dir) == plan.end())
                plan[dir] = scratch + PathSeparator(HostOs) + std::to_string(++n);
        for (const auto& [dir, folder] : plan)
            platform::CreateDirectoryChain(folder);
    }
    if (refusal) {
        if (!heldBefore)
            lock.reset();
        return refusal;
    }
    parts_->prepared =
        std::make_unique<TRun>(parts_->ForRun(*this), Settings, mode, std::move(plan), scratch);
    return std::nullopt;
}

TRunSummary TEngine::RunConversions(int jobs) {
    if (!parts_->prepared)
        throw std::logic_error("TEngine::RunConversions without Prepare");
    const TScopeExit done([this] { parts_->prepared.reset(); });
    return parts_->prepared->RunConversions(jobs);
}

bool TEngine::InTrial() const {
    return parts_->prepared && parts_->prepared->Mode().trialWords;
}

SecuritySource TEngine::SecuritySourceKind() const {
    return odslift::SecuritySourceKind(Catalogue, LegacySecurityIdentity(parts_->programFolder));
}

TCopyUsersDecision TEngine::CopyUsersRule(bool copyUsersOn) const {
    return odslift::CopyUsersRule(Catalogue, copyUsersOn,
                                  LegacySecurityIdentity(parts_->programFolder));
}

} // namespace odslift
