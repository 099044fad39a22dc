// The engine's front door: what lives between runs (the settings, the catalogue, the probe's
// cache, the host) and the few operations a front end asks for. A run's own state lives in a
// run made for it (conversion/Run.h); everything reaches the front end through IEngineHost, the
// hooks, and the values these operations return.
#pragma once

#include "odslift/ConversionSettings.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/IEngineHost.h"
#include "odslift/Run.h"

#include "platform/RunGuard.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

class Engine {
public:
    explicit Engine(IEngineHost& host, std::string programFolder = platform::ProgramFolder());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    TDatabaseCatalogue Catalogue;
    TConversionSettings Settings;
    EngineHooks Hooks;

    const std::string& ProgramFolder() const;
    // The one way to choose the target: the settings' and the catalogue's, which lists the
    // generations that target cannot take disabled.
    void SetTarget(TargetVersion target);
    VersionCode ProbeDatabaseVersion(const std::string& path);
    // Ends the running tool's process tree and every tool started until ResetStop().
    void RequestStop();
    bool StopRequested() const;
    void ResetStop();

    // Finding databases: what cannot be added comes back, for the front end to say.
    void ScanFolder(std::string folder, bool recursive);
    void ScanProgramFolders();
    std::vector<NotAdded> AddFiles(const std::vector<std::string>& paths);
    AddOutcome AddDatabase(const std::string& path);
    void AddFolderTree(const std::string& folder);

    // At start-up: the kit's log lines, and what earlier runs left.
    void ReportMissingKit();
    // Each tool that the pairs of `only` that target (else of every one) need, tried once with
    // its version switch (once for the engine's life): those that cannot be used. Their databases
    // are skipped before they start.
    std::vector<UnstartableTool> TryKitTools(std::optional<TargetVersion> only = {});
    std::optional<std::string> KitProblem();
    void ReportUnfinishedResults();
    void ReportLeftovers(bool lockHeldHere);
    std::vector<std::string> UnfinishedResults(bool lockHeldHere = false) const;
    std::vector<std::string> RemoveLeftovers(bool lockHeldHere) const;
    // A user transfer that was killed: each kit's security database it left changed, put back
    // (its accounts copied into wynik first) and named in the log.
    std::vector<InterruptedTransfer> RecoverInterruptedTransfers(bool lockHeldHere);

    // A run: its plan as it would be composed now (nothing checked on the disk, nothing laid
    // out; skips since the engine was made; `lockHeldHere` as for UnfinishedResults), then
    // Prepare (the folder's lock, every check, `beforeEmptying`, the results folder emptied or a
    // scratch folder made) and RunConversions once.
    RunPlan PlanRun(bool copyUsersOn, bool lockHeldHere = false, int jobs = 1);
    std::unique_ptr<platform::FolderLock> TakeRunLock(std::optional<Refusal>& refusal);
    std::optional<Refusal>
    Prepare(const RunMode& mode, std::unique_ptr<platform::FolderLock>& lock,
            const std::function<std::optional<Refusal>()>& beforeEmptying = {});
    RunSummary RunConversions(int jobs = 1);
    bool InTrial() const;

    // User accounts.
    SecuritySource SecuritySourceKind() const;
    TCopyUsersDecision CopyUsersRule(bool copyUsersOn) const;

private:
    // The account transfer's commands as `plan` places the security databases' results.
    std::vector<std::string> PlanTransfer(const RunPlan& plan) const;
    struct Parts; // Engine.cpp
    std::unique_ptr<Parts> parts_;
};

} // namespace odslift
