#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace helper {

namespace {

struct OptionSpec {
  const char* name;
  size_t cap;
  std::string Options::*field;
};

constexpr size_t kPathCap = 2047;

const OptionSpec kOptions[] = {
    {"--mode", 23, &Options::mode},
    {"--patch", kPathCap, &Options::patch},
    {"--old-archive", kPathCap, &Options::oldArchive},
    {"--output", kPathCap, &Options::output},
    {"--result-sha256", 127, &Options::resultSha256},
    {"--tar", kPathCap, &Options::tar},
    {"--target", kPathCap, &Options::target},
    {"--backup-dir", kPathCap, &Options::backupDir},
    {"--launch", kPathCap, &Options::launch},
    {"--log-dir", kPathCap, &Options::logDir},
    {"--new-version", 63, &Options::newVersion},
    {"--baseline-sha256", 127, &Options::baselineSha256},
    {"--cache-dir", kPathCap, &Options::cacheDir},
};

}  // namespace

size_t optionCap(const std::string& name) {
  for (const auto& o : kOptions)
    if (name == o.name) return o.cap;
  return 0;
}

Options parseOptions(int argc, const char* const* argv) {
  Options opts;
  if (argc < 3) return opts;
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* key = argv[i];
    const char* value = argv[i + 1];
    if (std::strcmp(key, "--pid") == 0) {
      opts.pid = std::strtol(value, nullptr, 10);
      continue;
    }
    for (const auto& o : kOptions) {
      if (std::strcmp(key, o.name) != 0) continue;
      if (std::strlen(value) > o.cap) {
        if (opts.error.empty()) opts.error = o.name;
      } else {
        opts.*o.field = value;
      }
      break;
    }
  }
  return opts;
}

}  // namespace helper
