#include "apply.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "log.h"
#include "prepare.h"
#include "process.h"
#include "tar_check.h"

namespace helper {

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string parentOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int runTool(const char* tool, const std::vector<std::string>& args) {
  std::string path = systemTool(tool);
  if (path.empty()) return -1;
  return runProgram(path, args);
}

void removeOldArchives(const std::string& dir, const std::string& keepName) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> subdirs;
  while (struct dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = dir + "/" + name;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      subdirs.push_back(full);
    } else if (endsWith(name, ".tar") && name != keepName) {
      ::unlink(full.c_str());
    }
  }
  ::closedir(d);
  for (const auto& s : subdirs) removeOldArchives(s, keepName);
}

bool versionUsableAsName(const std::string& v) {
  return !v.empty() && v.find('/') == std::string::npos && v != "." && v != "..";
}

// Writable for the current user: the target itself (overlaid in place) and
// its parent (removed and recreated by a rollback).
bool canInstallDirectly(const std::string& target, const std::string& backup) {
  if (::geteuid() == 0) return true;
  return ::access(target.c_str(), W_OK) == 0 && ::access(parentOf(target).c_str(), W_OK) == 0 &&
         (::access(parentOf(backup).c_str(), W_OK) == 0 || ::access(backup.c_str(), F_OK) != 0);
}

void relaunch(const std::string& launch, bool success) {
  if (launch.empty()) return;
  launch_process(launch.c_str(), success ? "--update-success" : "--update-failed");
}

// The file work of the phase: verify, back up, extract, roll back, cache.
// Returns true when the new version is installed.
bool installArchive(const Options& opts) {
  std::string expected = !opts.baselineSha256.empty() ? opts.baselineSha256 : opts.resultSha256;
  if (!expected.empty()) {
    uint8_t want[32] = {}, have[32] = {};
    bool parsed = parseHexDigest(expected, want);
    sha256_file(opts.tar, have);
    if (!parsed || std::memcmp(want, have, 32) != 0) {
      log_msg("ERROR: Archive SHA-256 mismatch (expected %s, actual %s)", expected.c_str(), toHex(have).c_str());
      return false;
    }
    log_msg("Archive SHA-256 OK");
  }
  std::string reason = checkUpdateArchive(opts.tar);
  if (!reason.empty()) {
    log_msg("ERROR: Archive refused: %s", reason.c_str());
    return false;
  }

  log_msg("Backing up %s -> %s", opts.target.c_str(), opts.backupDir.c_str());
  if (backup_directory(opts.target, opts.backupDir) != 0) {
    log_msg("ERROR: Backup failed");
    return false;
  }
  log_msg("Backup OK");
  log_msg("Extracting tar directly to target: %s", opts.target.c_str());
  if (untar_direct(opts.tar, opts.target, log_msg) != 0) {
    log_msg("ERROR: Untar direct failed");
    log_msg("Rolling back...");
    if (restore_backup(opts.backupDir, opts.target) != 0)
      log_msg("ERROR: Rollback failed; the previous version stays in %s", opts.backupDir.c_str());
    else
      log_msg("Rollback OK");
    return false;
  }
  log_msg("Untar direct OK");
  if (!opts.cacheDir.empty() && versionUsableAsName(opts.newVersion)) {
    cacheArchive(opts.tar, opts.cacheDir, opts.newVersion);
  }
  return true;
}

}  // namespace

bool safeFolderPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (char c : path)
    if (c != '/') return true;
  return false;
}

int backup_directory(const std::string& target, const std::string& backup) {
  if (!makeDirs(parentOf(backup))) return -1;
  int rc = runTool("rm", {"-rf", "--", backup});
  if (rc != 0) return rc == -1 ? -1 : rc;
  return runTool("cp", {"-a", "--", target, backup});
}

