#include <benchmark/benchmark.h>

#include "bookscan/glyph/glyph_atlas.h"
#include "bookscan/control/processing.h"

using namespace varnel::bookscan::glyph_geometry;

// A cold system atlas: every iteration draws all three variants of the
// GB2312 hanzi with descriptors, exactly as the first systemGlyphAtlas call
// does (the process-wide one can only be built once).
static void BM_ColdSystemGlyphAtlas(benchmark::State& state) {
  const detail::AtlasFonts fonts = detail::systemAtlasFonts();
  if (fonts.serif.name.empty() || fonts.sans.name.empty()) {
    state.SkipWithError("no CJK faces installed");
    return;
  }
  for (auto _ : state) {
    Atlas atlas = detail::build(true, nullptr, fonts);
    if (atlas.references.empty()) state.SkipWithError("empty atlas");
    benchmark::DoNotOptimize(atlas);
  }
}
BENCHMARK(BM_ColdSystemGlyphAtlas)->Unit(benchmark::kMillisecond)->UseRealTime();
