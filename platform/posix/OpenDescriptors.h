// The one walk of /proc: the open descriptors of every other process whose entries this one may
// read (all of the user's; all, as root) that lead to one of a set of identities, by device
// and inode (a file reached through a bind mount or another link included; a pipe by its own).
#pragma once

#include "../RunGuard.h"

#include <set>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace odslift::platform::posix {

using IdentitySet = std::set<std::pair<dev_t, ino_t>>;

// `plainFilesOnly`: only descriptors of plain files count (not pipes, sockets, devices).
std::vector<HeldFile> DescriptorsOf(const IdentitySet& identities, bool plainFilesOnly);

} // namespace odslift::platform::posix
