// Preparation of a freshly detected spread's geometry: the one shared
// gutter placed along the followed spine, or kept for review when the
// spine does not support it or would cut print off a page; and the
// optional repairs from the source, whose failures and refused proposals
// put the detected pair back.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "bookscan/control/book_pipeline_internal.h"
#include "bookscan/control/processing.h"
#include "bookscan/surface/page_geometry_preparation_internal.h"
#include "bookscan/surface/page_surface.h"
#include "booksurface/surface_fixture.h"
#include "varnel/bookscan/book_pipeline.h"

using namespace varnel::bookscan;
using namespace surface_fixture;

namespace {

const book_spread::Spread& creasedSpread() {
  static const book_spread::Spread s = [] {
    book_spread::Options o;
    o.creaseCore = 0.005;
    return book_spread::draw(o);
  }();
  return s;
}

// The pair as the detector hands it over: outlines only, and the spine.
DetectionResult freshPair(const book_spread::Spread& s) {
  DetectionResult d;
  d.ok = true;
  d.sourceSize = s.image.size();
  d.pages = {outlinePage(s, 0), outlinePage(s, 1)};
  d.spine = s.truth.gutter;
  d.method = "drawn";
  d.needsReview = false;
  return d;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(GeometryPreparation, TheSharedGutterIsPlacedOnlyWhereTheSpineSupportsIt) {
  const auto& s = creasedSpread();
  const DetectionResult fresh = freshPair(s);
  // The inner edges' length, as the fitted pages have them.
  const double L = (pageEdgeLength(buildPageSurface(s.image, fresh.pages[0]).edges[1]) +
                    pageEdgeLength(buildPageSurface(s.image, fresh.pages[1]).edges[3])) /
                   2.0;
  ASSERT_GT(L, 400.0);
  const std::string placed = " Both physical pages initialized with one source-supported shared gutter.";
  const std::string unsupported =
      " Shared gutter initialization lacks consistent source support; review both inner edges.";
  const std::string kept = " Shared gutter kept for review: Shared gutter page 1 would exclude credible source ink fraction ";
  struct Case {
    const char* name;
    std::function<void(std::vector<cv::Point2f>&)> spine;
    std::string sentence;
  };
  const Case cases[] = {
      {"the drawn spine", [](std::vector<cv::Point2f>&) {}, placed},
      {"a spine 10 % of the inner edge to the side",
       [&](std::vector<cv::Point2f>& p) {
         for (auto& q : p) q.x += static_cast<float>(0.1 * L);
       },
       unsupported},
      {"a spine along 70 % of the inner edge",
       [](std::vector<cv::Point2f>& p) { p = slice(p, p.size() * 15 / 100, p.size() * 85 / 100); }, placed},
      {"a spine along 60 % of the inner edge",
       [](std::vector<cv::Point2f>& p) { p = slice(p, p.size() * 20 / 100, p.size() * 80 / 100); }, unsupported},
      {"a spine that bulges into the right page's print: the left page would reach over it",
       [&](std::vector<cv::Point2f>& p) {
         const size_t n = p.size();
         for (size_t i = 0; i < n; ++i) {
           const double t = static_cast<double>(i) / static_cast<double>(n - 1);
           if (t > 0.35 && t < 0.65) p[i].x += static_cast<float>(0.12 * L * std::sin(CV_PI * (t - 0.35) / 0.3));
         }
       },
       kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetectionResult d = fresh;
    c.spine(d.spine);
    std::string reason = "stale";
    SourceRepairScope off(false);
    ASSERT_TRUE(BookPipeline::preparePageGeometry(s.image, d, reason)) << reason;
    EXPECT_TRUE(reason.empty());
    EXPECT_TRUE(has(d.message, c.sentence)) << d.message;
    const bool forReview = c.sentence != placed;
    EXPECT_EQ(has(d.message, placed), !forReview) << d.message;
    EXPECT_EQ(d.needsReview, forReview);
    EXPECT_EQ(d.boundaryRisk, forReview);
    if (c.sentence == kept) {
      // The fraction follows with six decimals, above the ink limit.
      const size_t at = d.message.find(kept) + kept.size();
      const std::string fraction = d.message.substr(at, d.message.find_first_not_of("0123456789.", at) - at);
      ASSERT_EQ(fraction.size(), 8u) << d.message;
      EXPECT_GT(std::stod(fraction), 0.002);
    }
    if (forReview) {
      // Each page keeps the inner edge fitted to its own outline.
      for (int p = 0; p < 2; ++p) {
        const auto fitted = buildPageSurface(s.image, fresh.pages[static_cast<size_t>(p)]).edges[p == 0 ? 1 : 3];
        const auto& inner = d.pages[static_cast<size_t>(p)].analysisInnerEdge.empty()
                                ? d.pages[static_cast<size_t>(p)].edges[p == 0 ? 1 : 3]
                                : d.pages[static_cast<size_t>(p)].analysisInnerEdge;
        EXPECT_LT(distanceTo(inner, fitted), 2.0) << p;
      }
    }
  }
}

TEST(GeometryPreparation, AnInvalidDetectionIsRefusedUnchanged) {
  const auto& s = creasedSpread();
  DetectionResult d = freshPair(s);
  d.sourceSize.width += 1;
  const DetectionResult before = d;
  std::string expected;
  ASSERT_FALSE(BookPipeline::validateGeometry(d, s.image.size(), expected));
  ASSERT_FALSE(expected.empty());
  std::string reason;
  EXPECT_FALSE(BookPipeline::preparePageGeometry(s.image, d, reason));
  EXPECT_EQ(reason, expected);
  EXPECT_EQ(d.message, before.message);
  EXPECT_EQ(d.sourceSize, before.sourceSize);
  ASSERT_EQ(d.pages.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    EXPECT_TRUE(d.pages[static_cast<size_t>(p)].edges[1].empty());
    EXPECT_EQ(d.pages[static_cast<size_t>(p)].outline, before.pages[static_cast<size_t>(p)].outline);
  }
}

// A pair given with its edges and a verified crease whose left page's outer
// side is drawn through that page's print: the page keeps its physical
// edges and goes for review with the reason; the right page is prepared.
TEST(GeometryPreparation, APageWhoseEdgeCutsItsPrintIsKeptForReview) {
  const auto& s = creasedSpread();
  struct Case {
    const char* name;
    float inward;  // how far the left page's outer side is moved into the page
    bool kept;
  };
  const Case cases[] = {{"the drawn outer side", 0.f, false}, {"the outer side through the print", 90.f, true}};
  const std::string sentence =
      " Page 1 source-supported crease retained protected original intervals: Physical edge would exclude credible "
      "source ink.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DetectionResult d = spreadDetection(s);
    d.needsReview = false;
    PageGeometry& left = d.pages[0];
    const cv::Point2f in(c.inward, 0.f);
    for (auto& p : left.edges[3]) p += in;
    left.edges[0].front() += in;
    left.edges[2].back() += in;
    left.corners[0] += in;
    left.corners[3] += in;
    std::string reason;
    SourceRepairScope off(false);
    ASSERT_TRUE(BookPipeline::preparePageGeometry(s.image, d, reason)) << reason;
    EXPECT_EQ(has(d.message, sentence), c.kept) << d.message;
    EXPECT_FALSE(has(d.message, " Page 2 source-supported crease retained")) << d.message;
    EXPECT_EQ(d.boundaryRisk, c.kept);
    EXPECT_EQ(d.needsReview, c.kept);
  }
}

namespace {

namespace gp = varnel::bookscan::geometry_preparation;
using source_boundary::SourceBoundaryResult;
using source_boundary::SpreadBottomResult;

// One flat sheet: no crease to verify, so a fresh pair asks for the paired
// bottom repair first.
const book_spread::Spread& flatSheet() {
  static const book_spread::Spread s = [] {
    book_spread::Options o;
    o.creaseCore = 0.005;
    o.crease = 0.0;
    return book_spread::draw(o);
  }();
  return s;
}

// The pair as processing prepares it, without any repair from the source:
// what putting the detected pair back must give.
DetectionResult withoutRepairs(const cv::Mat& image, DetectionResult d) {
  SourceRepairScope off(false);
  std::string reason;
  EXPECT_TRUE(BookPipeline::preparePageGeometry(image, d, reason)) << reason;
  return d;
}

void expectSamePages(const DetectionResult& got, const DetectionResult& want) {
  ASSERT_EQ(got.pages.size(), want.pages.size());
  for (size_t p = 0; p < want.pages.size(); ++p) {
    for (size_t e = 0; e < 4; ++e) EXPECT_EQ(got.pages[p].edges[e], want.pages[p].edges[e]) << p << " " << e;
    EXPECT_EQ(got.pages[p].analysisInnerEdge, want.pages[p].analysisInnerEdge) << p;
    EXPECT_EQ(got.pages[p].creaseMask.empty(), want.pages[p].creaseMask.empty()) << p;
  }
}

}  // namespace

// A source repair that fails or proposes a pair the guards behind it refuse
// puts the detected pair back as preparation without repairs gives it, with
// the reason; a pair that cannot be put back fails the preparation and the
// detection stays as it was handed over.
TEST(GeometryPreparation, ARefusedSourceRepairPutsTheDetectedPairBack) {
  const auto& creased = creasedSpread();
  const auto& flat = flatSheet();
  using Paired = std::function<SpreadBottomResult(const cv::Mat&, DetectionResult&)>;
  using Edges = std::function<SourceBoundaryResult(const cv::Mat&, const PageGeometry&, BookPageSurface&)>;
  unsigned char stop = 0;
  int calls = 0;
  const auto applied = [] {
    SourceBoundaryResult r;
    r.applied = true;
    return r;
  };
  // Only the first page's repair acts; the second proposes nothing.
  const auto firstPage = [&](std::function<void(BookPageSurface&)> change) -> Edges {
    return [&calls, change, applied](const cv::Mat&, const PageGeometry&, BookPageSurface& surface) {
      if (calls++ > 0) return SourceBoundaryResult{};
      change(surface);
      return applied();
    };
  };
  // The left page: top, inner side (top to bottom), bottom (inner foot to
  // outer corner), outer side.
  const Edges bottomThroughPrint = firstPage([](BookPageSurface& s) {
    bowInward(s.edges[2], s.edges[2].front(), s.edges[2].back(), 200.f);
  });
  const Edges innerSideAwayFromTheCrease = firstPage([](BookPageSurface& s) {
    bowInward(s.edges[1], s.edges[1].front(), s.edges[1].back(), 90.f);
  });
  // The top's last eight points before the inner corner jump up and down
  // by `amplitude`.
  const auto zigzagAtTheGutter = [&](float amplitude) {
    return firstPage([amplitude](BookPageSurface& s) {
      auto& top = s.edges[0];
      for (size_t i = top.size() - 9; i + 1 < top.size(); ++i) top[i].y += i % 2 ? amplitude : -amplitude;
    });
  };
  const std::string retained = " Automatic source bottom proposal retained original pair: ";
  struct Case {
    const char* name;
    const book_spread::Spread& spread;
    Paired pairedBottom;  // empty: proposes nothing
    Edges pageEdges;      // empty: proposes nothing
    bool prepared;
    std::string text;  // the note after `retained`, or the failure's reason
  };
  const Case cases[] = {
      {"repairs that propose nothing", creased, {}, {}, true, ""},
      {"a page repair that throws", creased, {},
       [&](const cv::Mat&, const PageGeometry&, BookPageSurface&) -> SourceBoundaryResult {
         ++calls;
         throw std::runtime_error("paper edge trace lost");
       },
       true, "paper edge trace lost"},
      {"a page repair that throws what is no exception", creased, {},
       [&](const cv::Mat&, const PageGeometry&, BookPageSurface&) -> SourceBoundaryResult {
         ++calls;
         throw 7;
       },
       true, "Optional source repair raised an unknown exception"},
      {"a paired bottom repair that throws", flat,
       [&](const cv::Mat&, DetectionResult&) -> SpreadBottomResult {
         ++calls;
         throw std::runtime_error("paired bottom trace lost");
       },
       {}, true, "paired bottom trace lost"},
      {"a paired bottom through the left page's print", flat,
       [&](const cv::Mat&, DetectionResult& d) {
         ++calls;
         auto& bottom = d.pages[0].edges[2];
         bowInward(bottom, bottom.front(), bottom.back(), 200.f);
         SpreadBottomResult r;
         r.applied = true;
         return r;
       },
       {}, true, "Changed paired bottom excludes credible source ink"},
      {"a page bottom through the print", creased, {}, bottomThroughPrint, true,
       "Changed source edge excludes credible ink"},
      {"a page bottom through the print of a flat sheet", flat, {}, bottomThroughPrint, true,
       "Changed source edge excludes credible ink"},
      {"an inner side drawn away from the crease", creased, {}, innerSideAwayFromTheCrease, true,
       "Changed pair lacks verified source crease"},
      {"a top that zigzags by 18 px at the gutter: its analysis grid folds", creased, {}, zigzagAtTheGutter(18.f),
       true, "Changed pair retarget guard: Physical boundary surface rejected: Surface grid folds or collapses"},
      {"a top that zigzags by 35 px at the gutter: its page grid folds", creased, {}, zigzagAtTheGutter(35.f), true,
       "Physical boundary surface rejected: Surface grid folds or collapses"},
      {"a page repair stopped while it works", creased, {},
       [&](const cv::Mat&, const PageGeometry&, BookPageSurface&) -> SourceBoundaryResult {
         ++calls;
         stop = 1;
         processingCheckpoint();
         return {};
       },
       false, "Book processing cancelled"},
      {"a page repair that fails as a stop lands: the pair cannot be put back either", creased, {},
       [&](const cv::Mat&, const PageGeometry&, BookPageSurface&) -> SourceBoundaryResult {
         ++calls;
         stop = 1;
         throw std::runtime_error("paper edge trace lost");
       },
       false, "Original pair restoration failed: Book processing cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DetectionResult fresh = freshPair(c.spread);
    const DetectionResult plain = withoutRepairs(c.spread.image, fresh);
    gp::SourceRepairs repairs;
    repairs.pairedBottom = c.pairedBottom ? c.pairedBottom : Paired([](const cv::Mat&, DetectionResult&) {
      return SpreadBottomResult{};
    });
    repairs.pageEdges = c.pageEdges ? c.pageEdges
                                    : Edges([](const cv::Mat&, const PageGeometry&, BookPageSurface&) {
                                        return SourceBoundaryResult{};
                                      });
    stop = 0;
    calls = 0;
    Control control;
    control.cancelFlag = &stop;
    DetectionResult d = fresh;
    std::string reason = "stale";
    bool ok = false;
    {
      ScopedControl scope(control);
      SourceRepairScope allow(true);
      ok = gp::prepare(c.spread.image, d, reason, repairs);
    }
    if (c.pairedBottom || c.pageEdges) {
      EXPECT_GT(calls, 0);
    }
    EXPECT_EQ(ok, c.prepared) << reason;
    if (ok != c.prepared) continue;
    if (c.prepared) {
      EXPECT_TRUE(reason.empty()) << reason;
      // Exactly the pair prepared without repairs, with the reason after it.
      EXPECT_EQ(d.message, c.text.empty() ? plain.message : plain.message + retained + c.text);
      expectSamePages(d, plain);
      EXPECT_EQ(d.needsReview, plain.needsReview);
      EXPECT_EQ(d.boundaryRisk, plain.boundaryRisk);
    } else {
      // Nothing of a half-prepared pair is handed back.
      EXPECT_EQ(reason, c.text);
      EXPECT_EQ(d.message, fresh.message);
      for (const PageGeometry& page : d.pages) {
        for (const auto& edge : page.edges) EXPECT_TRUE(edge.empty());
      }
      EXPECT_EQ(d.needsReview, fresh.needsReview);
    }
  }
}
