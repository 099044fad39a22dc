// The engine's Polish words that the window shows in its own places: a finding in the list's
// short line, and a file that could not be added in its box; and the objects' English nouns.
#pragma once

#include "odslift/CheckFinding.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Finding.h"
#include "odslift/IEngineHost.h"
#include "odslift/KitFacts.h"
#include "odslift/Step.h"

#include <string>

namespace odslift {

// The summary's words: short, one for each finding of a database's line.
std::string FindingSummaryText(const Finding& f);
// The short reason of what the result check found, in both front ends' words; empty when it
// agreed.
Reason CheckReason(const CheckFinding& f);
// "5_0/bin/gbak30 nie uruchamia się (kod 127: …)": a tool that its try found unusable.
Reason UnusableToolText(const UnstartableTool& tool);
// The objects' nouns in English, for the batch's words of the same findings.
const ObjectWords& EnglishObjectWords();

namespace msg {
// The box of a file that could not be added: its caption and its text.
std::string AddFailedCaption();
std::string NotAddedText(const NotAdded& file);
// "tabela 12 z 40: KLIENCI", "indeksy" once the backup has ended; empty before the first table.
std::string PhaseText(const BackupPhase& phase);
} // namespace msg

} // namespace odslift