int untar_direct(const std::string& archive, const std::string& target, UntarLogFn log) {
  std::string tar = systemTool("tar");
  if (tar.empty()) {
    if (log) log("  tar not found");
    return -1;
  }
  // Owners and set-id bits from the archive are never restored.
  std::vector<std::string> args = {"-x",     "-f",
                                    archive, "-C",
                                    target,  "--strip-components=1",
                                    "-m",    "--no-same-owner",
                                    "--no-same-permissions", "--no-overwrite-dir"};
  if (log) {
    std::string cmd = tar;
    for (const auto& a : args) cmd += " " + a;
    log("  cmd: %s", cmd.c_str());
  }
  int status = runProgram(tar, args);
  if (log) log("  tar exit code: %d", status);
  return status;
}

int restore_backup(const std::string& backup, const std::string& target) {
  int rc = runTool("rm", {"-rf", "--", target});
  if (rc != 0) return rc == -1 ? -1 : rc;
  // Same mode-preserving copy as the backup, so executables stay executable
  // and links stay links.
  return runTool("cp", {"-a", "--", backup, target});
}

void cacheArchive(const std::string& archive, const std::string& cacheDir, const std::string& version) {
  makeDirs(cacheDir);
  const std::string keep = version + ".tar";
  removeOldArchives(cacheDir, keep);
  std::string cached = cacheDir + "/" + keep;
  if (std::rename(archive.c_str(), cached.c_str()) == 0) {
    log_msg("Cached tar (move) -> %s", cached.c_str());
    return;
  }
  runTool("cp", {"--", archive, cached});
  log_msg("Cached tar (copy) -> %s", cached.c_str());
}

int runApply(const Options& opts, const std::string& selfPath) {
  log_msg("=== Apply mode ===");
  log_msg("Tar: %s", opts.tar.c_str());
  log_msg("Target: %s", opts.target.c_str());
  log_msg("Waiting for PID %ld to exit...", opts.pid);
  if (opts.pid > 0) {
    if (wait_for_process(opts.pid, 30) != 0) {
      log_msg("PID %ld still running after timeout, sending SIGKILL", opts.pid);
      kill_process(opts.pid);
      sleepMs(500);
    }
  }
  log_msg("Process exited, waiting 2000ms...");
  sleepMs(2000);

  if (!safeFolderPath(opts.target) || !safeFolderPath(opts.backupDir)) {
    log_msg("ERROR: Refusing target '%s' / backup folder '%s': absolute folders other than / are required",
            opts.target.c_str(), opts.backupDir.c_str());
    relaunch(opts.launch, false);
    return 1;
  }

  bool installed;
  if (canInstallDirectly(opts.target, opts.backupDir)) {
    installed = installArchive(opts);
  } else {
    // The installed helper (not this temporary copy, which the user could
    // change) does the file work with administrator rights; it launches
    // nothing, and this unprivileged side relaunches as the user.
    std::string installedHelper = opts.target + "/libexec/VarnelUpdateHelper";
    if (::access(installedHelper.c_str(), X_OK) != 0) installedHelper = selfPath;
    std::vector<std::string> args = {installedHelper, "--mode", "apply", "--tar", opts.tar, "--target",
                                     opts.target, "--backup-dir", opts.backupDir};
    auto add = [&](const char* name, const std::string& value) {
      if (!value.empty()) {
        args.push_back(name);
        args.push_back(value);
      }
    };
    add("--log-dir", opts.logDir);
    add("--new-version", opts.newVersion);
    add("--baseline-sha256", opts.baselineSha256);
    add("--result-sha256", opts.resultSha256);
    add("--cache-dir", opts.cacheDir);
    log_msg("Target not writable, elevating with pkexec: %s", installedHelper.c_str());
    int status = runProgramOnPath("pkexec", args);
    installed = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    log_msg("Elevated apply %s (status %d)", installed ? "succeeded" : "failed", status);
  }

  if (!installed) {
    relaunch(opts.launch, false);
    return 1;
  }
  if (!opts.launch.empty()) {
    log_msg("Success! Launching new version: %s", opts.launch.c_str());
    sleepMs(500);
    relaunch(opts.launch, true);
  }
  log_msg("=== Apply finished ===");
  return 0;
}

}  // namespace helper
