// The front door: each operation hands its work to the subsystem that does it, and a run is made
// for each Prepare and dropped when it has run.
#include "odslift/Engine.h"

#include "catalogue/Discovery.h"
#include "catalogue/Probe.h"
#include "conversion/ConversionRun.h"
#include "conversion/Kit.h"
#include "conversion/StepPlanner.h"
#include "odslift/ToolPaths.h"
#include "results/OutputPlan.h"
#include "results/ResultsFolder.h"
#include "tools/CommandRunner.h"
#include "tools/ScopeExit.h"
#include "users/UserTransfer.h"
#include "words/Messages.h"

#include <stdexcept>

namespace odslift {

struct Engine::Parts {
    Parts(Engine& engine, IEngineHost& h, std::string folder)
        : host(h), programFolder(std::move(folder)), runner(h), probe(runner, h),
          discovery(engine.catalogue_, probe, h, engine.hooks_, engine.settings_, programFolder) {}

    RunParts ForRun(Engine& engine) {
        return {host, runner, probe, engine.catalogue_, engine.hooks_, programFolder, toolTrial};
    }

    IEngineHost& host;
    const std::string programFolder;
    CommandRunner runner;
    Probe probe;
    FileDiscovery discovery;
    ToolTrial toolTrial; // each tool of the kit tried once, for as long as the engine lives
};

PreparedRun::PreparedRun(std::unique_ptr<ConversionRun> run) : run_(std::move(run)) {}
PreparedRun::~PreparedRun() = default;

RunSummary PreparedRun::Run(int jobs) {
    if (!run_)
        return {};
    // What the run made goes with it, as it ends.
    const std::unique_ptr<ConversionRun> run = std::move(run_);
    return run->RunConversions(jobs);
}

Engine::Engine(IEngineHost& host, std::string programFolder)
    : catalogue_([this](const std::string& p) { return ProbeDatabaseVersion(p); }),
      parts_(std::make_unique<Parts>(*this, host, std::move(programFolder))) {}

// Defined here because unique_ptr can delete Parts only where the type is complete.
Engine::~Engine() = default;

const std::string& Engine::ProgramFolder() const {
    return parts_->programFolder;
}

const TDatabaseCatalogue& Engine::Catalogue() const {
    return catalogue_;
}
const TConversionSettings& Engine::Settings() const {
    return settings_;
}

void Engine::ChangeSettings(const std::function<void(TConversionSettings&)>& change) {
    const TargetVersion before = settings_.Target;
    change(settings_);
    if (settings_.Target != before)
        catalogue_.ApplyTarget(settings_.Target);
}

void Engine::SetTarget(TargetVersion target) {
    settings_.Target = target;
    catalogue_.ApplyTarget(target);
}

void Engine::SetHooks(EngineHooks hooks) {
    hooks_ = std::move(hooks);
}

void Engine::SetChecked(int row, bool checked) {
    catalogue_.SetChecked(row, checked);
}
void Engine::CheckAll(bool checked) {
    catalogue_.CheckAll(checked);
}
void Engine::ToggleAll() {
    catalogue_.ToggleAll();
}
void Engine::CheckByVersion(VersionCode code) {
    catalogue_.CheckByVersion(code);
}
void Engine::ClearCatalogue() {
    catalogue_.Clear();
}
void Engine::OnCatalogueChanged(std::function<void()> changed) {
    catalogue_.OnChanged = std::move(changed);
}

VersionCode Engine::ProbeDatabaseVersion(const std::string& path) {
    return parts_->probe.Version(path);
}

// The stop request is kept by the one runner that the probe and every run are given, not by a
// single run.
void Engine::RequestStop() {
    parts_->runner.RequestStop();
}
bool Engine::StopRequested() const {
    return parts_->runner.StopRequested();
}
void Engine::ResetStop() {
    parts_->runner.ResetStop();
}

void Engine::ScanFolder(std::string folder, bool recursive) {
    parts_->discovery.ScanFolder(std::move(folder), recursive);
}
void Engine::ScanProgramFolders() {
    parts_->discovery.ScanProgramFolders();
}
std::vector<NotAdded> Engine::AddFiles(const std::vector<std::string>& paths) {
    return parts_->discovery.AddFiles(paths);
}
AddOutcome Engine::AddDatabase(const std::string& path) {
    return parts_->discovery.AddDatabase(path);
}
void Engine::AddFolderTree(const std::string& folder) {
    parts_->discovery.AddFolderTree(folder);
}

// The odslift:: prefix is needed here and below: inside the class the member of the same name
// hides the free function.
void Engine::ReportMissingKit() {
    odslift::ReportMissingKit(parts_->runner, parts_->host, parts_->toolTrial);
}
std::vector<UnstartableTool> Engine::TryKitTools(std::optional<TargetVersion> only) {
    return odslift::TryKitTools(parts_->toolTrial, only);
}
std::optional<std::string> Engine::KitProblem() {
    return odslift::KitProblem(parts_->runner);
}
void Engine::ReportUnfinishedResults() {
    odslift::ReportUnfinishedResults(parts_->host);
}
void Engine::ReportLeftovers(bool lockHeldHere) {
    odslift::ReportLeftovers(parts_->host, lockHeldHere);
}
std::vector<std::string> Engine::UnfinishedResults(bool lockHeldHere) const {
    return odslift::UnfinishedResults(lockHeldHere);
}
std::vector<std::string> Engine::RemoveLeftovers(bool lockHeldHere) const {
    return odslift::RemoveLeftovers(lockHeldHere);
}
std::vector<InterruptedTransfer> Engine::RecoverInterruptedTransfers(bool lockHeldHere) {
    return odslift::RecoverInterruptedTransfers(parts_->runner, parts_->host, lockHeldHere);
}

std::vector<std::string> Engine::PlanTransfer(const RunPlan& plan) const {
    if (!plan.copyUsers.CopyUsers || !TransfersUsers(settings_.Target))
        return {};
    // The security databases' results as the plan places them.
    std::string legacy, listed;
    for (const auto& step : plan.steps) {
        if (IsLegacySecurityPath(catalogue_, parts_->programFolder, step.path))
            legacy = step.FinalPath();
        if (IsListedSecurityPath(catalogue_, step.path))
            listed = step.FinalPath();
    }
    const bool fromLegacy =
        LegacySecurityIndex(catalogue_, LegacySecurityIdentity(parts_->programFolder)) >= 0;
    const TransferCommands c = TransferCommandsFor(settings_.Target, HostOs, legacy, listed);
    return {(fromLegacy ? c.fb2Script : c.plainScript).text, c.copyToResults.text,
            c.resetFromCopy.text};
}

RunPlan Engine::PlanRun(bool copyUsersOn, bool lockHeldHere, int jobs) {
    RunPlan plan;
    plan.skips = parts_->discovery.Skips();
    for (int i = 0; i < catalogue_.Count(); ++i) {
        const auto& e = catalogue_.Entry(i);
        if (!e.Enabled)
            plan.skips.push_back(
                {PlanSkip::Cause::DisabledUnderTarget, e.Path, NameProblem::None, {}, {}, e.Code});
        else
            plan.needsServerPassword |= NeedsServerPassword(settings_.Target, e.Code);
    }
    plan.copyUsers = CopyUsersRule(copyUsersOn);
    plan.unfinished = UnfinishedResults(lockHeldHere);
    // The plan computed and never laid out.
    const auto layout = outputplan::PlanOutput(SelectedDirectories(catalogue_), HostOs);
    const StepPlanner planner(settings_, runmodes::Converting, layout.plan, WorkersFor(jobs),
                              [this](const std::string& p) { return ProbeDatabaseVersion(p); });
    for (int i = 0; i < catalogue_.Count(); ++i)
        if (catalogue_.Entry(i).Selected())
            plan.steps.push_back(planner.Plan(catalogue_.Entry(i).Path));
    plan.transfer = PlanTransfer(plan);
    return plan;
}

std::unique_ptr<platform::FolderLock> Engine::TakeRunLock(std::optional<Refusal>& refusal) {
    return odslift::TakeRunLock(refusal);
}

std::unique_ptr<PreparedRun>
Engine::Prepare(const RunMode& mode, std::unique_ptr<platform::FolderLock>& lock,
                std::optional<Refusal>& refusal,
                const std::function<std::optional<Refusal>()>& beforeEmptying) {
    const bool heldBefore = lock != nullptr;
    refusal = LockAndCheck(lock, catalogue_, parts_->host);
    if (!refusal && beforeEmptying)
        refusal = beforeEmptying();
    TOutputPlan plan;
    std::string scratch;
    if (!refusal && mode.emptiesResults) {
        refusal = ClearResultsFolder(parts_->runner, parts_->host);
        if (!refusal)
            plan = BuildOutputPlan(SelectedDirectories(catalogue_));
    } else if (!refusal) {
        // The trial's folder of its own on the working folder's disk: every source folder gets
        // a folder of its own there, so that equal names do not meet.
        scratch = MakeScratchFolder();
        if (scratch.empty()) {
            refusal = msg::Refused(
                msg::TrialFolderNotCreated(msg::Shown(platform::FullPath(TrialFolderName))));
            refusal->caption = msg::TrialStoppedCaption();
        }
        int n = 0;
        for (const auto& dir : SelectedDirectories(catalogue_))
            if (!refusal && plan.find(dir) == plan.end())
                plan[dir] = scratch + PathSeparator(HostOs) + std::to_string(++n);
        for (const auto& [dir, folder] : plan)
            platform::CreateDirectoryChain(folder);
    }
    if (refusal) {
        if (!heldBefore)
            lock.reset();
        return nullptr;
    }
    return std::make_unique<PreparedRun>(std::make_unique<ConversionRun>(
        parts_->ForRun(*this), settings_, mode, std::move(plan), scratch));
}

SecuritySource Engine::SecuritySourceKind() const {
    return odslift::SecuritySourceKind(catalogue_, LegacySecurityIdentity(parts_->programFolder));
}

TCopyUsersDecision Engine::CopyUsersRule(bool copyUsersOn) const {
    return odslift::CopyUsersRule(catalogue_, copyUsersOn,
                                  LegacySecurityIdentity(parts_->programFolder));
}

} // namespace odslift
