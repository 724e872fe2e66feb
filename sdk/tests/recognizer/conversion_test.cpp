#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "common/onnx_session.h"

namespace {

std::string fixture(const std::string& name) { return std::string(TEST_MODEL_DIR) + "/" + name; }

cv::Mat readFloats(const std::string& path, std::vector<int> shape) {
  cv::Mat m(static_cast<int>(shape.size()), shape.data(), CV_32F);
  std::ifstream in(path, std::ios::binary);
  in.read(reinterpret_cast<char*>(m.ptr<float>()), static_cast<std::streamsize>(m.total() * sizeof(float)));
  if (!in) throw std::runtime_error("cannot read " + path);
  return m;
}

}  // namespace

// The exported graph (Shape chains into Reshape, a spelled-out layer norm,
// 1-D scale, shift and bias constants) is what OpenCV 4.6 cannot run.
TEST(RecognizerConversion, ExportedGraphIsRefused) {
  EXPECT_ANY_THROW({
    folica::OnnxSession exported(fixture("exported.onnx"));
    exported.run({{"x", readFloats(fixture("input-40.f32"), {1, 3, 8, 40})}}, {"y"});
  });
}

// One converted file serves every width: the session imports it again for
// each new input width and the outputs equal the exported model's maths.
TEST(RecognizerConversion, ConvertedGraphMatchesTheReferenceAtEveryWidth) {
  folica::OnnxSession converted(fixture("converted.onnx"));
  ASSERT_EQ(converted.inputs().size(), 1u);
  EXPECT_EQ(converted.inputs()[0].dims, (std::vector<int64_t>{1, 3, 8, -1})) << "one row, free width";
  EXPECT_EQ(converted.metadata().at("character"), "a\nb\nc\nd");
  for (int width : {56, 40, 124, 56}) {
    SCOPED_TRACE(width);
    const cv::Mat input = readFloats(fixture("input-" + std::to_string(width) + ".f32"), {1, 3, 8, width});
    const cv::Mat expected = readFloats(fixture("expected-" + std::to_string(width) + ".f32"), {1, width / 4, 6});
    const std::vector<cv::Mat> out = converted.run({{"x", input}}, {"y"});
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].dims, 3);
    ASSERT_EQ(out[0].size[1], width / 4);
    ASSERT_EQ(out[0].size[2], 6);
    EXPECT_LE(cv::norm(out[0].reshape(1, 1), expected.reshape(1, 1), cv::NORM_INF), 1e-5);
  }
}

// A shape the declaration fixes (batch 1, three channels) is refused rather
// than imported with a wrong dimension.
TEST(RecognizerConversion, InputOutsideTheDeclaredShapeIsRefused) {
  folica::OnnxSession converted(fixture("converted.onnx"));
  const int two[] = {2, 3, 8, 40};
  EXPECT_THROW(converted.run({{"x", cv::Mat(4, two, CV_32F, cv::Scalar(0))}}, {"y"}), std::runtime_error);
  const int wrongHeight[] = {1, 3, 9, 40};
  EXPECT_THROW(converted.run({{"x", cv::Mat(4, wrongHeight, CV_32F, cv::Scalar(0))}}, {"y"}), std::runtime_error);
}
