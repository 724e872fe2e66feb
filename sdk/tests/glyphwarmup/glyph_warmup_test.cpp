#include <gtest/gtest.h>

#include <chrono>

#include "bookpipeline/pipeline_fixture.h"
#include "bookscan/glyph/glyph_atlas.h"
#include "bookscan/control/pipeline_stages.h"

using namespace varnel::bookscan;
using namespace pipeline_fixture;

// The pipeline's own stage table: processing a spread with the warm-up on
// and a grid model installed leaves the process-wide atlas built for the
// first glyph stage. (This model file does not load, so the page is
// flattened without it; the warm-up is decided by the installation.)
TEST(GlyphWarmup, ProcessingBuildsTheSystemAtlas) {
  if (glyph_geometry::detail::systemAtlasFonts().serif.name.empty())
    GTEST_SKIP() << "no CJK serif face installed";
  const PlaceholderModels models("glyph_warmup_models", "uvdoc_grid.onnx");
  PipelineConfig config;
  config.glyphWarmup = true;
  config.modelDirectory = models.path.string();
  BookPipeline pipeline(config);
  const ProcessResult result = pipeline.process(creasedSpread().image, Layout::Automatic, &detectedSpread());
  EXPECT_TRUE(result.success) << result.message;

  const auto start = std::chrono::steady_clock::now();
  const glyph_geometry::Atlas& atlas = glyph_geometry::systemGlyphAtlas();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Building the atlas takes about a second even on eight cores; a built
  // one is returned at once, with room for a busy machine's scheduling.
  EXPECT_LT(ms, 300.0);
  EXPECT_GT(atlas.references.size(), 18000u);
  EXPECT_EQ(&atlas, &glyph_geometry::systemGlyphAtlas());
}
