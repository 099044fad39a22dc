// The engine operations on the catalogue, the settings and the output plan that the window
// owns through this object. Everything reaches the window through IEngineHost only.
#pragma once

#include "CommandRunner.h"
#include "ConversionCommand.h"
#include "ConversionSettings.h"
#include "DatabaseCatalogue.h"
#include "IEngineHost.h"
#include "OutputPlan.h"
#include "UserTransfer.h"

#include <functional>
#include <string>
#include <vector>

namespace odslift {

class TEngine {
public:
    explicit TEngine(IEngineHost& host, std::string programFolder = platform::ProgramFolder());
    TEngine(const TEngine&) = delete;
    TEngine& operator=(const TEngine&) = delete;

    TCommandRunner Runner;
    TDatabaseCatalogue Catalogue;
    TConversionSettings Settings;
    TOutputPlan FDictionary;
    // Opens a folder in the file browser; tests replace it.
    std::function<void(const std::string&)> OpenFolder = platform::OpenInFileBrowser;

    const std::string& ProgramFolder() const { return programFolder_; }

    VersionCode ProbeDatabaseVersion(const std::string& path);

    // Discovery.
    void ScanFolder(std::string folder, bool recursive);
    void ScanProgramFolders();
    void AddFiles(const std::vector<std::string>& paths);
    void AddFolderTree(const std::string& folder);

    // Results folder and plan.
    // False, after a warning box, when the folder could not be emptied.
    bool ClearResultsFolder();
    // Whether the working directory holds a kit: the 5.0 gstat that every probe runs.
    static bool KitPresent();
    // At start-up: one log line when the working directory holds no kit.
    void ReportMissingKit();
    TOutputPlan BuildOutputPlan(const std::vector<std::string>& dirs);

    // Conversion.
    TConversionCommand BuildConversionCommand(const std::string& entryPath,
                                              const std::string& outputDir);
    void StartConversion();
    void RunConversions();

    // User accounts.
    int SecuritySourceKind() const { return odslift::SecuritySourceKind(Catalogue); }
    TCopyUsersDecision CopyUsersRule(bool copyUsersOn) const {
        return odslift::CopyUsersRule(Catalogue, copyUsersOn);
    }
    // Runs the transfer; returns the steps that failed, for the summary.
    std::vector<TTransferFailure> TransferUsers();

    // The directory of an entry: its full path cut after the last separator.
    static std::string EntryDirectory(const std::string& entryPath);

private:
    IEngineHost& host_;
    std::string programFolder_;
    bool missingMessageFileReported_ = false;
};

} // namespace odslift
