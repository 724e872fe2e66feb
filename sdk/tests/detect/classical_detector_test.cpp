#include <gtest/gtest.h>

#include "imaging/detection_records.h"
#include "imaging/rect_detector.h"
#include "scenes.h"

using namespace scenes;
namespace rd = folica::rect_detail;

namespace {

struct Result {
  folica_detection_result* r;
  explicit Result(folica_detection_result* p) : r(p) {}
  ~Result() { folica::freeDetectionResult(r); }
};

folica_rect_detect_config config(int maxResults = 1, int refine = 1) {
  folica_rect_detect_config c = folica_create_default_rect_detect_config();
  c.max_results = maxResults;
  c.refine_edges = refine;
  return c;
}

Result detect(const cv::Mat& img, const folica_rect_detect_config& c, bool proposal = false) {
  folica_image rec;
  recordOf(img, rec);
  return Result(folica::legacyDetectRects(&rec, &c, proposal));
}

struct Scene {
  const char* name;
  int width, height;
  bool textured;
  std::vector<Quad> pages;
};

}  // namespace

TEST(ClassicalDetector, FindsDrawnPagesInScreenOrder) {
  const std::vector<Scene> table = {
      {"upright dark desk", 1280, 720, false, {page({640, 360}, 420, 560, 0)}},
      {"rotated 12 textured", 1280, 720, true, {page({620, 370}, 400, 540, 12)}},
      {"rotated 30", 1280, 720, false, {page({640, 360}, 360, 480, 30)}},
      {"perspective", 1280, 720, true, {page({640, 380}, 520, 500, 4, 0.03f)}},
      {"full hd", 1920, 1080, true, {page({900, 560}, 620, 820, -8)}},
      {"small frame", 640, 480, false, {page({330, 240}, 230, 320, 5)}},
  };
  for (const auto& s : table) {
    SCOPED_TRACE(s.name);
    cv::Mat img = desk(s.width, s.height, s.textured);
    for (const auto& p : s.pages) drawPage(img, p);
    camera(img);
    for (int refine : {0, 1}) {
      Result res = detect(img, config(1, refine));
      ASSERT_NE(res.r, nullptr);
      ASSERT_EQ(res.r->count, 1) << "refine " << refine;
      const Quad expected = screenOrder(s.pages[0]);
      EXPECT_LE(maxCornerError(res.r->rects[0], expected), 0.01f * diagonal(img)) << "refine " << refine;
      EXPECT_EQ(res.r->rects[0].corner_count, 4);
      EXPECT_FLOAT_EQ(res.r->rects[0].angle, folica::quadAngle(res.r->rects[0].corners));
      for (int i = 0; i < 4; ++i) {  // input pixels, whole numbers
        EXPECT_EQ(res.r->rects[0].corners[i].x, std::round(res.r->rects[0].corners[i].x));
        EXPECT_LT(res.r->rects[0].corners[i].x, s.width);
        EXPECT_LT(res.r->rects[0].corners[i].y, s.height);
      }
    }
  }
}
