// The window's commands over the engine: what the engine returns shown in boxes, the wait
// cursor while it works, and the results folder opened after a run. The Qt and the Win32
// windows take these through TMainFormLogic.
#pragma once

#include "IMainView.h"
#include "odslift/Engine.h"
#include "odslift/IEngineHost.h"

#include <functional>
#include <string>
#include <vector>

namespace odslift::form {

// What the window's commands need of a window beyond what the engine tells it while it works.
class IWindowHost : public IEngineHost {
public:
    virtual void SetWaitCursor(bool on) = 0;
    // Modal to the whole application; returns when the box is closed.
    virtual void ShowMessageBox(const std::string& caption, const std::string& text,
                                MessageIcon icon) = 0;
    // The engine's warnings are boxes of their own.
    void Warn(const std::string& caption, const std::string& text) override {
        ShowMessageBox(caption, text, MessageIcon::Warning);
    }
};

// Holds the wait cursor for a scope, restoring it on every path.
class WaitCursor {
public:
    explicit WaitCursor(IWindowHost& host) : host_(host) { host_.SetWaitCursor(true); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    ~WaitCursor() {
        try {
            host_.SetWaitCursor(false);
        } catch (...) {
            // A cursor that cannot be restored must not hide the failure that brought us here.
        }
    }

private:
    IWindowHost& host_;
};

// "Konwertuj": the run prepared (a refusal in a box), run, and the folder that was written opened
// by `openFolder`.
void StartConversion(Engine& engine, IWindowHost& host,
                     const std::function<void(const std::string&)>& openFolder);
// "Sprawdź zaznaczone bazy": the trial of the metadata (a refusal in a box).
void StartTrial(Engine& engine, IWindowHost& host);
// The file dialog's files, each that could not be added named in a box.
void AddFiles(Engine& engine, IWindowHost& host, const std::vector<std::string>& paths);
void AddFolderTree(Engine& engine, IWindowHost& host, const std::string& folder);
void ScanProgramFolders(Engine& engine, IWindowHost& host);

} // namespace odslift::form
