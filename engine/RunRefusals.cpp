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
        refused = TRefusal{msg::LockNotTaken(msg::TShown(path), msg::TShown(folder),
                                             platform::SystemErrorText(refusal.error))};
        return nullptr;
    }
    refused = TRefusal{msg::RunUnderWay(msg::TShown(folder), refusal.holder)};
    return nullptr;
}

std::optional<TRefusal> TEngine::CheckRunAllowed() const {
    const std::string results(ResultsFolderName);
    // Nothing is deleted for a run that cannot convert anything: started in a folder without
    // the kit, `wynik` there would be someone else's folder of that name.
    if (!KitPresent()) {
        return TRefusal{msg::NoKitForRun(msg::TShown(platform::FullPath(".")), ProbeToolPath())};
    }
    if (Catalogue.SelectedCount() == 0)
        return TRefusal{msg::NothingChecked(msg::TShown(results))};
    // Emptying the results folder would delete a source that lies inside it.
    for (int i = 0; i < Catalogue.Count(); ++i) {
        const auto& e = Catalogue.Entry(i);
        if (e.Selected() && InsideResults(e.Path())) {
            return TRefusal{msg::SourceInResults(msg::TShown(e.Path()), msg::TShown(results))};
        }
    }
    return std::nullopt;
}

} // namespace odslift
