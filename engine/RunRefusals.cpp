// The refusals before a run: one run per working folder, a kit, a selection, no source where
// the results folder is emptied. Nothing is deleted when a run is refused.
#include "Engine.h"
#include "EngineDetail.h"
#include "Messages.h"

#include "ToolPaths.h"

namespace odslift {

std::unique_ptr<platform::FolderLock> TEngine::TakeRunLock(std::optional<TRefusal>& refused) {
    const std::string path = platform::FullPath(RunLockFileName);
    platform::FolderLock::Refusal refusal;
    if (auto lock = platform::FolderLock::TryTake(path, refusal))
        return lock;
    const std::string folder = platform::FullPath(".");
    if (refusal.error) {
        refused =
            TRefusal{msg::LockNotTaken(path, folder, platform::SystemErrorText(refusal.error))};
        return nullptr;
    }
    refused = TRefusal{msg::RunUnderWay(folder, refusal.holder)};
    return nullptr;
}

std::optional<TRefusal> TEngine::CheckRunAllowed() const {
    const std::string results(ResultsFolderName);
    // Nothing is deleted for a run that cannot convert anything: started in a folder without
    // the kit, `wynik` there would be someone else's folder of that name.
    if (!KitPresent()) {
        return TRefusal{msg::NoKitForRun(platform::FullPath("."), ProbeToolPath())};
    }
    if (Catalogue.SelectedCount() == 0)
        return TRefusal{msg::NothingChecked(results)};
    // Emptying the results folder would delete a source that lies inside it.
    for (int i = 0; i < Catalogue.Count(); ++i) {
        const auto& e = Catalogue.Entry(i);
        if (e.Selected() && InsideResults(e.Path())) {
            return TRefusal{msg::SourceInResults(e.Path(), results)};
        }
    }
    return std::nullopt;
}

} // namespace odslift
