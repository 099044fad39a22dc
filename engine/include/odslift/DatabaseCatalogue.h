// The catalogue: the databases the list holds, each with its path, generation and identity, the
// checked and enabled ones, and the target's rules.
#pragma once

#include "odslift/Types.h"
#include "odslift/Versions.h"

#include "platform/Files.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace odslift {

// Why a file that the probe did not recognise could not be, where its name or its place tells it
// without the tool; each front end words it.
enum class NameProblem {
    None,
    Unsafe,
    Missing,
    NotAPlainFile,
    TrailingBlank,
    NotUtf8ElsewhereOnDisk
};

// A file that was offered and not added, for the front end to say so in its own way.
struct NotAdded {
    std::string path;
    NameProblem why = NameProblem::None;
};

// Why a file that the probe did not recognise could not be, where its name or its place tells
// it without the tool.
NameProblem WhyNotRecognised(const std::string& path);

struct TCatalogueEntry {
    std::string Path; // as it was listed
    VersionCode Code = VersionCode::Unknown;
    bool Checked = false;
    bool Enabled = true;
    // The file it names, as the file system knows it apart from every other, when known.
    std::optional<platform::FileIdentity> Identity;
    // A conversion takes the entries that are checked and enabled.
    bool Selected() const { return Checked && Enabled; }
};

enum class AddOutcome { Added, NotRecognised, AlreadyListed };

// The ordered list of databases the user works on. No two entries name the same file (by its
// identity, or where that cannot be read by its path: on Windows equal when letter case is
// ignored, on POSIX equal), every code is a generation's, and every entry that the target
// lists disabled (its row's `disabled`) is disabled.
class TDatabaseCatalogue {
public:
    using Prober = std::function<VersionCode(const std::string&)>;
    explicit TDatabaseCatalogue(Prober probe) : probe_(std::move(probe)) {}

    // Probes first, always, so a listed file is probed again. A file that is listed already
    // under another name is AlreadyListed; SameAs() then names that entry's path.
    AddOutcome AddDatabase(const std::string& path);
    // The same for a file whose probe has already run (side by side with others).
    AddOutcome AddProbed(const std::string& path, VersionCode code);
    // How many entries a conversion takes now.
    int SelectedCount() const;
    void Clear();
    void CheckAll(bool checked);
    void ToggleAll();
    void CheckByVersion(VersionCode code);
    int CheckedCount() const;
    void ApplyTarget(TargetVersion target);
    // Whether an entry's path equals `path` without regard to letter case (on every system:
    // the test for the program folder's own security database is a rule about the name).
    bool Contains(const std::string& path) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    const TCatalogueEntry& Entry(int i) const { return entries_.at(static_cast<std::size_t>(i)); }
    void SetChecked(int i, bool checked);
    TargetVersion Target() const { return target_; }
    // After an AlreadyListed outcome: the path of the entry that names the same file under
    // another name; empty when the text itself was listed.
    const std::string& SameAs() const { return sameAs_; }

    // Called after every change of the entries.
    std::function<void()> OnChanged;

private:
    void Changed() {
        if (OnChanged)
            OnChanged();
    }
    Prober probe_;
    std::vector<TCatalogueEntry> entries_;
    // Whether two texts name one file: letter case ignored on Windows, exact on POSIX.
    static std::string IdentityKey(const std::string& text);
    std::unordered_set<std::string> keys_; // the entries' identity keys
    TargetVersion target_ = DefaultTarget;
    std::string sameAs_;
};

} // namespace odslift
