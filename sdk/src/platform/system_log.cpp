#include "platform/system_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace folica {

namespace {
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const std::string&)>& sinkRef() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
}  // namespace

void systemLog(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return;
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (sinkRef())
    sinkRef()(buffer);
  else
    std::fprintf(stderr, "folica: %s\n", buffer);
}

void setSystemLogSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  sinkRef() = std::move(sink);
}

}  // namespace folica
