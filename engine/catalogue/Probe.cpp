#include "catalogue/Probe.h"
#include "catalogue/VersionProbe.h"
#include "odslift/Versions.h"
#include "words/Messages.h"

namespace odslift {

VersionCode Probe::Version(const std::string& path) {
    const auto before = platform::StampOf(path);
    if (const VersionCode known = KnownCode(path, before); known != VersionCode::Unknown)
        return known;
    const ProbeResult probe = ProbeDatabase(runner_, path);
    ReportMissingMessageFile(probe.missingMessageFile);
    Remember(path, before, probe.code);
    return probe.code;
}

// A file's generation is in its header, which changes only when the file is written: a file
// whose stamp is what it was when the probe recognised it is of the generation the probe told
// then, and is not probed again (a conversion re-probes every database it takes).
VersionCode Probe::KnownCode(const std::string& path,
                             const std::optional<platform::FileStamp>& stamp) const {
    if (!stamp)
        return VersionCode::Unknown;
    const auto it = probed_.find(platform::FullPath(path));
    return it != probed_.end() && it->second.first == *stamp ? it->second.second
                                                             : VersionCode::Unknown;
}

void Probe::Remember(const std::string& path, const std::optional<platform::FileStamp>& before,
                     VersionCode code) {
    const std::string key = platform::FullPath(path);
    // Only a recognised file that did not change while it was probed.
    if (IsGeneration(code) && before && platform::StampOf(path) == before)
        probed_[key] = {*before, code};
    else
        probed_.erase(key);
}

void Probe::ReportMissingMessageFile(const std::string& file) {
    // Without its message file gstat prints numbers in place of its texts, and the lines that
    // tell an older generation apart are lost with them: say so once, not once per file.
    if (file.empty() || missingMessageFileReported_)
        return;
    missingMessageFileReported_ = true;
    host_.AppendLog(msg::MessageFileMissing(msg::Shown(file)));
}

} // namespace odslift
