#include "odslift/DatabaseCatalogue.h"

#include "catalogue/VersionProbe.h"
#include "odslift/Versions.h"

#include "platform/Platform.h"

namespace odslift {

AddOutcome TDatabaseCatalogue::AddDatabase(const std::string& path) {
    return AddProbed(path, probe_(path));
}

AddOutcome TDatabaseCatalogue::AddProbed(const std::string& path, VersionCode code) {
    if (!IsGeneration(code))
        return AddOutcome::NotRecognised;
    TCatalogueEntry entry;
    entry.Path = path;
    sameAs_.clear();
    if (keys_.count(IdentityKey(entry.Path)) != 0)
        return AddOutcome::AlreadyListed;
    // The same file under another name (a hard or symbolic link, another spelling of its path)
    // is listed once: two runs of the tools on one database only lock each other out.
    entry.Identity = platform::IdentityOf(path);
    if (entry.Identity)
        for (const auto& e : entries_)
            if (e.Identity == entry.Identity) {
                sameAs_ = e.Path;
                return AddOutcome::AlreadyListed;
            }
    entry.Code = code;
    entry.Enabled = !DisabledUnder(target_, code);
    keys_.insert(IdentityKey(entry.Path));
    entries_.push_back(std::move(entry));
    Changed();
    return AddOutcome::Added;
}

int TDatabaseCatalogue::SelectedCount() const {
    int n = 0;
    for (const auto& e : entries_)
        n += e.Selected();
    return n;
}

void TDatabaseCatalogue::Clear() {
    entries_.clear();
    keys_.clear();
    sameAs_.clear();
    Changed();
}

void TDatabaseCatalogue::CheckAll(bool checked) {
    for (auto& e : entries_)
        e.Checked = checked;
    Changed();
}

// The first entry decides for the whole list: if it is checked, all are unchecked, otherwise all
// are checked.
void TDatabaseCatalogue::ToggleAll() {
    CheckAll(entries_.empty() || !entries_.front().Checked);
}

void TDatabaseCatalogue::CheckByVersion(VersionCode code) {
    for (auto& e : entries_)
        if (e.Code == code)
            e.Checked = true;
    Changed();
}

int TDatabaseCatalogue::CheckedCount() const {
    int n = 0;
    for (const auto& e : entries_)
        n += e.Checked ? 1 : 0;
    return n;
}

void TDatabaseCatalogue::ApplyTarget(TargetVersion target) {
    target_ = target;
    for (auto& e : entries_) {
        if (DisabledUnder(target, e.Code)) {
            // The mark is not remembered: a later target that enables the entry again leaves it
            // unchecked.
            e.Checked = false;
            e.Enabled = false;
        } else if (!DisablesAny(target)) {
            e.Enabled = true;
        }
    }
    Changed();
}

bool TDatabaseCatalogue::Contains(const std::string& path) const {
    for (const auto& e : entries_)
        if (platform::EqualsIgnoreCase(e.Path, path))
            return true;
    return false;
}

std::string TDatabaseCatalogue::IdentityKey(const std::string& text) {
    // Linux names that differ only in letter case are different files.
    return HostOs == OsType::Windows ? platform::CaseFoldKey(text) : text;
}

// at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned value and
// throws too.
void TDatabaseCatalogue::SetChecked(int i, bool checked) {
    entries_.at(static_cast<std::size_t>(i)).Checked = checked;
    Changed();
}

} // namespace odslift
