// The refusals before a run: one run per working folder, a kit, a selection, no source where
// the results folder is emptied. Nothing is deleted when a run is refused.
#include "results/ResultsFolder.h"
#include "tools/Text.h"
#include "words/Messages.h"

#include "odslift/ToolPaths.h"

namespace odslift {

std::unique_ptr<platform::FolderLock> TakeRunLock(std::optional<Refusal>& refused) {
    const std::string path = platform::FullPath(RunLockFileName);
    platform::FolderLock::Refusal refusal;
    if (auto lock = platform::FolderLock::TryTake(path, refusal))
        return lock;
    const std::string folder = platform::FullPath(".");
    if (refusal.error) {
        refused = msg::Refused(msg::LockNotTaken(msg::Shown(path), msg::Shown(folder),
                                                 platform::SystemErrorText(refusal.error)));
        return nullptr;
    }
    refused = msg::Refused(msg::RunUnderWay(msg::Shown(folder), refusal.holder));
    return nullptr;
}

std::optional<Refusal> CheckRunAllowed(const TDatabaseCatalogue& catalogue) {
    const std::string results(ResultsFolderName);
    // Nothing is deleted for a run that cannot convert anything: started in a folder without
    // the kit, `wynik` there would be someone else's folder of that name.
    if (!platform::FileExists(ProbeToolFile())) {
        return msg::Refused(msg::NoKitForRun(msg::Shown(platform::FullPath(".")), ProbeToolPath()));
    }
    if (catalogue.SelectedCount() == 0)
        return msg::Refused(msg::NothingChecked(msg::Shown(results)));
    // Emptying the results folder would delete a source that lies inside it.
    for (int i = 0; i < catalogue.Count(); ++i) {
        const auto& e = catalogue.Entry(i);
        if (e.Selected() && InsideResults(e.Path)) {
            return msg::Refused(msg::SourceInResults(msg::Shown(e.Path), msg::Shown(results)));
        }
    }
    return std::nullopt;
}

std::optional<Refusal> LockAndCheck(std::unique_ptr<platform::FolderLock>& lock,
                                    const TDatabaseCatalogue& catalogue, IEngineHost& host) {
    std::optional<Refusal> refusal;
    const bool heldBefore = lock != nullptr;
    if (!heldBefore)
        lock = TakeRunLock(refusal);
    if (!refusal)
        refusal = CheckRunAllowed(catalogue);
    if (refusal && !heldBefore)
        lock.reset();
    if (!refusal)
        ReportLeftovers(host, true);
    return refusal;
}

} // namespace odslift
