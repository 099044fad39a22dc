// The window's texts that change while it runs, beside the layout that gives each control its
// first caption, and the texts of its boxes and rows. A text that is also a caption of the
// layout is held against it at compile time.
#pragma once

#include "Layout.h"
#include "odslift/Versions.h"

#include <string>
#include <string_view>

namespace odslift::form::captions {

// The execute button: its caption at rest is the layout's, during a run it stops the run.
inline constexpr std::string_view Execute = "Konwertuj";
inline constexpr std::string_view Stop = "Przerwij";
inline constexpr std::string_view Stopping = "Przerywanie…";

// The copy-users box names the security database of the chosen target.
inline constexpr std::string_view CopyUsersHead = "Utwórz plik z security";
inline constexpr std::string_view CopyUsersTail = ".fdb i kopiuj użytkowników z bazy security.fdb";
inline std::string CopyUsers(TargetVersion target) {
    return std::string(CopyUsersHead) + std::to_string(FolderNumber(KitOfTarget(target))) +
           std::string(CopyUsersTail);
}

namespace check {

constexpr std::string_view CaptionOf(std::string_view name) {
    const int at = IndexOf(MainWindowLayout, name);
    return at < 0 ? std::string_view()
                  : MainWindowLayout.controls[static_cast<std::size_t>(at)].caption;
}

constexpr bool CopyUsersMatchesLayout() {
    const std::string_view c = CaptionOf("CheckBoxCopyUsers");
    return c.size() == CopyUsersHead.size() + 1 + CopyUsersTail.size() &&
           c.substr(0, CopyUsersHead.size()) == CopyUsersHead &&
           c.substr(c.size() - CopyUsersTail.size()) == CopyUsersTail;
}

static_assert(CaptionOf("BitBtnExecute") == Execute,
              "the execute button's caption at rest differs from the layout's");
static_assert(CopyUsersMatchesLayout(), "the copy-users caption differs from the layout's");

} // namespace check

// The information box.
inline constexpr std::string_view InformationCaption = "Informacja";
inline constexpr const char* InformationText =
    "Przed użyciem programu należy wskazać bazy do konwersji lub konwertowane bazy skopiować do "
    "katalogu z programem migracji - ODSLIFT.\r\n"
    "Do migracji \"w górę\" lub w ramach tej samej wersji bazy, serwer firebird może nie być "
    "uruchomiony. Podczas migracji \"w dół\" do Firebird 2.5 wymagane jest uruchomienie serwera "
    "w wersji Firebird 2.5.\r\n"
    "Przekonwertowane bazy zostaną utworzone w katalogu \"wynik\", który zostanie wyświetlony "
    "po zakończeniu zadania.\r\n"
    "\r\n"
    "Uwaga! Zalecane jest, aby bazy znajdowały się na lokalnych dyskach z uprawnieniem do "
    "zapisu.\r\n"
    "Bazy muszą być dostępne na wyłączność co oznacza, że nie powinny być otwarte przez żaden "
    "inny proces.";

// The box for the copy-users option without a legacy security database to copy from.
inline constexpr const char* UnavailableCaption = "Informacja";
inline constexpr const char* UnavailableText =
    "Opcja niedostępna w przypadku braku pliku SECURITY.FDB.\r\n"
    "Plik z użytkownikami generowany jest z pliku SECURITY.FDB znajdującego się w głównym "
    "katalogu programu ODSLIFT.";

inline constexpr const char* CopyUsersWarningText =
    "Uwaga! Kopiowanie wykonuje się z pliku security.fdb znajdującego się w katalogu programu "
    "OdsLift!";

// The progress row.
inline std::string Scanning(int done, int total) {
    return "Szukanie baz: " + std::to_string(done) + " z " + std::to_string(total);
}
inline std::string StopWaits(const std::string& path) {
    return "Przerywanie: czekam na zakończenie narzędzi" + (path.empty() ? "" : " bazy " + path);
}
inline std::string StopOverdue(const std::string& stillRunning) {
    return "Przerywanie: nie kończą się " + stillRunning;
}
inline constexpr const char* UnknownProcesses = "nieznane procesy";

// The list's outcome of a database.
inline constexpr const char* Converted = "przekonwertowana";
inline constexpr const char* Checked = "sprawdzona";
inline constexpr const char* WithWarnings = " z ostrzeżeniami";
inline constexpr const char* Skipped = "pominięta";
inline constexpr const char* Failed = "błąd";
inline constexpr const char* TrialFailed = "błąd próby";

// The boxes and questions.
inline constexpr const char* UnknownError = "Nieznany błąd";
inline constexpr const char* CloseDuringRun = "Trwa konwersja. Przerwać ją i zamknąć program?";
inline constexpr const char* PasswordCaption = "Downgrade do wersji 2_5";
inline constexpr const char* PasswordPrompt =
    "Downgrade do wersji 2_5 musi być wykonywany przy uruchomionym serwerze Firebird2.5.\nJeśli "
    "serwer jest uruchomiony wprowadź hasło do użytkownika SYSDBA:";
// A switch text of the parameters dialog that the command line would read as more than switches.
inline std::string SwitchesRefused(const char* field, const std::string& shownCharacter) {
    return std::string("Parametry ") + field + " zawierają znak " + shownCharacter +
           ", którego przełączniki gbak nigdy nie zawierają, a który zrobiłby z polecenia więcej "
           "niż jedno. Zostają poprzednie parametry.";
}
inline constexpr const char* BackupField = "kopii (backup)";
inline constexpr const char* RestoreField = "odtwarzania (restore)";
inline std::string SettingNotSaved(const std::string& file, const std::string& why) {
    return "Nie można zapisać ustawienia w pliku " + file + ": " + why +
           ". Do końca pracy programu obowiązuje wybrana wartość.";
}

} // namespace odslift::form::captions
