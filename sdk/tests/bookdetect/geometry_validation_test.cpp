// The geometry gate: every message, the first failure only.

#include <gtest/gtest.h>

#include <functional>

#include "varnel/bookscan/book_pipeline.h"

using namespace varnel::bookscan;

namespace {

const cv::Size kImage(200, 100);

std::vector<cv::Point2f> line(cv::Point2f a, cv::Point2f b, int n) {
  std::vector<cv::Point2f> out;
  for (int i = 0; i < n; ++i) out.push_back(a + (b - a) * (static_cast<float>(i) / (n - 1)));
  return out;
}

PageGeometry validPage() {
  PageGeometry p;
  p.corners = {cv::Point2f(10, 10), cv::Point2f(90, 10), cv::Point2f(90, 90), cv::Point2f(10, 90)};
  p.outline = {p.corners.begin(), p.corners.end()};
  p.outputSize = {80, 80};
  for (int k = 0; k < 4; ++k) p.edges[k] = line(p.corners[k], p.corners[(k + 1) % 4], 5);
  return p;
}

DetectionResult validDetection() {
  DetectionResult d;
  d.ok = true;
  d.sourceSize = kImage;
  d.pages = {validPage()};
  return d;
}

}  // namespace

TEST(GeometryValidation, EveryCheckAndItsMessage) {
  const std::string kMissing = "Missing page geometry or source image dimensions do not match.";
  const std::string kOutput = "Invalid page output dimensions.";
  const std::string kCorners = "Page control points are outside the source image.";
  const std::string kQuad = "Page control points must form a clockwise, non-crossing quadrilateral.";
  const std::string kVertices = "Invalid page outline vertex count.";
  const std::string kOutline = "Page outline is outside the source image.";
  const std::string kArea = "Page outline has no usable area.";
  const std::string kTogether = "Analysis inner edge index and curve must be supplied together.";
  const std::string kSchema = "Invalid analysis inner edge schema.";
  const std::string kShared = "Analysis and physical inner edges must share their visible endpoints.";
  const std::string kLeaves = "Analysis inner edge leaves the original source image.";
  const std::string kAllFour = "All four physical boundaries must be supplied together.";
  const std::string kJunction = "Physical boundaries must have shared adjacent endpoints.";
  const std::string kBoundary = "Physical boundary is outside the source image.";
  using Edit = std::function<void(DetectionResult&)>;
  const auto page = [](const std::function<void(PageGeometry&)>& f) -> Edit {
    return [f](DetectionResult& d) { f(d.pages[0]); };
  };
  const struct {
    const char* name;
    Edit edit;
    std::string expected;  // empty = valid
  } cases[] = {
      {"valid", [](DetectionResult&) {}, ""},
      {"not ok", [](DetectionResult& d) { d.ok = false; }, kMissing},
      {"three pages", [](DetectionResult& d) { d.pages.resize(3, d.pages[0]); }, kMissing},
      {"no pages", [](DetectionResult& d) { d.pages.clear(); }, kMissing},
      {"size off by one", [](DetectionResult& d) { d.sourceSize.width += 1; }, kMissing},
      {"output 1 wide", page([](PageGeometry& p) { p.outputSize.width = 1; }), kOutput},
      {"corner at W-1", page([](PageGeometry& p) {
         p.corners[1].x = p.corners[2].x = 199.0f;
         p.edges = {};
       }), ""},
      {"corner at W-0.9", page([](PageGeometry& p) { p.corners[1].x = 199.1f; }), kCorners},
      {"NaN corner", page([](PageGeometry& p) { p.corners[0].y = std::nanf(""); }), kCorners},
      {"mirrored", page([](PageGeometry& p) { std::swap(p.corners[1], p.corners[3]); }), kQuad},
      {"3 x 5 rectangle", page([](PageGeometry& p) {
         p.corners = {cv::Point2f(10, 10), cv::Point2f(13, 10), cv::Point2f(13, 15), cv::Point2f(10, 15)};
       }), kQuad},
      {"2 outline vertices", page([](PageGeometry& p) { p.outline.resize(2); }), kVertices},
      {"8193 outline vertices", page([](PageGeometry& p) { p.outline = line({10, 10}, {90, 90}, 8193); }), kVertices},
      {"empty outline", page([](PageGeometry& p) { p.outline.clear(); }), ""},
      {"outline outside", page([](PageGeometry& p) { p.outline[2].y = 100.0f; }), kOutline},
      {"flat outline", page([](PageGeometry& p) { p.outline = {{10, 10}, {90, 10}, {50, 10.1f}}; }), kArea},
      {"curve with index -1", page([](PageGeometry& p) { p.analysisInnerEdge = p.edges[1]; }), kTogether},
      {"index 2 without curve", page([](PageGeometry& p) { p.analysisInnerEdgeIndex = 2; }), kTogether},
      {"index 4", page([](PageGeometry& p) {
         p.analysisInnerEdge = p.edges[1];
         p.analysisInnerEdgeIndex = 4;
       }), kSchema},
      {"index -2", page([](PageGeometry& p) {
         p.analysisInnerEdge = p.edges[1];
         p.analysisInnerEdgeIndex = -2;
       }), kSchema},
      {"analysis curve of the right edge", page([](PageGeometry& p) {
         p.analysisInnerEdge = line({88, 10}, {88, 90}, 5);
         p.analysisInnerEdgeIndex = 1;
       }), kShared},
      {"analysis curve moved at its end", page([](PageGeometry& p) {
         p.analysisInnerEdge = line({90, 10}, {90, 91}, 5);
         p.analysisInnerEdgeIndex = 1;
       }), kShared},
      {"analysis curve without edges", page([](PageGeometry& p) {
         p.analysisInnerEdge = p.edges[1];
         p.analysisInnerEdgeIndex = 1;
         p.edges = {};
       }), kShared},
      {"analysis curve leaving the photo", page([](PageGeometry& p) {
         p.analysisInnerEdge = p.edges[1];
         p.analysisInnerEdge[2].x = 250.0f;
         p.analysisInnerEdgeIndex = 1;
       }), kLeaves},
      {"accepted analysis curve", page([](PageGeometry& p) {
         p.analysisInnerEdge = line({90, 10}, {80, 90.4f}, 5);
         p.analysisInnerEdge[2].x = 70.0f;
         p.analysisInnerEdgeIndex = 1;
       }), kShared},
      {"three edges", page([](PageGeometry& p) { p.edges[3].clear(); }), kAllFour},
      {"junction 0.5 apart", page([](PageGeometry& p) { p.edges[0].back().y += 0.5f; }), ""},
      {"junction 0.51 apart", page([](PageGeometry& p) { p.edges[0].back().y += 0.51f; }), kJunction},
      {"one point edge", page([](PageGeometry& p) { p.edges[2] = {p.edges[2].front()}; }), kJunction},
      {"2049 point edge", page([](PageGeometry& p) { p.edges[2] = line(p.corners[2], p.corners[3], 2049); }), kJunction},
      {"edge outside", page([](PageGeometry& p) { p.edges[1][2].x = 201.0f; }), kBoundary},
      {"first failure only", page([](PageGeometry& p) {
         p.outputSize.height = 0;
         p.corners[0].x = -5.0f;
       }), kOutput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DetectionResult d = validDetection();
    c.edit(d);
    std::string reason = "untouched";
    const bool ok = BookPipeline::validateGeometry(d, kImage, reason);
    EXPECT_EQ(ok, c.expected.empty());
    EXPECT_EQ(reason, c.expected.empty() ? "untouched" : c.expected);
  }
}

TEST(GeometryValidation, SecondPageIsNotExaminedAfterTheFirstFails) {
  DetectionResult d = validDetection();
  d.pages.push_back(validPage());
  d.pages[0].outline.resize(2);
  d.pages[1].outputSize = {0, 0};
  std::string reason;
  EXPECT_FALSE(BookPipeline::validateGeometry(d, kImage, reason));
  EXPECT_EQ(reason, "Invalid page outline vertex count.");
  d.pages[0] = validPage();
  EXPECT_FALSE(BookPipeline::validateGeometry(d, kImage, reason));
  EXPECT_EQ(reason, "Invalid page output dimensions.");
}
