// The dewarper's model input read squared to a page's edges, its walk back
// through earlier geometries when the final page cannot be sampled, and
// the stages whose results it walks back: the localized candidate, the
// joint surface, the rigid bands, the glyph field at its strengths and the
// post-glyph rows.

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "bookscan/dewarp/text_stages.h"
#include "bookscan/dewarp/uvdoc_dewarper.h"
#include "bookscan/surface/page_surface.h"
#include "large_spread.h"
#include "support/book_spread.h"
#include "support/text_page.h"
#include "varnel/bookscan/book_pipeline.h"

using namespace varnel::bookscan;

namespace {

// A paper rectangle on a dark desk, printed with blocks of greys, its four
// straight edges running between its corners.
struct FlatPage {
  cv::Mat photo;
  PageGeometry page;
};

const FlatPage& flatPage() {
  static const FlatPage f = [] {
    FlatPage out;
    out.photo = cv::Mat(cv::Size(1500, 1950), CV_8UC3, cv::Scalar(45, 55, 65));
    const std::array<cv::Point2f, 4> corners{cv::Point2f(175, 215), {1325, 215}, {1325, 1735}, {175, 1735}};
    cv::rectangle(out.photo, cv::Rect(corners[0], corners[2]), cv::Scalar(228, 232, 235), cv::FILLED);
    cv::RNG rng(17);
    for (int k = 0; k < 300; ++k) {
      const cv::Rect r(rng.uniform(200, 1250), rng.uniform(240, 1660), rng.uniform(20, 70), rng.uniform(12, 50));
      const int grey = rng.uniform(0, 200);
      cv::rectangle(out.photo, r, cv::Scalar(grey, grey, grey), cv::FILLED);
    }
    for (size_t i = 0; i < 4; ++i) {
      out.page.corners[i] = corners[i];
      out.page.outline.push_back(corners[i]);
      out.page.edges[i] = {corners[i], corners[(i + 1) % 4]};
    }
    out.page.outputSize = cv::Size(1150, 1520);
    return out;
  }();
  return f;
}

UvDocConfig v1() {
  UvDocConfig c;
  c.modelPath = std::string(TEST_MODEL_DIR) + "/v1.onnx";
  return c;
}

// A 9 x 7 field that moves the page's middle sideways by `shift` (in
// normalised preview units) and its edges not at all.
cv::Mat bump(float shift) {
  cv::Mat mesh(9, 7, CV_32FC2);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 7; ++j) {
      const float t = j / 6.f, s = i / 8.f;
      mesh.at<cv::Vec2f>(i, j) = {2.f * t - 1.f + shift * std::sin(3.14159265f * t) * std::sin(3.14159265f * s),
                                  2.f * s - 1.f};
    }
  return mesh;
}

TextLineRefinement applied(const cv::Mat& mesh, const std::string& note) {
  TextLineRefinement r;
  r.applied = true;
  r.mesh = mesh;
  r.note = note;
  r.status = "scripted";
  r.displacement = 1.0;
  return r;
}

TextLineRefinement declined(const std::string& note) {
  TextLineRefinement r;
  r.note = note;
  return r;
}

// Which stages apply their field; the shifts are powers of two apart so
// that the page's middle tells which fields it holds.
struct Applied {
  bool localized = false, joint = false, rigid = false, glyph = false, post = false;
};
constexpr float kJoint = 0.02f, kRigid = 0.04f, kGlyph = 0.08f, kPost = 0.16f;

