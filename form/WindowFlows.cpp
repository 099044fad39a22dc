#include "WindowFlows.h"

#include "odslift/OwnNames.h"
#include "odslift/Words.h"
#include "platform/Platform.h"

namespace odslift::form {
namespace {

// A stop asked for ends one run only: the tools that run after it run to their end.
void RunPrepared(Engine& engine, IWindowHost& host, const RunMode& mode,
                 const std::function<void()>& after) {
    engine.ResetStop();
    struct StopReset {
        Engine& e;
        ~StopReset() { e.ResetStop(); }
    } stopReset{engine};
    std::unique_ptr<platform::FolderLock> lock;
    std::optional<Refusal> refusal;
    const auto run = engine.Prepare(mode, lock, refusal);
    if (!run) {
        host.ShowMessageBox(refusal->caption, refusal->text, MessageIcon::Warning);
        return;
    }
    {
        const WaitCursor cursor(host);
        run->Run();
    }
    if (after)
        after();
}

} // namespace

void StartConversion(Engine& engine, IWindowHost& host,
                     const std::function<void(const std::string&)>& openFolder) {
    RunPrepared(engine, host, runmodes::Converting, [&] {
        // The folder that was written, wherever the program itself lies.
        if (openFolder)
            openFolder(platform::FullPath(std::string(ResultsFolderName)));
    });
}

void StartTrial(Engine& engine, IWindowHost& host) {
    RunPrepared(engine, host, runmodes::MetadataTrial, {});
}

void AddFiles(Engine& engine, IWindowHost& host, const std::vector<std::string>& paths) {
    std::vector<NotAdded> notAdded;
    {
        const WaitCursor cursor(host);
        notAdded = engine.AddFiles(paths);
    }
    for (const auto& file : notAdded)
        host.ShowMessageBox(msg::AddFailedCaption(), msg::NotAddedText(file), MessageIcon::Warning);
}

void AddFolderTree(Engine& engine, IWindowHost& host, const std::string& folder) {
    const WaitCursor cursor(host);
    engine.AddFolderTree(folder);
}

void ScanProgramFolders(Engine& engine, IWindowHost& host) {
    {
        const WaitCursor cursor(host);
        engine.ScanProgramFolders();
    }
}

} // namespace odslift::form
