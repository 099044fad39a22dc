// The fast way of a database that the target raises in place: a copy of the file under the
// result's working name, made by the program (the source read, never attached to nor written),
// and the target's own gfix -upgrade of the copy. The copy is trusted only when nothing else
// held the source and the source did not change while it was read; otherwise the database
// goes through the pipe, which reads a consistent snapshot whatever else has it open.
#pragma once

#include "checks/ResultCheck.h"
#include "odslift/Step.h"
#include "platform/Process.h"

#include <string>

namespace odslift {

// What the fast way's run finds beside its step: that the pipe ran after all, and why (the source
// opened or changed during the copy), why the copy or the upgrade failed, for the summary, and,
// with the result check, the copy's rows counted before the upgrade.
struct FastWayRun {
    bool tookPipe = false;
    std::string fellBackDuringRun;
    Reason failure;
    CountedCopy copy;
};

// The fast way's run of a step: its copy, the copy's rows counted by `countCopy` where it is
// given, the upgrade; or the pipe when the copy cannot be trusted. On any thread, under
// `control`.
platform::ProcessResult RunFastUpgrade(const ConversionStep& step, FastWayRun& fast,
                                       const platform::RunControl& control,
                                       const ResultCheck* countCopy);

} // namespace odslift
