#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "common/log.h"
#include "folica/folica_core.h"

namespace {

// Two independent atomics: a change while another thread logs may pair the
// old callback with the new user pointer, which the host avoids by installing
// the callback before starting the library.
std::atomic<folica_log_callback> g_callback{nullptr};
std::atomic<void*> g_user{nullptr};

std::mutex& dataDirectoryMutex() {
  static std::mutex m;
  return m;
}
std::string& dataDirectoryValue() {
  static std::string value;
  return value;
}

}  // namespace

extern "C" {

void folica_log_set_callback(folica_log_callback callback, void* user) {
  g_user.store(user, std::memory_order_release);
  g_callback.store(callback, std::memory_order_release);
}

void folica_log_emit(folica_log_level level, const char* tag, const char* format, ...) {
  folica_log_callback cb = g_callback.load(std::memory_order_acquire);
  if (!cb) return;
  char buffer[1024];
  buffer[0] = '\0';
  if (format) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) buffer[0] = '\0';
  }
  cb(level, tag ? tag : "", buffer, g_user.load(std::memory_order_acquire));
}

FOLICA_API int folica_get_version(char* buffer, int size) {
  if (!buffer) return FOLICA_ERR_INVALID_ARGUMENT;
  if (size < 6) return FOLICA_ERR_BUFFER_TOO_SMALL;
  char text[256];
  int n = std::snprintf(text, sizeof text, "FOLICA Version: %s, Platform: %s, Architecture: %s",
                        folica::kLibraryVersion, folica::kPlatformName, folica::kArchitectureName);
  if (n < 0 || n >= static_cast<int>(sizeof text)) return FOLICA_ERR_INVALID_ARGUMENT;
  if (n >= size) return FOLICA_ERR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, text, static_cast<size_t>(n) + 1);
  return FOLICA_OK;
}

FOLICA_API void folica_set_log_callback(folica_log_callback callback, void* user) {
  folica_log_set_callback(callback, user);
}

FOLICA_API int folica_set_data_directory(const char* path) {
  try {
    folica::setDataDirectory(path ? std::string(path) : std::string());
  } catch (...) {
    // Only allocation can fail here; the old folder stays in force.
    folica_log_emit(FOLICA_LOG_ERROR, "core", "[folica_set_data_directory] out of memory");
    return FOLICA_OK;
  }
  folica_log_emit(FOLICA_LOG_INFO, "core", "[folica_set_data_directory] %s", path ? path : "(default)");
  return FOLICA_OK;
}

}  // extern "C"

namespace folica {

void setDataDirectory(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
  std::lock_guard<std::mutex> lock(dataDirectoryMutex());
  dataDirectoryValue() = std::move(trimmed);
}

std::string dataDirectory() {
  std::lock_guard<std::mutex> lock(dataDirectoryMutex());
  return dataDirectoryValue();
}

}  // namespace folica
