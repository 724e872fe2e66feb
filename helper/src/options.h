#pragma once

#include <string>

namespace helper {

// Command-line options of one run. A value longer than its cap is refused:
// cutting a path and then handing it to rm or cp could hit another folder.
struct Options {
  long pid = 0;
  std::string mode;
  std::string patch;
  std::string oldArchive;
  std::string output;
  std::string resultSha256;
  std::string tar;
  std::string target;
  std::string backupDir;
  std::string launch;
  std::string logDir;
  std::string newVersion;
  std::string baselineSha256;
  std::string cacheDir;

  // Empty when every option was accepted; otherwise names the refused one.
  std::string error;
};

// Reads (option, value) pairs from argv[1] on; unknown options are skipped
// with their value, a trailing option without a value is ignored, a repeated
// option keeps its last value.
Options parseOptions(int argc, const char* const* argv);

// Caps in bytes, by option name; 0 for options without one (--pid).
size_t optionCap(const std::string& name);

}  // namespace helper
