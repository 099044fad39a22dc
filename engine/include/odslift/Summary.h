// How a run ends, which the front ends see: a refusal before anything is deleted, and what its
// last lines say.
#pragma once

#include "odslift/Accounts.h"
#include "odslift/Finding.h"
#include "odslift/Step.h"

#include <optional>
#include <string>
#include <vector>

namespace odslift {

// Why a run does not start, for a front end to show in its own way (a box; a message and an
// exit status). Nothing has been deleted when a run is refused.
struct Refusal {
    std::string text;
    std::string caption; // the box's; msg::Refused gives a run's
    std::string en;      // the text in the batch's English, where the engine worded it
};

struct ConversionFailure {
    int code;
    std::string path;
    std::string reason;
    bool byCheck = false; // converted, but the result check found it wrong
};

struct NotVerified {
    std::string path, reason;
};

struct Warned {
    std::string path;
    std::vector<Finding> findings;
};

// A step of the transfer that failed: its exit status (-1: it could not be started), its
// command text, and what its output says went wrong, when it says it.
struct TransferFailure {
    // What went wrong, for each front end to word: a step that failed (its code and command),
    // or why the transfer could not do its part; `detail` holds the path or the count, `said`
    // the system's or the tool's words.
    enum class Cause {
        StepFailed,
        SecurityNotConverted, // detail: the security database's path
        PassFileNeeded,
        CopyMissing,    // detail: the pristine copy's path
        MarkNotWritten, // detail: the mark's path; said: why
        NotSecurity,    // detail: the database's path
        CutShort,       // detail: the accounts listed; said: isql's words
        KitNotAsItWas,  // detail: the kit's security database
    };
    int code = -1;
    std::string step;
    std::string reason; // in the window's words
    Cause cause = Cause::StepFailed;
    std::string detail, said;
};

// What the run's last lines say.
struct RunSummary {
    int converted = 0, taken = 0;
    bool checked = false; // the result check was asked for
    int verified = 0;
    std::vector<NotVerified> notVerified;
    std::vector<ConversionFailure> failures;
    std::vector<NotVerified> skipped; // taken, but not started, and why
    std::vector<TransferFailure> transferFailures;
    std::optional<AccountsTransfer> accounts; // what the transfer script said of the accounts
    std::vector<Warned> warned;               // converted with findings, in list order
    bool stopped = false;
    bool trial = false; // a trial of the metadata only: nothing was converted
};

} // namespace odslift
