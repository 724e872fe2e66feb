#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/dewarp/text_stages.h"
#include "bookscan/dewarp/uvdoc_dewarper.h"
#include "large_spread.h"
#include "support/book_spread.h"
#include "varnel/bookscan/book_pipeline.h"

using namespace varnel::bookscan;

namespace {

using uvdoc_fixture::LargeSpread;
using uvdoc_fixture::largeSpread;

UvDocConfig v1(bool textRefinement = true) {
  UvDocConfig c;
  c.modelPath = std::string(TEST_MODEL_DIR) + "/v1.onnx";
  c.textRefinement = textRefinement;
  return c;
}

cv::Mat identityMesh(int rows = 9, int cols = 7, float shiftX = 0.f) {
  cv::Mat mesh(rows, cols, CV_32FC2);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      mesh.at<cv::Vec2f>(i, j) = {2.f * j / (cols - 1) - 1.f + shiftX, 2.f * i / (rows - 1) - 1.f};
  return mesh;
}

TextLineRefinement applied(const cv::Mat& mesh, const std::string& note, double displacement = 1.0) {
  TextLineRefinement r;
  r.applied = true;
  r.mesh = mesh;
  r.note = note;
  r.status = "scripted";
  r.displacement = displacement;
  return r;
}

TextLineRefinement declined(const std::string& note) {
  TextLineRefinement r;
  r.note = note;
  return r;
}

// Every stage declines unless a test scripts it.
TextStages quietStages() {
  TextStages s;
  s.refineTextLines = [](const cv::Mat&) { return declined("rows declined"); };
  s.compareTextGeometry = [](const cv::Mat&, const cv::Mat&, const cv::Mat&, const cv::Mat&) {
    TextGeometryComparison c;
    c.reason = "scripted comparison";
    return c;
  };
  s.refineJointTextSurface = [](const cv::Mat&) { return declined("joint declined"); };
  s.refineRigidTextBands = [](const cv::Mat&, RigidStrokeCarry*) { return declined("rigid declined"); };
  s.refineNativeEnvelopeRows = [](const cv::Mat&) { return declined("envelope declined"); };
  s.auditEstablishedTextRows = [](const cv::Mat&, const cv::Mat&, const cv::Mat&) { return EstablishedRowAudit{}; };
  s.refineGlyphGeometry = defaultTextStages().refineGlyphGeometry;
  return s;
}

DewarpResult dewarpLeft(const UvDocConfig& config) {
  const LargeSpread& s = largeSpread();
  EXPECT_TRUE(s.detection.ok) << s.detection.message;
  UvDocDewarper d(config);
  return d.process(s.spread.image, s.detection.pages.at(0));
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(UvDocTextStages, TextRefinementOffKeepsTheConstrainedGrid) {
  ScopedTextStages seam(quietStages());
  const DewarpResult r = dewarpLeft(v1(false));
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.message, "Four-edge constrained UVDoc completed");
  EXPECT_EQ(r.textRefinement.status, "not-attempted");
  EXPECT_TRUE(has(r.geometryNote,
                  "; paired geometry selection=established rows=0 median=0.000000->0.000000 p90=0.000000->0.000000 "
                  "reason=text comparison disabled or page outside size limits"))
      << r.geometryNote;
  EXPECT_FALSE(has(r.geometryNote, "rigid pass="));
}

TEST(UvDocTextStages, EveryStageRunsInOrderOnALargePage) {
  TextStages stages = quietStages();
  std::atomic<int> rigidCalls{0};
  stages.refineRigidTextBands = [&](const cv::Mat& preview, RigidStrokeCarry*) {
    EXPECT_EQ(preview.cols, 1600);
    const int call = ++rigidCalls;
    // Pass 1 applies; pass 2 applies with a displacement under 0.25.
    return applied(identityMesh(), "rigid call " + std::to_string(call), call == 1 ? 1.0 : 0.24);
  };
  stages.refineJointTextSurface = [](const cv::Mat&) { return declined("joint scripted"); };
  ScopedTextStages seam(stages);
  const DewarpResult r = dewarpLeft(v1());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(rigidCalls.load(), 2);
  EXPECT_TRUE(has(r.geometryNote, "; joint scripted")) << r.geometryNote;
  EXPECT_TRUE(has(r.geometryNote, "; rigid pass=1: rigid call 1")) << r.geometryNote;
  EXPECT_TRUE(has(r.geometryNote, "; rigid pass=2: rigid call 2")) << r.geometryNote;
  EXPECT_FALSE(has(r.geometryNote, "rigid pass=3"));
  // The glyph stage gives its own verdict; the envelope repair runs last.
  EXPECT_TRUE(has(r.geometryNote, "; system-glyph-geometry-v8")) << r.geometryNote;
  EXPECT_FALSE(has(r.geometryNote, "glyph geometry unavailable")) << r.geometryNote;
  EXPECT_TRUE(has(r.geometryNote, "; envelope declined")) << r.geometryNote;
  EXPECT_EQ(r.message, "Four-edge constrained UVDoc and validated text-line correction completed");
}

// The rigid passes of a page hand on what each leaves for the next one:
// the later passes read the page the earlier ones' meshes rendered.
TEST(UvDocTextStages, RigidPassesOfAPageShareTheirCarry) {
  TextStages stages = quietStages();
  std::mutex mutex;
  std::vector<RigidStrokeCarry*> carries;
  std::vector<size_t> carried;
  const cv::Vec4f marker(800, 700, 830, 700);
  stages.refineRigidTextBands = [&](const cv::Mat&, RigidStrokeCarry* carry) {
    const std::lock_guard<std::mutex> lock(mutex);
    carries.push_back(carry);
    carried.push_back(carry != nullptr && carry->valid ? carry->segments.size() : 0);
    if (carry != nullptr) {
      carry->valid = true;
      carry->segments.push_back(marker);
    }
    // Passes 1 and 2 apply; pass 3 declines.
    return carries.size() < 3 ? applied(identityMesh(), "rigid call") : declined("rigid declined");
  };
  ScopedTextStages seam(stages);
  const DewarpResult r = dewarpLeft(v1());
  ASSERT_TRUE(r.ok) << r.message;
  ASSERT_GE(carries.size(), 3u) << r.geometryNote;
  ASSERT_NE(carries[0], nullptr);
  EXPECT_EQ(carries[1], carries[0]);
  EXPECT_EQ(carries[2], carries[0]);
  // A page's first pass finds nothing left by another page or capture.
  EXPECT_EQ(carried, (std::vector<size_t>{0, 1, 2}));
}

TEST(UvDocTextStages, BoundaryMovingMeshesAndFailedAuditsKeepTheBaseline) {
  TextStages stages = quietStages();
  stages.refineTextLines = [](const cv::Mat&) { return applied(identityMesh(9, 7, 0.05f), "moves the boundary"); };
  stages.refineJointTextSurface = [](const cv::Mat&) { return applied(identityMesh(9, 7, 0.05f), "joint moves"); };
  stages.refineNativeEnvelopeRows = [](const cv::Mat&) { return applied(identityMesh(), "envelope rows"); };
  stages.auditEstablishedTextRows = [](const cv::Mat&, const cv::Mat&, const cv::Mat&) {
    EstablishedRowAudit a;
    a.rows = 9;
    a.report = "audit rows=9";
    return a;
  };
  ScopedTextStages seam(stages);
  const DewarpResult r = dewarpLeft(v1());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_FALSE(r.textRefinement.applied);
  EXPECT_EQ(r.textRefinement.note, "Residual rejected; validated boundary-constrained UVDoc retained");
  EXPECT_EQ(r.textRefinement.status, "scripted");
  EXPECT_TRUE(has(r.geometryNote,
                  "; optional joint text surface retained baseline: Joint residual changes physical boundaries or folds: "))
      << r.geometryNote;
  EXPECT_TRUE(has(r.geometryNote, "; optional native row repair retained established geometry: audit rows=9"))
      << r.geometryNote;
  EXPECT_EQ(r.message, "Four-edge constrained UVDoc completed");
}

TEST(UvDocTextStages, AnEnvelopePassThatKeepsTheRowsIsAppliedOnlyIfItStraightensThem) {
  TextStages stages = quietStages();
  std::atomic<int> envelopeCalls{0};
  stages.refineNativeEnvelopeRows = [&](const cv::Mat&) {
    // A mesh that keeps the page edges and the audit's rows, but moves
    // nothing: the page's whole rows come out no straighter.
    ++envelopeCalls;
    return applied(identityMesh(), "envelope rows");
  };
  stages.auditEstablishedTextRows = [](const cv::Mat&, const cv::Mat&, const cv::Mat&) {
    EstablishedRowAudit a;
    a.rows = 12;
    a.report = "audit rows=12 defects=0";
    return a;
  };
  ScopedTextStages seam(stages);
  const DewarpResult r = dewarpLeft(v1());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(envelopeCalls.load(), 1);
  EXPECT_TRUE(has(r.geometryNote,
                  "; optional native row repair retained established geometry: native row field leaves the whole "
                  "rows no straighter: p90 "))
      << r.geometryNote;
  EXPECT_FALSE(has(r.geometryNote, "; envelope rows; audit rows=12")) << r.geometryNote;
}

TEST(UvDocTextStages, InstalledStagesCompleteALargePage) {
  const DewarpResult r = dewarpLeft(v1());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(has(r.geometryNote, "; paired geometry selection=")) << r.geometryNote;
  EXPECT_TRUE(has(r.geometryNote, "; rigid pass=1: ")) << r.geometryNote;
  EXPECT_TRUE(has(r.geometryNote, "; system-glyph-geometry-v8")) << r.geometryNote;
  EXPECT_FALSE(r.textRefinement.note.empty());  // the row finder gave its verdict
}

// The later rigid passes read the page as the photograph shows it at every
// size: in a 14 MP photograph their preview comes from a reduced copy of
// the photograph, and must show the same page as the plain crop does.
TEST(UvDocTextStages, TheFullPreviewShowsThePageAtEverySize) {
  for (const double scale : {1.0, 2.2}) {
    SCOPED_TRACE(scale);
    const auto at = [scale](double x, double y) {
      return cv::Point2f(static_cast<float>(x * scale), static_cast<float>(y * scale));
    };
    // A paper rectangle on a dark desk, printed with blocks of many greys.
    cv::Mat photo(cv::Size(cvRound(1500 * scale), cvRound(1950 * scale)), CV_8UC3, cv::Scalar(45, 55, 65));
    const std::array<cv::Point2f, 4> corners{at(175, 215), at(1325, 215), at(1325, 1735), at(175, 1735)};
    cv::rectangle(photo, cv::Rect(corners[0], corners[2]), cv::Scalar(228, 232, 235), cv::FILLED);
    cv::RNG rng(17);
    for (int k = 0; k < 300; ++k) {
      const cv::Point2f p = at(rng.uniform(200, 1250), rng.uniform(240, 1660));
      const cv::Size2f size(static_cast<float>(rng.uniform(20, 70) * scale), static_cast<float>(rng.uniform(12, 50) * scale));
      const int grey = rng.uniform(0, 200);
      cv::rectangle(photo, cv::Rect2f(p, size), cv::Scalar(grey, grey, grey), cv::FILLED);
    }
    PageGeometry page;
    for (size_t i = 0; i < 4; ++i) {
      page.corners[i] = corners[i];
      page.outline.push_back(corners[i]);
      page.edges[i] = {corners[i], corners[(i + 1) % 4]};
    }
    const cv::Size pageSize(cvRound(1150 * scale), cvRound(1520 * scale));
    page.outputSize = pageSize;

    TextStages stages = quietStages();
    cv::Mat seen;
    int rigidCalls = 0;
    // The first pass reads the page directly from the photograph and keeps
    // the grid; the second reads the full preview.
    stages.refineRigidTextBands = [&seen, &rigidCalls](const cv::Mat& preview, RigidStrokeCarry*) {
      if (++rigidCalls == 1) return applied(identityMesh(), "rigid kept the grid");
      seen = preview.clone();
      return declined("rigid declined");
    };
    ScopedTextStages seam(stages);
    UvDocConfig config;
    UvDocDewarper dewarper(config);
    const DewarpResult r = dewarper.flattenWithoutModel(photo, page);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(rigidCalls, 2) << r.geometryNote;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.cols, 1600);

    // The plain crop of the page at its own size, reduced by area.
    const cv::Point2f pagePoints[4] = {{0.f, 0.f},
                                       {static_cast<float>(pageSize.width - 1), 0.f},
                                       {static_cast<float>(pageSize.width - 1), static_cast<float>(pageSize.height - 1)},
                                       {0.f, static_cast<float>(pageSize.height - 1)}};
    const cv::Point2f photoPoints[4] = {corners[0], corners[1], corners[2], corners[3]};
    cv::Mat crop, expected, a, b, difference;
    cv::warpPerspective(photo, crop, cv::getPerspectiveTransform(photoPoints, pagePoints), pageSize, cv::INTER_LINEAR);
    cv::resize(crop, expected, seen.size(), 0, 0, cv::INTER_AREA);
    cv::cvtColor(seen, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(expected, b, cv::COLOR_BGR2GRAY);
    cv::absdiff(a, b, difference);
    // Inside a margin: the page's own edge is sampled differently by design.
    const cv::Rect inner(40, 40, difference.cols - 80, difference.rows - 80);
    EXPECT_LT(cv::mean(difference(inner))[0], 6.0);
  }
}

// Row levelling runs once, on the sampled page, after every other geometry
// stage and before the envelope repair; its field is composed into the
// page's grid, the page sampled again and the stage recorded. One that
// would move the page's edges leaves the geometry the stages before it
// settled on.
TEST(UvDocTextStages, RowLevellingRunsLastAndKeepsThePageEdges) {
  // A field that lowers the page's middle by 1 % of its height.
  cv::Mat inner = identityMesh();
  for (int i = 1; i + 1 < inner.rows; ++i)
    for (int j = 1; j + 1 < inner.cols; ++j) inner.at<cv::Vec2f>(i, j)[1] += 0.02f;
  struct Case {
    const char* name;
    cv::Mat mesh;
    bool kept;
    cv::Mat envelope;  // the envelope repair's offer; none when empty
  };
  // Where levelling is refused, the envelope repair offers an edge-moving
  // field too, and is refused in its own words.
  const Case cases[] = {{"interior field", inner, true, cv::Mat()},
                        {"field moving the edges", identityMesh(9, 7, 0.05f), false, identityMesh(9, 7, 0.05f)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStages stages = quietStages();
    std::vector<std::string> order;
    std::mutex lock;
    const auto log = [&](const char* stage) {
      std::lock_guard<std::mutex> hold(lock);
      order.push_back(stage);
    };
    stages.refineRigidTextBands = [&](const cv::Mat&, RigidStrokeCarry*) {
      log("rigid");
      return declined("rigid declined");
    };
    stages.refineGlyphGeometry = [&](const cv::Mat&, int) {
      log("glyph");
      return declined("glyph declined");
    };
    stages.levelTextRows = [&](const cv::Mat& preview) {
      log("level");
      // The sampled page, reduced to at most 1600 px.
      EXPECT_GE(preview.cols, 1000);
      EXPECT_LE(preview.cols, 1600);
      return applied(c.mesh, "level scripted");
    };
    stages.refineNativeEnvelopeRows = [&](const cv::Mat&) {
      log("envelope");
      return c.envelope.empty() ? declined("envelope declined") : applied(c.envelope, "envelope scripted");
    };
    ScopedTextStages seam(stages);
    const DewarpResult base = [&] {
      TextStages without = stages;
      without.levelTextRows = nullptr;
      ScopedTextStages off(without);
      return dewarpLeft(v1());
    }();
    order.clear();
    const DewarpResult r = dewarpLeft(v1());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(order, (std::vector<std::string>{"rigid", "glyph", "level", "envelope"}));
    EXPECT_EQ(r.textRefinement.applied, c.kept);
    ASSERT_EQ(r.grid.size(), base.grid.size());
    if (c.kept) {
      EXPECT_TRUE(has(r.geometryNote, "; level scripted")) << r.geometryNote;
      EXPECT_TRUE(has(r.textRefinement.note, "level scripted")) << r.textRefinement.note;
      EXPECT_GT(cv::norm(r.grid, base.grid, cv::NORM_INF), 0.005);
      ASSERT_EQ(r.image.size(), base.image.size());
      EXPECT_GT(cv::norm(r.image, base.image, cv::NORM_L1), 0.0);  // sampled again through the new grid
    } else {
      EXPECT_TRUE(has(r.geometryNote,
                      "; optional row levelling retained previous geometry: row levelling changes physical boundaries"))
          << r.geometryNote;
      EXPECT_TRUE(has(r.geometryNote, "; optional native row repair retained established geometry: native row field "
                                      "changes physical boundary or folds: "))
          << r.geometryNote;
      EXPECT_EQ(cv::norm(r.grid, base.grid, cv::NORM_INF), 0.0);
    }
  }
}
