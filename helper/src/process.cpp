#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace helper {

namespace {

LaunchLogFn g_launch_log_fn = nullptr;

int pidfdOpen(long pid) { return static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0)); }

std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int spawnAndWait(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& dropEnv, bool searchPath) {
  auto argv = argvOf(program, args);
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    for (const auto& name : dropEnv) ::unsetenv(name.c_str());
    if (searchPath)
      ::execvp(program.c_str(), argv.data());
    else
      ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace

std::string systemTool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"}) {
    std::string path = std::string(dir) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

int runProgram(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& dropEnv) {
  if (program.empty() || program[0] != '/') return -1;
  return spawnAndWait(program, args, dropEnv, false);
}

int runProgramOnPath(const std::string& program, const std::vector<std::string>& args) {
  return spawnAndWait(program, args, {}, true);
}

void launch_set_log_callback(LaunchLogFn fn) { g_launch_log_fn = fn; }

int launch_process(const char* path, const char* argument) {
  if (g_launch_log_fn) g_launch_log_fn("Launch method: %s", "fork+exec");
  std::fprintf(stderr, "[UpdateHelper] Launch method: %s\n", "fork+exec");
  if (!path || !*path) return -1;
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::setsid();
    char* argv[3] = {const_cast<char*>(path), const_cast<char*>(argument), nullptr};
    ::execv(path, argv);
    ::_exit(1);
  }
  return 0;
}

int wait_for_process(long pid, int timeoutSeconds) {
  if (timeoutSeconds <= 0) return 1;
  int fd = pidfdOpen(pid);
  if (fd < 0) return errno == ESRCH ? 0 : 1;
  const int rounds = timeoutSeconds * 10;
  int result = 1;
  for (int i = 0; i < rounds; ++i) {
    struct pollfd p {fd, POLLIN, 0};
    int r = ::poll(&p, 1, 100);
    if (r > 0 && (p.revents & POLLIN)) {
      result = 0;
      break;
    }
  }
  ::close(fd);
  return result;
}

bool kill_process(long pid) {
  int fd = pidfdOpen(pid);
  if (fd < 0) return false;
  bool ok = ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
  ::close(fd);
  return ok;
}

}  // namespace helper
