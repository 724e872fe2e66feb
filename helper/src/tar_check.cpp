#include "tar_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace helper {

namespace {

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};

bool allZero(const uint8_t* block) {
  for (int i = 0; i < 512; ++i)
    if (block[i]) return false;
  return true;
}

// Octal (or GNU base-256) numeric field.
bool parseNumber(const uint8_t* field, size_t width, uint64_t& value) {
  value = 0;
  if (field[0] & 0x80) {
    for (size_t i = 1; i < width; ++i) {
      if (value >> 55) return false;
      value = (value << 8) | field[i];
    }
    return (field[0] & 0x7f) == 0;
  }
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  bool any = false;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value >> 60) return false;
    value = value * 8 + (field[i] - '0');
    any = true;
  }
  for (; i < width; ++i)
    if (field[i] != ' ' && field[i] != '\0') return false;
  return any || field[0] == '\0';
}

bool checksumOk(const uint8_t* block) {
  uint64_t stored = 0;
  if (!parseNumber(block + 148, 8, stored)) return false;
  uint64_t sum = 0;
  for (int i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : block[i];
  return sum == stored;
}

std::string fieldText(const uint8_t* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n]) ++n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// Splits a name into its components, ignoring empty and "." ones.
std::vector<std::string> components(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

std::string joinPath(const std::vector<std::string>& parts, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    if (i) s += '/';
    s += parts[i];
  }
  return s;
}

}  // namespace

std::string checkUpdateArchive(const std::string& path) {
  std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return "cannot open archive";
  uint8_t block[512];
  std::string longName;
  bool haveLongName = false;
  std::string top;
  std::set<std::string> symlinks;
  size_t entries = 0;
  while (true) {
    if (std::fread(block, 1, 512, f.get()) != 512) return "archive ends without end-of-archive blocks";
    if (allZero(block)) break;
    if (!checksumOk(block)) return "bad header checksum";
    uint64_t size = 0;
    if (!parseNumber(block + 124, 12, size)) return "bad size field";
    const char type = static_cast<char>(block[156]);
    const uint64_t padded = (size + 511) / 512 * 512;
    if (type == 'L' || type == 'K') {
      if (size == 0 || size > 65536) return "bad long-name record";
      std::vector<char> data(padded);
      if (std::fread(data.data(), 1, padded, f.get()) != padded) return "truncated long-name record";
      std::string text(data.data(), strnlen(data.data(), size));
      if (type == 'L') {
        longName = text;
        haveLongName = true;
      }
      continue;
    }
    std::string name = haveLongName ? longName : fieldText(block, 100);
    haveLongName = false;
    if (std::memcmp(block + 257, "ustar", 5) == 0 && block[345] && !(block[262] == ' ')) {
      // POSIX ustar prefix field.
      std::string prefix = fieldText(block + 345, 155);
      if (!prefix.empty()) name = prefix + "/" + name;
    }
    const bool regular = type == '0' || type == '\0' || type == '7';
    const bool directory = type == '5';
    const bool symlink = type == '2';
    if (!regular && !directory && !symlink) {
      return std::string("entry type not allowed: '") + (type ? std::string(1, type) : "\\0") + "' for " + name;
    }
    if (name.empty()) return "entry without a name";
    if (name[0] == '/') return "absolute name: " + name;
    auto parts = components(name);
    if (parts.empty()) return "entry without a name";
    for (const auto& p : parts)
      if (p == "..") return "name with '..': " + name;
    if (top.empty())
      top = parts[0];
    else if (parts[0] != top)
      return "entry outside the top folder: " + name;
    for (size_t n = 1; n < parts.size(); ++n) {
      if (symlinks.count(joinPath(parts, n))) return "entry beneath a symbolic link: " + name;
    }
    const std::string normal = joinPath(parts, parts.size());
    if (symlink) symlinks.insert(normal);
    ++entries;
    if (regular && padded > 0) {
      if (std::fseek(f.get(), static_cast<long>(padded), SEEK_CUR) != 0) return "truncated archive";
    } else if (!regular && size > 0 && !symlink && !directory) {
      return "unexpected data";
    }
  }
  if (entries == 0) return "archive holds no entries";
  // fseek past the end does not fail; make sure the data was really there.
  long pos = std::ftell(f.get());
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return "cannot read archive";
  if (std::ftell(f.get()) < pos) return "truncated archive";
  return {};
}

}  // namespace helper
