#pragma once

#include <string>

namespace helper {

// Checks an update archive before anything is extracted: only regular files,
// folders and symbolic links (plus GNU long-name records); every name
// relative, without "..", under one top folder; nothing beneath an earlier
// symbolic link. Returns "" when the archive is acceptable, else the reason.
std::string checkUpdateArchive(const std::string& path);

}  // namespace helper
