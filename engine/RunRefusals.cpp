// The refusals before a run: one run per working folder, a kit, a selection, no source where
// the results folder is emptied. Nothing is deleted when a run is refused.
#include "Engine.h"
#include "EngineDetail.h"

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
            TRefusal{"Nie można założyć blokady " + path + " katalogu roboczego " + folder + ": " +
                     platform::SystemErrorText(refusal.error) + ". Nic nie zostało usunięte."};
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
                        " nie ma narzędzi Firebird (" + ProbeToolPath() +
                        "). Nic nie zostało usunięte."};
    }
    if (Catalogue.SelectedCount() == 0)
        return TRefusal{"Nie zaznaczono żadnej bazy do konwersji. Katalog \"" + results +
                        "\" pozostał bez zmian."};
    // Emptying the results folder would delete a source that lies inside it.
    for (int i = 0; i < Catalogue.Count(); ++i) {
        const auto& e = Catalogue.Entry(i);
        if (e.Selected() && InsideResults(e.Path())) {
            return TRefusal{"Baza " + e.Path() + " leży w katalogu \"" + results +
                            "\", który jest opróżniany przed konwersją. Przenieś ją w inne "
                            "miejsce albo odznacz; nic nie zostało usunięte."};
        }
    }
    return std::nullopt;
}

} // namespace odslift
