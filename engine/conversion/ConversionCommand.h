// The commands of a conversion, pure: the backup-and-restore pipe of one database, the minor
// upgrade in place, and which gbak takes which pair of versions.
#pragma once

#include "odslift/ConversionSettings.h"
#include "odslift/Step.h"
#include "odslift/Types.h"
#include "tools/ToolCommand.h"

#include <string>
#include <vector>

namespace odslift {

// The restore switches without "-fix_fss_metadata" and "-fix_fss_data" (in any abbreviation gbak
// takes, any letter case) and the character set after each; what was taken out, as typed, in
// `removed`. Everything else stays exactly as it is.
std::string WithoutFssFixes(const std::string& params, std::string& removed);

// The gbak that backs up a database of `code`.
std::string SourceGbakPath(VersionCode code);
// The gbak that restores a `code` backup for `target`; empty for an unknown target.
std::string RestoreGbakPath(TargetVersion target, VersionCode code);
// The other way down (Versions.h): the target's gbak over the source's engine, in the source's
// kit ("5_0/bin/gbak30"); empty where the pair has no such way.
std::string BackupByTargetGbakPath(TargetVersion target, VersionCode code);
// Which way a database goes down where both exist in the table: the special restore build when
// the kit has it, else the target's gbak over the source's engine when the kit has that.
bool GoesDownByTargetBackup(TargetVersion target, VersionCode code);
// The tool that would do instead of `missing`, a tool of `command` for `target`: the other way
// down's backup tool when `missing` is the special restore build; empty for any other tool.
std::string OtherWayDown(const ConversionCommand& command, TargetVersion target,
                         const std::string& missing);

// The minor upgrade in place of a copy at `workingPath` by the gfix of `kit`
// (without the leading " /C ").
std::string ComposeUpgradeCommand(Kit kit, const std::string& workingPath, OsType os = HostOs);

// The whole backup-and-restore pipe for one database whose generation is already known.
// Whether gbak switches name the workers themselves (-par N, -parallel N).
bool NamesWorkers(const std::string& params);
// " -par N" for a gbak of `kit` that has workers, when more than one is to run and the switches
// typed (`typed`) do not name them; empty otherwise.
std::string WorkersSwitch(Kit kit, int workers, const std::string& typed);

// What a run decides for a command beside the settings: whether the backup leaves the data out
// (the trial, a way down's copy of its source's metadata), the workers of a gbak that has them
// (5.0's backup and restore, -par; 1: none; a -par typed into the switches wins), and whether
// the database goes down by the target's own backup.
struct RunChoices {
    bool metadataOnly = false;
    int workers = 1;
    bool backupByTarget = false;
};

ConversionCommand ComposeConversionCommand(const std::string& entryPath,
                                           const std::string& outputDir, VersionCode code,
                                           const TConversionSettings& settings,
                                           const SwitchStrings& switches, OsType os = HostOs,
                                           const RunChoices& choices = {});

} // namespace odslift
