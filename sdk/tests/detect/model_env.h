#pragma once

// Points the corner-model lookup at one test model for the life of a scope.

#include <cstdlib>
#include <string>

namespace scenes {

inline std::string testModel(const std::string& name) {
  std::string path = TEST_MODEL_DIR;
  path += '/';
  path += name;
  return path;
}

class ScopedModel {
 public:
  explicit ScopedModel(const std::string& path) {
    if (const char* old = std::getenv("FOLICA_DOCALIGNER_MODEL")) {
      had_ = true;
      old_ = old;
    }
    setenv("FOLICA_DOCALIGNER_MODEL", path.c_str(), 1);
  }
  ~ScopedModel() {
    if (had_) setenv("FOLICA_DOCALIGNER_MODEL", old_.c_str(), 1);
    else unsetenv("FOLICA_DOCALIGNER_MODEL");
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace scenes
