#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/cleanup/finger_models.h"
#include "bookscan/cleanup/finger_removal.h"
#include "bookscan/control/processing.h"

namespace vb = varnel::bookscan;
namespace vd = varnel::bookscan::detail;

namespace {

std::string folder(const char* name) { return std::string(TEST_MODEL_DIR) + "/" + name; }

template <class Fn>
std::string failure(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

const cv::Scalar kSkin(128, 165, 220);  // BGR

// A square photograph (so the SAM input is the whole 1024 square) of a page
// on a grey desk; the caller draws the fingers.
struct Square {
  cv::Mat image;
  vb::DetectionResult detection;
};

Square squarePhoto(cv::Rect page = cv::Rect(100, 40, 400, 440), cv::Scalar desk = cv::Scalar(70, 72, 74)) {
  Square s;
  s.image = cv::Mat(512, 512, CV_8UC3, desk);
  s.image(page).setTo(cv::Scalar(228, 232, 236));
  s.detection.ok = true;
  s.detection.sourceSize = s.image.size();
  vb::PageGeometry g;
  g.outline = {cv::Point2f(page.x, page.y), cv::Point2f(page.br().x - 1, page.y),
               cv::Point2f(page.br().x - 1, page.br().y - 1), cv::Point2f(page.x, page.br().y - 1)};
  s.detection.pages.push_back(g);
  return s;
}

}  // namespace

// The segmenter's shape replaces the detector's when it is of a credible
// size; otherwise the detector's own region stands.
TEST(FingerReview, SegmentsOfCredibleSizeReplaceTheCandidate) {
  struct Case {
    const char* name;
    const char* models;
    bool bar;         // a thin bar in a reddish box instead of a round tip
    bool segmented;   // the verified mask is the segment, larger than the candidate
  };
  const Case cases[] = {
      {"no segment: the candidate itself", "full", false, false},
      {"a segment 1.3 times the candidate", "skin_decoder", false, true},
      {"a segment over 2.5 times the candidate", "skin_decoder", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Square s = squarePhoto();
    if (c.bar) {
      // Pale pink fills the whole prompt box (50 x 18) around a 40 x 8 bar.
      s.image(cv::Rect(70, 290, 60, 28)).setTo(cv::Scalar(208, 218, 230));
      s.image(cv::Rect(80, 300, 40, 8)).setTo(kSkin);
    } else {
      // A fingertip with a pale rim that the detector misses but the segmenter takes.
      cv::circle(s.image, cv::Point(100, 260), 23, cv::Scalar(208, 218, 230), cv::FILLED);
      cv::circle(s.image, cv::Point(100, 260), 20, kSkin, cv::FILLED);
    }
    const vd::FingerRemovalResult r = vd::removePageFingers(s.image, s.detection, {}, folder(c.models));
    ASSERT_GT(r.proposedWorkPixels, 0);
    ASSERT_GT(r.verifiedWorkPixels, 0) << r.status;
    if (c.segmented) {
      EXPECT_GT(r.verifiedWorkPixels, r.proposedWorkPixels * 1.2);
      EXPECT_LT(r.verifiedWorkPixels, r.proposedWorkPixels * 1.6);
    } else {
      EXPECT_EQ(r.verifiedWorkPixels, r.proposedWorkPixels);
    }
  }
  vd::releaseBookFingerModels();
}

TEST(FingerReview, DecoderOutputsItCannotReadAreErrors) {
  Square s = squarePhoto();
  cv::circle(s.image, cv::Point(100, 260), 20, kSkin, cv::FILLED);
  EXPECT_EQ(failure([&] { vd::removePageFingers(s.image, s.detection, {}, folder("unnamed_masks")); }),
            "Finger decoder lacks low-resolution masks");
  EXPECT_EQ(failure([&] { vd::removePageFingers(s.image, s.detection, {}, folder("half_masks")); }),
            "Invalid finger decoder mask shape");
  vd::releaseBookFingerModels();
}

namespace {

// A thumb held at the left edge of a square photograph's page.
Square heldPage(cv::Scalar paper = cv::Scalar(228, 232, 236), cv::Scalar desk = cv::Scalar(70, 72, 74)) {
  Square s = squarePhoto(cv::Rect(100, 40, 400, 440), desk);
  s.image(cv::Rect(100, 40, 400, 440)).setTo(paper);
  cv::circle(s.image, cv::Point(100, 260), 20, kSkin, cv::FILLED);
  return s;
}

}  // namespace

TEST(FingerRemoval, PaperWithoutSafeDonorsKeepsThePhotograph) {
  struct Case {
    const char* name;
    cv::Scalar paper;
    const char* status;
  };
  const Case cases[] = {{"white paper", cv::Scalar(228, 232, 236), "applied"},
                        // Paper fill samples only near-grey paper: green paper has no donor.
                        {"green paper", cv::Scalar(150, 220, 150), "insufficient-safe-paper"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Square s = heldPage(c.paper);
    const vd::FingerRemovalResult r = vd::removePageFingers(s.image, s.detection, {}, folder("full"));
    EXPECT_EQ(r.status, c.status);
    EXPECT_GT(r.proposedWorkPixels, 0);
    EXPECT_GT(r.verifiedWorkPixels, 0);
    const bool applied = std::string(c.status) == "applied";
    EXPECT_EQ(r.source.empty(), !applied);
    EXPECT_EQ(r.repairMask.empty(), !applied);
    EXPECT_EQ(r.sourceMaskPixels > 0, applied);
    EXPECT_GT(r.durationMs, 0.0);
  }
  vd::releaseBookFingerModels();
}

// Faint marks (too light for the work-size ink test) below the thumb: a dash
// lying on the page outline is the paper's edge, not print, and takes the
// specks beside it along; the same marks inside the page stay. The desk is
// pale, so that no dark rim of it beside the thumb reads as such a line.
TEST(FingerRemoval, AFaintLineAlongTheOutlineProtectsNothing) {
  const cv::Rect along(101, 296, 2, 10), inside(110, 296, 2, 10), dot(100, 289, 3, 3);
  struct Case {
    const char* name;
    std::vector<cv::Rect> marks;
    std::vector<bool> painted;
  };
  const Case cases[] = {
      {"a dash on the outline", {along}, {true}},
      {"the dash ten pixels inside", {inside}, {false}},
      {"a speck beside the dash on the outline", {along, dot}, {true, true}},
      {"the speck alone", {dot}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Square s = heldPage(cv::Scalar(228, 232, 236), cv::Scalar(196, 198, 200));
    for (const cv::Rect& m : c.marks) s.image(m).setTo(cv::Scalar(133, 135, 137));
    const vd::FingerRemovalResult r = vd::removePageFingers(s.image, s.detection, {}, folder("full"));
    ASSERT_EQ(r.status, "applied");
    for (size_t i = 0; i < c.marks.size(); ++i) {
      const cv::Rect& m = c.marks[i];
      EXPECT_EQ(cv::countNonZero(r.repairMask(m)) == m.area(), c.painted[i]) << m;
      if (!c.painted[i]) {
        EXPECT_EQ(cv::countNonZero(r.repairMask(m)), 0) << m;
        EXPECT_EQ(cv::norm(r.source(m), s.image(m), cv::NORM_INF), 0.0) << m;
      }
    }
  }
  vd::releaseBookFingerModels();
}

namespace {

// The operator the "stopping_decoder" models run inside their decoder's
// forward pass: it passes its input on, counts the runs and, while armed,
// sets the caller's stop from within the run.
class StopHereLayer : public cv::dnn::Layer {
 public:
  static std::atomic<int> runs;
  static std::atomic<unsigned char*> armed;

  explicit StopHereLayer(const cv::dnn::LayerParams& params) { setParamsFrom(params); }
  static cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams& params) { return cv::makePtr<StopHereLayer>(params); }
  bool getMemoryShapes(const std::vector<cv::dnn::MatShape>& inputs, int, std::vector<cv::dnn::MatShape>& outputs,
                       std::vector<cv::dnn::MatShape>&) const override {
    outputs = inputs;
    return false;
  }
  void forward(cv::InputArrayOfArrays in, cv::OutputArrayOfArrays out, cv::OutputArrayOfArrays) override {
    std::vector<cv::Mat> inputs, outputs;
    in.getMatVector(inputs);
    out.getMatVector(outputs);
    inputs.at(0).copyTo(outputs.at(0));
    ++runs;
    if (unsigned char* flag = armed.load()) std::atomic_ref<unsigned char>(*flag).store(1);
  }
};
std::atomic<int> StopHereLayer::runs{0};
std::atomic<unsigned char*> StopHereLayer::armed{nullptr};

void registerStopHere() {
  static const bool registered = [] {
    cv::dnn::LayerFactory::registerLayer("leafwright.test.StopHere", StopHereLayer::create);
    return true;
  }();
  (void)registered;
}

}  // namespace

// A stop set from inside the decoder's run (two fingers, the first one's
// segment being decoded) ends the call with the stop: the second finger is
// never decoded and nothing is handed back; the cached models then serve a
// call that is not stopped, which decodes both.
TEST(FingerRemoval, AStopWhileTheDecoderRunsLeavesWithTheStop) {
  registerStopHere();
  Square s = heldPage();
  cv::circle(s.image, cv::Point(499, 140), 20, kSkin, cv::FILLED);
  const cv::Mat photo = s.image.clone();
  unsigned char stop = 0;
  vd::FingerRemovalResult r;
  r.status = "untouched";
  StopHereLayer::runs = 0;
  StopHereLayer::armed = &stop;
  {
    vb::Control control;
    control.cancelFlag = &stop;
    vb::ScopedControl scope(control);
    EXPECT_EQ(failure([&] { r = vd::removePageFingers(s.image, s.detection, {}, folder("stopping_decoder")); }),
              "Book processing cancelled");
  }
  StopHereLayer::armed = nullptr;
  EXPECT_EQ(StopHereLayer::runs.load(), 1);
  EXPECT_EQ(r.status, "untouched");
  EXPECT_TRUE(r.source.empty());
  EXPECT_TRUE(r.repairMask.empty());
  EXPECT_EQ(cv::norm(s.image, photo, cv::NORM_INF), 0.0);

  StopHereLayer::runs = 0;
  const vd::FingerRemovalResult again = vd::removePageFingers(s.image, s.detection, {}, folder("stopping_decoder"));
  EXPECT_EQ(again.status, "applied");
  EXPECT_EQ(StopHereLayer::runs.load(), 2);
  vd::releaseBookFingerModels();
}

namespace {

// The work-size scene of mask repair: light paper over the whole image (RGB),
// the page a rectangle of it, a finger crossing the page's left edge.
struct MaskScene {
  cv::Mat image = cv::Mat(300, 400, CV_8UC3, cv::Scalar(230, 230, 230));
  cv::Mat page = cv::Mat::zeros(300, 400, CV_8U);
  cv::Mat finger = cv::Mat::zeros(300, 400, CV_8U);
  cv::Mat protection = cv::Mat::zeros(300, 400, CV_8U);
  MaskScene() { page(cv::Rect(40, 20, 320, 260)).setTo(255); }
  void mark(const cv::Rect& r, uchar tone) { image(r).setTo(cv::Scalar(tone, tone, tone)); }
  // 42 glyphs (8 wide) in three text rows well away from the finger, so
  // that the page's glyph height is theirs.
  void text(uchar tone = 40, int height = 12) {
    for (int row = 0; row < 3; ++row)
      for (int k = 0; k < 14; ++k) mark(cv::Rect(130 + k * 16, 40 + row * 24, 8, height), tone);
  }
};

}  // namespace

TEST(FingerMaskRepair, WhichFingersAndWhichMarksBesideThemMayBeRepainted) {
  // 20 columns off the page, 20 on it; marks at x = 64 lie just outside the
  // finger's 7 x 7 guard and within reach of its 9 x 9 test.
  const cv::Rect held(20, 130, 40, 30);
  struct Case {
    const char* name;
    std::function<void(MaskScene&)> setup;
    bool relaxed;
    bool repaired;
  };
  const Case cases[] = {
      {"a finger holding the margin", [&](MaskScene& s) { s.finger(held).setTo(255); }, false, true},
      {"a finger of 31 pixels", [](MaskScene& s) { s.finger(cv::Rect(30, 130, 31, 1)).setTo(255); }, false, false},
      {"a finger that does not leave the page",
       [](MaskScene& s) { s.finger(cv::Rect(45, 130, 40, 30)).setTo(255); }, false, false},
      {"eleven pixels off the page",
       [](MaskScene& s) { s.finger(cv::Rect(40, 130, 20, 20)).setTo(255); s.finger(cv::Rect(39, 130, 1, 11)).setTo(255); },
       false, false},
      {"twelve pixels off the page",
       [](MaskScene& s) { s.finger(cv::Rect(40, 130, 20, 20)).setTo(255); s.finger(cv::Rect(39, 130, 1, 12)).setTo(255); },
       false, true},
      {"reaching deeper than 12 % of the image", [](MaskScene& s) { s.finger(cv::Rect(20, 130, 60, 30)).setTo(255); },
       false, false},
      {"over more than 8 % of the page", [](MaskScene& s) { s.finger(cv::Rect(0, 0, 70, 300)).setTo(255); }, false,
       false},
      {"touching protected content off the page",
       [&](MaskScene& s) { s.finger(held).setTo(255); s.protection(cv::Rect(14, 150, 10, 10)).setTo(255); }, false,
       false},
      {"print in a text line beside the finger",
       [&](MaskScene& s) {
         s.finger(held).setTo(255);
         s.text();
         for (int x : {64, 80, 96}) s.mark(cv::Rect(x, 139, 8, 12), 40);
       },
       false, false},
      {"a thin stroke 28 tall in the finger's shadow",
       [&](MaskScene& s) { s.finger(held).setTo(255); s.text(); s.mark(cv::Rect(64, 125, 4, 28), 40); }, false, true},
      // Glyphs 6 rows high here: a blot in the finger's zone over 15 rows
      // high is the finger's shadow.
      {"a blot 2.5 glyphs tall in the finger's shadow",
       [&](MaskScene& s) { s.finger(held).setTo(255); s.text(40, 6); s.mark(cv::Rect(62, 135, 10, 15), 40); }, false,
       false},
      {"a blot just over 2.5 glyphs tall",
       [&](MaskScene& s) { s.finger(held).setTo(255); s.text(40, 6); s.mark(cv::Rect(62, 135, 10, 16), 40); }, false,
       true},
      {"without text, a long line on the outline",
       [&](MaskScene& s) { s.finger(held).setTo(255); s.mark(cv::Rect(40, 164, 3, 80), 40); }, false, true},
      {"without text, a short line on the outline",
       [&](MaskScene& s) { s.finger(held).setTo(255); s.mark(cv::Rect(40, 164, 3, 50), 40); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaskScene s;
    c.setup(s);
    cv::Mat keep(1, 1, CV_8U, cv::Scalar(7));
    const cv::Mat repair = vd::repairFingerMask(s.image, s.finger, s.page, s.protection, keep, c.relaxed);
    ASSERT_EQ(keep.size(), s.page.size());  // replaced also when nothing is repaired
    EXPECT_EQ(cv::countNonZero(repair) > 0, c.repaired);
    EXPECT_EQ(cv::countNonZero(repair & ~s.page), 0);
    EXPECT_EQ(cv::countNonZero(repair & keep), 0);
  }
}

// A weak isolated speck right beside the finger on dim paper: kept by the
// first judgement, given up by the relaxed one; a speck with a text line
// beside it stays in both.
TEST(FingerMaskRepair, TheRelaxedJudgementGivesUpWeakSpecksBesideTheFinger) {
  enum Beside { kNothing, kPrint, kWeakMark };
  struct Case {
    const char* name;
    Beside beside;
    bool relaxed;
    bool repaired;
  };
  const Case cases[] = {{"isolated, first judgement", kNothing, false, false},
                        {"isolated, relaxed", kNothing, true, true},
                        {"in a text line, relaxed", kPrint, true, false},
                        // A glyph-high mark as weak, as close to the finger: no line neighbour.
                        {"beside a weak mark along the finger, relaxed", kWeakMark, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MaskScene s;
    s.image.setTo(cv::Scalar(140, 140, 140));
    s.finger(cv::Rect(20, 130, 40, 30)).setTo(255);
    s.text(60);
    if (c.beside == kWeakMark) {
      s.mark(cv::Rect(63, 146, 4, 4), 108);
      s.mark(cv::Rect(65, 134, 3, 10), 108);
    } else {
      s.mark(cv::Rect(64, 140, 4, 4), 108);
    }
    if (c.beside == kPrint)
      for (int x : {76, 92}) s.mark(cv::Rect(x, 136, 8, 12), 60);
    cv::Mat keep;
    const cv::Mat repair = vd::repairFingerMask(s.image, s.finger, s.page, s.protection, keep, c.relaxed);
    EXPECT_EQ(cv::countNonZero(repair) > 0, c.repaired);
  }
}

// Fingers that come in over the same border of the photograph, near each
// other, are judged together by the close-up pass. A finger in fine red and
// white stripes reads as a finger to the whole-page pass, which sees it
// blurred, but only half of it does in a close-up: alone it is dropped; in
// one group with a solid finger the group as a whole passes.
TEST(FingerReview, FingersAtOneBorderAreJudgedTogether) {
  const cv::Rect solid(0, 80, 60, 24);
  struct Case {
    const char* name;
    bool withSolid;
    cv::Rect striped;
    bool stripedKept;
  };
  const Case cases[] = {
      {"the striped finger alone", false, cv::Rect(0, 120, 60, 24), false},
      {"16 px below the solid one at the left border", true, cv::Rect(0, 120, 60, 24), true},
      {"20 px beside it at the top border", true, cv::Rect(80, 0, 24, 60), false},
      {"at the right border", true, cv::Rect(452, 120, 60, 24), false},
      {"at the left border, 176 px below", true, cv::Rect(0, 280, 60, 24), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Square s = squarePhoto(cv::Rect(30, 30, 450, 450));
    if (c.withSolid) s.image(solid).setTo(kSkin);
    for (int x = c.striped.x; x < c.striped.br().x; x += 2)
      s.image(cv::Rect(x, c.striped.y, 1, c.striped.height)).setTo(cv::Scalar(60, 120, 240));
    const vd::FingerRemovalResult r = vd::removePageFingers(s.image, s.detection, {}, folder("full"));
    const int stripedArea = c.striped.area();
    ASSERT_GT(r.proposedWorkPixels, (c.withSolid ? solid.area() : 0) + stripedArea / 2) << "the whole-page pass";
    if (!c.withSolid) {
      EXPECT_EQ(r.status, "local-hand-review-rejected");
      EXPECT_EQ(r.verifiedWorkPixels, 0);
    } else if (c.stripedKept) {
      EXPECT_EQ(r.verifiedWorkPixels, r.proposedWorkPixels);
    } else {
      EXPECT_GT(r.verifiedWorkPixels, solid.area() / 2);
      EXPECT_LT(r.verifiedWorkPixels, solid.area() * 3 / 2);
    }
  }
  vd::releaseBookFingerModels();
}
