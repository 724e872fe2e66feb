// Fuzz target: the update archive reader over arbitrary bytes. Whatever it
// accepts must name entries below the top folder only, with file data
// inside the input.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tar_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<helper::TarEntry> entries;
  auto read = [data, size](uint64_t offset, void* buffer, size_t n) {
    if (offset > size || n > size - offset) return false;
    std::memcpy(buffer, data + offset, n);
    return true;
  };
  if (!helper::readUpdateArchive(read, size, &entries).empty()) return 0;
  for (const auto& e : entries) {
    const std::string p = "/" + e.path + "/";
    if (p.find("/../") != std::string::npos || (!e.path.empty() && p.find("//") != std::string::npos)) std::abort();
    if (e.kind == helper::TarEntry::Kind::File && (e.dataOffset > size || e.size > size - e.dataOffset)) std::abort();
    if (e.kind == helper::TarEntry::Kind::Symlink && (e.link.empty() || e.link[0] == '/')) std::abort();
  }
  return 0;
}
