// The log's words for what a result's check found and for what the target does differently
// with a result: the Polish half of the words that the batch's report gives in English.
#include "odslift/CheckFinding.h"
#include "odslift/Versions.h"
#include "platform/TextUtil.h"
#include "words/Messages.h"

namespace odslift {

// --- The findings and the result check, worded for the log -----------------------------------

namespace {
// The members are filled by position, so the order here must be that of ObjectWords and of
// EnglishWords below. The words end in a blank that parts them from the name put after them;
// "baza" has none, as no name follows it.
constexpr ObjectWords PolishWords{"procedura ", "wyzwalacz ",   "funkcja ", "tabela ",
                                  "kolumna ",   "parametr ",    "widok ",   "pakiet ",
                                  "generator ", "wyjątek ",     "domena ",  "ograniczenie ",
                                  "rola ",      "uprawnienie ", "baza",     "sortowanie "};
// Holds the same positions as PolishWords. A word moved in one table but not in the other would
// give the same object a different kind in each language. "the database" has no trailing blank,
// like "baza".
constexpr ObjectWords EnglishWords{"procedure ", "trigger ",   "function ",    "table ",
                                   "column ",    "parameter ", "view ",        "package ",
                                   "generator ", "exception ", "domain ",      "constraint ",
                                   "role ",      "grant ",     "the database", "collation "};
} // namespace

// EnglishWords has internal linkage, so other files reach the table through this reference. The
// table has static storage, which keeps the reference valid for the whole program.
const ObjectWords& EnglishObjectWords() {
    return EnglishWords;
}

// Builds the full sentences for the log. The kind decides which fields of `f` are read: count,
// names and modules for external functions, detail for NotQueried, objects where the finding is
// about named things. FindingSummaryText gives the short form of the same kinds, so a new kind
// needs a case in both.
std::string FindingText(const Finding& f, TargetVersion target) {
    const std::string version = TargetDisplayName(target);
    switch (f.kind) {
    // One module gives the singular "moduł", none or several give "moduły". Three functions from
    // one module X start the text with "Funkcje zewnętrzne (UDF): 3 (moduł X): ".
    case Finding::Kind::ExternalFunctions: {
        std::string text =
            "Funkcje zewnętrzne (UDF): " + std::to_string(f.count) + " (" +
            (f.modules.size() == 1 ? "moduł " : "moduły ") + Joined(f.modules) +
            "): " + Listed(f.names, f.count) + ". " + version +
            " domyślnie ich nie wywołuje (UdfAccess = None w firebird.conf): każde zapytanie, "
            "które "
            "ich użyje, zakończy się błędem. Wyjścia: funkcje wbudowane zamiast funkcji z ib_udf i "
            "fbudf (skrypt misc/upgrade/v4.0/udf_replace.sql z Firebird 4.0) albo UdfAccess = "
            "Restrict UDF w firebird.conf i biblioteka w katalogu UDF serwera.";
        // The sentence about the users of the functions is added only when there are some, so the
        // text cannot end in an empty list.
        if (!f.objects.empty())
            text += " Używają ich: " + Joined(ObjectNames(f.objects, PolishWords)) + ".";
        return text;
    }
    case Finding::Kind::InvalidObjects:
        return "Obiekty, które " + version + " oznaczył jako nieważne (RDB$VALID_BLR = 0): " +
               Joined(ObjectNames(f.objects, PolishWords)) +
               ". Trzeba je poprawić i utworzyć ponownie.";
    case Finding::Kind::InactiveIndices:
        return "Nieaktywne indeksy: " + Joined(ObjectNames(f.objects, PolishWords)) +
               ". Zapytania z nich nie korzystają; ALTER INDEX nazwa ACTIVE je przebudowuje.";
    // The count is the full number of warnings while just the first is quoted. The test for empty
    // names must stay, because front() on an empty vector is undefined.
    case Finding::Kind::RestoreWarnings:
        return "Ostrzeżenia restore: " + std::to_string(f.count) +
               (f.names.empty() ? std::string() : "; pierwsze: " + f.names.front());
    // Firebird folds unquoted names to upper case, which is why the advice asks for capitals
    // inside the quotes.
    case Finding::Kind::ReservedNames:
        return "Nazwy, które " + version +
               " zastrzega jako słowa kluczowe: " + Joined(ObjectNames(f.objects, PolishWords)) +
               ". Polecenia SQL muszą je podawać w cudzysłowie (wielkimi literami) albo trzeba je "
               "przemianować.";
    case Finding::Kind::Dialect1:
        return "Baza ma dialekt 1, który " + version + " zachowuje tylko dla zgodności.";
    case Finding::Kind::NotQueried:
        return "Nie sprawdzono, co " + version + " zrobi z tą bazą inaczej: " + f.detail + ".";
    case Finding::Kind::Lost:
        return "W wyniku brakuje (" + version +
               " ich nie przeniósł): " + Joined(ObjectNames(f.objects, PolishWords)) + ".";
    // `names` runs parallel to `objects`: names[i] says what changed in objects[i]. Whoever fills
    // the finding must keep the two in the same order.
    case Finding::Kind::Changed: {
        std::vector<std::string> changes = ObjectNames(f.objects, PolishWords);
        // Bounded by both sizes, so that a shorter `names` is not read past its end. With three
        // objects and two names, the third object is listed without a detail.
        for (std::size_t i = 0; i < changes.size() && i < f.names.size(); ++i)
            changes[i] += ": " + f.names[i];
        return "Zmienione w wyniku: " + Joined(changes) + ".";
    }
    // Pairs names[i] with objects[i] as Changed does; here the detail is what the object lost.
    case Finding::Kind::LostAttributes: {
        std::vector<std::string> lost = ObjectNames(f.objects, PolishWords);
        for (std::size_t i = 0; i < lost.size() && i < f.names.size(); ++i)
            lost[i] += ": " + f.names[i];
        return "Utracone w wyniku (" + version +
               " nie ma na to miejsca albo tego nie przeniósł): " + Joined(lost) + ".";
    }
    // The two lists are joined separately, all the old objects before the arrow and all the new
    // ones after it. The text does not show which became which when there are several.
    case Finding::Kind::CameBackAs:
        return "Wróciły jako inne obiekty: " + Joined(ObjectNames(f.objects, PolishWords)) + " → " +
               Joined(ObjectNames(f.became, PolishWords)) + ".";
    case Finding::Kind::Added:
        return "W wyniku są obiekty, których źródło nie miało: " +
               Joined(ObjectNames(f.objects, PolishWords)) + ".";
    }
    // Each case above returns, so this is reached only by a value without a case; the caller then
    // gets an empty string.
    return {};
}

// Gives the Polish half of reasons that name objects, also those in Messages.cpp. A Reason built
// with it needs ObjectsTextEnglish over the same list for its other half.
std::string ObjectsText(const std::vector<NamedObject>& objects) {
    return Joined(ObjectNames(objects, PolishWords));
}

std::string ObjectsTextEnglish(const std::vector<NamedObject>& objects) {
    return Joined(ObjectNames(objects, EnglishWords));
}

// Both halves are worded from the same list and the same target name, so the Polish log and the
// English report name the same losses.
Reason LostDataReason(const std::vector<NamedObject>& lost, TargetVersion target) {
    const std::string version = TargetDisplayName(target);
    return {"w wyniku brakuje: " + ObjectsText(lost) + " (" + version + " ich nie przeniósł)",
            "missing in the result: " + ObjectsTextEnglish(lost) + " (" + version +
                " did not carry them)"};
}

// The short form for the run's last lines, where WarnedLine joins several findings with "; " after
// the path. Hence the lower case, the missing full stop, and no target name.
std::string FindingSummaryText(const Finding& f) {
    switch (f.kind) {
    case Finding::Kind::ExternalFunctions:
        return "funkcje zewnętrzne (UDF): " + std::to_string(f.count);
    case Finding::Kind::InvalidObjects:
        return "obiekty nieważne: " + std::to_string(f.count);
    case Finding::Kind::InactiveIndices:
        return "nieaktywne indeksy: " + std::to_string(f.count);
    case Finding::Kind::RestoreWarnings:
        return "ostrzeżenia restore: " + std::to_string(f.count) +
               (f.names.empty() ? std::string() : " (pierwsze: " + f.names.front() + ")");
    case Finding::Kind::ReservedNames:
        return "nazwy zastrzeżone: " + std::to_string(f.count);
    case Finding::Kind::Dialect1:
        return "dialekt 1";
    case Finding::Kind::NotQueried:
        return "nie sprawdzono wyniku (" + f.detail + ")";
    case Finding::Kind::Lost:
        return "brak w wyniku: " + Joined(ObjectNames(f.objects, PolishWords));
    // Names just the objects. What changed in each stays in `names` and is told by FindingText.
    case Finding::Kind::Changed:
        return "zmienione: " + Joined(ObjectNames(f.objects, PolishWords));
    case Finding::Kind::LostAttributes:
        return "utracone cechy: " + Joined(ObjectNames(f.objects, PolishWords));
    case Finding::Kind::CameBackAs:
        return "wróciły jako inne: " + Joined(ObjectNames(f.objects, PolishWords)) + " → " +
               Joined(ObjectNames(f.became, PolishWords));
    case Finding::Kind::Added:
        return "nowe w wyniku: " + Joined(ObjectNames(f.objects, PolishWords));
    }
    return {};
}

// An empty string means that the check has nothing to object to. The other texts are clauses in
// lower case without a full stop, because CheckLogLine puts them inside its own sentences and
// CheckReason pairs them with the English half.
std::string CheckLogReason(const CheckFinding& f) {
    using Kind = CheckFinding::Kind;
    switch (f.kind) {
    case Kind::RowsAgree:
    case Kind::NoTables:
        return {};
    case Kind::WrongGeneration:
        return "wynik nie jest bazą " + TargetDisplayName(f.target) + " (" + EntryTag(f.got) + ")";
    case Kind::DoesNotOpen:
        return msg::ResultDoesNotOpen(TargetDisplayName(f.target), f.detail).pl;
    case Kind::CopyNotCounted:
        return "nie można policzyć wierszy kopii przed gfix -upgrade (" + f.detail + ")";
    case Kind::NoBackupCounts:
        return "komunikaty backupu nie podają liczby wierszy";
    case Kind::ResultNotCounted:
        return "nie można policzyć wierszy w wyniku (" + f.detail + ")";
    // An absent resultRows means the result lacks the table, which differs from a count of zero.
    // With 120 source rows and a result of 118 the text ends in "118 w wyniku"; with no value it
    // ends in "brak tabeli w wyniku".
    case Kind::RowsDiffer:
        return "tabela " + f.table + ": " + std::to_string(f.sourceRows) +
               " wierszy w źródle (według backupu), " +
               (f.resultRows ? std::to_string(*f.resultRows) + " w wyniku"
                             : "brak tabeli w wyniku");
    case Kind::TablesNotCounted:
        return "nie policzono wierszy tabel " + Joined(f.tables);
    case Kind::Stopped:
        return "zatrzymano w trakcie sprawdzania";
    }
    return {};
}

namespace {

// The English twin of CheckLogReason: the same kinds are empty in both, so a Reason never has one
// half filled and the other blank. A kind added to one needs its case in the other.
std::string CheckReasonEnglish(const CheckFinding& f) {
    using Kind = CheckFinding::Kind;
    // Picks the singular for exactly one: 1 gives "1 row", 0 gives "0 rows".
    const auto rows = [](long long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); };
    switch (f.kind) {
    case Kind::RowsAgree:
    case Kind::NoTables:
        return {};
    case Kind::WrongGeneration:
        return "the result is not a " + TargetDisplayName(f.target) + " database (" +
               EntryTag(f.got) + ")";
    case Kind::DoesNotOpen:
        return msg::ResultDoesNotOpen(TargetDisplayName(f.target), f.detail).en;
    case Kind::CopyNotCounted:
        return "the copy's rows could not be counted before the upgrade (" + f.detail + ")";
    case Kind::NoBackupCounts:
        return "the backup's messages hold no row counts";
    case Kind::ResultNotCounted:
        return "the result's rows could not be counted (" + f.detail + ")";
    case Kind::RowsDiffer:
        return "table " + f.table + ": " + rows(f.sourceRows) + " in the source, " +
               (f.resultRows ? std::to_string(*f.resultRows) + " in the result"
                             : std::string("missing in the result"));
    case Kind::TablesNotCounted:
        return "no count for table " + Joined(f.tables);
    case Kind::Stopped:
        return "stopped during the check";
    }
    return {};
}

} // namespace

