#include "imaging/color_model_lookup.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "common/log.h"

namespace folica::document_effect {

namespace fs = std::filesystem;

namespace {

const char* nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return (value != nullptr && value[0] != '\0') ? value : nullptr;
}

fs::path moduleDirectory() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&moduleDirectory), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    return {};
  }
  return fs::path(info.dli_fname).parent_path();
}

fs::path executableDirectory() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path();
}

}  // namespace

fs::path resourceFile(const char* fileName) {
  if (fileName == nullptr) return {};
  std::vector<fs::path> roots;
  const std::string data = folica::dataDirectory();
  if (!data.empty()) roots.emplace_back(data);
  if (const char* dir = nonEmptyEnv("VARNEL_BOOKSCAN_MODEL_DIR")) roots.emplace_back(dir);
  roots.push_back(moduleDirectory());
  roots.push_back(executableDirectory());

  static const char* const kSubFolders[] = {"", "bookscan-models", "Resources/bookscan-models",
                                            "fo_data/models"};
  for (const fs::path& root : roots) {
    fs::path level = root;
    for (int depth = 0; depth < 6; ++depth) {
      if (level.empty()) break;
      for (const char* sub : kSubFolders) {
        const fs::path candidate = (sub[0] == '\0' ? level : level / sub) / fileName;
        std::error_code ec;
        if (fs::status(candidate, ec).type() == fs::file_type::regular) return candidate;
      }
      fs::path parent = level.parent_path();
      if (parent == level) break;
      level = parent;
    }
  }
  return {};
}

fs::path sealModelPath() {
  if (const char* path = nonEmptyEnv("FOLICA_SEAL_MODEL")) return fs::path(path);
  if (const char* path = nonEmptyEnv("VARNEL_BOOKSCAN_SEAL_MODEL")) return fs::path(path);
  return resourceFile("seal_detector.onnx");
}

fs::path bookModelDirectory() {
  if (const char* path = nonEmptyEnv("FOLICA_BOOKSCAN_MODELS")) return fs::path(path);
  if (const char* path = nonEmptyEnv("VARNEL_BOOKSCAN_MODEL_DIR")) return fs::path(path);
  return resourceFile("bundle.json").parent_path();
}

}  // namespace folica::document_effect
