// The window's commands over the engine: what the engine returns shown in boxes, the wait
// cursor while it works, and the results folder opened after a run. The Qt and the Win32
// windows take these through TMainFormLogic.
#pragma once

#include "odslift/Engine.h"
#include "odslift/IEngineHost.h"

#include <functional>
#include <string>
#include <vector>

namespace odslift::window {

// "Konwertuj": the run prepared (a refusal in a box), run, and the folder that was written opened
// by `openFolder`.
void StartConversion(Engine& engine, IEngineHost& host,
                     const std::function<void(const std::string&)>& openFolder);
// "Sprawdź zaznaczone bazy": the trial of the metadata (a refusal in a box).
void StartTrial(Engine& engine, IEngineHost& host);
// The file dialog's files, each that could not be added named in a box.
void AddFiles(Engine& engine, IEngineHost& host, const std::vector<std::string>& paths);
void AddFolderTree(Engine& engine, IEngineHost& host, const std::string& folder);
void ScanProgramFolders(Engine& engine, IEngineHost& host);

} // namespace odslift::window
