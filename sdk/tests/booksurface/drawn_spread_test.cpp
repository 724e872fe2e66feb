// The page-surface layer on drawn spreads whose truth is known.

#include <gtest/gtest.h>

#include <cmath>

#include "bookscan/page_surface.h"
#include "booksurface/surface_fixture.h"

using namespace varnel::bookscan;
using namespace surface_fixture;

namespace {

const book_spread::Spread& defaultSpread() {
  static const book_spread::Spread s = book_spread::draw(book_spread::Options{});
  return s;
}

// A bound book whose crease is a narrow dark fold.
book_spread::Options creased() {
  book_spread::Options o;
  o.creaseCore = 0.005;
  return o;
}

const book_spread::Spread& creasedSpread() {
  static const book_spread::Spread s = book_spread::draw(creased());
  return s;
}

}  // namespace

TEST(DrawnSpread, SurfaceEdgesFollowTheDrawnOutline) {
  const auto& s = defaultSpread();
  const double diagonal = std::hypot(s.image.cols, s.image.rows);
  for (int p = 0; p < 2; ++p) {
    const PageGeometry page = outlinePage(s, p);
    const BookPageSurface surface = buildPageSurface(s.image, page);
    EXPECT_TRUE(surface.automaticEdges);
    const PageGeometry drawn = edgePage(s, p);
    for (int e = 0; e < 4; ++e) {
      ASSERT_EQ(surface.edges[e].size(), 65u);
      EXPECT_LT(distanceTo(surface.edges[e], drawn.edges[e]), 0.005 * diagonal) << "page " << p << " edge " << e;
    }
    EXPECT_EQ(surface.outline.size(), 256u);
    EXPECT_NE(surface.note.find("Four physical edges robustly fitted"), std::string::npos);
  }
}

TEST(DrawnSpread, GutterIsOneSharedCreaseNearTheDrawnOne) {
  const auto& s = creasedSpread();
  const DetectionResult d = spreadDetection(s);
  const SpreadGutterEvidence ev = analyzeSpreadGutter(s.image, d);
  ASSERT_TRUE(ev.ok) << ev.message << " support " << ev.creaseSupport;
  EXPECT_LT(distanceTo(ev.firstInnerEdge, s.truth.gutter), 0.01 * 0.74 * s.image.cols);
  EXPECT_LT(distanceTo(ev.secondInnerEdge, s.truth.gutter), 0.01 * 0.74 * s.image.cols);
  // Crease pixels lie on the drawn gutter.
  std::vector<cv::Point> pixels;
  cv::findNonZero(ev.creaseMask, pixels);
  ASSERT_FALSE(pixels.empty());
  std::vector<cv::Point2f> points;
  for (size_t i = 0; i < pixels.size(); i += 37) points.emplace_back(pixels[i]);
  EXPECT_LT(distanceTo(points, s.truth.gutter), 15.0);
}
