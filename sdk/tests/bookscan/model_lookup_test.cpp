#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/log.h"
#include "imaging/color_model_lookup.h"

namespace fs = std::filesystem;
namespace effect = folica::document_effect;

namespace {

class ModelLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("leafwright-lookup-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    for (const char* v : {"FOLICA_SEAL_MODEL", "VARNEL_BOOKSCAN_SEAL_MODEL", "FOLICA_BOOKSCAN_MODELS",
                          "VARNEL_BOOKSCAN_MODEL_DIR"}) {
      unsetenv(v);
    }
    folica::setDataDirectory("");
  }
  void TearDown() override {
    folica::setDataDirectory("");
    unsetenv("VARNEL_BOOKSCAN_MODEL_DIR");
    unsetenv("FOLICA_SEAL_MODEL");
    unsetenv("VARNEL_BOOKSCAN_SEAL_MODEL");
    unsetenv("FOLICA_BOOKSCAN_MODELS");
    fs::remove_all(root_);
  }
  fs::path touch(const fs::path& relative) {
    const fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    return p;
  }
  fs::path root_;
};

}  // namespace

TEST_F(ModelLookupTest, NothingConfiguredFindsNothing) {
  EXPECT_TRUE(effect::resourceFile("leafwright_absent_model.onnx").empty());
  EXPECT_TRUE(effect::resourceFile("seal_detector.onnx").empty());
  EXPECT_TRUE(effect::sealModelPath().empty());
  EXPECT_TRUE(effect::bookModelDirectory().empty());
}

TEST_F(ModelLookupTest, DataFolderWinsAndSubFoldersKeepTheirOrder) {
  touch("data/fo_data/models/m.onnx");
  touch("env/m.onnx");
  folica::setDataDirectory((root_ / "data").string());
  setenv("VARNEL_BOOKSCAN_MODEL_DIR", (root_ / "env").c_str(), 1);
  EXPECT_EQ(effect::resourceFile("m.onnx"), root_ / "data/fo_data/models/m.onnx");
  touch("data/Resources/bookscan-models/m.onnx");
  EXPECT_EQ(effect::resourceFile("m.onnx"), root_ / "data/Resources/bookscan-models/m.onnx");
  touch("data/bookscan-models/m.onnx");
  EXPECT_EQ(effect::resourceFile("m.onnx"), root_ / "data/bookscan-models/m.onnx");
  touch("data/m.onnx");
  EXPECT_EQ(effect::resourceFile("m.onnx"), root_ / "data/m.onnx");
}

TEST_F(ModelLookupTest, DirectoriesAreNotFilesAndAncestorsStopAtFive) {
  fs::create_directories(root_ / "env/m.onnx");
  touch("env/bookscan-models/m.onnx");
  setenv("VARNEL_BOOKSCAN_MODEL_DIR", (root_ / "env").c_str(), 1);
  EXPECT_EQ(effect::resourceFile("m.onnx"), root_ / "env/bookscan-models/m.onnx");

  touch("far.onnx");
  fs::create_directories(root_ / "a/b/c/d/e/f");
  setenv("VARNEL_BOOKSCAN_MODEL_DIR", (root_ / "a/b/c/d/e").c_str(), 1);
  EXPECT_EQ(effect::resourceFile("far.onnx"), root_ / "far.onnx");  // five levels up
  setenv("VARNEL_BOOKSCAN_MODEL_DIR", (root_ / "a/b/c/d/e/f").c_str(), 1);
  EXPECT_TRUE(effect::resourceFile("far.onnx").empty());  // six levels up
}

TEST_F(ModelLookupTest, EnvironmentNamesModelsOutright) {
  setenv("FOLICA_SEAL_MODEL", "/no/such/seal.onnx", 1);
  setenv("VARNEL_BOOKSCAN_SEAL_MODEL", "/other.onnx", 1);
  EXPECT_EQ(effect::sealModelPath(), fs::path("/no/such/seal.onnx"));
  setenv("FOLICA_SEAL_MODEL", "", 1);  // empty counts as unset
  EXPECT_EQ(effect::sealModelPath(), fs::path("/other.onnx"));

  touch("models/bundle.json");
  touch("models/seal_detector.onnx");
  unsetenv("VARNEL_BOOKSCAN_SEAL_MODEL");
  unsetenv("FOLICA_SEAL_MODEL");
  setenv("VARNEL_BOOKSCAN_MODEL_DIR", (root_ / "models").c_str(), 1);
  EXPECT_EQ(effect::sealModelPath(), root_ / "models/seal_detector.onnx");
  EXPECT_EQ(effect::bookModelDirectory(), root_ / "models");
  setenv("FOLICA_BOOKSCAN_MODELS", "/elsewhere", 1);
  EXPECT_EQ(effect::bookModelDirectory(), fs::path("/elsewhere"));
  unsetenv("FOLICA_BOOKSCAN_MODELS");
  unsetenv("VARNEL_BOOKSCAN_MODEL_DIR");
  folica::setDataDirectory((root_ / "models").string());
  EXPECT_EQ(effect::bookModelDirectory(), root_ / "models");
}
