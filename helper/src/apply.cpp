#include "apply.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "log.h"
#include "prepare.h"
#include "process.h"
#include "tar_check.h"
#include "unique_fd.h"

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

// Writable for the current user: the target itself and its parent, which
// holds the helper's work folder and is rewritten by a rollback.
bool canInstallDirectly(const std::string& target) {
  if (::geteuid() == 0) return true;
  return ::access(target.c_str(), W_OK) == 0 && ::access(parentOf(target).c_str(), W_OK) == 0;
}

void relaunch(const std::string& launch, bool success) {
  if (launch.empty()) return;
  launch_process(launch.c_str(), success ? "--update-success" : "--update-failed");
}

std::string baseName(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

int openFolder(int at, const char* name) {
  return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Journal states, in the order an update passes them. Only "installing"
// means the installation may be half changed.
constexpr const char* kJournalStarted = "started";
constexpr const char* kJournalInstalling = "installing";
constexpr const char* kJournalDone = "done";

bool writeJournal(int workFd, const char* state) {
  Fd out(::openat(workFd, "journal.new", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return false;
  std::string text = std::string("leafwright-update-journal 1\n") + state + "\n";
  if (::write(out.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(out.get()) != 0)
    return false;
  return ::renameat(workFd, "journal.new", workFd, "journal") == 0 && ::fsync(workFd) == 0;
}

std::string readJournal(int workFd) {
  Fd in(::openat(workFd, "journal", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.get() < 0) return {};
  char buf[128] = {};
  ssize_t n = ::read(in.get(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string text(buf, static_cast<size_t>(n));
  size_t nl = text.find('\n');
  if (nl == std::string::npos || text.substr(0, nl) != "leafwright-update-journal 1") return {};
  std::string state = text.substr(nl + 1);
  while (!state.empty() && state.back() == '\n') state.pop_back();
  return state;
}

bool removeTree(const std::string& path) { return runTool("rm", {"-rf", "--", path}) == 0; }

// The helper's own folder beside the installation: created by it, 0700, so
// no other user can change the archive copy, the backup or the journal.
bool trustedWorkFolder(const std::string& work) {
  struct stat st {};
  return ::lstat(work.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Moves everything below `from` into `to`: folders are merged, files and
// links replace what is there. A link or file of the installation where the
// new version has a folder is replaced, never followed.
std::string mergeInto(int fromFd, int toFd, const std::string& rel) {
  std::vector<std::string> names;
  {
    int dup = ::fcntl(fromFd, F_DUPFD_CLOEXEC, 0);
    DIR* d = dup >= 0 ? ::fdopendir(dup) : nullptr;
    if (!d) {
      if (dup >= 0) ::close(dup);
      return "cannot list " + rel;
    }
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  for (const auto& name : names) {
    const std::string path = rel.empty() ? name : rel + "/" + name;
    struct stat src {}, dst {};
    if (::fstatat(fromFd, name.c_str(), &src, AT_SYMLINK_NOFOLLOW) != 0) return "cannot read " + path;
    const bool present = ::fstatat(toFd, name.c_str(), &dst, AT_SYMLINK_NOFOLLOW) == 0;
    if (S_ISDIR(src.st_mode) && present) {
      if (S_ISDIR(dst.st_mode)) {
        Fd from(openFolder(fromFd, name.c_str())), to(openFolder(toFd, name.c_str()));
        if (from.get() < 0 || to.get() < 0) return "cannot open " + path;
        std::string error = mergeInto(from.get(), to.get(), path);
        if (!error.empty()) return error;
        continue;
      }
      if (::unlinkat(toFd, name.c_str(), 0) != 0) return "cannot replace " + path + ": " + std::strerror(errno);
    }
    if (::renameat(fromFd, name.c_str(), toFd, name.c_str()) != 0)
      return "cannot move " + path + " into place: " + std::strerror(errno);
  }
  return {};
}

// Finishes what an interrupted run left in the work folder: an update that
// had begun to change the installation is rolled back from the backup;
// anything else only leaves the work folder to remove. False when the
// installation could not be brought back to a whole version.
bool recoverInterrupted(const std::string& target, const std::string& work) {
  struct stat st {};
  if (::lstat(work.c_str(), &st) != 0) return errno == ENOENT;
  if (!trustedWorkFolder(work)) {
    log_msg("ERROR: %s is not the helper's own folder; remove it to update", work.c_str());
    return false;
  }
  Fd workFd(::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Another helper may be at work on the same installation.
  if (workFd.get() < 0 || ::flock(workFd.get(), LOCK_EX) != 0) return false;
  struct stat now {}, held {};
  if (::lstat(work.c_str(), &now) != 0 || ::fstat(workFd.get(), &held) != 0 || now.st_ino != held.st_ino ||
      now.st_dev != held.st_dev)
    return true;  // finished by the other helper meanwhile
  const std::string state = readJournal(workFd.get());
  if (state == kJournalInstalling) {
    log_msg("Interrupted update found in %s; rolling back", work.c_str());
    if (restore_backup(work + "/backup", target) != 0) {
      log_msg("ERROR: Rollback failed; the previous version stays in %s/backup", work.c_str());
      return false;
    }
    log_msg("Rollback OK");
    std::printf("[RECOVERY] rolled-back\n");
    std::fflush(stdout);
  } else {
    log_msg("Removing the work folder of an earlier update (%s)", state.empty() ? "no journal" : state.c_str());
  }
  return removeTree(work);
}

// Copies the archive into the work folder, refusing anything but a regular
// file; the copy is what gets verified and installed.
bool copyArchive(const std::string& from, int workFd) {
  Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Fd out(::openat(workFd, "archive.tar", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (out.get() < 0) return false;
  std::vector<char> buffer(262144);
  while (true) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out.get(), buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
  return ::fsync(out.get()) == 0;
}

// The file work of the phase: copy and verify, back up, extract, move into
// place, verify, roll back, cache. Returns true when the new version is
// installed.
bool installArchive(const Options& opts, const std::string& target) {
  const std::string work = workFolderFor(target);
  if (!recoverInterrupted(target, work)) return false;
  if (::mkdir(work.c_str(), 0700) != 0 || !trustedWorkFolder(work)) {
    log_msg("ERROR: Cannot create the work folder %s: %s", work.c_str(), std::strerror(errno));
    return false;
  }
  Fd workFd(::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (workFd.get() < 0 || ::flock(workFd.get(), LOCK_EX) != 0 || !writeJournal(workFd.get(), kJournalStarted)) {
    log_msg("ERROR: Cannot use the work folder %s", work.c_str());
    return false;
  }
  auto fail = [&](bool keepWork = false) {
    if (!keepWork) removeTree(work);
    return false;
  };

  if (!copyArchive(opts.tar, workFd.get())) {
    log_msg("ERROR: Cannot copy the archive %s: %s", opts.tar.c_str(), std::strerror(errno));
    return fail();
  }
  const std::string archivePath = work + "/archive.tar";
  Fd archive(::openat(workFd.get(), "archive.tar", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  std::string expected = !opts.baselineSha256.empty() ? opts.baselineSha256 : opts.resultSha256;
  if (!expected.empty()) {
    uint8_t want[32] = {}, have[32] = {};
    bool parsed = parseHexDigest(expected, want);
    sha256_fd(archive.get(), have);
    if (!parsed || std::memcmp(want, have, 32) != 0) {
      log_msg("ERROR: Archive SHA-256 mismatch (expected %s, actual %s)", expected.c_str(), toHex(have).c_str());
      return fail();
    }
    log_msg("Archive SHA-256 OK");
  }
  std::vector<TarEntry> entries;
  std::string reason = readUpdateArchive(archive.get(), &entries);
  if (!reason.empty()) {
    log_msg("ERROR: Archive refused: %s", reason.c_str());
    return fail();
  }

  const std::string backup = work + "/backup";
  log_msg("Backing up %s -> %s", target.c_str(), backup.c_str());
  if (backup_directory(target, backup) != 0) {
    log_msg("ERROR: Backup failed");
    return fail();
  }
  log_msg("Backup OK");
  log_msg("Extracting tar directly to target: %s", target.c_str());
  if (::mkdirat(workFd.get(), "stage", 0700) != 0) return fail();
  Fd stage(openFolder(workFd.get(), "stage"));
  Fd targetFd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (stage.get() < 0 || targetFd.get() < 0) {
    log_msg("ERROR: Cannot open %s", stage.get() < 0 ? "the staging folder" : target.c_str());
    return fail();
  }
  std::string error = extractUpdateArchive(archive.get(), entries, stage.get());
  if (!error.empty()) {
    log_msg("ERROR: Untar direct failed: %s", error.c_str());
    return fail();
  }
  // From here on the installation changes; an interruption is rolled back
  // at the next start of the helper or the program.
  if (!writeJournal(workFd.get(), kJournalInstalling)) {
    log_msg("ERROR: Cannot write the update journal");
    return fail();
  }
  error = mergeInto(stage.get(), targetFd.get(), "");
  if (error.empty() && ::syncfs(targetFd.get()) != 0) error = std::string("cannot flush: ") + std::strerror(errno);
  if (error.empty()) error = verifyExtracted(archive.get(), entries, targetFd.get());
  if (!error.empty()) {
    log_msg("ERROR: Untar direct failed: %s", error.c_str());
    log_msg("Rolling back...");
    if (restore_backup(backup, target) != 0) {
      log_msg("ERROR: Rollback failed; the previous version stays in %s", backup.c_str());
      return fail(true);
    }
    log_msg("Rollback OK");
    return fail();
  }
  log_msg("Untar direct OK");
  writeJournal(workFd.get(), kJournalDone);
  if (!opts.cacheDir.empty() && versionUsableAsName(opts.newVersion)) {
    cacheArchive(archivePath, opts.cacheDir, opts.newVersion);
    ::unlink(opts.tar.c_str());
  }
  // The new version is verified in place: the backup has served.
  removeTree(work);
  return true;
}

// The installation folder itself, not a link to it: a link would be backed
// up and restored as the link only. A folder removed by an interrupted
// rollback still resolves through its parent.
std::string resolveTarget(const std::string& target) {
  char buf[PATH_MAX];
  if (::realpath(target.c_str(), buf)) return buf;
  std::string path = target;
  char link[PATH_MAX];
  ssize_t n = ::readlink(target.c_str(), link, sizeof link - 1);
  if (n > 0) {
    link[n] = '\0';
    path = link[0] == '/' ? std::string(link) : parentOf(target) + "/" + link;
  }
  if (::realpath(parentOf(path).c_str(), buf)) return std::string(buf) + "/" + baseName(path);
  return target;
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
  // The cache belongs to the user; an elevated helper hands its file over.
  const long uid = invokingUid();
  if (std::rename(archive.c_str(), cached.c_str()) == 0) {
    if (uid >= 0 && ::lchown(cached.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(-1)) != 0) {
    }
    log_msg("Cached tar (move) -> %s", cached.c_str());
    return;
  }
  runTool("cp", {"--", archive, cached});
  if (uid >= 0 && ::lchown(cached.c_str(), static_cast<uid_t>(uid), static_cast<gid_t>(-1)) != 0) {
  }
  log_msg("Cached tar (copy) -> %s", cached.c_str());
}

std::string workFolderFor(const std::string& target) {
  return parentOf(target) + "/." + baseName(target) + ".update";
}

// Runs `mode` of the installed helper through pkexec (the target is not
// writable for this user); true when it ended with exit code 0.
static bool runElevated(const Options& opts, const std::string& selfPath, const std::string& mode) {
  // The installed helper (not this temporary copy, which the user could
  // change) does the file work with administrator rights; it launches
  // nothing, and this unprivileged side relaunches as the user.
  std::string installedHelper = opts.target + "/libexec/VarnelUpdateHelper";
  if (::access(installedHelper.c_str(), X_OK) != 0) installedHelper = selfPath;
  std::vector<std::string> args = {installedHelper, "--mode", mode, "--target", opts.target};
  auto add = [&](const char* name, const std::string& value) {
    if (!value.empty()) {
      args.push_back(name);
      args.push_back(value);
    }
  };
  if (mode == "apply") {
    add("--tar", opts.tar);
    add("--backup-dir", opts.backupDir);
  }
  add("--log-dir", opts.logDir);
  if (mode == "apply") {
    add("--new-version", opts.newVersion);
    add("--baseline-sha256", opts.baselineSha256);
    add("--result-sha256", opts.resultSha256);
    add("--cache-dir", opts.cacheDir);
  }
  log_msg("Target not writable, elevating with pkexec: %s", installedHelper.c_str());
  int status = runProgramOnPath("pkexec", args);
  const bool ok = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  log_msg("Elevated %s %s (status %d)", mode.c_str(), ok ? "succeeded" : "failed", status);
  return ok;
}

int runRecover(const Options& opts, const std::string& selfPath) {
  log_msg("=== Recover mode ===");
  if (!safeFolderPath(opts.target)) {
    log_msg("ERROR: Refusing target '%s': an absolute folder other than / is required", opts.target.c_str());
    return 1;
  }
  const std::string target = resolveTarget(opts.target);
  const std::string work = workFolderFor(target);
  struct stat st {};
  if (::lstat(work.c_str(), &st) != 0) {
    log_msg("No interrupted update for %s", target.c_str());
    return 0;
  }
  bool ok = canInstallDirectly(target) ? recoverInterrupted(target, work) : runElevated(opts, selfPath, "recover");
  return ok ? 0 : 1;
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

  const std::string target = resolveTarget(opts.target);
  if (target != opts.target) log_msg("Target resolves to %s", target.c_str());
  const bool installed =
      canInstallDirectly(target) ? installArchive(opts, target) : runElevated(opts, selfPath, "apply");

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