Reason CheckReason(const CheckFinding& f) {
    return {CheckLogReason(f), CheckReasonEnglish(f)};
}

// Gives a full sentence for every kind it has a case for, including the two that pass and for
// which CheckLogReason is empty. Where the result itself is at fault the line says "nie powiodło
// się"; where rows could not be compared it says what was left unchecked.
std::string CheckLogLine(const CheckFinding& f) {
    using Kind = CheckFinding::Kind;
    // Shared start of the three lines where the version was right but the rows could not be
    // compared. Each of them appends its own cause and a full stop.
    const std::string notCounted =
        "Sprawdzenie wyniku: wersja zgodna; nie sprawdzono liczby wierszy: ";
    switch (f.kind) {
    // Besides the tables that agree, the line says what had no rows to compare. The lambda gathers
    // those counts into `skipped`, which it holds by reference.
    case Kind::RowsAgree: {
        std::string skipped;
        auto add = [&skipped](int n, const char* what) {
            // Zero counts are left out, and the separator depends on what is already there, not on
            // the position. Views 2, temporary 0 and external 1 give "2 widoków, 1 tabel
            // zewnętrznych".
            if (n > 0) {
                if (!skipped.empty())
                    skipped += ", ";
                skipped += std::to_string(n);
                skipped += ' ';
                skipped += what;
            }
        };
        add(f.views, "widoków");
        add(f.temporary, "tabel tymczasowych");
        add(f.external, "tabel zewnętrznych");
        // fromCopy tells what the rows were compared with: the counts of the file copy taken
        // before gfix -upgrade, or those in the backup's messages. An empty `skipped` drops the
        // whole bracket.
        return "Sprawdzenie wyniku: " + std::to_string(f.agreeing) +
               " tabel, liczba wierszy każdej zgodna " +
               (f.fromCopy ? "z kopią policzoną przed gfix -upgrade" : "z backupem") +
               (skipped.empty() ? std::string() : " (bez wierszy do porównania: " + skipped + ")") +
               ".";
    }
    case Kind::NoTables:
        return "Sprawdzenie wyniku: wersja zgodna; baza nie ma tabel, więc nie ma wierszy do "
               "porównania.";
    case Kind::WrongGeneration:
        return "Sprawdzenie wyniku nie powiodło się: " + msg::Shown(f.result) + " nie jest bazą " +
               TargetDisplayName(f.target) + " (" + EntryTag(f.got) + ").";
    case Kind::DoesNotOpen:
        return "Sprawdzenie wyniku nie powiodło się: " + msg::Shown(f.result) + ": " +
               CheckLogReason(f) + ".";
    case Kind::CopyNotCounted:
        return notCounted + CheckLogReason(f) + ".";
    case Kind::NoBackupCounts:
        return notCounted + "komunikaty backupu nie podają liczby zapisanych wierszy.";
    case Kind::ResultNotCounted:
        return notCounted + "nie można ich policzyć w wyniku (" + f.detail + ").";
    case Kind::RowsDiffer:
        return "Sprawdzenie wyniku nie powiodło się: " + CheckLogReason(f) + ".";
    // A partial outcome: the listed tables have no verdict, and `agreeing` counts the remaining
    // ones that matched.
    case Kind::TablesNotCounted:
        return "Sprawdzenie wyniku: nie sprawdzono liczby wierszy tabel " + Joined(f.tables) +
               " (brak liczby w komunikatach backupu albo nie można ich policzyć w wyniku); " +
               std::to_string(f.agreeing) + " pozostałych tabel zgodnych.";
    case Kind::Stopped:
        return "Sprawdzenie wyniku: zatrzymano w trakcie sprawdzania; wyniku nie sprawdzono.";
    }
    return {};
}

} // namespace odslift
