// The source's side of a way down: a metadata-only copy of the source, made by the source
// version's own gbak (backup and restore, as the pipe backs up) in the run's scratch folder on
// the working folder's disk, and listed by the source version's isql. It is made once for each
// source, on a thread of its own, as soon as its step knows it goes down, beside the result's
// own questions; what asks for it waits for it. Nothing else attaches to the source.
#pragma once

#include "checks/MetadataComparison.h"
#include "odslift/IEngineHost.h"
#include "odslift/Step.h"
#include "tools/CommandRunner.h"

#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace odslift {

// The catalogue of `database` by the isql of `kit`; none, with `why`, when isql gave no answer.
// `quietly`: off the host's thread, its output captured only, a stop of the run ending it.
std::optional<std::vector<MetadataObject>> ListMetadata(CommandRunner& runner, Kit kit,
                                                        const std::string& database,
                                                        std::string& why, bool quietly = false);

class SourceSide {
public:
    // `scratch`: the run's folder of its own, or empty until a copy needs one; it goes with this
    // object, once every copy under way has ended.
    SourceSide(IEngineHost& host, CommandRunner& runner, std::string scratch);
    ~SourceSide();
    SourceSide(const SourceSide&) = delete;
    SourceSide& operator=(const SourceSide&) = delete;

    // The step's source copied and listed on a thread of its own, unless that has begun.
    void Start(const ConversionStep& step);
    // The source's catalogue, waited for with the host kept alive; none, with `why`.
    std::optional<std::vector<MetadataObject>> Metadata(const ConversionStep& step,
                                                        std::string& why);
    // The source's objects whose names are longer than `longest` bytes (a grant is named by its
    // object), and its columns of the type named `type`.
    std::vector<NamedObject> NamesLongerThan(const ConversionStep& step, std::size_t longest);
    std::vector<NamedObject> ColumnsOfType(const ConversionStep& step, const std::string& type);

private:
    struct Listing {
        std::optional<std::vector<MetadataObject>> objects;
        std::string why; // why there are none
    };
    Listing List(const ConversionStep& step, const std::string& folder);

    IEngineHost& host_;
    CommandRunner& runner_;
    std::mutex m_; // the listings, the scratch folder and the copies' count
    std::string scratch_;
    int copies_ = 0;
    std::map<std::string, std::shared_future<Listing>> listings_;
};

} // namespace odslift
