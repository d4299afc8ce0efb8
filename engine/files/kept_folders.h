#pragma once
// The folders of this machine that belong to the system, to every program or to the user, which
// no installation log can make a root of trust.

#include "core/files/path_rule.h"

namespace vantrell {

// The Windows folder (sealed: nothing in it is a root either); both Program Files folders and
// their Common Files, the profiles folder, the user's and all users' profile, shell and data
// folders, and the temporary folder. Resolved by the path rule; folders the system does not
// name are left out.
KeptFolders MachineKeptFolders();

}  // namespace vantrell
