#include <string>

#include <gtest/gtest.h>

#include "bookpipeline/pipeline_fixture.h"

using namespace pipeline_fixture;

// The installed stage table runs the crease exclusion and the page cleanup
// inside the real processing call.
TEST(PipelineCleanup, GeometryOnlyPagesCarryTheGutterCleanupNote) {
  BookPipeline pipeline(PipelineConfig{});
  const DetectionResult& given = detectedSpread();
  const ProcessResult r = pipeline.process(creasedSpread().image, Layout::Automatic, &given);
  ASSERT_TRUE(r.success) << r.message;
  ASSERT_EQ(r.pages.size(), 2u);
  for (const DewarpResult& page : r.pages) {
    EXPECT_FALSE(page.usedModel);
    EXPECT_NE(page.geometryNote.find("; gutter-margin-cleanup-v1 "), std::string::npos) << page.geometryNote;
    EXPECT_EQ(page.image.size(), page.coverage.size());
  }
}
