/*
 * Checks an ONNX session wrapper against small model files under TEST_MODEL_DIR: what it reports
 * about a model, what a run returns, how it fails and whether threads can share it. The value
 * checks on the basic model rest on one idea: a seeded blob goes through the session, and the same
 * convolution is recomputed by hand from that blob. A run takes name and blob pairs plus a list of
 * output names, and its results are matched by position in that list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/onnx_session.h"

namespace {

std::string model(const std::string& name) { return std::string(TEST_MODEL_DIR) + "/" + name; }

// A 1x3x4x4 blob whose values depend on `seed`.
cv::Mat inputBlob(float seed) {
  // With four dimensions the Mat has no usable rows or cols, so the blob is filled and read
  // through one flat float pointer; 1 * 3 * 4 * 4 gives the 48 values.
  int dims[] = {1, 3, 4, 4};
  cv::Mat blob(4, dims, CV_32F);
  auto* p = blob.ptr<float>();
  for (int i = 0; i < 48; ++i) p[i] = std::sin(seed + 0.37f * i);
  return blob;
}

// The basic model's convolution: channel 0 = 0.5a - b + 2c + 0.25,
// channel 1 = a + b + c - 1 for input planes a, b, c.
float expectedConv(const cv::Mat& blob, int channel, int pixel) {
  const float* p = blob.ptr<float>();
  // Planes lie one after another, 16 floats each: pixel 5 reads indices 5, 21 and 37.
  const float a = p[pixel], b = p[16 + pixel], c = p[32 + pixel];
  return channel == 0 ? 0.5f * a - b + 2.0f * c + 0.25f : a + b + c - 1.0f;
}

void expectBasicOutputs(const cv::Mat& in, const cv::Mat& z, const cv::Mat& y) {
  // The size checks come first because the loops index up to 1 * 16 + 15 = 31. A failed ASSERT
  // leaves only this helper; the calling test carries on.
  ASSERT_EQ(z.total(), 32u);
  ASSERT_EQ(y.total(), 32u);
  ASSERT_EQ(z.size[1], 2);
  for (int ch = 0; ch < 2; ++ch) {
    for (int i = 0; i < 16; ++i) {
      const float conv = expectedConv(in, ch, i);
      EXPECT_NEAR(z.ptr<float>()[ch * 16 + i], conv, 1e-5);
      // y is the sigmoid of z, so a convolution value of 0 must give 0.5.
      EXPECT_NEAR(y.ptr<float>()[ch * 16 + i], 1.0f / (1.0f + std::exp(-conv)), 1e-5);
    }
  }
}

}  // namespace

TEST(OnnxSession, SchemaAndMetadataComeFromTheFile) {
  folica::OnnxSession session(model("session_basic.onnx"));
  EXPECT_EQ(session.path(), model("session_basic.onnx"));
  ASSERT_EQ(session.inputs().size(), 1u);
  EXPECT_EQ(session.inputs()[0].name, "x");
  EXPECT_EQ(session.inputs()[0].elementType, 1);
  // The first dimension is reported as -1, though the runs below feed a blob with 1 there.
  EXPECT_EQ(session.inputs()[0].dims, (std::vector<int64_t>{-1, 3, 4, 4}));
  ASSERT_EQ(session.outputs().size(), 2u);
  EXPECT_EQ(session.outputs()[0].name, "y");
  EXPECT_EQ(session.outputs()[0].dims, (std::vector<int64_t>{-1, 2, 4, 4}));
  EXPECT_EQ(session.outputs()[1].name, "z");
  EXPECT_EQ(session.outputs()[1].dims, (std::vector<int64_t>{-1, 2, 4, 4}));
  EXPECT_EQ(session.metadata().at("author"), "leafwright-tests");
  EXPECT_EQ(session.metadata().at("classes"), "page,stamp");

  folica::OnnxSession heatmap(model("heatmap_dynamic_hw.onnx"));
  ASSERT_EQ(heatmap.inputs().size(), 1u);  // the weights are not inputs
  EXPECT_EQ(heatmap.inputs()[0].dims, (std::vector<int64_t>{1, 3, 256, 256}));
  EXPECT_EQ(heatmap.outputs()[0].dims, (std::vector<int64_t>{-1, 4, -1, -1}));
  EXPECT_TRUE(heatmap.metadata().empty());
}

TEST(OnnxSession, RunsByNamesAndReturnsOutputsInTheOrderAsked) {
  folica::OnnxSession session(model("session_basic.onnx"));
  const cv::Mat in = inputBlob(0.5f);
  auto out = session.run({{"x", in}}, {"z", "y"});
  ASSERT_EQ(out.size(), 2u);
  expectBasicOutputs(in, out[0], out[1]);

  auto reversed = session.run({{"x", in}}, {"y", "z"});
  ASSERT_EQ(reversed.size(), 2u);
  // The helper takes z before y, so the indices swap along with the requested order.
  expectBasicOutputs(in, reversed[1], reversed[0]);

  folica::OnnxSession two(model("session_two_inputs.onnx"));
  int dims[] = {1, 2, 2, 2};
  cv::Mat a(4, dims, CV_32F), b(4, dims, CV_32F);
  for (int i = 0; i < 8; ++i) {
    a.ptr<float>()[i] = static_cast<float>(i);
    // The factor 100 keeps the two contributions apart: at i = 3, a gives 3 and b gives 300, and
    // the sum must be 303.
    b.ptr<float>()[i] = 100.0f * static_cast<float>(i);
  }
  auto sum = two.run({{"b", b}, {"a", a}}, {"s"});
  ASSERT_EQ(sum.size(), 1u);
  ASSERT_EQ(sum[0].total(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(sum[0].ptr<float>()[i], 101.0f * i);
}

TEST(OnnxSession, UnusableFilesThrowWithTheirPath) {
  const auto dir = std::filesystem::temp_directory_path() / "folica_onnx_session_test";
  std::filesystem::create_directories(dir);
  const std::string empty = (dir / "empty.onnx").string();
  std::ofstream(empty, std::ios::binary).close();

  // The last entry is a directory, not a file.
  for (const std::string& path : {model("does_not_exist.onnx"), model("not_a_model.onnx"),
                                  model("truncated.onnx"), empty, std::string(TEST_MODEL_DIR)}) {
    SCOPED_TRACE(path);
    try {
      folica::OnnxSession session(path);
      ADD_FAILURE() << "loaded an unusable file";
    } catch (const std::runtime_error& e) {
      // Only a std::runtime_error is caught here; another exception type would escape the loop and
      // fail the test.
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(folica::OnnxSession(""), std::runtime_error);
  std::filesystem::remove_all(dir);
}

TEST(OnnxSession, BadRunsAndReleasedSessionsThrow) {
  folica::OnnxSession session(model("session_basic.onnx"));
  const cv::Mat in = inputBlob(1.0f);
  EXPECT_THROW(session.run({{"nope", in}}, {"y"}), std::runtime_error);
  EXPECT_THROW(session.run({{"x", in}}, {"nope"}), std::runtime_error);
  EXPECT_THROW(session.run({{"x", in}}, {}), std::runtime_error);
  EXPECT_THROW(session.run({{"x", cv::Mat()}}, {"y"}), std::runtime_error);
  // Only the channel count differs from the declared shape, 5 instead of 3.
  int wrong[] = {1, 5, 4, 4};
  EXPECT_THROW(session.run({{"x", cv::Mat(4, wrong, CV_32F, cv::Scalar(0))}}, {"y"}),
               std::runtime_error);

  // A failed run leaves the session usable.
  EXPECT_EQ(session.run({{"x", in}}, {"y"}).size(), 1u);
  EXPECT_FALSE(session.released());
  session.release();
  EXPECT_TRUE(session.released());
  EXPECT_THROW(session.run({{"x", in}}, {"y"}), std::runtime_error);
  session.release();  // twice is harmless
  EXPECT_EQ(session.inputs().size(), 1u);  // the schema stays readable
}

TEST(OnnxSession, ConcurrentRunsEachGetTheirOwnResults) {
  folica::OnnxSession session(model("session_basic.onnx"));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop changes it while threads run; the rest is shared by
    // reference and outlives them thanks to the joins below.
    threads.emplace_back([&, t] {
      for (int k = 0; k < 40; ++k) {
        // Seeds never repeat across threads: thread 1 uses 100 to 139, thread 2 uses 200 to 239. A
        // result delivered to the wrong thread therefore shows up as a mismatch.
        const cv::Mat in = inputBlob(static_cast<float>(t * 100 + k));
        auto out = session.run({{"x", in}}, {"z"});
        // The first 16 floats are channel 0 of z, the only channel compared here.
        for (int i = 0; i < 16; ++i)
          if (std::abs(out[0].ptr<float>()[i] - expectedConv(in, 0, i)) > 1e-4f) ++wrong;
      }
    });
  }
  // Joining first makes the count final before it is read.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}
