// What a run would do before it starts, which the front ends see: the kinds of run, what is
// left out and why, the plan of every step, and the hooks that tell a front end what happens.
#pragma once

#include "odslift/Accounts.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Step.h"

#include <functional>
#include <string>
#include <vector>

namespace odslift {

// What a kind of run does, as a row: converting into the results folder, and the trial of the
// metadata only in a scratch folder of its own, differ here and nowhere else.
struct RunMode {
    bool emptiesResults;      // the results folder is emptied and planned (else a scratch folder)
    bool metadataOnly;        // the backup leaves the data out
    bool verifies;            // the result check runs where the settings ask for it
    bool carriesUsers;        // the user transfer runs where the settings ask for it
    bool keepsBackupMessages; // a failure keeps the backup's messages beside the result
    bool trialWords;          // the block's head, the reasons and the summary are the trial's
};
namespace runmodes {
inline constexpr RunMode Converting{true, false, true, true, true, false};
inline constexpr RunMode MetadataTrial{false, true, false, false, false, true};
} // namespace runmodes

// A file or folder that a run leaves out before anything starts, with its typed cause.
struct PlanSkip {
    enum class Cause {
        NotRecognised,       // the probe did not recognise it; `name` says why where its name does
        SameFileAs,          // the same file as the listed `other`
        UnreadableFolder,    // a folder the scan could not read, with the system's `why`
        DisabledUnderTarget, // a generation the target cannot take (`code`)
    } cause;
    std::string path;
    NameProblem name = NameProblem::None;
    std::string other, why;
    VersionCode code = VersionCode::Unknown;
};

// What a run would do, decided by the engine for every front end: the selected databases' steps
// in list order (each with its exact commands, the fast way's included), what is left out and
// why, whether the running 2.5 server's password is needed, the copy-users rule's decision, and
// the results a killed run left.
struct RunPlan {
    std::vector<ConversionStep> steps;
    std::vector<PlanSkip> skips;
    bool needsServerPassword = false;
    TCopyUsersDecision copyUsers;
    std::vector<std::string> unfinished;
    // The account transfer's commands, in order, when the run carries accounts.
    std::vector<std::string> transfer;
};

// What a front end is told while the engine works, besides the host's calls.
struct EngineHooks {
    // Every file a scan offers the catalogue, with the outcome.
    std::function<void(const std::string& path, AddOutcome outcome)> OnOffered;
    // A folder that a scan could not read (too deep, no right), with the system's reason.
    std::function<void(const std::string& folder, const std::string& why)> OnFolderUnreadable;
    // A database whose tools start (side by side: soon after its pipeline started).
    std::function<void(const std::string& path)> OnStepStart;
    // A database that ended, before it counts in the summary; it may turn a converted one into a
    // failed one, adding notes for the log.
    std::function<void(const ConversionStep& step, StepOutcome& outcome)> OnStepDone;
};

} // namespace odslift
