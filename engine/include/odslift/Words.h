// The engine's Polish words that the window shows in its own places: a finding in the list's
// short line, and a file that could not be added in its box.
#pragma once

#include "odslift/Finding.h"
#include "odslift/IEngineHost.h"
#include "odslift/Run.h"

#include <string>

namespace odslift {

// The summary's words: short, one for each finding of a database's line.
std::string FindingSummaryText(const Finding& f);

namespace msg {
// The box of a file that could not be added: its caption and its text.
std::string AddFailedCaption();
std::string NotAddedText(const NotAdded& file);
// "tabela 12 z 40: KLIENCI", "indeksy" once the backup has ended; empty before the first table.
std::string PhaseText(const BackupPhase& phase);
} // namespace msg

} // namespace odslift
