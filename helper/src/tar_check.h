#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace helper {

// One entry of an accepted update archive. The helper extracts with the
// same reader that checked the archive, so nothing another tar would read
// differently (compressed input, odd names, data behind a folder header)
// can reach the installation.
struct TarEntry {
  enum class Kind { File, Folder, Symlink };
  Kind kind = Kind::File;
  std::string path;  // below the top folder, "/"-separated; "" for the top folder
  std::string link;  // symbolic link text
  uint64_t size = 0;
  uint64_t dataOffset = 0;  // of a file's content in the archive
  bool executable = false;
};

// Reads `n` bytes at `offset`; false when they are not all there.
using ReadAt = std::function<bool(uint64_t offset, void* buffer, size_t n)>;

// Checks an update archive of `size` bytes: uncompressed GNU/ustar layout;
// only regular files, folders and symbolic links (plus GNU long-name and
// long-link records); every name relative, without "..", under one top
// folder; nothing beneath a symbolic link; every link target relative and
// inside the top folder; no data behind folders or links; no regular entry
// named like a folder. Returns "" and the entries (when `entries` is given)
// when the archive is acceptable, else the reason.
std::string readUpdateArchive(const ReadAt& read, uint64_t size, std::vector<TarEntry>* entries);
std::string readUpdateArchive(int fd, std::vector<TarEntry>* entries);
std::string checkUpdateArchive(const std::string& path);

// Creates the entries below the folder `rootFd` (a fresh staging folder),
// reading file contents from the archive `fd`. Never follows a symbolic
// link; checks every write. Returns "" or the reason of the failure.
std::string extractUpdateArchive(int fd, const std::vector<TarEntry>& entries, int rootFd);

// Compares the tree below `rootFd` with the entries: every file's bytes,
// every link's text and every folder. Returns "" or the first difference.
std::string verifyExtracted(int fd, const std::vector<TarEntry>& entries, int rootFd);

}  // namespace helper
