// Firebird's tools take a file name only as valid UTF-8: gstat and gbak of 3.0 to 5.0 refuse
// any other ("Cannot transliterate character between character sets"), whatever the locale,
// and follow a symbolic link back to the name they refuse. A POSIX file name may hold any
// bytes, so such a database reaches the tools under a second name of its own: a hard link in
// the working folder's ".odslift-nazwy", made for the tools' run and removed after it. Its
// result is restored under a name of that kind in the results folder and then moved to the
// name that mirrors the source's.
#pragma once

#include "odslift/OwnNames.h"
#include "odslift/Types.h"

#include <string>
#include <system_error>

namespace odslift {

// Whether the tools can be given `path` only through a second name.
bool NeedsBridge(const std::string& path, OsType os = HostOs);
// The second name of `path` in `folder`: valid UTF-8, the same for the same full path.
std::string BridgeName(const std::string& path, const std::string& folder);

// Makes `link` a second name of `path`: its folder made, a killed run's link of that name gone.
std::error_code MakeBridge(const std::string& path, const std::string& link);

// Makes the second name for the tools' run and removes it when it goes; for a name that needs
// none, Path() is the name itself.
class NameBridge {
public:
    explicit NameBridge(const std::string& path);
    NameBridge(const NameBridge&) = delete;
    NameBridge& operator=(const NameBridge&) = delete;
    ~NameBridge();
    const std::string& Path() const { return path_; }
    // Why the second name could not be made (the system's reason), or empty.
    const std::string& Error() const { return error_; }

private:
    std::string path_, link_, error_;
};

} // namespace odslift
