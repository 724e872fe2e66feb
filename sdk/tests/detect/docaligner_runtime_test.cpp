#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "imaging/docaligner.h"
#include "model_env.h"
#include "support/log_capture.h"

namespace da = folica::doc_aligner;
namespace fs = std::filesystem;
using scenes::ScopedModel;
using scenes::testModel;

namespace {

int countLines(const folica_test::LogCapture& log, const std::string& text) {
  int n = 0;
  for (const auto& l : log.lines()) n += l.message.find(text) != std::string::npos;
  return n;
}

fs::path freshDir(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("folica_docaligner_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

TEST(DocAlignerRuntime, SchemaChecksAndStatusTexts) {
  struct Case {
    const char* file;
    bool ok;
    std::string reason;
    std::string logLine;
  };
  const std::vector<Case> table = {
      {"heatmap_corners.onnx", true, "CPU-heatmap-model-ready",
       "model_loaded=1 provider=CPU input=img:1x3x256x256 output=heatmap:1x4x128x128 model_path=" +
           testModel("heatmap_corners.onnx") + " expected_asset_sha256=unverified-override"},
      {"heatmap_dynamic_hw.onnx", true, "CPU-heatmap-model-ready", "output=heatmap:1x4x-1x-1 "},
      {"heatmap_input512.onnx", false,
       "unsupported-DocAligner-heatmap-model-schema:input=img:1,3,512,512,:output=heatmap:1,4,128,128,",
       "model_loaded=0 provider=CPU model_path=" + testModel("heatmap_input512.onnx") + " reason=unsupported-"},
      {"heatmap_two_outputs.onnx", false, "expected-one-img-input-and-one-heatmap-output",
       "reason=expected-one-img-input-and-one-heatmap-output"},
      {"session_basic.onnx", false, "expected-one-img-input-and-one-heatmap-output", "model_loaded=0"},
      {"no_such_model.onnx", false, "model-file-missing", "reason=model-file-missing"},
      {"not_a_model.onnx", false, "not an ONNX model", "model_loaded=0"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.file);
    ScopedModel model(testModel(c.file));
    folica_test::LogCapture log;
    std::string reason;
    EXPECT_EQ(da::available(reason), c.ok);
    if (c.ok) EXPECT_EQ(reason, c.reason);
    else EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].tag, "DocAligner");
    EXPECT_EQ(log.lines()[0].level, c.ok ? FOLICA_LOG_INFO : FOLICA_LOG_WARNING);
    EXPECT_NE(log.lines()[0].message.find(c.logLine), std::string::npos) << log.lines()[0].message;
  }
}

TEST(DocAlignerRuntime, LoadsOncePerPathAndFileTime) {
  const fs::path dir = freshDir("cache");
  const fs::path file = dir / "model.onnx";
  ScopedModel model(file.string());
  folica_test::LogCapture log;
  std::string reason;
  EXPECT_FALSE(da::available(reason));
  EXPECT_FALSE(da::available(reason));
  EXPECT_EQ(reason, "model-file-missing");
  EXPECT_EQ(countLines(log, "model_loaded=0"), 1);  // the failure is remembered

  fs::copy_file(testModel("heatmap_corners.onnx"), file);
  EXPECT_TRUE(da::available(reason));
  EXPECT_TRUE(da::available(reason));
  EXPECT_EQ(countLines(log, "model_loaded=1"), 1);

  // Replacing the file (a new modification time) reloads it.
  fs::copy_file(testModel("heatmap_input512.onnx"), file, fs::copy_options::overwrite_existing);
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_FALSE(da::available(reason));
  EXPECT_NE(reason.find("1,3,512,512,"), std::string::npos);
  fs::remove_all(dir);
}

TEST(DocAlignerRuntime, KnownFileNamesLogTheirDigest) {
  EXPECT_TRUE(std::regex_match(da::expectedAssetDigest("/a/fastvit_sa24_h_e_bifpn_256_fp32.onnx"),
                               std::regex("[0-9a-f]{64}")));
  EXPECT_TRUE(std::regex_match(da::expectedAssetDigest("fastvit_t8_h_e_bifpn_256_fp32.onnx"), std::regex("[0-9a-f]{64}")));
  EXPECT_TRUE(std::regex_match(da::expectedAssetDigest("lcnet100_h_e_bifpn_256_fp32.onnx"), std::regex("[0-9a-f]{64}")));
  EXPECT_NE(da::expectedAssetDigest("fastvit_t8_h_e_bifpn_256_fp32.onnx"),
            da::expectedAssetDigest("lcnet100_h_e_bifpn_256_fp32.onnx"));
  EXPECT_EQ(da::expectedAssetDigest("/x/other.onnx"), "unverified-override");

  std::string reason;
  EXPECT_FALSE(da::prepareRuntime(reason));
  EXPECT_EQ(reason, "shared-Windows-runtime-not-enabled");
}

TEST(DocAlignerRuntime, ModelFileSearchOrder) {
  const std::string file = da::kDefaultModelFile;
  const fs::path data = freshDir("data");
  const fs::path module = da::moduleDirectory();
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(fs::canonical(module), fs::canonical("/proc/self/exe").parent_path());
  unsetenv("FOLICA_DOCALIGNER_MODEL");
  folica::setDataDirectory(data.string());

  // Nothing anywhere: the first place looked at, unchanged.
  EXPECT_EQ(da::modelPath(), (data / "Resources" / "document-models" / file).string());
  folica::setDataDirectory("");
  EXPECT_EQ(da::modelPath(), (module / "Resources" / "document-models" / file).string());

  // The library folder's second place is found after both data-folder places.
  const fs::path inModule = module / "document-models" / file;
  fs::create_directories(inModule.parent_path());
  fs::copy_file(testModel("heatmap_corners.onnx"), inModule, fs::copy_options::overwrite_existing);
  folica::setDataDirectory(data.string());
  EXPECT_EQ(da::modelPath(), inModule.string());

  // The data folder comes first.
  const fs::path inData = data / "document-models" / file;
  fs::create_directories(inData.parent_path());
  fs::copy_file(testModel("heatmap_corners.onnx"), inData);
  EXPECT_EQ(da::modelPath(), inData.string());
  std::string reason;
  folica_test::LogCapture log;
  EXPECT_TRUE(da::available(reason));
  EXPECT_TRUE(log.contains("expected_asset_sha256=" + da::expectedAssetDigest(file)));

  {
    // An empty variable means no override.
    ScopedModel empty("");
    EXPECT_EQ(da::modelPath(), inData.string());
  }
  {
    // A set variable wins even when it names nothing, made absolute.
    ScopedModel relative("some/where.onnx");
    EXPECT_EQ(da::modelPath(), (fs::current_path() / "some/where.onnx").string());
    EXPECT_FALSE(da::available(reason));
    EXPECT_EQ(reason, "model-file-missing");
  }
  fs::remove_all(module / "document-models");
  folica::setDataDirectory("");
  fs::remove_all(data);
}
