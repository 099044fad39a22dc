// The run's last lines.
#include "Engine.h"
#include "EngineDetail.h"

#include "platform/TextUtil.h"

namespace odslift {

// Appends the closing lines to the host's log in a fixed order, from totals through failures to
// warnings, and leaves summary as it is. The last line is written after a stop as well.
void TEngine::WriteSummary(const TRunSummary& summary) {
    if (summary.stopped)
        host_.AppendLog("Konwersja przerwana przez użytkownika.");
    // A side-by-side run raises taken as it settles each step, so databases left out by a stop are
    // not in the second number: 5 selected and 3 settled end the line with "z 3".
    host_.AppendLog(
        (summary.trial ? "Sprawdzone bazy (próba metadanych): " : "Przekonwertowane bazy: ") +
        std::to_string(summary.converted) + " z " + std::to_string(summary.taken));
    // Verified results are measured against converted, not against taken.
    if (summary.checked) {
        host_.AppendLog("Sprawdzone wyniki: " + std::to_string(summary.verified) + " z " +
                        std::to_string(summary.converted));
        for (const auto& n : summary.notVerified)
            host_.AppendLog("Nie sprawdzono: " + n.path + ": " + n.reason);
    }
    if (!summary.skipped.empty())
        host_.AppendLog("Pominięte bazy: " + std::to_string(summary.skipped.size()));
    for (const auto& k : summary.skipped)
        host_.AppendLog("Pominięto: " + platform::SanitizeUtf8(k.path) +
                        (k.reason.empty() ? "" : ": " + k.reason));
    // A failure found by the check is labelled as such and without a code, even in a trial;
    // otherwise code 1 reads "(kod 1)" after the trial's or the conversion's wording.
    for (const auto& f : summary.failures)
        host_.AppendLog((f.byCheck ? std::string("Błąd sprawdzenia wyniku: ")
                         : summary.trial
                             ? "Błąd próby (kod " + std::to_string(f.code) + "): "
                             : "Błąd konwersji (kod " + std::to_string(f.code) + "): ") +
                        f.path + (f.reason.empty() ? "" : ": " + f.reason));
    for (const auto& f : summary.transferFailures)
        host_.AppendLog("Błąd kopiowania użytkowników (kod " + std::to_string(f.code) +
                        "): " + f.step + (f.reason.empty() ? "" : ": " + f.reason));
    if (!summary.warned.empty()) {
        host_.AppendLog("Bazy z ostrzeżeniami: " + std::to_string(summary.warned.size()) + " z " +
                        std::to_string(summary.converted));
        for (const auto& w : summary.warned) {
            std::string line = "Z ostrzeżeniami: " + platform::SanitizeUtf8(w.path) + ": ";
            // Two findings A and B become "A; B" on one line.
            for (std::size_t i = 0; i < w.findings.size(); ++i)
                line += (i > 0 ? "; " : "") + FindingSummaryText(w.findings[i]);
            host_.AppendLog(line);
        }
    }
    host_.AppendLog(summary.trial ? "Sprawdzenie zakończone" : "Konwwersja zakończona");
}

} // namespace odslift
