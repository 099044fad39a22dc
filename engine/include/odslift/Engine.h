// The engine's front door: what lives between runs (the settings, the catalogue, the probe's
// cache, the host) and the few operations a front end asks for. A run's own state lives in a
// run made for it (conversion/ConversionRun.h); everything reaches the front end through
// IEngineHost, the hooks, and the values these operations return.
#pragma once

#include "odslift/Accounts.h"
#include "odslift/ConversionSettings.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/IEngineHost.h"
#include "odslift/KitFacts.h"
#include "odslift/Plan.h"
#include "odslift/Summary.h"

#include "platform/RunGuard.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

class ConversionRun;

// A run that Engine::Prepare made: the working folder's lock taken, every check passed, its
// folder laid out. It runs once, with what it borrowed from its engine, which must outlive it.
class PreparedRun {
public:
    explicit PreparedRun(std::unique_ptr<ConversionRun> run);
    ~PreparedRun();
    PreparedRun(const PreparedRun&) = delete;
    PreparedRun& operator=(const PreparedRun&) = delete;

    // Every selected database in list order, then the user transfer and the summary. With
    // `jobs` above 1 the pipelines run side by side on that many threads; the log blocks, the
    // hooks and the summary keep list order. A second call runs nothing and says nothing.
    RunSummary Run(int jobs = 1);

private:
    std::unique_ptr<ConversionRun> run_;
};

class Engine {
public:
    explicit Engine(IEngineHost& host, std::string programFolder = platform::ProgramFolder());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const std::string& ProgramFolder() const;

    // The list of databases, the settings a run takes and the hooks: read here, changed only
    // through the operations below.
    const TDatabaseCatalogue& Catalogue() const;
    const TConversionSettings& Settings() const;
    // The settings as `change` leaves them; a target it chooses is chosen as SetTarget does.
    void ChangeSettings(const std::function<void(TConversionSettings&)>& change);
    // The target, in the settings and the catalogue, which lists the generations that target
    // cannot take disabled.
    void SetTarget(TargetVersion target);
    // Every hook at once: those left empty are not called.
    void SetHooks(EngineHooks hooks);

    // The list's checks, and who is told when the list changes.
    void SetChecked(int row, bool checked);
    void CheckAll(bool checked);
    void ToggleAll();
    void CheckByVersion(VersionCode code);
    void ClearCatalogue();
    void OnCatalogueChanged(std::function<void()> changed);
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
    // Prepare: the folder's lock, every check, `beforeEmptying`, the results folder emptied or a
    // scratch folder made, and the run that then goes; none, with `refusal`, when it may not.
    RunPlan PlanRun(bool copyUsersOn, bool lockHeldHere = false, int jobs = 1);
    std::unique_ptr<platform::FolderLock> TakeRunLock(std::optional<Refusal>& refusal);
    std::unique_ptr<PreparedRun>
    Prepare(const RunMode& mode, std::unique_ptr<platform::FolderLock>& lock,
            std::optional<Refusal>& refusal,
            const std::function<std::optional<Refusal>()>& beforeEmptying = {});

    // User accounts.
    SecuritySource SecuritySourceKind() const;
    TCopyUsersDecision CopyUsersRule(bool copyUsersOn) const;

private:
    // The account transfer's commands as `plan` places the security databases' results.
    std::vector<std::string> PlanTransfer(const RunPlan& plan) const;
    TDatabaseCatalogue catalogue_;
    TConversionSettings settings_;
    EngineHooks hooks_;
    struct Parts; // Engine.cpp
    std::unique_ptr<Parts> parts_;
};

} // namespace odslift
