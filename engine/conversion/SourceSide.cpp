/*
 * Copies and lists a source database away from the host's thread, and hands the list to those that
 * ask for it. Control goes from a start that books one shared future per source path, through a
 * worker that copies the source, lists the copy and deletes it, to readers that wait on that
 * future. The map of futures, the scratch folder's name and the copy count are shared under one
 * mutex, which the worker never takes. A failure travels as text beside an absent list, and is
 * kept for its path like a success.
 */
#include "conversion/SourceSide.h"

#include "conversion/StepPlanner.h"
#include "odslift/OwnNames.h"
#include "odslift/ToolPaths.h"
#include "platform/TextUtil.h"
#include "results/ResultsFolder.h"
#include "tools/IsqlAnswer.h"
#include "tools/ScopeExit.h"
#include "tools/StepDiagnosis.h"
#include "tools/Text.h"
#include "tools/ToolCommand.h"
#include "words/Messages.h"

#include <chrono>
#include <exception>
#include <filesystem>

namespace odslift {

namespace fs = std::filesystem;

namespace {

// A tool run on any thread through the one runner's Start, its output captured only; a stop of
// the run ends it.
ToolRunResult RunQuietly(const CommandRunner& runner, const ToolCommand& command, LineList& lines) {
    platform::RunControl control;
    control.stopRequested = [&runner] { return runner.StopRequested(); };
    platform::ProcessResult run = CommandRunner::Start(command, &control);
    // Decoded before the split, so that the lines and the tail hold the same text.
    platform::DecodeAnsiInPlace(run.output);
    lines = SplitLines(run.output);
    ToolRunResult r;
    r.started = run.failure == platform::ProcessResult::Failure::None;
    r.stopped = run.stopped;
    r.exitStatus = run.exitStatus;
    r.tail = std::move(run.output);
    return r;
}

} // namespace

std::optional<std::vector<MetadataObject>> ListMetadata(CommandRunner& runner, Kit kit,
                                                        const std::string& database,
                                                        std::string& why, bool quietly) {
    const std::string script =
        detail::WriteTemporaryScript(MetadataScriptPrefix, MetadataScriptText(kit));
    const ScopeExit gone([&] { platform::RemoveFile(script); });
    IsqlAnswer answer;
    if (quietly) {
        const ToolRunResult r =
            RunQuietly(runner, IsqlScriptCommand(kit, script, database), answer.lines);
        answer.started = r.started;
        answer.stopped = r.stopped;
        answer.exitStatus = r.exitStatus;
    } else {
        answer = RunIsqlScript(runner, kit, script, database);
    }
    // Both ways of running end in the same answer, so one test judges them; `why` is overwritten
    // even on success, then with an empty text.
    why = IsqlFailure(answer);
    if (!why.empty())
        return std::nullopt;
    return ReadMetadata(answer.lines);
}

SourceSide::SourceSide(IEngineHost& host, CommandRunner& runner, std::string scratch)
    : host_(host), runner_(runner), scratch_(std::move(scratch)) {}

SourceSide::~SourceSide() {
    // The copies still under way write into the scratch folder.
    const std::lock_guard<std::mutex> lock(m_);
    // Workers use this object's members, so none may outlive it. Waiting with the mutex held
    // cannot deadlock, as `List` never locks it.
    for (auto& [path, listing] : listings_)
        listing.wait();
    if (scratch_.empty())
        return;
    std::error_code ec;
    fs::remove_all(fs::path(scratch_), ec); // links not followed
}

SourceSide::Listing SourceSide::List(const ConversionStep& step, const std::string& folder) {
    Listing listing;
    platform::CreateDirectoryChain(folder);
    // The copy goes on every return, so a listing carries the objects themselves and no path into
    // the folder.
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
    const ToolRunResult r = RunQuietly(runner_, ToolCommandOf(copy.commandText), said);
    // Exit status 0 is not enough: the copy must also exist, or isql would be given a missing
    // file.
    if (!r.started || r.stopped || r.exitStatus != 0 || !platform::FileExists(copy.workingPath)) {
        listing.why =
            r.stopped
                ? msg::StoppedByUser().pl
                : msg::SourceCopyFailed(r.exitStatus, platform::ShownText(ToolsOwnReason(r.tail)));
        return listing;
    }
    listing.objects =
        ListMetadata(runner_, KitOfCode(step.code), copy.workingPath, listing.why, true);
    return listing;
}

void SourceSide::Start(const ConversionStep& step) {
    // Held from the look-up to the insertion, so two callers with the same path cannot both start
    // a copy.
    const std::lock_guard<std::mutex> lock(m_);
    if (listings_.count(step.path))
        return;
    if (scratch_.empty())
        scratch_ = MakeScratchFolder();
    if (scratch_.empty()) {
        // A future that is ready at once lets `Metadata` treat this failure like any other
        // listing.
        std::promise<Listing> none;
        none.set_value(
            {std::nullopt,
             msg::TrialFolderNotCreated(msg::Shown(platform::FullPath(TrialFolderName))).pl});
        listings_[step.path] = none.get_future().share();
        return;
    }
    // A folder of its own for each source, apart from a trial's folders of the sources' dirs.
    const std::string folder =
        scratch_ + PathSeparator(HostOs) + "zrodlo-" + std::to_string(++copies_);
    // `launch::async` matters: a deferred task never becomes ready under `wait_for`, and
    // `Metadata` would loop forever. The step and folder are captured by value because the worker
    // outlives this call.
    listings_[step.path] = std::async(std::launch::async, [this, step, folder] {
                               try {
                                   return List(step, folder);
                               } catch (const std::exception& e) {
                                   return Listing{std::nullopt, e.what()};
                               }
                           }).share();
}

std::optional<std::vector<MetadataObject>> SourceSide::Metadata(const ConversionStep& step,
                                                                std::string& why) {
    Start(step);
    // The future is copied under the lock and waited for outside it, so other sources can start
    // meanwhile.
    std::shared_future<Listing> listing;
    {
        const std::lock_guard<std::mutex> lock(m_);
        listing = listings_[step.path];
    }
    // The window stays alive while the source's side is still being listed.
    while (listing.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
        host_.KeepAlive(RunProgress{});
    why = listing.get().why;
    return listing.get().objects;
}

std::vector<NamedObject> SourceSide::NamesLongerThan(const ConversionStep& step,
                                                     std::size_t longest) {
    std::string why;
    const auto source = Metadata(step, why);
    if (!source)
        return {};
    std::vector<NamedObject> named;
    // Names are measured trimmed and in bytes: with `longest` 31, a name of 31 bytes passes and
    // one of 32 is listed.
    for (const auto& o : *source)
        if (o.type != NamedObject::Type::Grant && detail::Trimmed(o.name).size() > longest)
            named.push_back({o.type, detail::Trimmed(o.name), detail::Trimmed(o.table)});
    return named;
}

std::vector<NamedObject> SourceSide::ColumnsOfType(const ConversionStep& step,
                                                   const std::string& type) {
    std::string why;
    const auto source = Metadata(step, why);
    if (!source)
        return {};
    std::vector<NamedObject> columns;
    // `rfind(type, 0) == 0` tests for a prefix: "DECIMAL" would match "DECIMAL(18,2)", and an
    // empty `type` every column.
    for (const auto& o : *source)
        if (o.type == NamedObject::Type::Column && ColumnTypeText(o.detail).rfind(type, 0) == 0)
            columns.push_back({o.type, o.name, o.table});
    return columns;
}

} // namespace odslift
