#pragma once

// Collects the library's log lines during a test.

#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"

namespace folica_test {

struct LogLine {
  int level;
  std::string tag;
  std::string message;
};

class LogCapture {
 public:
  LogCapture() { folica_set_log_callback(&LogCapture::callback, this); }
  ~LogCapture() { folica_set_log_callback(nullptr, nullptr); }

  std::vector<LogLine> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool contains(const std::string& text) const {
    for (const auto& l : lines())
      if (l.message.find(text) != std::string::npos) return true;
    return false;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  static void callback(folica_log_level level, const char* tag, const char* message, void* user) {
    auto* self = static_cast<LogCapture*>(user);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->lines_.push_back({level, tag, message});
  }
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace folica_test
