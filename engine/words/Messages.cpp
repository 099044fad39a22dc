/*
 * Composes the texts a database conversion reports: Polish sentences for its log and dialogs, and
 * for many outcomes a short reason in Polish and English. Functions return a std::string for a
 * sentence or clause, a Reason for a pl/en pair, or a Skip for a long Polish sentence together
 * with such a pair. Small clause builders are made to fit into larger sentences, and SummaryLines
 * turns the totals of a whole run into its closing lines. No state is kept between calls and
 * nothing is printed or written here. The order of calls matters only where a text states
 * something as already done or not yet done, such as "nothing was removed": the caller has to make
 * that true.
 */
#include "words/Messages.h"

#include "odslift/CheckFinding.h"
#include "odslift/ToolPaths.h"
#include "odslift/Versions.h"
#include "platform/Platform.h"
#include "platform/TextUtil.h"

#include <cstdio>

namespace odslift::msg {

// Filters the raw text once, on construction, so functions that take a Shown can put it into a
// sentence as it is. Plain std::string parameters get no such step on their way in.
Shown::Shown(std::string_view raw) : text_(platform::ShownText(raw)) {}

namespace {

// Turns an optional detail into a suffix, so callers can append it without testing it first: "disk
// full" gives ": disk full", and an empty detail gives an empty string instead of a dangling
// colon.
std::string Said(const std::string& why) {
    return why.empty() ? std::string() : ": " + why;
}

} // namespace

// --- Before a database's tools start ----------------------------------------------------------

std::string BlockSeparator() {
    return "======================================";
}
std::string BlockHead(const Shown& path) {
    return "Konwersja: " + path;
}
std::string TrialBlockHead(const Shown& path) {
    return "Próba metadanych: " + path;
}

std::string UnsafePathNote(const Shown& shownPath) {
    // The explicit std::string is needed because the next operand is a plain character pointer,
    // and two of those cannot be added. The percent sign is named on Windows alone, where the
    // command interpreter expands %NAME% even inside double quotes.
    return std::string("Ścieżki nie można bezpiecznie przekazać do polecenia (cudzysłów, znak "
                       "sterujący") +
           (HostOs == OsType::Windows ? " lub %" : "") + "): " + shownPath;
}
// The long text names the path, while the short pair leaves it out, so the pair reads properly
// only where the database is already named beside it.
Skip UnsafePath(const Shown& shownPath) {
    return {UnsafePathNote(shownPath),
            {"ścieżki nie można bezpiecznie przekazać do polecenia",
             "the path cannot be passed safely to a command"}};
}

// One flag selects the wording in both languages: true speaks of the backup switches, false of the
// restore switches. The character is inserted as given, so the caller must pass it in a printable
// form.
Skip SwitchesUnsafe(bool backup, const std::string& shownCharacter) {
    const std::string which = backup ? "kopii (backup)" : "odtwarzania (restore)";
    return {"Pominięto: parametry " + which + " zawierają znak " + shownCharacter +
                ", którego przełączniki gbak nigdy nie zawierają, a który zrobiłby z polecenia "
                "więcej niż jedno.",
            {"parametry " + which + " zawierają znak " + shownCharacter,
             std::string("the ") + (backup ? "backup" : "restore") +
                 " switches hold the character " + shownCharacter}};
}

// Differs from ToolMissing in what is lost: here the tool is needed to compare the result with its
// source, so the text explains that without it nobody would know which objects went missing.
Skip ComparisonToolMissing(const std::string& tool, const std::string& target) {
    return {"Pominięto: brak narzędzia " + tool +
                " (albo nie da się go uruchomić), którym wynik przeniesienia do " + target +
                " jest porównywany ze źródłem: bez niego nie wiadomo, co przepadło. Uzupełnij "
                "zestaw narzędzi w katalogu roboczym.",
            {"brak narzędzia " + tool + " do porównania wyniku ze źródłem",
             "no " + tool + " (or it does not start) to compare the result to " + target +
                 " with its source"}};
}
// Covers both a missing file and one that will not run, without telling them apart. Where the
// exact cause is known, ToolUnusable gives it.
Skip ToolMissing(const std::string& tool) {
    return {"Pominięto: brak narzędzia " + tool +
                " (albo nie da się go uruchomić), a ta konwersja go wymaga. Uzupełnij zestaw "
                "narzędzi w katalogu roboczym.",
            {"brak narzędzia " + tool, "no " + tool + " in the kit (or it does not start)"}};
}

namespace {

// Why a tool cannot be used, in both languages: "nie uruchamia się (kod 127: …)".
Reason UnusableWhy(const UnstartableTool& t) {
    // A Windows status such as 0xC0000135 reads as the system writes it.
    std::string code = std::to_string(t.status);
    // Statuses below -1 are printed as eight hex digits. For example -1073741515, converted to
    // unsigned, wraps to 3221225781 and prints as 0xC0000135. Ordinary exit codes and -1 itself
    // stay decimal.
    if (t.status < -1) {
        // Room enough: "0x", eight digits and the closing null take 11 of the 16 characters.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(t.status));
        code = hex;
    }
    // Holds what the tool printed, for the cases that quote it after the status. The WrongVersion
    // case below reads t.said directly instead, because there it is the version number that was
    // found.
    const std::string said = t.said.empty() ? "" : ": " + t.said;
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a Cause added later without a text.
    switch (t.cause) {
    case UnstartableTool::Cause::DidNotStart:
        return {"nie uruchamia się (kod " + code + said + ")",
                "does not start (status " + code + said + ")"};
    case UnstartableTool::Cause::NoAnswer:
        // The 10 s is fixed text, not a parameter. If the time allowed for the answer changes,
        // both strings have to change with it.
        return {"nie odpowiedział na -z w ciągu 10 s", "gave no answer to -z within 10 s"};
    case UnstartableTool::Cause::NoVersion:
        return {"nie podał swojej wersji na -z (kod " + code + said + ")",
                "printed no version for -z (status " + code + said + ")"};
    case UnstartableTool::Cause::WrongVersion:
        return {"to Firebird " + t.said + ", nie " + t.expected,
                "is Firebird " + t.said + ", not " + t.expected};
    }
    // Reached only for a value outside the listed causes; both languages are then empty.
    return {};
}

} // namespace

// The long sentence is Polish and takes only the pl half of the reason. The short pair comes from
// UnusableToolText, so both name the same cause in the same words.
Skip ToolUnusable(const UnstartableTool& tool) {
    return {"Pominięto: narzędzie " + tool.tool + " " + UnusableWhy(tool).pl +
                ", a ta konwersja go wymaga. Uzupełnij zestaw narzędzi w katalogu roboczym "
                "(zob. CZYTAJ.txt).",
            UnusableToolText(tool)};
}

// Says the same as ToolUnusable but about the tool kit as a whole: it names the conversions that
// are lost (pairs) instead of one skipped database, and so returns a plain sentence and no Skip.
std::string KitToolUnusable(const UnstartableTool& tool, const std::string& pairs) {
    return "Narzędzie " + tool.tool + " " + UnusableWhy(tool).pl +
           ": bez niego nie da się konwertować baz " + pairs + ".";
}

// Explains that a move to an older version needs one of two tools and that the kit has neither,
// then tells how to make the second one. The instructions depend on the host: copy a program on
// Windows, write a wrapper script elsewhere.
Skip NoWayDown(const std::string& special, const std::string& byTarget, const std::string& target,
               const std::string& sourceKit) {
    // Takes the file name after the last slash or backslash: "bin/gbak_x" gives "gbak_x". Without
    // a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole string is kept.
    // Only the Windows instructions use it; the others name the full byTarget.
    const std::string asName = byTarget.substr(byTarget.find_last_of("\\/") + 1);
    const bool windows = HostOs == OsType::Windows;
    // The script has to set FIREBIRD and LD_LIBRARY_PATH because the target's gbak must load the
    // engine libraries of the source kit and not its own. On Windows, lying in that kit's bin
    // folder does the same job.
    const std::string how =
        windows
            ? "skopiuj gbak.exe z Firebird " + target + " do " + sourceKit + "\\bin jako " + asName
            : "utwórz " + byTarget + ": skrypt, który uruchamia gbak Firebird " + target +
                  " z FIREBIRD i LD_LIBRARY_PATH zestawu " + sourceKit + " (zob. README)";
    // Has to stay in step with the Polish instructions above: same condition, same paths, same
    // order of steps.
    const std::string howEn =
        windows ? "copy Firebird " + target + "'s gbak.exe into " + sourceKit + "\\bin as " + asName
                : "make " + byTarget + ": a script that runs Firebird " + target +
                      "'s gbak with the FIREBIRD and LD_LIBRARY_PATH of the " + sourceKit +
                      " kit (see the README)";
    // The long text carries the Polish instructions, and the short pair repeats them in brackets
    // in its own language, so a reader of either one can act without the other.
    return {"Pominięto: do zejścia do Firebird " + target + " potrzebny jest " + special +
                " (specjalna kompilacja restore) albo " + byTarget + " (gbak Firebird " + target +
                " nad silnikiem " + sourceKit +
                "); zestaw nie ma żadnego z nich. Drugi da się "
                "zrobić z zestawu Firebird " +
                target + ": " + how + ".",
            {"brak " + special + " i " + byTarget + " (" + how + ")",
             "no " + special + " and no " + byTarget + " (" + howEn + ")"}};
}

Reason ToolDidNotStart(const std::string& tool) {
    return {"nie udało się uruchomić " + tool + " (brak pliku albo prawa do uruchomienia)",
            tool + " could not be started (the file is missing or may not be run)"};
}

// With an alternative the sentence says that one of the two tools is enough; with an empty
// alternative it speaks of the single tool and adds that it may be present but fail to run.
std::string KitLacksTool(const std::string& tool, const std::string& alternative,
                         const std::string& pairs) {
    // An empty string is the sign for "no second tool can do this job", so callers pass it on
    // purpose and not as a missing value.
    if (!alternative.empty())
        return "W zestawie narzędzi brak " + tool + " i " + alternative +
               " (wystarczy jeden z nich): bez nich nie da się konwertować baz " + pairs + ".";
    return "W zestawie narzędzi brak " + tool +
           " (albo nie da się go uruchomić): bez niego nie da się konwertować baz " + pairs + ".";
}

// The number of cores appears twice, as the value to set in the file and as the gain to expect,
// and both come from the one argument so that they cannot differ.
std::string KitOneWorker(const std::string& kit, const std::string& file, int cores) {
    const std::string n = std::to_string(cores);
    return kit + ": MaxParallelWorkers = 1; ustaw " + n + " w " + file +
           ", a duże bazy odtworzą się na " + n + " rdzeniach.";
}

std::string WorkersNote(int workers) {
    const std::string n = std::to_string(workers);
    return "gbak Firebird 5.0: " + n + " wątków równoległych (-par " + n + ").";
}

std::string KitWaysDown(const std::string& ways) {
    return "Zestaw narzędzi przenosi bazy do starszych wersji: " + ways + ".";
}

// The limit applies to a companion file whose name is the database's name plus ownSuffix bytes.
// The long text gives that system limit, while the short pair gives what is left for the name
// itself. With longest 255 and ownSuffix 15 the pair says "at most 240". The subtraction is
// unsigned, so ownSuffix must not exceed longest. Lengths are in bytes, not letters.
Skip FileNameTooLong(const Shown& shownName, std::size_t bytes, std::size_t ownSuffix,
                     std::size_t longest) {
    return {"Pominięto: nazwa pliku " + shownName + " ma " + std::to_string(bytes) +
                " bajtów, a obok wyniku powstaje plik o nazwie dłuższej o " +
                std::to_string(ownSuffix) + " bajtów, na co system nie pozwala (najwyżej " +
                std::to_string(longest) + "). Skróć nazwę pliku.",
            {"nazwa pliku za długa (" + std::to_string(bytes) + " bajtów, najwyżej " +
                 std::to_string(longest - ownSuffix) + ")",
             "the file name is too long (" + std::to_string(bytes) + " bytes, at most " +
                 std::to_string(longest - ownSuffix) + ")"}};
}

// Takes no path, since the reason is the same for any such database: it was ticked after the plan
// was made, so its folder is not part of that plan.
Skip CheckedDuringRun() {
    return {"Pominięto: katalog tej bazy nie należy do planu konwersji (baza została zaznaczona "
            "w trakcie konwersji)",
            {"zaznaczona w trakcie konwersji", "checked while the run went on"}};
}

// Meant for a file that was there when it was added to the list. A path that never existed is
// described by FileMissing instead.
Skip SourceGone(const Shown& shownPath) {
    return {"Pliku " + shownPath + " już nie ma (przeniesiony lub usunięty po dodaniu do listy).",
            {"pliku już nie ma", "the file is gone"}};
}

// The probe is named with its -h switch so that the user can repeat the same check by hand.
Skip SourceNoLongerDatabase(const Shown& shownPath, const std::string& probeTool) {
    return {"Plik " + shownPath + " nie jest już rozpoznawany jako baza danych (" + probeTool +
                " -h); został zmieniony po dodaniu do listy.",
            {"plik nie jest już bazą danych", "the file is no longer a database"}};
}

Skip ResultNameTaken(const Shown& shownPath) {
    return {"Pominięto: plik " + shownPath + " już istnieje.",
            {"plik wyniku już istnieje", "the result's file already exists"}};
}

// Joins two facts: the name is not UTF-8, which the Firebird tools require, and the substitute
// name (bridge) could not be created, for the reason in why. The remedy about the disk fits
// because a second name for a file, such as a hard link, has to lie on the same volume as the
// file.
Skip NoSecondName(const Shown& shownPath, const Shown& bridge, const std::string& why) {
    return {"Pominięto: nazwy " + shownPath +
                " nie ma w UTF-8, a narzędzia Firebird przyjmują tylko takie; nie można utworzyć "
                "drugiej nazwy tej bazy " +
                bridge + " (" + why +
                "). Zmień nazwę pliku albo umieść go na dysku katalogu roboczego.",
            {"nazwa spoza UTF-8, bez drugiej nazwy (" + why + ")",
             "the name is not UTF-8 and no second name could be made (" + why + ")"}};
}

// The text limits the need for write access to databases not marked read-only, so it must not be
// used to refuse one that carries that mark.
Skip NotWritable(const Shown& path, const std::string& why) {
    return {"Pominięto: bazy " + path + " nie można otworzyć do zapisu (" + why +
                "), a Firebird potrzebuje tego do backupu bazy, która nie jest oznaczona jako "
                "tylko do odczytu.",
            {"nie można otworzyć do zapisu (" + why + ")",
             "it cannot be opened for writing (" + why + ")"}};
}

// Both amounts arrive already formatted with their units. The function compares nothing, so the
// decision that the space is too small is the caller's.
Skip TooLittleSpace(const Shown& fullFolder, const std::string& free, const std::string& size) {
    return {"Pominięto: za mało miejsca na dysku katalogu " + fullFolder + ": wolne " + free +
                ", a baza źródłowa ma " + size + ".",
            {"za mało miejsca na dysku (wolne " + free + ", baza " + size + ")",
             "too little disk space (" + free + " free, the database " + size + ")"}};
}

// Tells why leaving the switch out is right: metadata already stored in UTF8 would be read as
// another character set and damaged by a repair meant for older databases.
std::string SwitchLeftOut(const std::string& switches, const std::string& tag) {
    return "Pominięto przełącznik restore \"" + switches + "\": baza " + tag +
           " przechowuje metadane w UTF8, więc nie ma w niej czego naprawiać, a przełącznik "
           "odczytałby je jako inny zestaw znaków i zepsuł.";
}

std::string FastWayTaken(const Shown& shownSource, const Shown& shownCopy,
                         const std::string& upgradeCommand) {
    return "Kopia pliku i gfix -upgrade: " + shownSource + " -> " + shownCopy + ", potem " +
           upgradeCommand;
}
// Expects a clause that starts in lower case and has no full stop, the shape the Because functions
// return: "bo" goes before it and the stop after it. A whole sentence passed here would end in two
// stops.
std::string FastWayNotTaken(const std::string& because) {
    return "Zamiast kopii pliku i gfix -upgrade: backup i restore, bo " + because + ".";
}
// Gives the holders and the risk in one clause. A file that a server is writing may be copied half
// before and half after a change, which a backup through the engine avoids.
std::string BecauseHeld(const std::string& holders) {
    return "baza jest otwarta przez proces " + holders +
           ", a kopia otwartego pliku mogłaby być niespójna";
}
std::string BecauseNoGfix(const std::string& gfix) {
    return "w zestawie narzędzi nie ma " + gfix;
}

// The paths of the further files are recorded inside the database, so a byte copy of the main file
// carries them along and still points at the source's own files.
std::string BecauseContinuationFiles(const std::string& shownFiles) {
    return "baza ma pliki dodatkowe (" + shownFiles +
           "), a kopia pliku głównego zapisywałaby w nich dalej";
}
// While nbackup -L is in force the main file is frozen and new pages go to the .delta file, so
// copying the main file alone would lose what was written since the lock.
std::string BecauseBackupLocked() {
    return "baza jest zablokowana przez nbackup -L (jej zmiany są w pliku .delta), a sama kopia "
           "pliku by ich nie miała";
}
std::string BecauseIsShadow() {
    return "plik jest cieniem (shadow) innej bazy";
}
// Unlike BecauseContinuationFiles this names no files. The danger lies in the recorded paths: an
// upgrade of the copy would follow them to files that belong to the original.
std::string BecauseFilesListed() {
    return "baza wymienia w RDB$FILES pliki dodatkowe albo cienie (shadow), które gfix -upgrade "
           "kopii zapisywałby pod ich ścieżkami";
}
// An unread header counts against the fast way: when it is not known whether other files exist,
// backup and restore is the choice that does not depend on the answer.
std::string BecauseHeaderUnread() {
    return "nie można odczytać nagłówka bazy, żeby sprawdzić, czy ma inne pliki";
}

// Three names take part: the real one, the UTF-8 name the tools are given, and the place where the
// result ends up. Mentioning the last tells the user that the substitute name is not the one to
// look for.
std::string SecondNameUsed(const Shown& shownPath, const Shown& bridge, const Shown& shownFinal) {
    return "Nazwa " + shownPath +
           " nie jest w UTF-8, którego wymagają narzędzia Firebird: otrzymują one bazę jako " +
           bridge + ", a wynik trafi do " + shownFinal + ".";
}

// --- The fast way's copy ----------------------------------------------------------------------

std::string BecauseHeldForWriting(const std::string& why) {
    return "inny proces ma ją otwartą do zapisu (" + why + ")";
}
// The cause is put into both languages as it came, so an operating system message keeps its own
// language in either text.
Reason CopyFailedReason(const std::string& why) {
    return {"kopia pliku nie powiodła się: " + why, "the file copy failed: " + why};
}
// Ends with its own newline, as CopyDone does, unlike the notes in this file. These texts are
// whole lines of output, and a further newline would leave a blank line.
std::string CopyFailedOutput(const Shown& source, const Shown& copy, const std::string& why) {
    return "Kopia pliku " + source + " do " + copy + " nie powiodła się: " + why + "\n";
}
std::string BecauseChangedDuringCopy() {
    return "baza zmieniła się w trakcie kopii";
}
// The pid is a long long, which holds the unsigned 32-bit process ids of Windows as well as the
// signed ones of other systems.
std::string BecauseOpenedDuringCopy(const std::string& program, long long pid) {
    return "proces " + program + " (" + std::to_string(pid) +
           ") otworzył ją w trakcie kopii, a kopia mogłaby być niespójna";
}
std::string CopyDone(const Shown& shownSource, const Shown& copy, const std::string& size) {
    return "Kopia pliku: " + shownSource + " -> " + copy + " (" + size + ")\n";
}
// With status 1 and the line "unavailable database" the English text is "gfix -upgrade ended with
// status 1: unavailable database". With no line it stops after the number.
Reason UpgradeFailed(int exitStatus, const std::string& firstLine) {
    return {"gfix -upgrade zakończył się kodem " + std::to_string(exitStatus) + Said(firstLine),
            "gfix -upgrade ended with status " + std::to_string(exitStatus) + Said(firstLine)};
}

// --- How a database's step ends ---------------------------------------------------------------

std::string RenameFailed(const Shown& from, const Shown& shownTo, const std::string& why) {
    return "Nie można zmienić nazwy " + from + " na " + shownTo + ": " + why +
           "; plik pozostaje jako " + from + ".";
}
// Three names in play: the wanted one (shownTo) is taken, the file is still called from, and
// shownName is what it received instead.
std::string NameTakenRenamed(const Shown& shownTo, const Shown& from, const Shown& shownName) {
    return "Plik " + shownTo + " już istnieje, więc " + from + " otrzymał nazwę " + shownName + ".";
}
std::string PartialResultRemoved(const Shown& working) {
    return "Na dysku zabrakło miejsca: częściowo odtworzony plik " + working +
           " został usunięty, aby zwolnić miejsce.";
}
// The data are complete here; what failed is activating the indices, which leaves the database
// offline. The command is quoted with the path so it can be copied, together with the warning that
// those indices stay inactive.
std::string OfflineNote(const Shown& shownFailed) {
    return "Dane zostały odtworzone, ale baza " + shownFailed +
           " jest w stanie offline (nie udało się aktywować indeksów). Polecenie \"gfix -online " +
           shownFailed + "\" udostępnia ją bez nieaktywnych indeksów.";
}
// The short form of OfflineNote. The brackets with the tools' words appear only when there are
// some, and the command comes last in both languages.
Reason OfflineReason(const Shown& shownFailed, const std::string& toolsWords) {
    const std::string said = toolsWords.empty() ? "" : " (" + toolsWords + ")";
    return {"dane odtworzone, baza offline" + said + ": gfix -online " + shownFailed,
            "the data were restored, the database is offline" + said + ": gfix -online " +
                shownFailed};
}
// Both languages quote the usual system message for a full disk, so the text can be matched with
// what the tools themselves print.
Reason NoSpaceReason() {
    return {"brak miejsca na dysku (No space left on device)",
            "no space left on the disk (No space left on device)"};
}
std::string BackupErrorsHead() {
    return "Błędy backupu:";
}
Reason StoppedByUser() {
    return {"przerwana przez użytkownika", "stopped by the user"};
}
std::string HeldNote(const Shown& shownPath, const std::string& holders) {
    return "Baza " + shownPath + " jest otwarta przez proces " + holders +
           ". Zatrzymaj serwer Firebird albo odłącz jego klientów od tej bazy, albo konwertuj jej "
           "kopię.";
}
// Appends the tools' own reason in the matching language, pl to pl and en to en. If either half is
// empty, Said drops the colon for that half alone.
Reason HeldReason(const std::string& holders, const Reason& toolsReason) {
    return {"baza otwarta przez proces " + holders +
                " (zatrzymaj serwer, odłącz klientów albo konwertuj kopię)" + Said(toolsReason.pl),
            "the database is open in process " + holders +
                " (stop the server, disconnect its clients or convert a copy)" +
                Said(toolsReason.en)};
}
std::string RestoreWarnedHead() {
    return "Restore ostrzegł:";
}
// Extends a reason in place, so it must be called once per reason or the brackets pile up. count
// includes the warning passed as first: 3 gives "(restore: X and 2 more)" and 1 gives "(restore:
// X)".
void AddRestoreWarnings(Reason& reason, const std::string& first, std::size_t count) {
    // The test keeps the unsigned subtraction away from a count of 0, which would wrap to a huge
    // number. The blank is stored with the number, so the word after it needs none of its own.
    const std::string more = count > 1 ? std::to_string(count - 1) + " " : "";
    reason.pl += " (restore: " + first + (more.empty() ? "" : " i " + more + "więcej") + ")";
    reason.en += " (restore: " + first + (more.empty() ? "" : " and " + more + "more") + ")";
}
std::string WarningsHead() {
    return "Baza przekonwertowana z ostrzeżeniami:";
}
// The version in brackets is taken from KeywordsListedSince(), so there is no version number in
// this sentence to keep up to date by hand.
std::string KeywordsNotChecked(const std::string& target) {
    return "Nazw będących słowami zastrzeżonymi nie sprawdzono: " + target +
           " nie podaje ich listy (RDB$KEYWORDS ma " + TargetDisplayName(KeywordsListedSince()) +
           ").";
}
// gbak reads the whole database in one snapshot transaction, which is why the result matches the
// moment the backup began, and why the note warns about later changes and not about inconsistent
// data.
std::string HeldDuringBackup(const std::string& holders) {
    return "Baza była otwarta przez proces " + holders +
           " w trakcie backupu: wynik zawiera jej dane z chwili rozpoczęcia backupu, bez zmian "
           "zapisanych później.";
}
std::string ReadOnlyResult(const Shown& shownFinal) {
    return "Baza jest oznaczona w Firebird jako tylko do odczytu; wynik " + shownFinal +
           " także (\"gfix -mode read_write\" to zmienia).";
}
std::string ResultRenamed(const Shown& shownName) {
    return "Wynik przemianowano na " + shownName + ".";
}
// Builds "object: cause" in both languages from the kind and name gbak reported. A non-empty
// target selects the longer form for compiled code which that version cannot read, with advice; an
// empty one gives just the tools' words, and source is then unused.
Reason RestoreFailedAt(const std::string& kind, const std::string& name,
                       const std::string& toolsWords, const std::string& target,
                       const std::string& source) {
    // gbak's kind of object, and its noun in each language.
    static const struct {
        // Each noun ends with a blank because the object's name is appended directly: kind "index"
        // and name "IDX1" give "indeks IDX1" and "index IDX1".
        const char *kind, *pl, *en;
    } Nouns[] = {{"data for table", "dane tabeli ", "the data of table "},
                 {"privilege for user", "uprawnienie dla ", "a privilege of "},
                 {"stored procedure", "procedura ", "procedure "},
                 {"procedure", "procedura ", "procedure "},
                 {"function", "funkcja ", "function "},
                 {"trigger", "wyzwalacz ", "trigger "},
                 {"index", "indeks ", "index "},
                 {"table", "tabela ", "table "},
                 {"column", "kolumna ", "column "},
                 {"package", "pakiet ", "package "},
                 {"exception", "wyjątek ", "exception "},
                 {"generator", "generator ", "generator "},
                 {"view", "widok ", "view "},
                 {"domain", "domena ", "domain "},
                 {"global field", "domena ", "domain "},
                 {"parameter", "parametr ", "parameter "},
                 {"argument", "parametr ", "parameter "},
                 {"role", "rola ", "role "}};
    // The starting value is the bare name, so a kind that is not in the table still names the
    // object, only without a noun.
    Reason object = Reason::Verbatim(name);
    // The comparison is of the whole string, so "data for table" does not match the entry "table".
    // No kind is listed twice, so at most one entry applies and the order of the table has no
    // effect.
    for (const auto& noun : Nouns)
        if (kind == noun.kind)
            object = {noun.pl + name, noun.en + name};
    if (!target.empty())
        return {object.pl + ": " + target + " nie rozumie kodu skompilowanego przez " + source +
                    " (" + toolsWords + "); przepisz go w źródle albo zostań przy " + source,
                object.en + ": " + target + " does not understand the code " + source +
                    " compiled (" + toolsWords + "); rewrite it in the source or stay with " +
                    source};
    return {object.pl + ": " + toolsWords, object.en + ": " + toolsWords};
}
// Lists the triggers and leaves the user two choices, drop them or stay with the source version.
// The tools' words are tested separately for each language, so one half can have its brackets
// while the other goes without.
Reason DdlTriggersNotInTarget(const std::vector<NamedObject>& triggers, const std::string& target,
                              const std::string& source, const Reason& toolsWords) {
    return {ObjectsText(triggers) + ": " + target +
                " nie ma wyzwalaczy na polecenia DDL (… DDL STATEMENT); usuń je w źródle albo "
                "zostań przy " +
                source + (toolsWords.pl.empty() ? "" : " (" + toolsWords.pl + ")"),
            ObjectsTextEnglish(triggers) + ": " + target +
                " has no triggers on DDL statements (… DDL STATEMENT); drop them in the source or "
                "stay with " +
                source + (toolsWords.en.empty() ? "" : " (" + toolsWords.en + ")")};
}
// Here the target's gbak cannot restore such an index from the source's backup at all, so the
// condition has to be removed in the source; nothing can be mended in the result.
Reason PartialIndicesNotInTarget(const std::vector<NamedObject>& indices, const std::string& target,
                                 const std::string& source, const Reason& toolsWords) {
    return {ObjectsText(indices) + ": " + target +
                " nie ma indeksów częściowych (… WHERE), a jego gbak nie odtwarza ich z kopii " +
                source + "; usuń warunek w źródle albo zostań przy " + source +
                (toolsWords.pl.empty() ? "" : " (" + toolsWords.pl + ")"),
            ObjectsTextEnglish(indices) + ": " + target +
                " has no partial indices (… WHERE), and its gbak does not restore them from a " +
                source + " backup; drop the condition in the source or stay with " + source +
                (toolsWords.en.empty() ? "" : " (" + toolsWords.en + ")")};
}
// No target is named because the obstacle is gbak itself: rows for a table with both kinds of
// identity column need contradicting OVERRIDING clauses, so its data are not restored even if both
// versions support the columns.
Reason BothIdentitiesInTable(const std::string& table) {
    return {"tabela " + table +
                " ma kolumny GENERATED ALWAYS i GENERATED BY DEFAULT AS IDENTITY: gbak wersji 4.0 "
                "i 5.0 nie odtwarza jej wierszy (OVERRIDING clause should be used …); zmień jedną "
                "z nich w źródle",
            "table " + table +
                " has both GENERATED ALWAYS and GENERATED BY DEFAULT AS IDENTITY columns: the "
                "gbak of 4.0 and 5.0 does not restore its rows (OVERRIDING clause should be used "
                "…); change one of them in the source"};
}
// longest is the target's limit in bytes, and the text says bytes too. A name of 20 letters that
// take two bytes each in UTF-8 counts as 40 and is too long for a limit of 31.
Reason NamesTooLongForTarget(const std::vector<NamedObject>& objects, const std::string& target,
                             std::size_t longest, const std::string& toolsWords) {
    const std::string bytes = std::to_string(longest);
    return {ObjectsText(objects) + ": nazwy dłuższe niż " + bytes + " bajtów, a " + target +
                " więcej nie przyjmuje; skróć je w źródle albo zostań przy nowszej wersji (" +
                toolsWords + ")",
            ObjectsTextEnglish(objects) + ": names longer than " + bytes + " bytes, which " +
                target +
                " does not take; shorten them in the source or stay with the newer "
                "version (" +
                toolsWords + ")"};
}
Reason TypeNotInTarget(const std::string& type, const std::string& target, const Reason& toolsWords,
                       const std::vector<NamedObject>& columns) {
    // With known columns the text lists them, so the user knows what to change. An empty list
    // means the place is not known, and the text then speaks of some column or domain of that
    // type.
    if (!columns.empty())
        return {ObjectsText(columns) + " typu " + type + ": " + target + " nie ma tego typu (" +
                    toolsWords.pl + ")",
                ObjectsTextEnglish(columns) + " of type " + type + ": " + target +
                    " has no such type (" + toolsWords.en + ")"};
    return {"baza ma kolumnę albo domenę typu " + type + ", którego " + target + " nie ma (" +
                toolsWords.pl + ")",
            "the database has a column or a domain of type " + type + ", which " + target +
                " does not have (" + toolsWords.en + ")"};
}
// A clause without a capital or a full stop, which fits as the why of NotComparedWithSource:
// together they read as one sentence about a comparison that did not take place.
std::string SourceCopyFailed(int exitStatus, const std::string& toolsWords) {
    return "kopia metadanych źródła nie powstała (kod " + std::to_string(exitStatus) + ")" +
           (toolsWords.empty() ? std::string() : ": " + toolsWords);
}
std::string NotComparedWithSource(const std::string& why) {
    return "nie porównano wyniku z metadanymi źródła: " + why;
}
std::string BackupSaidNothing() {
    return "Backup nie zapisał żadnych komunikatów.";
}
std::string BackupMessagesKept(const Shown& shownPath) {
    return "Komunikaty backupu: " + shownPath;
}
// The exit status is shown only when there is no better explanation. An empty why gives "(status
// 1)" after the target, and otherwise the why replaces the number.
Reason TrialFailed(const std::string& target, int exitStatus, const std::string& why) {
    const std::string code = std::to_string(exitStatus);
    return {"metadane nie dadzą się odtworzyć w " + target +
                (why.empty() ? " (kod " + code + ")" : ": " + why),
            "the metadata will not restore in " + target +
                (why.empty() ? " (status " + code + ")" : ": " + why)};
}

Reason TrialBackupFailed(const std::string& firstError) {
    return {"backup metadanych źródła nie powiódł się: " + firstError,
            "the backup of the source's metadata failed: " + firstError};
}

// --- Asking the result what the target does differently --------------------------------------

Reason ResultDoesNotOpen(const std::string& target, const std::string& firstLine) {
    return {"wyniku nie da się otworzyć w " + target + Said(firstLine),
            "the result does not open in " + target + Said(firstLine)};
}

// Makes a full log sentence of the pl half. The reason must come without a closing full stop, as
// ResultDoesNotOpen returns it, because one is added here.
std::string ResultDoesNotOpenNote(const Reason& reason) {
    return "Błąd: " + reason.pl + ".";
}

// For a failure with no text to quote. Saying openly that no reason was given keeps the user from
// searching the log for one.
Reason ToolsSaidNothing(int exitStatus) {
    const std::string code = std::to_string(exitStatus);
    return {"narzędzia zakończyły się kodem " + code + " i nie wypisały przyczyny",
            "the tools ended with status " + code + " and gave no reason"};
}

std::string IsqlDidNotStart() {
    return "isql nie uruchomił się";
}
std::string IsqlExited(int exitStatus) {
    return "isql zakończył się kodem " + std::to_string(exitStatus);
}

// --- Finding the databases --------------------------------------------------------------------

std::string FolderUnreadable(const Shown& shownFolder, const std::string& why) {
    return "Nie można odczytać katalogu " + shownFolder + " (" + why +
           "); jego bazy nie zostały dodane.";
}
// The time limit is passed in, so the text follows the real setting. It also says that the probe
// was stopped, so it should be used after the process has been ended.
std::string ProbeTimedOut(const Shown& path, const std::string& probeTool, int seconds) {
    return "Baza " + path + " nie odpowiada: " + probeTool + " -h nie zakończył się w ciągu " +
           std::to_string(seconds) + " s i został zatrzymany; plik pominięto.";
}
std::string NotRecognisedNoSecondName(const Shown& shownPath, const std::string& why) {
    return "Nie rozpoznano " + shownPath +
           ": jej nazwa nie jest w UTF-8, a drugiej nazwy dla narzędzi Firebird nie można "
           "utworzyć (" +
           why + ").";
}
// Two names can lead to one file, through a link for instance. Naming the entry already accepted
// shows the user that the database is not lost from the list.
std::string SameDatabaseAs(const Shown& shownPath, const Shown& shownOther) {
    return "Pominięto " + shownPath + ": ta sama baza co " + shownOther +
           " (ten sam plik pod inną nazwą).";
}
std::string NameUnsafe() {
    return "nazwa zawiera cudzysłów lub znak sterujący, których nie można bezpiecznie przekazać "
           "do polecenia";
}
std::string FileMissing() {
    return "plik nie istnieje";
}
std::string NotARegularFile() {
    return "to nie jest zwykły plik";
}
// The file does exist. The trouble is that the tools cut the trailing blank and so would open a
// different name, perhaps that of another file.
std::string NameEndsInBlank() {
    return "nazwa kończy się spacją, którą narzędzia Firebird obcinają, więc szukają innego "
           "pliku";
}
// Both conditions are needed for this refusal. A non-UTF-8 name on the working folder's own disk
// can be given a second name there, hence the advice to move the file.
std::string NameNotUtf8OtherDisk() {
    return "nazwa nie jest w UTF-8, a narzędzia Firebird przyjmują tylko takie; plik leży na "
           "innym dysku niż katalog roboczy, więc nie można tam utworzyć jego drugiej nazwy: "
           "zmień nazwę pliku albo przenieś go na dysk katalogu roboczego";
}
std::string AddFailedCaption() {
    return "Błąd podczas dodawania bazy";
}
// The brackets appear only for a non-empty why, which lets NotAddedText pass the result of
// NameProblemText on without looking at it.
std::string AddFailed(const Shown& shownPath, const std::string& why) {
    return "Nie udało się rozpoznać wersji bazy: " + shownPath +
           (why.empty() ? "" : " (" + why + ")");
}
// Version and folder are both read from the row of the probing kit, so the message follows the kit
// table if another kit takes over the probing.
std::string MessageFileMissing(const Shown& file) {
    const KitRow& probe = RowOf(ProbeKit);
    return "Brak pliku komunikatów Firebird " + std::string(probe.version) + " (" + file +
           ") w zestawie " + std::string(probe.folder) +
           ": bez niego nie można rozpoznać baz starszych wersji (Firebird 1.x, 2.x i 3.0).";
}
std::string ProbeToolWillNotRun(const std::string& probeTool, const std::string& problem) {
    return "Nie można uruchomić " + probeTool + " (" + problem +
           "): bez niego żadna baza nie zostanie rozpoznana.";
}
// Passes the Polish word for "and" as the joiner, so the list of folders reads as part of the
// sentence.
std::string NoKit(const Shown& fullFolder, const std::string& probeTool) {
    const std::string folders = KitFolderList(" i ");
    return "W katalogu roboczym " + fullFolder +
           " nie ma narzędzi Firebird: oczekiwane są katalogi " + folders + " (z " + probeTool +
           "); uruchom program w katalogu, który je zawiera.";
}

// --- Before a run ------------------------------------------------------------------------------

Reason ResultsLinkRefused(const Shown& fullResults, const Shown& linkTarget, bool unreadable) {
    return {"Katalog \"" + fullResults + "\" jest dowiązaniem do " +
                (unreadable ? std::string("miejsca, którego nie można odczytać")
                            : linkTarget + ", które nie jest katalogiem") +
                ". Nic nie zostało usunięte.",
            "the folder \"" + fullResults + "\" is a link to " +
                (unreadable ? std::string("a place that cannot be read")
                            : linkTarget + ", which is not a folder") +
                "; nothing was removed"};
}
// The counterpart of ResultsLinkRefused for a link that leads to a usable folder: the run goes on,
// and the user is told where the results really go.
std::string ResultsLinkFollowed(const Shown& results, const Shown& linkTarget) {
    return "Katalog \"" + results + "\" jest dowiązaniem: wyniki trafią do " + linkTarget + ".";
}
// Names one held file in full and only counts the rest. othersHeld leaves out the named file: 2
// adds "(and 2 other open files)", 0 adds nothing. The text says nothing was removed, so held
// files must be looked for before the first deletion.
Reason ResultsFileHeld(const Shown& fullResults, const Shown& path, long long pid,
                       const std::string& program, std::size_t othersHeld) {
    const std::string others = std::to_string(othersHeld);
    const std::string process = std::to_string(pid) + " (" + program + ")";
    return {"Nie można opróżnić katalogu \"" + fullResults + "\": plik " + path +
                " jest otwarty przez proces " + process +
                (othersHeld > 0 ? " (i " + others + " innych otwartych plików)" : "") +
                ". Zamknij go (odłącz bazę) i spróbuj ponownie; nic nie zostało usunięte.",
            "the folder \"" + fullResults + "\" cannot be emptied: " + path +
                " is open in process " + process +
                (othersHeld > 0 ? " (and " + others + " other open files)" : "") +
                "; close it (detach the database) and run again; nothing was removed"};
}
std::string EmptyingResults(const Shown& results) {
    return "Usuwanie plików z katalogu \"" + results + "\"";
}
// Says only that no database was converted and makes no claim that nothing was removed, which
// suits a failure in the middle of emptying the folder. Keep that difference from ResultsFileHeld.
Reason ResultsNotEmptied(const Shown& fullResults, const Reason& why) {
    return {"Nie można opróżnić katalogu \"" + fullResults + "\": " + why.pl +
                ". Żadna baza nie została przekonwertowana.",
            "the folder \"" + fullResults + "\" cannot be emptied: " + why.en +
                "; no database was converted"};
}
// The path and the system's message serve both languages, so they are joined into one text and
// wrapped as a Reason; the sentence around them comes from ResultsNotEmptied.
Reason ResultsFileNotRemoved(const Shown& fullResults, const Shown& path, const std::string& why) {
    return ResultsNotEmptied(fullResults, Reason::Verbatim(path + ": " + why));
}
Reason ResultsStillThere() {
    return {"katalog nadal istnieje", "the folder is still there"};
}
std::string FolderNotCreated(const Shown& folder, const std::string& why) {
    return "Nie można utworzyć katalogu \"" + folder + "\": " + why;
}
std::string LeftoversRemoved(const std::string& shownList) {
    return "Usunięto pozostałości przerwanej konwersji lub próby: " + shownList + ".";
}
// Warns that files left by a broken run may look like databases but are incomplete, and that the
// next run removes them with the whole folder.
std::string UnfinishedResults(const std::string& list, const Shown& resultsFolder) {
    return "Niedokończone wyniki przerwanej konwersji: " + list +
           ". Nie są bazami gotowymi do użycia; \"Konwertuj\" usuwa je razem z katalogiem \"" +
           resultsFolder + "\".";
}
// The lock comes before any deletion, and the text relies on that order: it states that nothing
// was removed.
Reason LockNotTaken(const Shown& lock, const Shown& fullFolder, const std::string& why) {
    return {"Nie można założyć blokady " + lock + " katalogu roboczego " + fullFolder + ": " + why +
                ". Nic nie zostało usunięte.",
            "the lock " + lock + " of the working folder " + fullFolder +
                " cannot be taken: " + why + "; nothing was removed"};
}
Reason RunUnderWay(const Shown& fullFolder, const std::string& holder) {
    // The lock names its holder as "<pid> <program>".
    std::string pid, program;
    // "4120 someprog" becomes pid "4120" and program ", someprog", which gives "(process 4120,
    // someprog)". An empty holder leaves both parts empty, and the brackets are dropped further
    // down.
    if (!holder.empty()) {
        const auto blank = holder.find(' ');
        // The split is at the first blank, so a program name with blanks of its own stays whole.
        // Without a blank, substr(0, npos) takes the entire text as the pid and program stays
        // empty.
        pid = holder.substr(0, blank);
        program = blank == std::string::npos ? "" : ", " + holder.substr(blank + 1);
    }
    return {"W katalogu roboczym " + fullFolder + " trwa już konwersja" +
                (pid.empty() ? "" : " (proces " + pid + program + ")") +
                ". Poczekaj na jej koniec; nic nie zostało usunięte.",
            "a run is already under way in the working folder " + fullFolder +
                (pid.empty() ? "" : " (process " + pid + program + ")") +
                "; wait for it to end; nothing was removed"};
}
Reason NoKitForRun(const Shown& fullFolder, const std::string& probeTool) {
    return {"W katalogu roboczym " + fullFolder + " nie ma narzędzi Firebird (" + probeTool +
                "). Nic nie zostało usunięte.",
            "the working folder " + fullFolder + " has no Firebird tools (" + probeTool +
                "); nothing was removed"};
}
// Claims that the results folder is as it was, so an empty selection has to be detected before
// that folder is emptied.
Reason NothingChecked(const Shown& results) {
    return {"Nie zaznaczono żadnej bazy do konwersji. Katalog \"" + results +
                "\" pozostał bez zmian.",
            "no database is selected for conversion; the folder \"" + results + "\" is as it was"};
}
// Emptying the results folder would delete this source, so the check belongs ahead of it. The
// remedy is to move the database or leave it out.
Reason SourceInResults(const Shown& path, const Shown& results) {
    return {"Baza " + path + " leży w katalogu \"" + results +
                "\", który jest opróżniany przed konwersją. Przenieś ją w inne miejsce albo "
                "odznacz; nic nie zostało usunięte.",
            "the database " + path + " lies in the folder \"" + results +
                "\", which is emptied before the run; move it elsewhere or leave it out; nothing "
                "was removed"};
}
Reason TrialFolderNotCreated(const Shown& fullScratch) {
    return {"Nie można utworzyć katalogu roboczego próby " + fullScratch + " w katalogu roboczym.",
            "the trial's scratch folder " + fullScratch + " cannot be made in the working folder"};
}
std::string RunStoppedCaption() {
    return "Konwersja przerwana";
}
std::string TrialStoppedCaption() {
    return "Sprawdzenie przerwane";
}
std::string FileNotWritten(const Shown& path, const std::string& why) {
    return "Nie można zapisać pliku " + path + ": " + why;
}
std::string QuotedFileNotWritten(const Shown& path, const std::string& why) {
    return "Nie można zapisać pliku \"" + path + "\": " + why;
}

// --- While tools run ---------------------------------------------------------------------------

std::string ProcessNotStarted(const std::string& error) {
    return "Błąd podczas uruchamiania procesu: " + error;
}
// The 5 s is part of the text and must be changed along with the wait it describes. An empty list
// of tools simply drops the colon and the names.
std::string StoppedToolsStillRunning(const std::string& stillRunning) {
    return "Przerwane narzędzia nie zakończyły się w ciągu 5 s" + Said(stillRunning) +
           "; czekam dalej na ich koniec.";
}

// --- The user transfer -------------------------------------------------------------------------

std::string CopyingUsers(const Shown& securityDatabase) {
    return "Kopiowanie użytkowników do " + securityDatabase;
}
std::string SecurityNotConverted(const Shown& path) {
    return "baza " + path + " nie została przekonwertowana w tej konwersji";
}
std::string PasswordsKeptIn(const Shown& passFile) {
    return "Nowe hasła kont zapisano w " + passFile;
}
std::string IsqlSaidNothing() {
    return "isql nie wypisał niczego";
}
std::string TransferFailedCaption() {
    return "Błąd kopiowania użytkowników";
}
// The backup's name is formed by adding ".copy" to the security database's name. The same suffix
// is written out in the other messages about this copy, so a new suffix has to be changed in all
// of them.
std::string SecurityNotRestored(const Shown& security, int code) {
    return "Nie udało się przywrócić " + security + " z kopii " + security + ".copy (kod " +
           std::to_string(code) +
           "). Baza bezpieczeństwa zestawu narzędzi nie jest już w stanie początkowym: przywróć "
           "ją z kopii przed następną konwersją.";
}

std::string AccountsCarriedCount(int accounts) {
    return "Utworzono kont: " + std::to_string(accounts);
}
// Gives only the cause, without the account's name, so that both AccountNotCarried and
// AccountsSummary can put the name in front of it.
std::string AccountCauseText(const NotCarried& account, TargetVersion target) {
    const std::string version = TargetDisplayName(target);
    switch (account.cause) {
    case AccountCause::NameTooLong:
        // The size reported is in bytes: ten letters "ł" count as 20 in UTF-8. The limit has two
        // wordings because it is counted in bytes where longestNameBytes is 31 and in characters
        // otherwise; any value other than 31 prints 63 characters, so a target with a third limit
        // needs a new branch.
        return "nazwa jest za długa dla " + version + " (" + std::to_string(account.name.size()) +
               " bajtów; " + version +
               (RowOf(target).longestNameBytes == 31 ? " przyjmuje 31 bajtów)"
                                                     : " przyjmuje 63 znaki)");
    case AccountCause::NamePartTooLong:
        return "imię, drugie imię albo nazwisko ma ponad 32 znaki";
    case AccountCause::Exists:
        return "jest już w bazie bezpieczeństwa " + version;
    case AccountCause::Refused:
        return version + " odmówił jego utworzenia (SQLSTATE " + account.sqlState + ", kod " +
               account.gdsCode + ")";
    case AccountCause::Unconfirmed:
        // Unconfirmed is not the same as refused: the account may exist, since the script ended
        // before it could say so. That is why the text mentions that the password was saved.
        return "skrypt skończył się, zanim potwierdził jego utworzenie (hasło zapisano)";
    }
    return {};
}
std::string AccountNotCarried(const NotCarried& account, TargetVersion target) {
    return "Nie przeniesiono konta " + AccountNameShown(account.name) + ": " +
           AccountCauseText(account, target);
}
std::string NotASecurityDatabase(const Shown& path) {
    return "baza " + path +
           " nie jest bazą bezpieczeństwa (nie ma tabeli kont USERS, PLG$SRP ani PLG$USERS z ich "
           "kolumnami): nie przeniesiono z niej żadnego konta";
}
// accounts is how many were read before the script ended, so the user can tell that the list is
// incomplete and not merely short.
std::string AccountListCutShort(std::size_t accounts, const std::string& isqlSaid) {
    return "skrypt skończył się przed końcem listy kont (po " + std::to_string(accounts) +
           " kontach)" + (isqlSaid.empty() ? "" : ": " + isqlSaid);
}
// The transfer makes new passwords that the user could not learn anywhere else. Accounts created
// without the file could not be used, so none are carried over.
std::string PassFileNeeded() {
    return "konta nie zostały przeniesione: bez pliku pass.txt ich nowe hasła nie byłyby nigdzie "
           "zapisane (zaznacz „Twórz plik pass.txt”)";
}
// Without this copy the kit's security database could not be brought back after the transfer, so
// the transfer is refused before it writes anything.
std::string KitSecurityCopyMissing(const Shown& copy) {
    return "brak pliku " + copy +
           ", z którego baza bezpieczeństwa zestawu jest przywracana: konta nie zostały "
           "przeniesione, niczego nie zapisano";
}
std::string TransferMarkNotWritten(const Shown& mark, const std::string& why) {
    return "nie można zapisać pliku " + mark + " (" + why +
           "): konta nie zostały przeniesione, niczego nie zapisano";
}
// Describes a restoration that ran but left a file different from its copy. A restoration that
// itself failed is told by SecurityNotRestored, with its code.
std::string KitSecurityNotAsItWas(const Shown& security) {
    return "po przywróceniu z kopii " + security + " różni się od " + security +
           ".copy: baza bezpieczeństwa zestawu nie jest w stanie początkowym";
}
// Builds one line without a closing full stop: "Konta: przeniesiono 3 do X, nie przeniesiono 1
// (NAME: cause); nowe hasła w Y". The middle part appears only if an account was left out, and the
// last only if a password file is named.
std::string AccountsSummary(const AccountsTransfer& accounts, TargetVersion target) {
    std::string line =
        "Konta: przeniesiono " + std::to_string(accounts.carried) + " do " + Shown(accounts.into);
    if (!accounts.notCarried.empty()) {
        line += ", nie przeniesiono " + std::to_string(accounts.notCarried.size()) + " (";
        // The separator is written before each entry but the first, so the list has none at its
        // end.
        for (std::size_t i = 0; i < accounts.notCarried.size(); ++i)
            line += (i > 0 ? "; " : "") + AccountNameShown(accounts.notCarried[i].name) + ": " +
                    AccountCauseText(accounts.notCarried[i], target);
        line += ")";
    }
    if (!accounts.passFile.empty())
        line += "; nowe hasła w " + Shown(accounts.passFile);
    return line;
}
// Worded as finished work: the database with the accounts is in its new place and the kit's own is
// restored. It fits only after both have succeeded; otherwise InterruptedTransferNotRecovered
// applies.
std::string InterruptedTransferRecovered(const InterruptedTransfer& found) {
    const Shown security(found.security);
    std::string text = "Przerwane kopiowanie użytkowników zostawiło konta w " + security +
                       ": baza z nimi jest teraz w " + Shown(found.into) + ", ich nowe hasła w " +
                       Shown(found.passFile) + "; " + security + " przywrócono z kopii " +
                       security + ".copy.";
    // These accounts were removed because their passwords had not reached the file, so nobody
    // could have logged in to them. They are listed by name so that they can be created again.
    if (!found.dropped.empty()) {
        text += " Usunięto konta, których hasła nie zdążyły trafić do pliku:";
        for (std::size_t i = 0; i < found.dropped.size(); ++i)
            text += (i > 0 ? ", " : " ") + AccountNameShown(found.dropped[i]);
        text += ".";
    }
    // counted tells whether accounts and saved passwords could be compared. If not, the text says
    // so, so that the list above is not taken for complete.
    if (!found.counted)
        text += " Nie udało się sprawdzić, czy każde z tych kont ma hasło w pliku.";
    return text;
}
std::string InterruptedTransferNotRecovered(const Shown& security, const std::string& why) {
    return "Przerwane kopiowanie użytkowników zostawiło konta w " + security +
           ", a nie udało się go przywrócić z kopii " + security + ".copy (" + why +
           "): przywróć go przed następną konwersją.";
}

// --- The run's last lines ---------------------------------------------------------------------

namespace {

// A failed check of the result comes first and shows no code, even in a trial. The code is printed
// only for a failed trial or conversion, and an empty reason leaves the line ending at the path.
std::string FailureLine(const ConversionFailure& f, bool trial) {
    const std::string head = f.byCheck ? std::string("Błąd sprawdzenia wyniku: ")
                             : trial   ? "Błąd próby (kod " + std::to_string(f.code) + "): "
                                       : "Błąd konwersji (kod " + std::to_string(f.code) + "): ";
    return head + Shown(f.path) + (f.reason.empty() ? "" : ": " + f.reason);
}

std::string WarnedLine(const Warned& w) {
    std::string line = "Z ostrzeżeniami: " + Shown(w.path) + ": ";
    for (std::size_t i = 0; i < w.findings.size(); ++i)
        line += (i > 0 ? "; " : "") + FindingSummaryText(w.findings[i]);
    return line;
}

} // namespace

// Sets the order of the closing report: interruption, totals, checks, skipped databases, failures,
// user accounts, warnings, and the closing line. Optional parts are left out when they have
// nothing to tell. Counts are printed as they are in the summary and are not compared with the
// lengths of the lists.
std::vector<std::string> SummaryLines(const RunSummary& summary) {
    std::vector<std::string> lines;
    if (summary.stopped)
        lines.push_back("Konwersja przerwana przez użytkownika.");
    // The same two counters serve both kinds of run under different headings: with converted 4 and
    // taken 5 the line ends in "4 z 5", whether the databases were converted or only tried.
    lines.push_back(
        (summary.trial ? "Sprawdzone bazy (próba metadanych): " : "Przekonwertowane bazy: ") +
        std::to_string(summary.converted) + " z " + std::to_string(summary.taken));
    if (summary.trial)
        lines.push_back("Próba odtwarza tylko metadane (gbak -m): danych nie czytano, więc "
                        "konwersja może jeszcze napotkać błędy w danych.");
    // Measured against converted and not taken, because only a database that produced a result can
    // have it checked.
    if (summary.checked)
        lines.push_back("Sprawdzone wyniki: " + std::to_string(summary.verified) + " z " +
                        std::to_string(summary.converted));
    // A way down is counted whatever was asked: what could not be counted is said all the same.
    for (const auto& n : summary.notVerified)
        lines.push_back("Nie sprawdzono: " + Shown(n.path) + ": " + n.reason);
    if (!summary.skipped.empty())
        lines.push_back("Pominięte bazy: " + std::to_string(summary.skipped.size()));
    for (const auto& k : summary.skipped)
        lines.push_back("Pominięto: " + Shown(k.path) + (k.reason.empty() ? "" : ": " + k.reason));
    for (const auto& f : summary.failures)
        lines.push_back(FailureLine(f, summary.trial));
    for (const auto& f : summary.transferFailures)
        lines.push_back("Błąd kopiowania użytkowników (kod " + std::to_string(f.code) +
                        "): " + f.step + (f.reason.empty() ? "" : ": " + f.reason));
    // The transfer is optional, so it is tested before it is dereferenced. The target version is
    // taken from the transfer itself and decides how the limits on names are worded.
    if (summary.accounts)
        lines.push_back(AccountsSummary(*summary.accounts, summary.accounts->target));
    if (!summary.warned.empty())
        lines.push_back("Bazy z ostrzeżeniami: " + std::to_string(summary.warned.size()) + " z " +
                        std::to_string(summary.converted));
    for (const auto& w : summary.warned)
        lines.push_back(WarnedLine(w));
    lines.push_back(summary.trial ? "Sprawdzenie zakończone" : "Konwwersja zakończona");
    // Each line is one line, whatever a reason took from a tool's output.
    for (auto& l : lines)
        l = platform::ShownText(l);
    return lines;
}

// Both None and a value outside the enumeration give an empty string, which AddFailed takes as "no
// cause to show".
std::string NameProblemText(NameProblem p) {
    switch (p) {
    case NameProblem::None:
        return {};
    case NameProblem::Unsafe:
        return msg::NameUnsafe();
    case NameProblem::Missing:
        return msg::FileMissing();
    case NameProblem::NotAPlainFile:
        return msg::NotARegularFile();
    case NameProblem::TrailingBlank:
        return msg::NameEndsInBlank();
    case NameProblem::NotUtf8ElsewhereOnDisk:
        return msg::NameNotUtf8OtherDisk();
    }
    return {};
}

// The order of the three parts matters: Polish text, window caption, English text. The Reason is
// taken by value so that its strings can be moved out without touching the caller's object, and
// the caption is that of a stopped run for any reason passed in.
Refusal Refused(Reason text) {
    return {std::move(text.pl), RunStoppedCaption(), std::move(text.en)};
}

std::string NotAddedText(const NotAdded& file) {
    return AddFailed(Shown(file.path), NameProblemText(file.why));
}

// Progress of a backup in a few words. ended is tested first, so the indices are shown even if the
// last table number is still set. Table 0 means that none has begun and gives nothing; table 3 of
// 40 gives "tabela 3 z 40: " and the name.
std::string PhaseText(const BackupPhase& phase) {
    if (phase.ended)
        return "indeksy";
    if (phase.table == 0)
        return {};
    return "tabela " + std::to_string(phase.table) + " z " + std::to_string(phase.tables) + ": " +
           phase.name;
}

} // namespace odslift::msg

namespace odslift {

// Stands outside msg but borrows its wording, giving for example "gbak does not start (status
// 127)". UnusableWhy is in an unnamed namespace and can be reached only within this source file,
// so this function has to stay here with it.
Reason UnusableToolText(const UnstartableTool& tool) {
    const Reason why = msg::UnusableWhy(tool);
    return {tool.tool + " " + why.pl, tool.tool + " " + why.en};
}

} // namespace odslift
