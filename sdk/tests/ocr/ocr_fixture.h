#pragma once

// Shared set-up of the OCR tests: a clean engine per test, temporary model
// folders and images made from matrices.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/image.h"
#include "common/log.h"
#include "ocr/ocr_engine.h"

namespace folica_test {

namespace fs = std::filesystem;

inline const std::string kTessdata = folica::kPlatformTessdata;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "leafwright-ocr-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Links a Debian model into `folder` (no copy: the files are large).
inline void linkModel(const fs::path& folder, const std::string& code) {
  fs::create_directories(folder);
  fs::create_symlink(fs::path(kTessdata) / (code + ".traineddata"), folder / (code + ".traineddata"));
}

inline void writeFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + file.string());
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class OcrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folica::shutdownOCREngine();
    folica::setDataDirectory("");
    unsetenv("TESSDATA_PREFIX");
  }
  void TearDown() override {
    folica::shutdownOCREngine();
    folica::setDataDirectory("");
    unsetenv("TESSDATA_PREFIX");
  }
};

inline folica::ImagePtr imageOf(const cv::Mat& m) {
  const int format = m.channels() == 1 ? FOLICA_PIXEL_GRAY8 : m.channels() == 3 ? FOLICA_PIXEL_BGR : FOLICA_PIXEL_BGRA;
  return folica::ImagePtr(folica::wrapImage(m.clone(), format));
}

}  // namespace folica_test
