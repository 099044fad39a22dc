// A database's step of a run, which the front ends see: its command, its notes and what it
// ended as, with a short reason in each front end's words.
#pragma once

#include "odslift/CheckFinding.h"
#include "odslift/Finding.h"
#include "odslift/Types.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

// Source directory (full path with a trailing separator, exact letter case) to its output
// directory below the results folder.
using TOutputPlan = std::map<std::string, std::string>;

struct ConversionCommand {
    std::string commandText; // without the leading " /C "; empty: the entry cannot be converted
    EnvironmentAdditions environmentAdditions;
    std::string outputPath; // the result's final name, in the platform's spelling
    // The name the restore writes: beside the final one, which the result takes only once it is
    // one. A killed run leaves the file under this name, where nobody takes it for a result.
    std::string workingPath;
    std::string refusal; // why a path cannot go into a command, when it cannot
    // Where the backup tool writes its own messages, in the platform's spelling. Without the
    // backup log option it is a file of the run's own (with the in-progress suffix), removed
    // when the database converts and kept as the backup log when it fails.
    std::string backupLogPath;
    bool backupLogAsked = false; // the user asked for the backup log: it stays in any case
    VersionCode code = VersionCode::Unknown; // the generation the command was composed for
    std::string leftOut; // restore switches the command leaves out for this source, as typed
    // The files of the tools the command runs ("3_0/bin/gbak", "5_0/bin/gbak.exe" on Windows),
    // for a check that each is there before the command starts.
    std::vector<std::string> tools;
    // Down by the target's gbak over the source's engine, not by a special restore build.
    bool backupByTarget = false;
    // The parallel workers the program gave a 5.0 gbak of the pipe (-par); 1: none.
    int workers = 1;
};

// A short reason in each front end's words: the window's Polish and the batch's English, both
// worded in one place (words/Messages.cpp). A tool's own words stand as they are in both.
struct Reason {
    std::string pl, en;
    static Reason Verbatim(const std::string& said) { return {said, said}; }
    bool empty() const { return pl.empty() && en.empty(); }
};

// A database that its step leaves out: the log's note and the summary's short reason.
struct Skip {
    std::string note;
    Reason reason;
};

// One database of a run, prepared on the host's thread: the notes of its log block, and the
// command when there is one to run.
struct ConversionStep {
    std::string path;
    std::vector<std::string> notes; // log lines after the block's head, before the tools' output
    bool run = false;               // false: nothing is started (unsafe path, not in the plan)
    VersionCode code = VersionCode::Unknown; // as the probe tells it now
    ConversionCommand command;
    Reason reason;         // why nothing was started, for the summary
    std::string outputDir; // its folder in the plan
    std::string holders;   // other processes that held the source open as it started
    // A source whose name the tools cannot take (NameBridge.h): the tools' second name of it,
    // and the result's place, to which the restored file is moved from the tools' working name
    // when the outcome is known.
    std::string bridge, finalOutput;
    // Where the result goes when it is one: the command's output, or the place of a source
    // under a second name.
    const std::string& FinalPath() const {
        return bridge.empty() ? command.outputPath : finalOutput;
    }
    // What a way down runs after its pipe to hold the result against its source, as the plan
    // composes it: the result's rows counted, the source's metadata copy, and the listings of
    // both sides by their isql (their scripts are written to the temporary folder as they run).
    std::vector<std::string> afterPipe;
    // The step goes no further for `skip`: its note in the log, its reason in the summary.
    void Refuse(Skip skip) {
        notes.push_back(std::move(skip.note));
        reason = std::move(skip.reason);
    }
    // With the fast way on, a database that the target's gfix -upgrade raises in place: the
    // program copies the source to the command's working name and `upgradeCommand` (without
    // " /C ") upgrades the copy. `fellBack`: why the pipe runs instead, known as the step
    // begins (the source held by another process, no gfix). What the copy's run finds is the
    // run's own (conversion/FastUpgrade.h: FastWayRun).
    bool fast = false;
    std::string upgradeCommand, fellBack;
};

struct StepOutcome {
    bool converted = false;
    bool skipped = false; // nothing was started for it (a refusal before its tools ran)
    // With the result check: what it found (none when it did not run).
    std::optional<CheckFinding> check;
    bool Checked(CheckVerdict v) const { return check && VerdictOf(check->kind) == v; }
    int code = -1;                  // the pipeline's exit status; -1 when nothing ran
    std::vector<std::string> notes; // lines for the log after the tools' output
    Reason reason;                  // why it failed, in one line; empty when it is not known
    double seconds = 0;             // how long its pipeline ran
    std::string output;             // where the result (or its ".nieudana") now is
    // What the target will do differently with a converted database; it stays converted.
    std::vector<Finding> findings;
};

} // namespace odslift
