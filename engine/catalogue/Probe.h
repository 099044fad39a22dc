// The probe of a file's generation as the catalogue and every run ask it: the kit's gstat, and a
// cache of what it told of each file whose stamp has not changed since.
#pragma once

#include "odslift/IEngineHost.h"
#include "odslift/Types.h"
#include "tools/CommandRunner.h"

#include "platform/Files.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace odslift {

class Probe {
public:
    Probe(CommandRunner& runner, IEngineHost& host) : runner_(runner), host_(host) {}

    // The generation of the file at `path`; a file whose stamp is what it was when the probe
    // recognised it is not probed again.
    VersionCode Version(const std::string& path);
    // Says once that gstat's message file is missing (the lines that tell an older generation
    // apart are lost with it).
    void ReportMissingMessageFile(const std::string& file);

    // What a probe told of `path`, remembered while its stamp stays `before`.
    void Remember(const std::string& path, const std::optional<platform::FileStamp>& before,
                  VersionCode code);

private:
    VersionCode KnownCode(const std::string& path,
                          const std::optional<platform::FileStamp>& stamp) const;

    CommandRunner& runner_;
    IEngineHost& host_;
    bool missingMessageFileReported_ = false;
    // The generation of every file the probe recognised, by full path, with its stamp then.
    std::map<std::string, std::pair<platform::FileStamp, VersionCode>> probed_;
};

} // namespace odslift