TextStages scripted(const Applied& a, std::atomic<bool>& glyphRan) {
  TextStages s;
  s.refineTextLines = [](const cv::Mat&) { return declined("rows declined"); };
  s.compareTextGeometry = [a](const cv::Mat&, const cv::Mat&, const cv::Mat&, const cv::Mat&) {
    TextGeometryComparison c;
    c.accepted = a.localized;
    c.reason = "scripted comparison";
    return c;
  };
  s.refineJointTextSurface = [a](const cv::Mat&) {
    return a.joint ? applied(bump(kJoint), "joint field") : declined("joint declined");
  };
  auto rigidCalls = std::make_shared<int>(0);
  s.refineRigidTextBands = [a, rigidCalls, &glyphRan](const cv::Mat&, RigidStrokeCarry*) {
    if (glyphRan) return a.post ? applied(bump(kPost), "post rows") : declined("post declined");
    return a.rigid && ++*rigidCalls == 1 ? applied(bump(kRigid), "rigid field") : declined("rigid settled");
  };
  s.refineGlyphGeometry = [a, &glyphRan](const cv::Mat&, int) {
    glyphRan = true;
    return a.glyph ? applied(bump(kGlyph), "glyph field") : declined("glyph declined");
  };
  s.refineNativeEnvelopeRows = [](const cv::Mat&) { return declined("envelope declined"); };
  s.auditEstablishedTextRows = [](const cv::Mat&, const cv::Mat&, const cv::Mat&) { return EstablishedRowAudit{}; };
  return s;
}

// The first `failures` final samplings of the call fail, as a failed
// support audit or gutter retarget would.
struct FailingSampling {
  int failures = 0;
  static void stage(const char* name, void* user) {
    auto* self = static_cast<FailingSampling*>(user);
    if (std::string(name) == "final-sampling" && self->failures > 0) {
      --self->failures;
      throw std::runtime_error("sampling audit failed");
    }
  }
};

// The flat page, or the left page of the spread (whose gutter margin the
// final sampling moves the inner edge into).
DewarpResult dewarp(const TextStages& stages, int failures = 0, bool onSpread = false) {
  ScopedTextStages seam(stages);
  FailingSampling failing{failures};
  Control control;
  control.stage = &FailingSampling::stage;
  control.user = &failing;
  ScopedControl scope(control);
  UvDocDewarper d(v1());
  if (!onSpread) return d.process(flatPage().photo, flatPage().page);
  EXPECT_TRUE(uvdoc_fixture::largeSpread().detection.ok);
  return d.process(uvdoc_fixture::largeSpread().spread.image, uvdoc_fixture::largeSpread().detection.pages.at(0));
}

DewarpResult dewarp(const Applied& a, int failures) {
  std::atomic<bool> glyphRan{false};
  return dewarp(scripted(a, glyphRan), failures);
}

// How far the page's middle reads to the right of where the plain
// constrained grid reads it, in normalised units.
float middleShift(const DewarpResult& r, const DewarpResult& plain) {
  const auto mid = [](const cv::Mat& g) { return g.at<cv::Vec2f>(g.rows / 2, g.cols / 2)[0]; };
  return mid(r.grid) - mid(plain.grid);
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// Each failed sampling hands the page to the next earlier geometry whose
// stage was applied, newest first; the restored page keeps none of the later
// stages' fields or notes, only the level's note and why it was needed.
// When no earlier geometry is left the page fails.
TEST(UvDocFallbackChain, EachFailedSamplingWalksBackOneAppliedStage) {
  const DewarpResult plain = dewarp(Applied{}, 0);
  ASSERT_TRUE(plain.ok) << plain.message;
  const Applied all{true, true, true, true, true};
  const Applied rigidOnly{false, false, true, false, false};
  const std::string audit = "sampling audit failed";
  struct Case {
    const char* name;
    Applied applied;
    int failures;
    const char* note;    // the level's note, empty when the page fails
    float shift;         // the fields the page keeps
    const char* gone;    // a note of a stage walked back
  };
  const Case cases[] = {
      {"nothing fails", all, 0, "", kJoint + kRigid + kGlyph + kPost, nullptr},
      {"post-glyph rows", all, 1, "; post-glyph row field failed final source audit; established geometry retained: ",
       kJoint + kRigid + kGlyph, "; post-glyph rigid: post rows"},
      {"glyph field", all, 2, "; glyph geometry failed final source audit; established geometry retained: ",
       kJoint + kRigid, "; glyph field"},
      {"rigid bands", all, 3, "; rigid text bands failed final sampling audit; previous geometry retained: ", kJoint,
       "; rigid pass=1: rigid field"},
      {"joint surface", all, 4, "; joint candidate failed final sampling audit; selected geometry retained: ", 0.f,
       "; joint field"},
      {"localized candidate", all, 5,
       "; localized candidate failed final coverage/gutter audit; established mesh retained: ", 0.f,
       "; paired geometry selection="},
      {"every level failed", all, 6, "", 0.f, nullptr},
      // Levels whose stage did not apply are passed over.
      {"only the rigid bands applied", rigidOnly, 1,
       "; rigid text bands failed final sampling audit; previous geometry retained: ", 0.f, "; rigid pass=1: rigid field"},
      {"nothing earlier than the rigid bands", rigidOnly, 2, "", 0.f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DewarpResult r = dewarp(c.applied, c.failures);
    const bool fails = std::string(c.note).empty() && c.failures > 0;
    if (fails) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.message, audit);
      EXPECT_TRUE(r.image.empty());
      continue;
    }
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(r.image.empty());
    // The middle moves by the fields kept, scaled to the page's 0.92 of
    // the model frame.
    EXPECT_NEAR(middleShift(r, plain), 0.92f * c.shift, 0.03f * c.shift + 0.002f) << r.geometryNote;
    if (c.failures == 0) {
      EXPECT_FALSE(has(r.geometryNote, "failed final")) << r.geometryNote;
      EXPECT_TRUE(has(r.geometryNote, "; post-glyph rigid: post rows")) << r.geometryNote;
      continue;
    }
    const size_t at = r.geometryNote.find(std::string(c.note) + audit);
    ASSERT_NE(at, std::string::npos) << r.geometryNote;
    EXPECT_FALSE(has(r.geometryNote.substr(0, at), c.gone)) << r.geometryNote;
  }
}

