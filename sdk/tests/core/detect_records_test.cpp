#include <gtest/gtest.h>

#include "folica/folica.h"
#include "imaging/detection_records.h"

TEST(DetectRecords, DefaultConfigInFieldOrder) {
  folica_rect_detect_config c = folica_create_default_rect_detect_config();
  EXPECT_EQ(c.edge_threshold, 35);
  EXPECT_EQ(c.kernel_size, 3);
  EXPECT_FLOAT_EQ(c.min_area_ratio, 0.01f);
  EXPECT_FLOAT_EQ(c.max_corner_cosine, 0.3f);
  EXPECT_EQ(c.max_results, 1);
  EXPECT_EQ(c.refine_edges, 0);
  EXPECT_EQ(c.color[0], 0);
  EXPECT_EQ(c.color[1], 255);
  EXPECT_EQ(c.color[2], 0);
  EXPECT_EQ(c.line_thickness, 3);
}

TEST(DetectRecords, ResultsAndFreeing) {
  folica_free_detection_result(nullptr);
  folica_detection_result* empty = folica::newDetectionResult({});
  EXPECT_EQ(empty->count, 0);
  EXPECT_EQ(empty->rects, nullptr);
  folica_free_detection_result(empty);

  folica_detected_rect r{};
  r.corners[0] = {10, 10};
  r.corners[3] = {10, 90};
  r.corner_count = 4;
  r.angle = folica::quadAngle(r.corners);
  EXPECT_FLOAT_EQ(r.angle, 90.0f);
  folica_detection_result* two = folica::newDetectionResult({r, r});
  ASSERT_EQ(two->count, 2);
  EXPECT_EQ(two->rects[1].corner_count, 4);
  folica_free_detection_result(two);
}
