#include <unistd.h>

#include <climits>
#include <string>

#include "apply.h"
#include "log.h"
#include "options.h"
#include "prepare.h"
#include "process.h"

using namespace helper;

static std::string selfPath() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return buf;
}

int main(int argc, char** argv) {
  Options opts = parseOptions(argc, argv);
  openLog(opts.logDir);
  launch_set_log_callback(log_msg);
  log_msg("=== UpdateHelper started === mode=%s", opts.mode.c_str());
  int rc;
  if (!opts.error.empty()) {
    log_msg("ERROR: Value of %s is longer than %zu bytes", opts.error.c_str(), optionCap(opts.error));
    rc = 1;
  } else if (opts.mode == "prepare-delta" || opts.mode == "prepare-full") {
    rc = runPrepare(opts);
  } else if (opts.mode == "apply") {
    rc = runApply(opts, selfPath());
  } else if (opts.mode == "recover") {
    rc = runRecover(opts, selfPath());
  } else {
    log_msg("ERROR: Unknown mode '%s'", opts.mode.c_str());
    rc = 1;
  }
  closeLog();
  return rc;
}
