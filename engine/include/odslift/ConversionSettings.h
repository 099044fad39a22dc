// Every choice that shapes a conversion, and the settings file that keeps some of them.
#pragma once

#include "odslift/OwnNames.h"
#include "odslift/Types.h"
#include "odslift/Versions.h"

#include <optional>
#include <string>
#include <string_view>

namespace odslift {

// The restore's default: repairs the metadata texts that older databases stored as malformed
// WIN1250 bytes.
inline constexpr const char* DefaultRestoreParams = "-fix_fss_m WIN1250";

// The extra switches for backup and restore, as the parameters dialog and --backup-params /
// --restore-params give them.
struct SwitchStrings {
    std::string BackupParams;
    std::string RestoreParams = DefaultRestoreParams;
};

// The first character of a switch text that would make the interpreter read more than gbak's
// switches into the command line: its operators and quotes (& | < > ^ "), a line break, and on
// Windows % (a variable). None for a text that stays switches; gbak's own switches never hold
// these.
std::optional<char> CommandCharacterIn(std::string_view switches, OsType os = HostOs);
// The same character shown to a person: itself in quotes, a line break by name.
std::string ShownCharacter(char c);

// Every choice that shapes a conversion. The window writes it on every change of its controls
// (odslift-batch from its options);
// the conversion reads each value when it builds a database's command.
struct TConversionSettings {
    TargetVersion Target = DefaultTarget;
    bool WriteBackupLog = false;
    std::string FPassword25; // the running Firebird 2.5 server's SYSDBA password
    bool CopyUsers = false;
    bool WritePassFile = true;
    std::string DefaultAdminPassword; // the initial text of the downgrade prompt
    // Each converted database is checked after its restore: the generation of the result and
    // every table's rows against the backup's counts.
    bool VerifyResults = false;
    // Databases of ODS 13.0 (4.0) to 5.0: a copy of the file and 5.0's own gfix -upgrade of the
    // copy, where no other process holds the source; every other pair goes through the pipe.
    bool FastUpgrade = false;
    // Held for as long as the engine lives: the dialog that edits them comes and goes.
    SwitchStrings Switches;
    // How long the probe of one file may take before it is ended: a file on a share that
    // stopped answering must not hold the list back for ever.
    int ProbeTimeLimitSeconds = 30;
};

// The value of "DefaultAdminPassword=" in the settings file; empty when the file or the key is
// missing.
std::string ReadDefaultAdminPassword(const std::string& settingsFile);

// The window's result check: "SprawdzajWyniki=1" in the settings file; off without it.
inline constexpr const char* VerifyResultsKey = "SprawdzajWyniki";
bool ReadVerifyResults(const std::string& settingsFile);
// The window's fast way for 4.0 databases to 5.0: "KopiaIGfix=1"; off without it.
inline constexpr const char* FastUpgradeKey = "KopiaIGfix";
bool ReadFastUpgrade(const std::string& settingsFile);
// Sets "key=value" in the settings file, every other line kept as it is: the line of the key
// replaced, or a line added; the file written beside and moved over the old one. The system's
// reason when it cannot be written.
std::string WriteSetting(const std::string& settingsFile, const std::string& key,
                         const std::string& value);

} // namespace odslift