// The glyph field is taken at the strongest of 1, 0.95, 0.9, 0.8, 0.65 and
// 0.5 that neither folds the page nor moves its edges; a field that folds
// it even at half strength is dropped and the post-glyph rows do not run.
// The post-glyph rows then add their field only when it moves the rows by
// at least a quarter and keeps the page's edges. A field taken that crowds
// the page against the gutter leaves the inner edge no blank margin to
// move into: the final sampling refuses it and the page goes back to the
// geometry before the glyph field.
TEST(UvDocGlyphStages, GlyphStrengthsAndThePostGlyphRows) {
  std::atomic<bool> glyphRan{false};
  const DewarpResult plain = dewarp(scripted(Applied{}, glyphRan));
  ASSERT_TRUE(plain.ok) << plain.message;
  glyphRan = false;
  const DewarpResult plainSpread = dewarp(scripted(Applied{}, glyphRan), 0, true);
  ASSERT_TRUE(plainSpread.ok) << plainSpread.message;
  // A field sliding the middle of the page sideways by `glyph` folds the
  // page where the slide runs out at the edge, once it exceeds about two
  // thirds; negative slides crowd the outer edge, positive ones the gutter.
  cv::Mat moving = bump(0.f);
  for (int i = 1; i < 8; ++i) moving.at<cv::Vec2f>(i, 0)[0] += 0.05f;  // the outer edge moved in
  struct Case {
    const char* name;
    float glyph;
    const char* strength;  // empty: not applied
    cv::Mat rows;
    double displacement;
    bool rowsKept;
    const char* note;
    bool onSpread = false;
  };
  const Case cases[] = {
      {"gentle field at full strength", -0.1f, "1.000000", bump(-0.04f), 0.25, true, "; post-glyph rigid: post rows"},
      {"steep field at 0.8", -0.78f, "0.800000", bump(-0.04f), 0.24, false, "; post-glyph rigid: post rows"},
      {"steeper field at 0.65", -0.92f, "0.650000", moving, 1.0, false,
       "; optional post-glyph row field retained established geometry: post-glyph row field changes physical "
       "boundaries or folds: "},
      {"folding field dropped", -1.5f, "", bump(-0.04f), 1.0, false, nullptr},
      {"steep field crowding the gutter", 0.78f, "", bump(0.04f), 0.24, false,
       "; glyph geometry failed final source audit; established geometry retained: Physical paper edge has no "
       "monotone material intersection in the blank margin", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> ran{false};
    TextStages stages = scripted(Applied{}, ran);
    stages.refineGlyphGeometry = [&](const cv::Mat&, int) {
      ran = true;
      return applied(bump(c.glyph), "glyph field");
    };
    stages.refineRigidTextBands = [&](const cv::Mat&, RigidStrokeCarry*) {
      if (!ran) return declined("rigid declined");
      TextLineRefinement r = applied(c.rows, "post rows");
      r.displacement = c.displacement;
      r.correctedRows = 7;
      return r;
    };
    const DewarpResult r = dewarp(stages, 0, c.onSpread);
    ASSERT_TRUE(r.ok) << r.message;
    const std::string& note = r.geometryNote;
    const float shift = middleShift(r, c.onSpread ? plainSpread : plain);
    if (!*c.strength) {
      EXPECT_FALSE(has(note, "glyph source-grid strength=")) << note;
      EXPECT_FALSE(has(note, "post-glyph")) << note;
      EXPECT_FALSE(r.textRefinement.applied);
      EXPECT_NEAR(shift, 0.f, 0.002f);
      if (c.note) {
        EXPECT_TRUE(has(note, c.note)) << note;
      } else {
        EXPECT_TRUE(has(note, "; glyph field")) << note;
      }
      continue;
    }
    EXPECT_TRUE(has(note, std::string("; glyph field; glyph source-grid strength=") + c.strength)) << note;
    EXPECT_EQ(note.find("strength="), note.rfind("strength=")) << note;  // one strength taken
    EXPECT_TRUE(r.textRefinement.applied);
    EXPECT_TRUE(r.textRefinement.localApplied);
    EXPECT_EQ(r.textRefinement.status, "scripted");
    EXPECT_TRUE(has(note, c.note)) << note;
    const float glyphShift = 0.92f * std::stof(c.strength) * c.glyph;
    if (c.rowsKept) {
      EXPECT_TRUE(has(r.textRefinement.note, "glyph field; post-glyph rigid: post rows")) << r.textRefinement.note;
      EXPECT_EQ(r.textRefinement.correctedRows, 7);
      EXPECT_LT(shift, glyphShift - 0.02f);
    } else {
      EXPECT_FALSE(has(r.textRefinement.note, "post-glyph")) << r.textRefinement.note;
      EXPECT_EQ(r.textRefinement.correctedRows, 0);
      EXPECT_NEAR(shift, glyphShift, 0.1f * std::abs(glyphShift) + 0.002f);
    }
  }
}

// A model that sees the page a little inside its edges gives two different
// candidates: the constrained grid spreads the page evenly between its
// edges, the localized one keeps the model's interior and closes the gap in
// a thin collar. The comparison's verdict picks the page's grid, note and
// metrics, and a localized page that cannot be sampled goes back to the
// constrained one.
TEST(UvDocCandidates, TheAcceptedLocalizedCandidateIsThePage) {
  const FlatPage& f = flatPage();
  for (const bool accepted : {false, true}) {
    SCOPED_TRACE(accepted ? "localized accepted" : "localized refused");
    std::atomic<bool> ran{false};
    TextStages stages = scripted(Applied{}, ran);
    cv::Mat established, localized;
    stages.compareTextGeometry = [&](const cv::Mat& preview, const cv::Mat& dense, const cv::Mat& reference,
                                     const cv::Mat& candidate) {
      EXPECT_EQ(preview.cols, 1000);
      EXPECT_EQ(dense.size(), cv::Size(65, 97));
      established = reference.clone();
      localized = candidate.clone();
      TextGeometryComparison c;
      c.accepted = accepted;
      c.sharedRows = 12;
      c.medianBefore = 0.5;
      c.medianAfter = 0.25;
      c.reason = "scripted comparison";
      return c;
    };
    UvDocConfig config = v1();
    config.modelPath = std::string(TEST_MODEL_DIR) + "/inset.onnx";
    ScopedTextStages seam(stages);
    UvDocDewarper d(config);
    const DewarpResult r = d.process(f.photo, f.page);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_FALSE(established.empty());
    // The two candidates differ inside the page, not on its edges.
    EXPECT_GT(cv::norm(established, localized, cv::NORM_INF), 0.005);
    EXPECT_TRUE(pageGridBoundaryMatches(established, localized, 1e-4));
    const cv::Mat& chosen = accepted ? localized : established;
    EXPECT_LT(cv::norm(r.grid, chosen, cv::NORM_INF), 1e-6);
    const std::string& note = r.geometryNote;
    EXPECT_EQ(has(note, "; localized UVDoc boundary collar power="), accepted) << note;
    EXPECT_EQ(has(note, "; physical edges with projected UVDoc boundary correspondence"), !accepted) << note;
    EXPECT_TRUE(has(note, std::string("; canonical model-input heading retained; paired geometry selection=") +
                              (accepted ? "localized" : "established") +
                              " rows=12 median=0.500000->0.250000 p90=0.000000->0.000000 reason=scripted comparison"))
        << note;
    EXPECT_EQ(r.gridMetrics[1], 1.0);  // both keep the model's interior whole

    if (!accepted) continue;
    // The localized page refused by its final sampling: the constrained one.
    FailingSampling failing{1};
    Control control;
    control.stage = &FailingSampling::stage;
    control.user = &failing;
    ScopedControl scope(control);
    const DewarpResult back = d.process(f.photo, f.page);
    ASSERT_TRUE(back.ok) << back.message;
    EXPECT_LT(cv::norm(back.grid, established, cv::NORM_INF), 1e-6);
    EXPECT_TRUE(has(back.geometryNote, "; physical edges with projected UVDoc boundary correspondence")) << back.geometryNote;
    EXPECT_TRUE(has(back.geometryNote,
                    "; localized candidate failed final coverage/gutter audit; established mesh retained: sampling audit failed"))
        << back.geometryNote;
  }
}

// Corners turned against the page's edges by more than 6 degrees: the model
// reads the page squared to its edges, and its grid is moved into the
// corners' frame that every later stage reads through. The page comes out
// as it does with corners on the edges; below 6 degrees the model reads
// the page through the corners as given.
TEST(UvDocModelInput, TurnedCornersGetTheGridRelabelledIntoTheirFrame) {
  const FlatPage& f = flatPage();
  UvDocConfig config = v1();
  config.textRefinement = false;
  UvDocDewarper d(config);
  const DewarpResult square = d.process(f.photo, f.page);
  ASSERT_TRUE(square.ok) << square.message;
  struct Case {
    double degrees;
    bool rectified;
  };
  const Case cases[] = {{5.0, false}, {8.0, true}, {-10.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    PageGeometry turned = f.page;
    const cv::Point2f centre(750, 975);
    const double a = c.degrees * CV_PI / 180.0;
    for (auto& p : turned.corners) {
      const cv::Point2f q = p - centre;
      p = centre + cv::Point2f(static_cast<float>(q.x * std::cos(a) - q.y * std::sin(a)),
                               static_cast<float>(q.x * std::sin(a) + q.y * std::cos(a)));
    }
    const DewarpResult r = d.process(f.photo, turned);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(has(r.geometryNote,
                    c.rectified ? "; model input corner-rectified with complete real source tap support and 4% context"
                                : "; canonical model-input heading retained"))
        << r.geometryNote;
    // A model that calls every page flat is no judge of a page it reads
    // turned.
    if (!c.rectified) continue;
    EXPECT_GT(r.gridMetrics[0], 0.5);
    // The page's corners in the grid, read through the turned corners'
    // frame, are still the page's own corners.
    const cv::Point2f model[4] = {{19.48f, 28.44f}, {467.52f, 28.44f}, {467.52f, 682.56f}, {19.48f, 682.56f}};
    const cv::Point2f given[4] = {turned.corners[0], turned.corners[1], turned.corners[2], turned.corners[3]};
    const cv::Matx33d h(cv::getPerspectiveTransform(model, given));
    const cv::Point nodes[4] = {{0, 0}, {r.grid.cols - 1, 0}, {r.grid.cols - 1, r.grid.rows - 1}, {0, r.grid.rows - 1}};
    for (int k = 0; k < 4; ++k) {
      const cv::Vec2f uv = r.grid.at<cv::Vec2f>(nodes[k]);
      const cv::Vec3d p = h * cv::Vec3d((uv[0] + 1.0) / 2 * 487, (uv[1] + 1.0) / 2 * 711, 1.0);
      EXPECT_LT(cv::norm(cv::Point2d(p[0] / p[2], p[1] / p[2]) - cv::Point2d(f.page.corners[k])), 0.05) << k;
    }
    ASSERT_EQ(r.image.size(), square.image.size());
    cv::Mat difference;
    cv::absdiff(r.image, square.image, difference);
    EXPECT_LT(cv::mean(difference)[0], 4.0);
  }
}

namespace {

// A printed page on the dark desk whose text rows run straight but whose
// top edge curls up by `curl` px in the middle (a sheet lifted at its head):
// the page's edges bend there and nowhere else.
struct CurledPage {
  cv::Mat photo;
  PageGeometry page;
};

CurledPage curledPage(double curl) {
  CurledPage out;
  const cv::Rect paper(175, 215, 1150, 1520);
  out.photo = cv::Mat(cv::Size(1500, 1950), CV_8UC3, cv::Scalar(45, 55, 65));
  leafwright::testing::TextPageOptions o;
  o.size = paper.size();
  o.rows = 24;
  o.rowPitch = 50;
  o.marginX = 60;
  o.seed = 23;
  const cv::Mat text = leafwright::testing::makeTextPage(o).image;
  text.copyTo(out.photo(paper));
  const auto top = [&](double x) { return paper.y - curl * std::sin(CV_PI * (x - paper.x) / (paper.width - 1)); };
  const cv::Vec3b blank = text.at<cv::Vec3b>(2, paper.width / 2);
  for (int x = paper.x; x < paper.x + paper.width; ++x)
    for (int y = static_cast<int>(std::ceil(top(x))); y < paper.y; ++y) out.photo.at<cv::Vec3b>(y, x) = blank;
  const cv::Point2f c[4] = {cv::Point2f(paper.x, paper.y), cv::Point2f(paper.x + paper.width - 1, paper.y),
                            cv::Point2f(paper.x + paper.width - 1, paper.y + paper.height - 1),
                            cv::Point2f(paper.x, paper.y + paper.height - 1)};
  for (int i = 0; i < 4; ++i) out.page.corners[i] = c[i];
  for (int k = 0; k <= 40; ++k) {
    const double x = paper.x + (paper.width - 1.0) * k / 40;
    out.page.edges[0].emplace_back(static_cast<float>(x), static_cast<float>(top(x)));
  }
  for (int i = 1; i < 4; ++i) out.page.edges[i] = {c[i], c[(i + 1) % 4]};
  for (const auto& e : out.page.edges) out.page.outline.insert(out.page.outline.end(), e.begin(), e.end() - 1);
  out.page.outputSize = paper.size();
  return out;
}

std::string sixDigits(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", v);
  return text;
}

// How far the source height of the grid's middle row varies across the
// page, in normalised units: 0 where a straight printed row comes out
// straight.
float middleRowSpread(const cv::Mat& grid) {
  float lo = 1e9f, hi = -1e9f;
  for (int j = 0; j < grid.cols; ++j) {
    const float v = grid.at<cv::Vec2f>(grid.rows / 2, j)[1];
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return hi - lo;
}

}  // namespace

// The page whose head alone curls: the constrained grid spreads the curled
// edge through the whole page and bends its straight rows, the localized
// one keeps it to a thin collar. The library's own comparison, run on the
// model's preview, measures the localized rows as straighter and the page
// takes that grid. With a flat head, or once the text-line refinement has
// straightened the constrained candidate's rows, it finds no substantial
// gain and the constrained grid stays.
TEST(UvDocCandidates, TheRealComparisonTakesTheCollarOnAPageWhoseHeadCurls) {
  struct Case {
    const char* name;
    double curl;
    bool refineRows;  // the candidates go through the real text-line refinement first
    bool localized;
    const char* reason;
  };
  const Case cases[] = {
      {"flat head", 0.0, false, false, "no substantial typical or tail improvement"},
      {"head curled by 30 px", 30.0, false, true, "shared text curvature and glyph scale checks passed"},
      {"head curled by 30 px, rows refined", 30.0, true, false, "no substantial typical or tail improvement"},
  };
  const TextStages real = defaultTextStages();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CurledPage f = curledPage(c.curl);
    std::atomic<bool> ran{false};
    TextStages stages = scripted(Applied{}, ran);
    if (c.refineRows) stages.refineTextLines = real.refineTextLines;
    // The real comparison; only what it was given and what it found are kept.
    TextGeometryComparison seen;
    cv::Mat established, localized;
    int calls = 0;
    stages.compareTextGeometry = [&](const cv::Mat& preview, const cv::Mat& dense, const cv::Mat& reference,
                                     const cv::Mat& candidate) {
      ++calls;
      established = reference.clone();
      localized = candidate.clone();
      seen = real.compareTextGeometry(preview, dense, reference, candidate);
      return seen;
    };
    ScopedTextStages seam(stages);
    UvDocDewarper d(v1());
    const DewarpResult r = d.process(f.photo, f.page);
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(seen.accepted, c.localized);
    EXPECT_EQ(seen.reason, c.reason);
    EXPECT_GE(seen.sharedRows, 12);
    const std::string& note = r.geometryNote;
    EXPECT_TRUE(has(note, std::string("; canonical model-input heading retained; paired geometry selection=") +
                              (c.localized ? "localized" : "established") + " rows=" +
                              std::to_string(seen.sharedRows) + " median=" + sixDigits(seen.medianBefore) + "->" +
                              sixDigits(seen.medianAfter) + " p90=" + sixDigits(seen.p90Before) + "->" +
                              sixDigits(seen.p90After) + " reason=" + c.reason))
        << note;
    EXPECT_EQ(has(note, "; localized UVDoc boundary collar power="), c.localized) << note;
    // Every later stage declined: the page's grid is the chosen candidate.
    EXPECT_LT(cv::norm(r.grid, c.localized ? localized : established, cv::NORM_INF), 1e-6);
    if (c.curl > 0 && !c.refineRows) {
      // The curl bends the constrained grid's middle row by about half its
      // height (30 / 2 px of 1520); the chosen grid keeps the row straight.
      EXPECT_GT(middleRowSpread(established), 0.015f);
      EXPECT_LT(middleRowSpread(r.grid), 0.002f);
    }
  }
}

// The final audit of the sampled page. The page's bottom edge is given as
// a saw in the blank margin below the print, its teeth narrower than the
// grid's cells: the grid runs along the tips, while the photograph's
// support of the page is only the paper between the teeth. Shallow teeth
// leave less than 1 % of the page without support and the page stands;
// deep ones leave more, and with no earlier geometry to fall back to the
// call fails with the audit's text and the page marked as risking content.
TEST(UvDocFinalSampling, APageWithoutSourceSupportFailsTheAudit) {
  struct Case {
    const char* name;
    float teeth;  // depth of the saw's teeth in photograph pixels
    bool ok;
  };
  const Case cases[] = {{"a straight bottom", 0.f, true}, {"teeth 4 deep", 4.f, true}, {"teeth 60 deep", 60.f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> glyphRan{false};
    ScopedTextStages seam(scripted(Applied{}, glyphRan));
    PageGeometry page = flatPage().page;
    const cv::Point2f right = page.corners[2], left = page.corners[3];
    std::vector<cv::Point2f> bottom;
    for (int i = 0; i <= 128; ++i) {
      const float t = i / 128.f;
      bottom.emplace_back(right.x + t * (left.x - right.x), right.y - (i % 2 == 1 ? c.teeth : 0.f));
    }
    page.edges[2] = bottom;
    UvDocDewarper d(v1());
    const DewarpResult r = d.process(flatPage().photo, page);
    EXPECT_EQ(r.ok, c.ok) << r.message;
    EXPECT_EQ(r.contentRisk, !c.ok) << r.message;
    if (c.ok) {
      EXPECT_LE(r.invalidFraction, 0.01);
      EXPECT_FALSE(r.image.empty());
    } else {
      EXPECT_EQ(r.message, "Physical page has insufficient source sampling support; original retained");
      EXPECT_TRUE(r.image.empty());
    }
  }
}
