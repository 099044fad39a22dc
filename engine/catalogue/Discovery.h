// Discovery: the files a scan of a folder offers, their probes side by side, and what the
// catalogue takes of them. What could not be added comes back as a value.
#pragma once

#include "catalogue/Probe.h"
#include "odslift/ConversionSettings.h"
#include "odslift/DatabaseCatalogue.h"
#include "odslift/Plan.h"

#include <string>
#include <vector>

namespace odslift {

class FileDiscovery {
public:
    FileDiscovery(TDatabaseCatalogue& catalogue, Probe& probe, IEngineHost& host,
                  const EngineHooks& hooks, const TConversionSettings& settings,
                  const std::string& programFolder)
        : catalogue_(catalogue), probe_(probe), host_(host), hooks_(hooks), settings_(settings),
          programFolder_(programFolder) {}

    void ScanFolder(std::string folder, bool recursive);
    // The program folder and its kits' folders, every entry checked afterwards.
    void ScanProgramFolders();
    // Each file offered as a scan offers it; an added one is checked.
    std::vector<NotAdded> AddFiles(const std::vector<std::string>& paths);
    AddOutcome AddDatabase(const std::string& path);
    // What the scans left out, in the order they met it.
    const std::vector<PlanSkip>& Skips() const { return skips_; }
    void AddFolderTree(const std::string& folder);

private:
    // The files that a scan of `folder` offers, in the order they are offered: a folder's own
    // files before its subfolders.
    void CollectFolder(std::string folder, bool recursive, std::vector<std::string>& paths);
    // Probes `paths` side by side and offers them to the catalogue in their order.
    std::vector<AddOutcome> Offer(const std::vector<std::string>& paths);

    TDatabaseCatalogue& catalogue_;
    Probe& probe_;
    IEngineHost& host_;
    const EngineHooks& hooks_;
    const TConversionSettings& settings_;
    const std::string& programFolder_;
    std::vector<PlanSkip> skips_;
};

} // namespace odslift
