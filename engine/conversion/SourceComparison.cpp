// After a database went down a generation: its result held against the source's metadata. The
// source's side is a metadata-only copy of it, made by the source version's own gbak (backup and
// restore, as the pipe backs up) in a scratch folder on the working folder's disk, and listed by
// the source version's isql; the result is listed by the target's. Nothing else attaches to the
// source.
#include "checks/MetadataComparison.h"
#include "conversion/ConversionCommand.h"
#include "odslift/ToolPaths.h"
#include "tools/IsqlAnswer.h"
#include "tools/ScopeExit.h"
#include "tools/StepDiagnosis.h"
#include "tools/Text.h"
#include "words/Messages.h"

#include "conversion/ConversionRun.h"
#include "conversion/StepPlanner.h"
#include "platform/TextUtil.h"
#include "results/ResultsFolder.h"

#include <chrono>
#include <filesystem>
#include <future>

namespace odslift {

namespace fs = std::filesystem;

bool ConversionRun::GoesDown(const ConversionStep& step) const {
    return odslift::GoesDown(settings_.Target, step.code);
}

bool ConversionRun::CountsRows(const ConversionStep& step) const {
    return check_ && !mode_.metadataOnly && (settings_.VerifyResults || GoesDown(step));
}

std::optional<std::vector<MetadataObject>>
ConversionRun::ListMetadata(Kit kit, const std::string& database, std::string& why, bool quietly) {
    const std::string script =
        detail::WriteTemporaryScript(MetadataScriptPrefix, MetadataScriptText(kit));
    const ScopeExit gone([&] { platform::RemoveFile(script); });
    IsqlAnswer answer;
    if (quietly) {
        const ToolRunResult r = RunQuietly(IsqlScriptCommand(kit, script, database), answer.lines);
        answer.started = r.started;
        answer.stopped = r.stopped;
        answer.exitStatus = r.exitStatus;
    } else {
        answer = RunIsqlScript(runner_, kit, script, database);
    }
    why = IsqlFailure(answer);
    if (!why.empty())
        return std::nullopt;
    return ReadMetadata(answer.lines);
}

ToolRunResult ConversionRun::RunQuietly(const ToolCommand& command, LineList& lines) const {
    platform::RunControl control;
    control.stopRequested = [this] { return runner_.StopRequested(); };
    platform::ProcessResult run = CommandRunner::Start(command, &control);
    platform::DecodeAnsiInPlace(run.output);
    lines = SplitLines(run.output);
    ToolRunResult r;
    r.started = run.failure == platform::ProcessResult::Failure::None;
    r.stopped = run.stopped;
    r.exitStatus = run.exitStatus;
    r.tail = std::move(run.output);
    return r;
}

ConversionRun::SourceListing ConversionRun::ListSource(const ConversionStep& step,
                                                       const std::string& folder) {
    SourceListing listing;
    platform::CreateDirectoryChain(folder);
    const ScopeExit gone([&] {
        std::error_code ec;
        fs::remove_all(fs::path(folder), ec);
    });
    const ConversionCommand copy = SourceCopyCommand(step, folder);
    if (copy.commandText.empty()) {
        listing.why =
            copy.refusal.empty() ? msg::ToolsSaidNothing(-1).pl : platform::ShownText(copy.refusal);
        return listing;
    }
    LineList said;
    const ToolRunResult r = RunQuietly(ToolCommandOf(copy.commandText), said);
    if (!r.started || r.stopped || r.exitStatus != 0 || !platform::FileExists(copy.workingPath)) {
        listing.why =
            r.stopped
                ? msg::StoppedByUser().pl
                : msg::SourceCopyFailed(r.exitStatus, platform::ShownText(ToolsOwnReason(r.tail)));
        return listing;
    }
    listing.objects = ListMetadata(KitOfCode(step.code), copy.workingPath, listing.why, true);
    return listing;
}

void ConversionRun::StartSourceListing(const ConversionStep& step) {
    const std::lock_guard<std::mutex> lock(sourceMutex_);
    if (sourceListings_.count(step.path))
        return;
    if (scratch_.empty())
        scratch_ = MakeScratchFolder();
    if (scratch_.empty()) {
        std::promise<SourceListing> none;
        none.set_value(
            {std::nullopt,
             msg::TrialFolderNotCreated(msg::Shown(platform::FullPath(TrialFolderName))).pl});
        sourceListings_[step.path] = none.get_future().share();
        return;
    }
    // A folder of its own for each source, apart from a trial's folders of the sources' dirs.
    const std::string folder =
        scratch_ + PathSeparator(HostOs) + "zrodlo-" + std::to_string(++sourceCopies_);
    sourceListings_[step.path] = std::async(std::launch::async, [this, step, folder] {
                                     try {
                                         return ListSource(step, folder);
                                     } catch (const std::exception& e) {
                                         return SourceListing{std::nullopt, e.what()};
                                     }
                                 }).share();
}

std::optional<std::vector<MetadataObject>> ConversionRun::SourceMetadata(const ConversionStep& step,
                                                                         std::string& why) {
    StartSourceListing(step);
    std::shared_future<SourceListing> listing;
    {
        const std::lock_guard<std::mutex> lock(sourceMutex_);
        listing = sourceListings_[step.path];
    }
    // The window stays alive while the source's side is still being listed.
    while (listing.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
        host_.KeepAlive(RunProgress{});
    why = listing.get().why;
    return listing.get().objects;
}

void ConversionRun::WaitForSourceListings() {
    const std::lock_guard<std::mutex> lock(sourceMutex_);
    for (auto& [path, listing] : sourceListings_)
        listing.wait();
}

void ConversionRun::CompareWithSource(const ConversionStep& step, StepOutcome& outcome,
                                      std::vector<Finding>& findings,
                                      const GeneratorValues& generators) {
    std::string why;
    auto source = SourceMetadata(step, why);
    std::optional<std::vector<MetadataObject>> result;
    if (source)
        result = ListMetadata(KitOfTarget(settings_.Target), step.command.workingPath, why);
    if (!result) {
        Finding f{Finding::Kind::NotQueried, {}, {}, {}, 0, {}, {}};
        f.detail = msg::NotComparedWithSource(why);
        findings.push_back(std::move(f));
        return;
    }
    // What the trial's metadata restore cannot show, the source's metadata can: a table of both
    // kinds of identity, whose rows the released gbak of 4.0 and 5.0 do not restore.
    if (mode_.trialWords)
        if (const std::string table = TableOfBothIdentities(*source); !table.empty()) {
            outcome.converted = false;
            outcome.reason = msg::BothIdentitiesInTable(table);
        }
    TakeGeneratorValues(*source, *result, generators);
    MetadataDifference d = CompareMetadata(*source, *result);
    for (auto& f : d.findings)
        findings.push_back(std::move(f));
    // A table or a column that did not come back: the data is not all there.
    if (!d.lostData.empty()) {
        outcome.converted = false;
        outcome.reason = LostDataReason(d.lostData, settings_.Target);
    }
}

void ConversionRun::HoldAgainstSource(const ConversionStep& step, StepOutcome& outcome,
                                      std::vector<Finding>& leftBehind,
                                      const GeneratorValues& generators) {
    CompareWithSource(step, outcome, leftBehind, generators);
    // A comparison a stop ended has not told what the way down left behind: the result is not
    // checked, whatever its rows said.
    if (!outcome.converted || !runner_.StopRequested())
        return;
    CheckFinding stopped;
    stopped.kind = CheckFinding::Kind::Stopped;
    stopped.target = settings_.Target;
    stopped.result = step.command.workingPath;
    if (!outcome.check || outcome.check->kind != CheckFinding::Kind::Stopped)
        outcome.notes.push_back(CheckLogLine(stopped));
    outcome.check = stopped;
}

std::size_t LongestNameBytes(TargetVersion target) {
    // 2.5 and 3.0 keep a name in 31 bytes of UNICODE_FSS; 4.0 and later take 63 characters.
    return target == TargetVersion::Fb25 || target == TargetVersion::Fb30 ? 31 : 252;
}

std::vector<NamedObject> ConversionRun::NamesTooLong(const ConversionStep& step) {
    std::string why;
    const auto source = SourceMetadata(step, why);
    if (!source)
        return {};
    const std::size_t longest = LongestNameBytes(settings_.Target);
    std::vector<NamedObject> named;
    // A grant is named by its object, which is named on its own.
    for (const auto& o : *source)
        if (o.type != NamedObject::Type::Grant && detail::Trimmed(o.name).size() > longest)
            named.push_back({o.type, detail::Trimmed(o.name), detail::Trimmed(o.table)});
    return named;
}

std::vector<NamedObject> ConversionRun::ColumnsOfType(const ConversionStep& step,
                                                      const std::string& type) {
    std::string why;
    const auto source = SourceMetadata(step, why);
    if (!source)
        return {};
    std::vector<NamedObject> columns;
    for (const auto& o : *source)
        if (o.type == NamedObject::Type::Column && ColumnTypeText(o.detail).rfind(type, 0) == 0)
            columns.push_back({o.type, o.name, o.table});
    return columns;
}

} // namespace odslift
