#pragma once

#include <string>

#include "options.h"

namespace helper {

int backup_directory(const std::string& target, const std::string& backup);
int restore_backup(const std::string& backup, const std::string& target);

// A folder the helper may hand to rm -rf: absolute, and not the root.
bool safeFolderPath(const std::string& path);

// Moves (or copies) the installed archive into the cache as <version>.tar and
// removes other versions' archives below the cache folder.
void cacheArchive(const std::string& archive, const std::string& cacheDir, const std::string& version);

// The folder beside the installation in which the apply phase keeps its
// private archive copy, staging tree, backup and journal.
std::string workFolderFor(const std::string& target);

// The apply phase: exit code of the run.
int runApply(const Options& opts, const std::string& selfPath);

// Rolls back (or clears away) an update that was interrupted; exit code.
int runRecover(const Options& opts, const std::string& selfPath);

}  // namespace helper
