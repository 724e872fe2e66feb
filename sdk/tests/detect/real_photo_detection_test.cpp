// Document detection measured against the textbook contour scanner, on real
// phone photos of sheets on desks (corners marked by hand, see SOURCES.tsv)
// and on rendered scenes of the kinds of photo the detector used to miss.
// The classical detector carries the result (no corner model installed).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "common/image.h"
#include "folica/folica.h"
#include "support/photo_scenes.h"
#include "support/preview_frame.h"
#include "support/textbook_scanner.h"

namespace {

using devset::previewCopy;

using photo::Content;
using photo::Desk;

struct Truth {
  std::string name;
  cv::Mat image;
  photo::Quad page;
};

// The photos of a kind's folder and the corners marked in the last column
// of its SOURCES.tsv ("corners tl,tr,br,bl: x y x y x y x y (...)").
std::vector<Truth> realPhotos(const std::string& kind = "document") {
  const std::string dir = LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/" + kind + "/";
  std::ifstream sources(dir + "SOURCES.tsv");
  std::vector<Truth> photos;
  std::string line;
  std::getline(sources, line);  // header
  while (std::getline(sources, line)) {
    if (line.empty()) continue;
    const std::string file = line.substr(0, line.find('\t'));
    const size_t colon = line.find("corners tl,tr,br,bl:");
    if (colon == std::string::npos) continue;
    std::istringstream numbers(line.substr(colon + 20));
    Truth t;
    t.name = file;
    for (auto& p : t.page) numbers >> p.x >> p.y;
    t.image = cv::imread(dir + file, cv::IMREAD_COLOR);
    if (numbers && !t.image.empty()) photos.push_back(std::move(t));
  }
  return photos;
}

// The rendered failure classes: light grey tables (with and without their
// own outline in view), steep angles on wood, a crumpled sheet, a page
// filling about 95% of the frame, notepads, and the earlier hard cases.
std::vector<Truth> renderedScenes() {
  const cv::Size landscape(1632, 1224), portrait(1224, 1632), hd(1920, 1080);
  struct Case {
    const char* name;
    cv::Size frame;
    Desk desk;
    Content content;
    photo::Quad quad;
    uint64_t seed;
    double crumple;
  };
  const std::vector<Case> cases = {
      {"white letter on light grey laminate", landscape, Desk::GreyLaminate, Content::Letter,
       photo::outline({820, 610}, 700, 960, 3, 0.04f), 101, 0},
      {"receipt on light grey laminate", portrait, Desk::GreyLaminate, Content::Receipt,
       photo::outline({600, 800}, 420, 1000, -6), 102, 0},
      {"handwriting on light grey laminate, turned", landscape, Desk::GreyLaminate, Content::Handwriting,
       photo::outline({800, 620}, 640, 880, 21, 0.05f), 103, 0},
      {"letter on a grey table whose edges are in view", landscape, Desk::GreyTable, Content::Letter,
       photo::outline({800, 620}, 520, 720, -4, 0.05f), 104, 0},
      {"blank sheet on a grey table whose edges are in view", portrait, Desk::GreyTable, Content::Blank,
       photo::outline({620, 830}, 560, 780, 5), 105, 0},
      {"tinted table on a grey table in view", hd, Desk::GreyTable, Content::TintedTable,
       photo::outline({960, 540}, 640, 460, 2, 0.03f), 106, 0},
      {"letter at a steep angle on light wood", landscape, Desk::LightWood, Content::Letter,
       photo::outline({830, 640}, 760, 470, 1, 0.36f), 107, 0},
      {"handwriting at a steep angle on dark wood", landscape, Desk::DarkWood, Content::Handwriting,
       photo::outline({760, 700}, 700, 420, -7, 0.4f), 108, 0},
      {"crumpled letter on dark wood", portrait, Desk::DarkWood, Content::Letter,
       photo::outline({610, 820}, 820, 1140, 3, 0.03f), 109, 0.012},
      {"crumpled handwriting on light grey laminate", landscape, Desk::GreyLaminate, Content::Handwriting,
       photo::outline({810, 610}, 720, 980, -2), 110, 0.01},
      {"letter filling 95% of the frame", portrait, Desk::DarkWood, Content::Letter,
       photo::outline({612, 816}, 1170, 1560, 0.4f), 111, 0},
      {"handwriting filling 95% of the frame, light wood", landscape, Desk::LightWood, Content::Handwriting,
       photo::outline({816, 612}, 1560, 1170, -0.3f), 112, 0},
      {"notepad on light grey laminate", portrait, Desk::GreyLaminate, Content::Notepad,
       photo::outline({600, 820}, 760, 1100, 2, 0.05f), 113, 0},
      {"notepad on light wood", landscape, Desk::LightWood, Content::Notepad,
       photo::outline({800, 600}, 600, 860, -8, 0.06f), 114, 0},
      {"receipt at a cluttered desk edge", landscape, Desk::ClutteredEdge, Content::Receipt,
       photo::outline({760, 560}, 360, 880, 7), 115, 0},
      {"letter on dark fabric", hd, Desk::DarkFabric, Content::Letter, photo::outline({940, 560}, 560, 780, -4, 0.05f),
       116, 0},
      {"handwriting on black", hd, Desk::Black, Content::Handwriting, photo::outline({960, 540}, 600, 840, 12), 117,
       0},
      {"letter on light wood, 640 wide", cv::Size(640, 480), Desk::LightWood, Content::Letter,
       photo::outline({320, 250}, 250, 340, 6, 0.04f), 118, 0},
      {"letter on grey laminate, 640 wide", cv::Size(640, 360), Desk::GreyLaminate, Content::Letter,
       photo::outline({320, 180}, 200, 280, -3, 0.04f), 119, 0},
      {"tinted table on black", landscape, Desk::Black, Content::TintedTable,
       photo::outline({820, 620}, 1300, 920, 2.5f, 0.03f), 120, 0},
  };
  std::vector<Truth> scenes;
  for (const auto& c : cases) {
    photo::Look look;
    look.crumple = c.crumple;
    const photo::Scene s = photo::photograph(c.frame, c.desk, c.content, c.quad, c.seed, look);
    scenes.push_back({c.name, s.image, s.page});
  }
  return scenes;
}

// The kinds of photo the detector still loses a sheet in, kept apart so
// that the set above keeps its own bar: mugs standing on a corner, corners
// beyond the frame, spiral notebooks on light tables, crumpled sheets on
// white.
std::vector<Truth> hardKindScenes() {
  const cv::Size landscape(1632, 1224), portrait(1224, 1632), hd(1920, 1080);
  struct Case {
    const char* name;
    cv::Size frame;
    Desk desk;
    Content content;
    photo::Quad quad;
    uint64_t seed;
    double crumple;
    std::vector<photo::Prop> props = {};
  };
  auto mug = [](cv::Point2f at, float radius, cv::Scalar glaze) {
    photo::Prop p;
    p.centre = at;
    p.size = radius;
    p.colour = glaze;
    return p;
  };
  auto spiral = [](int side, float pitch) {
    photo::Prop p;
    p.kind = photo::Prop::Spiral;
    p.side = side;
    p.size = pitch;
    return p;
  };
  const photo::Quad mugged = photo::outline({800, 640}, 700, 940, -3, 0.05f);
  const photo::Quad mugged2 = photo::outline({620, 800}, 640, 880, 7, 0.04f);
  const std::vector<Case> cases = {
      {"white mug on a corner, light grey laminate", landscape, Desk::GreyLaminate, Content::Handwriting, mugged, 121,
       0, {mug(mugged[0] + cv::Point2f(15, 20), 50, cv::Scalar(228, 230, 232))}},
      {"red mug on a corner, dark wood", portrait, Desk::DarkWood, Content::Letter, mugged2, 122, 0,
       {mug(mugged2[2] + cv::Point2f(-15, -10), 55, cv::Scalar(40, 40, 170))}},
      {"letter with a corner below the frame", hd, Desk::LightWood, Content::Letter,
       photo::outline({900, 600}, 560, 780, 12, 0.03f), 123, 0},
      {"receipt with a corner beyond the left border", portrait, Desk::GreyLaminate, Content::Receipt,
       photo::outline({230, 800}, 420, 1000, 8), 124, 0},
      {"spiral notebook on a light grey table in view", landscape, Desk::LightGreyTable, Content::GridNotebook,
       photo::outline({800, 620}, 620, 860, 5, 0.04f), 125, 0, {spiral(3, 20)}},
      {"spiral notebook on white", portrait, Desk::WhiteTable, Content::GridNotebook,
       photo::outline({600, 800}, 760, 1040, -8, 0.05f), 126, 0, {spiral(1, 24)}},
      {"crumpled letter seen steeply on a white table", landscape, Desk::WhiteTable, Content::Letter,
       photo::outline({820, 660}, 840, 480, -3, 0.4f), 127, 0.012},
      {"crumpled handwriting on a white table", portrait, Desk::WhiteTable, Content::Handwriting,
       photo::outline({610, 820}, 800, 1120, 4, 0.06f), 128, 0.012},
  };
  std::vector<Truth> scenes;
  for (const auto& c : cases) {
    photo::Look look;
    look.crumple = c.crumple;
    const photo::Scene s = photo::photograph(c.frame, c.desk, c.content, c.quad, c.seed, look, c.props);
    scenes.push_back({c.name, s.image, s.page});
  }
  return scenes;
}

struct Detected {
  folica_detection_result* r = nullptr;
  explicit Detected(folica_detection_result* p) : r(p) {}
  ~Detected() { folica_free_detection_result(r); }
};

Detected detect(const cv::Mat& bgr) {
  folica::ImagePtr image(folica::wrapImage(bgr.clone(), FOLICA_PIXEL_BGR));
  folica_rect_detect_config config = folica_create_default_rect_detect_config();
  config.refine_edges = 1;  // as the application asks
  return Detected(folica_detect_rects(image.get(), &config));
}

// The picture of a set by its name, null if the set has none of that name.
const Truth* named(const std::vector<Truth>& set, const std::string& name) {
  const auto it = std::find_if(set.begin(), set.end(), [&](const Truth& t) { return t.name == name; });
  return it == set.end() ? nullptr : &*it;
}

// The picture as the live preview hands it over, its page's corners
// brought along.
Truth previewTruth(const Truth& t) {
  Truth c;
  c.name = t.name;
  c.image = previewCopy(t.image);
  const float fx = static_cast<float>(c.image.cols) / static_cast<float>(t.image.cols);
  const float fy = static_cast<float>(c.image.rows) / static_cast<float>(t.image.rows);
  for (int k = 0; k < 4; ++k) c.page[k] = cv::Point2f(t.page[k].x * fx, t.page[k].y * fy);
  return c;
}

// The picture taken smaller (or larger) by `factor`, its page's corners
// brought along.
Truth scaledTruth(const Truth& t, double factor) {
  Truth c;
  c.name = t.name;
  cv::resize(t.image, c.image, cv::Size(), factor, factor, cv::INTER_AREA);
  for (int k = 0; k < 4; ++k) c.page[k] = t.page[k] * static_cast<float>(factor);
  return c;
}

// The picture at another exposure: gamma below 1 brightens, above 1 darkens.
cv::Mat withGamma(const cv::Mat& image, double gamma) {
  cv::Mat table(1, 256, CV_8U), out;
  for (int i = 0; i < 256; ++i) table.at<uchar>(i) = cv::saturate_cast<uchar>(255 * std::pow(i / 255.0, gamma));
  cv::LUT(image, table, out);
  return out;
}

// How far the first outline found overlaps `page`; 0 where none is found.
double firstOverlap(const cv::Mat& image, const photo::Quad& page) {
  Detected found = detect(image);
  return found.r && found.r->count > 0 ? textbook::iou(found.r->rects[0].corners, page) : 0.0;
}

// The picture at another exposure, or JPEG-compressed at `quality`, its
// page where it was.
Truth exposedTruth(const Truth& t, double gamma) {
  Truth c = t;
  c.image = withGamma(t.image, gamma);
  return c;
}
Truth compressedTruth(const Truth& t, int quality) {
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", t.image, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
  Truth c = t;
  c.image = cv::imdecode(jpeg, cv::IMREAD_COLOR);
  return c;
}

// Each named form of a photo has its page found, overlapping at least `bar`.
void expectFoundInEveryForm(const std::vector<std::pair<const char*, Truth>>& forms, double bar) {
  for (const auto& [form, t] : forms) {
    SCOPED_TRACE(form);
    EXPECT_GE(firstOverlap(t.image, t.page), bar);
  }
}

struct Tally {
  int found = 0;
  double iouSum = 0;
};

// Counts the pages each method finds (overlap 0.90 or more), printing one
// line per picture when FOLICA_TEST_VERBOSE is set and the totals always.
void compare(const char* setName, const std::vector<Truth>& set, Tally& detector, Tally& scanner) {
  const bool verbose = std::getenv("FOLICA_TEST_VERBOSE") != nullptr;
  for (const Truth& t : set) {
    Detected found = detect(t.image);
    double ours = 0;
    if (found.r && found.r->count > 0) ours = textbook::iou(found.r->rects[0].corners, t.page);
    const auto theirs = textbook::scan(t.image);
    const double baseline = theirs ? textbook::iou(*theirs, t.page) : 0.0;
    detector.found += ours >= 0.9;
    detector.iouSum += ours;
    scanner.found += baseline >= 0.9;
    scanner.iouSum += baseline;
    if (verbose) {
      // The corners as found, so that two builds can be compared outline by
      // outline (a speed change must leave every one where it was).
      std::printf("%-50s detector %.3f  scanner %.3f ", t.name.c_str(), ours, baseline);
      const int n = found.r ? found.r->count : 0;
      for (int i = 0; i < n; ++i)
        for (const auto& c : found.r->rects[i].corners) std::printf(" %.2f,%.2f", c.x, c.y);
      std::printf("\n");
    }
  }
  const double n = std::max<size_t>(1, set.size());
  std::printf("%s: %zu pictures; detector finds %d (mean IoU %.3f), textbook scanner finds %d (mean IoU %.3f)\n",
              setName, set.size(), detector.found, detector.iouSum / n, scanner.found, scanner.iouSum / n);
}


// The same pictures as the live preview delivers them, 640 pixels wide
// (4:3 photos become 640 x 480 frames, which take a path of their own):
// never behind the scanner on the same copies, and with a mean overlap of at
// least `meanIoU`. Frames no wider than that reach the detector as they are.
Tally comparePreviewCopies(const char* setName, const std::vector<Truth>& set, double meanIoU, size_t atLeast = 8) {
  std::vector<Truth> copies;
  for (const Truth& t : set) {
    if (t.image.cols <= 640) continue;
    copies.push_back(previewTruth(t));
  }
  Tally detector, scanner;
  EXPECT_GE(copies.size(), atLeast) << setName;
  if (copies.size() < atLeast) return detector;
  compare((std::string(setName) + " at preview size").c_str(), copies, detector, scanner);
  EXPECT_GE(detector.found, scanner.found) << setName;
  EXPECT_GE(detector.iouSum, scanner.iouSum) << setName;
  EXPECT_GE(detector.iouSum / static_cast<double>(copies.size()), meanIoU) << setName;
  return detector;
}

class PhotoDetectionAgainstScanner : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("FOLICA_DOCALIGNER_MODEL", "/nonexistent/document-model.onnx", 1); }
};

}  // namespace

// The real photos the detector still loses its sheet in, kept in the set's
// sources but apart from its bar, as the rendered hard kinds are: a crumpled
// sheet on a light wooden floor whose creases and the window's hard shadows
// break its rim into panels, none of which reaches the paper's corners; and
// video frames of a printed sheet on a small stack of paper on a pale office
// desk, with markers, a cable or a tangerine lying across its sides (the
// scanner finds none of them either).
const char* const kKnownMisses[] = {"inv3d_04345_crumpleshard_shadow.jpg", "smartdoc_b05_datasheet001_0049.jpg",
                                    "smartdoc_b05_letter001_0050.jpg",     "smartdoc_b05_magazine001_0046.jpg",
                                    "smartdoc_b05_paper001_0040.jpg",      "smartdoc_b05_patent001_0046.jpg",
                                    "smartdoc_b05_tax001_0040.jpg"};

bool knownMiss(const Truth& t) {
  return std::any_of(std::begin(kKnownMisses), std::end(kKnownMisses), [&](const char* n) { return t.name == n; });
}

TEST_F(PhotoDetectionAgainstScanner, RealPhotos) {
  std::vector<Truth> photos = realPhotos(), misses;
  ASSERT_GE(photos.size(), 30u);
  for (const Truth& t : photos)
    if (knownMiss(t)) misses.push_back(t);
  photos.erase(std::remove_if(photos.begin(), photos.end(), knownMiss), photos.end());
  ASSERT_EQ(misses.size(), std::size(kKnownMisses));
  Tally detector, scanner;
  compare("real photos", photos, detector, scanner);
  EXPECT_GE(detector.found, scanner.found);
  EXPECT_GE(detector.found, std::ceil(0.9 * static_cast<double>(photos.size())));
  comparePreviewCopies("real photos", photos, 0.95);
  // Never behind the textbook scanner on the misses either.
  Tally missedByDetector, missedByScanner;
  compare("real photos, known misses", misses, missedByDetector, missedByScanner);
  EXPECT_GE(missedByDetector.iouSum, missedByScanner.iouSum);
}

TEST_F(PhotoDetectionAgainstScanner, RenderedScenes) {
  const std::vector<Truth> scenes = renderedScenes();
  Tally detector, scanner;
  compare("rendered scenes", scenes, detector, scanner);
  EXPECT_GE(detector.found, scanner.found);
  EXPECT_GE(detector.found, std::ceil(0.9 * static_cast<double>(scenes.size())));
  comparePreviewCopies("rendered scenes", scenes, 0.95);
}

// Not yet at the bar of the set above (see the hard-scene fixtures), but
// never behind the textbook scanner.
TEST_F(PhotoDetectionAgainstScanner, RenderedHardKinds) {
  const std::vector<Truth> scenes = hardKindScenes();
  Tally detector, scanner;
  compare("rendered hard kinds", scenes, detector, scanner);
  EXPECT_GE(detector.found, scanner.found);
  EXPECT_GE(detector.iouSum, scanner.iouSum);
  comparePreviewCopies("rendered hard kinds", scenes, 0.0);
}

// Pale sheets measured on their own, apart from the desk photos' bar, one
// row per kind of ground, each never behind the textbook scanner:
// - white slips and a card on light wood, seen from above (the wood reads
//   120 to 170 grey levels, the paper 190 to 230): slips up to seven times
//   as long as they are wide, their sides a few pixels from the frame's
//   border, one crumpled in glare and one stained as brown as the wood, and
//   a till receipt folded in three whose folds step as clearly as its sides;
//   all but the two hardest found at full size (the stained slip lies right
//   at the bar), and all but the stained one as the preview frame, where a
//   strip of the crumpled slip lit by glare between two creases, lying
//   along the slip's top, must not pass for the sheet; a slip's outline
//   refused for its length left the detector behind;
// - white invoices seen at a slant on a crumpled white ground under tinted
//   light, where the paper reads within a few grey levels of the ground and
//   only the shadow along its lower sides steps clearly: found by their
//   sides' shadow and by where the ground's creases stop, four at full
//   size and as the preview frame (the fifth lies at 0.88 and 0.83; the
//   edge looks alone outlined the printed table inside, or nothing). At
//   the preview's size the weakest of the four lies at 0.906, too near the
//   bar to count on: three are asked for there, and a mean near 0.93.
TEST_F(PhotoDetectionAgainstScanner, PaleSheetsOnPaleGrounds) {
  struct Kind {
    const char* name;
    std::vector<const char*> prefixes;  // of the files of the kind in the folder
    size_t count;
    int foundAtLeast;         // at full size, overlap 0.90 or more
    double previewMeanIoU;    // at the preview's size
    int previewFoundAtLeast;  // at the preview's size, overlap 0.90 or more
  };
  const Kind kinds[] = {
      {"sheets on light wood", {"gdocai_", "pix2info_"}, 9, 7, 0.95, 8},
      {"white sheets on a white ground in tinted light", {"inv3d_"}, 5, 4, 0.9, 3},
  };
  const std::vector<Truth> all = realPhotos("document_pale");
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    std::vector<Truth> photos;
    for (const Truth& t : all)
      if (std::any_of(k.prefixes.begin(), k.prefixes.end(), [&](const char* p) { return t.name.rfind(p, 0) == 0; }))
        photos.push_back(t);
    ASSERT_EQ(photos.size(), k.count);
    Tally detector, scanner;
    compare(k.name, photos, detector, scanner);
    EXPECT_GE(detector.found, scanner.found);
    EXPECT_GE(detector.iouSum, scanner.iouSum);
    EXPECT_GE(detector.found, k.foundAtLeast);
    const Tally preview = comparePreviewCopies(k.name, photos, k.previewMeanIoU, std::min<size_t>(8, photos.size()));
    EXPECT_GE(preview.found, k.previewFoundAtLeast);
  }
}

// A sheet folded and opened again shows its folds as straight steps across
// it, as clear as its sides, with paper of the same brightness beyond them:
// the outline reaches the sheet's outer sides, not its first fold, at full
// size and as the preview frame (a till receipt folded in three on light
// wood, its panels tilted so its lower side kinks at the folds).
TEST_F(PhotoDetectionAgainstScanner, AFoldedSheetIsOutlinedToItsOuterSides) {
  const std::vector<Truth> photos = realPhotos("document_pale");
  const Truth* receipt = named(photos, "pix2info_folded_receipt_pale_wood.jpg");
  ASSERT_NE(receipt, nullptr);
  expectFoundInEveryForm({{"full size", *receipt}, {"preview frame", previewTruth(*receipt)}}, 0.9);
}

// A slip cut from a form or a till receipt runs to six or seven times its
// width: its outline is a page's, on light and dark wood and on laminate,
// at full size and as the preview frame.
TEST_F(PhotoDetectionAgainstScanner, ASlipSevenTimesAsLongAsWideIsOutlined) {
  struct Case {
    const char* name;
    Desk desk;
    Content content;
    photo::Quad quad;
  };
  const cv::Size frame(1632, 1224);
  const Case cases[] = {
      {"receipt strip on light wood", Desk::LightWood, Content::Receipt, photo::outline({820, 610}, 220, 1480, 84)},
      {"handwritten slip on dark wood", Desk::DarkWood, Content::Handwriting, photo::outline({810, 620}, 1400, 200, -3)},
      {"printed slip on grey laminate", Desk::GreyLaminate, Content::Letter, photo::outline({800, 600}, 1450, 230, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const photo::Scene s = photo::photograph(frame, c.desk, c.content, c.quad, 141, photo::Look());
    const Truth t{c.name, s.image, s.page};
    EXPECT_GE(firstOverlap(t.image, t.page), 0.9);
    const Truth preview = previewTruth(t);
    EXPECT_GE(firstOverlap(preview.image, preview.page), 0.9) << "at preview size";
  }
}

// The copies pick the pixels QImage::scaled(..., Qt::FastTransformation)
// picks on Qt 6.4 (read off frames whose pixels hold their own position),
// also where the exact centre of an output pixel falls on a source pixel's
// edge and Qt's fixed-point steps land just before it.
TEST(PreviewCopy, PicksThePixelsOfQtsFastScaling) {
  struct Pick {
    cv::Size frame;
    cv::Point at, source;
  };
  const Pick picks[] = {
      {{1024, 768}, {0, 0}, {0, 0}},       {{1024, 768}, {2, 7}, {3, 11}},
      {{1024, 768}, {7, 2}, {11, 3}},      {{1024, 768}, {3, 8}, {5, 13}},
      {{1024, 768}, {639, 479}, {1023, 767}}, {{1224, 1632}, {1, 426}, {2, 815}},
      {{1224, 1632}, {639, 852}, {1223, 1631}},
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(::testing::Message() << p.frame << " at " << p.at);
    cv::Mat frame(p.frame, CV_32SC2);
    for (int y = 0; y < frame.rows; ++y)
      for (int x = 0; x < frame.cols; ++x) frame.at<cv::Vec2i>(y, x) = cv::Vec2i(x, y);
    const cv::Mat copy = previewCopy(frame);
    ASSERT_EQ(copy.cols, 640);
    ASSERT_EQ(copy.rows, p.frame.height * 640 / p.frame.width);
    const cv::Vec2i got = copy.at<cv::Vec2i>(p.at);
    EXPECT_EQ(cv::Point(got[0], got[1]), p.source);
  }
}

// On the live preview's frames a notepad running off the frame with a side
// in a hand's shadow, and a crumpled slip filling the frame, keep their
// outline: the notepad's refitted sides count though their support sums a
// hair under the raw outline's, and a panel between two creases of the slip
// does not replace the slip's own outline. So do a spiral notebook on a
// white table, whose sides refitted onto the binding's outer rim no longer
// fit the paper's hull, and crumpled handwriting on white, whose jagged
// small copy steps at lines of writing about as clearly as at its rim, where
// the edge refinement must not move its top and bottom.
TEST_F(PhotoDetectionAgainstScanner, PreviewFramesOfANotepadInShadowAndACrumpledSlipKeepTheirPage) {
  const std::vector<Truth> photos = realPhotos(), scenes = hardKindScenes();
  struct Case {
    const std::vector<Truth>& set;
    const char* name;
    double bar;
  };
  const Case cases[] = {{photos, "mslearn_note.jpg", 0.95},
                        {photos, "gdocai_crumpled_slip.jpg", 0.7},
                        {scenes, "spiral notebook on white", 0.9},
                        {scenes, "crumpled handwriting on a white table", 0.9}};
  for (const auto& [set, name, bar] : cases) {
    SCOPED_TRACE(name);
    const Truth* it = named(set, name);
    ASSERT_NE(it, nullptr);
    const Truth frame = previewTruth(*it);
    EXPECT_GE(firstOverlap(frame.image, frame.page), bar);
  }
}

// 4:3 preview frames (640 x 480) are searched at half their size too. A mug
// on a corner of a sheet must not end the band read inside the sheet's side,
// and a spiral notebook's side must not be refitted onto its binding: both
// are weighed and fitted on the frame's own pixels.
TEST_F(PhotoDetectionAgainstScanner, HalvedLandscapePreviewFramesKeepTheSheetsOwnOutline) {
  const std::vector<Truth> scenes = hardKindScenes();
  for (const char* name :
       {"white mug on a corner, light grey laminate", "spiral notebook on a light grey table in view"}) {
    SCOPED_TRACE(name);
    const Truth* it = named(scenes, name);
    ASSERT_NE(it, nullptr);
    const Truth frame = previewTruth(*it);
    ASSERT_EQ(frame.image.cols, 640);
    ASSERT_GT(frame.image.rows, 360);
    ASSERT_LE(frame.image.rows, 480);
    EXPECT_GE(firstOverlap(frame.image, frame.page), 0.93);
  }
}

// A photo as the simulated camera shows it at 1920 x 1080 (scaled to fit,
// centred on black), as the 640 x 360 preview frame it reaches the detector
// in, its page's corners brought along.
Truth letterboxedPreview(const Truth& t) {
  const double f = std::min(1920.0 / t.image.cols, 1080.0 / t.image.rows);
  const cv::Size inner(static_cast<int>(std::lround(t.image.cols * f)), static_cast<int>(std::lround(t.image.rows * f)));
  const cv::Point offset((1920 - inner.width) / 2, (1080 - inner.height) / 2);
  cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar::all(0));
  cv::resize(t.image, frame(cv::Rect(offset, inner)), inner, 0, 0, f < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
  Truth wide;
  wide.name = t.name;
  wide.image = frame;
  for (int k = 0; k < 4; ++k)
    wide.page[k] = cv::Point2f(static_cast<float>(t.page[k].x * inner.width / t.image.cols + offset.x),
                               static_cast<float>(t.page[k].y * inner.height / t.image.rows + offset.y));
  return previewTruth(wide);
}

// A small photo shown by the simulated camera (enlarged into the frame)
// reaches the detector as a 640 x 360 frame. There a box around the sheet
// and the dark desk beside it overlaps the sheet's own outline closely, but
// its inside reads as desk and is dropped: the sheet's outline must be given
// instead of none.
TEST_F(PhotoDetectionAgainstScanner, AWhiteSheetKeepsItsOutlineOverABoxReachingTheDesk) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "a4set1_10.jpg");
  ASSERT_NE(it, nullptr);
  ASSERT_LT(it->image.cols, 1440);  // enlarged into the frame
  const Truth preview = letterboxedPreview(*it);
  ASSERT_EQ(preview.image.size(), cv::Size(640, 360));
  EXPECT_GE(firstOverlap(preview.image, preview.page), 0.9);
}

// The same for a sheet on light wood whose photo ends in the black beside
// it: the wood's edge against the black steps more clearly than the paper's
// against the wood, and the refinement moved a side out onto it, taking in a
// strip of the wood, whose band inside reads clearly darker than the paper.
TEST_F(PhotoDetectionAgainstScanner, ARefinedSideDoesNotMoveOntoTheDeskBesideTheSheet) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "breta_test1.jpg");
  ASSERT_NE(it, nullptr);
  const Truth preview = letterboxedPreview(*it);
  ASSERT_EQ(preview.image.size(), cv::Size(640, 360));
  EXPECT_GE(firstOverlap(preview.image, preview.page), 0.97);
}

// A sheet alone on a light wooden table, the table top bounded by the
// frame's border and a dark strip of wall: the box around the table top
// outscored the sheet (whose light surround costs it), and neither the
// sheet's faint lower edge nor its side in the lamp's glare made its plain
// outline count. The box shows no edge along its sides and no paper inside;
// the sheet steps down from its whiter paper onto the wood.
TEST_F(PhotoDetectionAgainstScanner, ASheetOnALightTableTopWinsOverTheTableTop) {
  const std::vector<Truth> photos = realPhotos();
  struct Case {
    const char* name;
    bool preview;
  };
  const Case cases[] = {{"smartdoc_b01_tax001_0104.jpg", false},  // its scored outline lost to the box
                        {"smartdoc_b01_tax001_0104.jpg", true},
                        {"smartdoc_b01_paper001_0099.jpg", true}};  // its lower side in glare
  for (const auto& [name, preview] : cases) {
    SCOPED_TRACE(std::string(name) + (preview ? " at preview size" : ""));
    const Truth* it = named(photos, name);
    ASSERT_NE(it, nullptr);
    const Truth frame = preview ? previewTruth(*it) : *it;
    EXPECT_GE(firstOverlap(frame.image, frame.page), 0.92);
  }
}

// The same tax form photographed a little smaller, brighter or more
// compressed: only its plain outline shows every side of the sheet, but the
// side fit moves its lower and right sides onto the form's printed rules,
// where the band inside is print, and the box around the table top won. The
// outline as its hull gave it steps down from the paper on every side.
TEST_F(PhotoDetectionAgainstScanner, AFormWhoseSidesFitOntoItsPrintedRulesWinsOverTheTableTop) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "smartdoc_b01_tax001_0104.jpg");
  ASSERT_NE(it, nullptr);
  expectFoundInEveryForm(
      {{"85 % size", scaledTruth(*it, 0.85)}, {"gamma 0.8", exposedTruth(*it, 0.8)}, {"JPEG 60", compressedTruth(*it, 60)}},
      0.95);
}

// A magazine page on the same light wood, taken a little brighter and seen
// at preview size: printed to near its edge, its bands read only 17 levels
// over the wood, though every side steps along its whole length, and the
// box around the table top handed the page to the part of it above a
// printed block.
TEST_F(PhotoDetectionAgainstScanner, APagePrintedToNearItsEdgeWinsOverTheTableTop) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "smartdoc_b01_magazine001_0107.jpg");
  ASSERT_NE(it, nullptr);
  const Truth frame = previewTruth(exposedTruth(*it, 0.8));
  EXPECT_GE(firstOverlap(frame.image, frame.page), 0.95);
}

// A handwritten page on a pink desk in lamplight, taken darker: its inside reads as
// dark as the print inside a barcode, the mark of an outline on print, but
// every side of the page steps clearly down to the desk, and the page is
// found, not the box around the upper part of the frame.
TEST_F(PhotoDetectionAgainstScanner, APageInDimLightIsFound) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "breta_page02.jpg");
  ASSERT_NE(it, nullptr);
  const Truth darker = exposedTruth(*it, 1.25);
  expectFoundInEveryForm({{"gamma 1.25", darker}, {"gamma 1.25 at preview size", previewTruth(darker)}}, 0.95);
}

// A crumpled invoice on grey concrete, taken a little brighter: the faint
// edges outline the panel above its middle crease, clearly whiter than the
// concrete and stepping better than the whole sheet's waving sides, and a
// few pixels beyond the sheet's outline at its top corner. That panel shares
// two of the sheet's sides and lies inside it: the sheet is found.
TEST_F(PhotoDetectionAgainstScanner, APanelOfACrumpledSheetDoesNotWinOverTheSheet) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "inv3d_09080_crumpleshard_bright.jpg");
  ASSERT_NE(it, nullptr);
  expectFoundInEveryForm({{"as taken", *it}, {"gamma 0.8", exposedTruth(*it, 0.8)}}, 0.9);
}

// Preview frames are searched at half their size, so the outline arrives
// with its sides known to two frame pixels, and their direction as far off at
// either end: the refinement on the frame's own pixels must still put each
// side on the paper's edge (16:9, 4:3 frames).
TEST_F(PhotoDetectionAgainstScanner, HalvedPreviewFramesPutTheSidesOnThePapersEdge) {
  const std::vector<Truth> scenes = renderedScenes();
  for (const char* name : {"letter on dark fabric", "handwriting at a steep angle on dark wood",
                           "letter on a grey table whose edges are in view"}) {
    SCOPED_TRACE(name);
    const Truth* it = named(scenes, name);
    ASSERT_NE(it, nullptr);
    const Truth frame = previewTruth(*it);
    ASSERT_LE(frame.image.rows, 480);
    EXPECT_GE(firstOverlap(frame.image, frame.page), 0.983);
  }
}

// Portrait preview frames (640 x 853) are searched at half their size. A
// sheet on light wood must not become the box around the bright area that
// runs on to the frame's border over the wood beside it, and a notepad's
// top must stay on the paper's rim, not move to the ruled head below it
// (the refinement runs on the frame's own pixels, where a move costs what it
// costs on a landscape frame).
TEST_F(PhotoDetectionAgainstScanner, PortraitPreviewFramesKeepTheSheetsOwnOutline) {
  const std::vector<Truth> photos = realPhotos(), scenes = renderedScenes();
  struct Case {
    const std::vector<Truth>& set;
    const char* name;
  };
  const Case cases[] = {{photos, "breta_test1.jpg"},
                        {photos, "breta_test3.jpg"},
                        {scenes, "notepad on light grey laminate"}};
  for (const auto& [set, name] : cases) {
    SCOPED_TRACE(name);
    const Truth* it = named(set, name);
    ASSERT_NE(it, nullptr);
    const Truth frame = previewTruth(*it);
    ASSERT_GT(frame.image.rows, 800);
    EXPECT_GE(firstOverlap(frame.image, frame.page), 0.97);
  }
}

// A sheet on a dark desk whose outline from the edges misses a corner (the
// simplified hull cuts it off) stays outlined with all four: the look along
// a hull for a crumpled sheet's waving sides must not hand the page to four
// corners that leave a corner of the paper out. Taken smaller, or shown by
// the simulated camera, the outline cut off along the shade over that corner
// is what the faint edges give, whiter than the whole sheet's bands (the
// shade darkens those): it still must not win over the whole sheet.
TEST_F(PhotoDetectionAgainstScanner, AnOutlineCuttingOffACornerOfThePaperDoesNotWin) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "a4set1_14.jpg");
  ASSERT_NE(it, nullptr);
  expectFoundInEveryForm({{"as taken", *it}, {"85 % size", scaledTruth(*it, 0.85)}, {"letterboxed", letterboxedPreview(*it)}},
                         0.95);
}

// A notepad on light wood running off the frame's bottom, its right side
// fading into a hand's shadow before the border: the plain contour of its
// edges ends there, and the shadow of its curled corner bulges one side, so
// the contour's hull has five corners. Taken a little smaller, a little
// darker, or more compressed, that contour is all that outlines it (the
// photo as it is also closes the outline otherwise), and the notepad must
// still be found, its bottom corners on the border.
TEST_F(PhotoDetectionAgainstScanner, ANotepadRunningOffTheFrameInAHandsShadowIsFoundAtOtherExposures) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "mslearn_note.jpg");
  ASSERT_NE(it, nullptr);
  expectFoundInEveryForm(
      {{"85 % size", scaledTruth(*it, 0.85)}, {"gamma 1.25", exposedTruth(*it, 1.25)}, {"JPEG 60", compressedTruth(*it, 60)}},
      0.95);
}

// A handwritten page filling most of the frame on brushed metal, whose light
// streak runs down beside the page's right side: there the side steps too
// weakly at one place, and the page's clear edges fall apart into two
// contours, neither of them the page. As it is, the box around the bright
// area and the streak gave a page cut short at the top; a little brighter or
// darker nothing outlined it at all.
TEST_F(PhotoDetectionAgainstScanner, APageWhoseEdgesFallApartIntoTwoContoursIsFound) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "breta_text3.jpg");
  ASSERT_NE(it, nullptr);
  expectFoundInEveryForm({{"as taken", *it}, {"gamma 0.8", exposedTruth(*it, 0.8)}, {"gamma 1.25", exposedTruth(*it, 1.25)}},
                         0.97);
}

// An invoice seen steeply, photographed smaller: its clear contour's hull has
// more than four corners, and simplified more coarsely it cuts the top
// corner off. That outline steps all round but is not the whiter side, and
// must not replace the invoice's own.
TEST_F(PhotoDetectionAgainstScanner, ACoarserHullCuttingACornerOffASteepSheetDoesNotWin) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "inv3d_13668_steep_shadow.jpg");
  ASSERT_NE(it, nullptr);
  const Truth smaller = scaledTruth(*it, 0.34);
  EXPECT_GE(firstOverlap(smaller.image, smaller.page), 0.97);
}

// A yellow note on a black mouse pad, taken a little brighter: the box that
// outlines it arrives with one side leaning out onto the pad, which darkens
// its inside band to a wooden desk's level. The note's outline as delivered
// (its sides moved onto the note's edge) is what says whether it is paper.
TEST_F(PhotoDetectionAgainstScanner, AColouredNoteIsJudgedByTheOutlineItGets) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "a4set2_4.jpg");
  ASSERT_NE(it, nullptr);
  EXPECT_GE(firstOverlap(withGamma(it->image, 0.8), it->page), 0.9);
}

// A crumpled slip at full size: a panel between two creases, whose own hull
// steps down all round once its refitted sides are set aside, must not win
// over the slip's outline, which counts on its own.
TEST_F(PhotoDetectionAgainstScanner, APanelOfACrumpledSlipDoesNotReplaceTheSlip) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "gdocai_crumpled_slip.jpg");
  ASSERT_NE(it, nullptr);
  EXPECT_GE(firstOverlap(it->image, it->page), 0.95);
}

// The edge refinement must not leave a side on print with the paper beyond
// it: a sheet in shade whose head carries a dark band, the band's edge
// stepping far more clearly than the shaded paper's rim on the floor, and a
// sheet filling the frame on light wood, whose top side the refinement
// moved onto a line of writing.
TEST_F(PhotoDetectionAgainstScanner, RefinedSidesStayOnThePapersRimNotOnPrintInside) {
  const std::vector<Truth> photos = realPhotos(), scenes = renderedScenes();
  struct Case {
    const std::vector<Truth>& set;
    const char* name;
  };
  const Case cases[] = {{photos, "inv3d_13668_steep_shadow.jpg"},
                        {scenes, "handwriting filling 95% of the frame, light wood"}};
  for (const auto& [set, name] : cases) {
    SCOPED_TRACE(name);
    const Truth* it = named(set, name);
    ASSERT_NE(it, nullptr);
    EXPECT_GE(firstOverlap(it->image, it->page), 0.95);
  }
}

// A card seen steeply near the frame's side has a corner of about 120
// degrees, beyond what a sheet filling the view leans: its photo and the same
// outline rendered are found. Shapes that taper as far but are no view of a
// rectangle through an ordinary lens (parallel ends, or a lens far wider than
// any camera's) are not outlined as they are.
TEST_F(PhotoDetectionAgainstScanner, ASteepCardIsFoundAndTaperingShapesAreNot) {
  const std::vector<Truth> photos = realPhotos();
  const Truth* it = named(photos, "azure_business_card.jpg");
  ASSERT_NE(it, nullptr);
  EXPECT_GE(firstOverlap(it->image, it->page), 0.95);
  struct Case {
    const char* name;
    photo::Quad quad;
    bool page;
  };
  const cv::Size frame(1280, 960);
  const Case cases[] = {
      {"the card's outline", {{{58, 335}, {897, 147}, {1221, 493}, {158, 887}}}, true},
      {"a trapezoid, its ends parallel", {{{300, 250}, {700, 250}, {1000, 700}, {150, 700}}}, false},
      {"a trapezoid tapering to a short end", {{{500, 180}, {660, 180}, {1060, 720}, {260, 720}}}, false},
      {"tapering as no lens sees a rectangle", {{{500, 150}, {800, 160}, {1150, 760}, {250, 700}}}, false},
      {"tapering as seen through a far too wide lens", {{{342, 396}, {791, 438}, {847, 858}, {92, 707}}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const photo::Scene s = photo::photograph(frame, Desk::LightWood, Content::Letter, c.quad, 131, photo::Look());
    Detected found = detect(s.image);
    ASSERT_NE(found.r, nullptr);
    double best = 0;
    for (int i = 0; i < found.r->count; ++i) best = std::max(best, textbook::iou(found.r->rects[i].corners, s.page));
    if (c.page) EXPECT_GE(best, 0.95);
    else EXPECT_LT(best, 0.9);
  }
}

// A wooden table top alone, an empty laminate desk and a keyboard are no
// pages. (A light grey table top alone, its rim in view, is left out: it is
// a grey sheet as far as any picture can tell.)
TEST_F(PhotoDetectionAgainstScanner, NoPageOnTablesAndKeyboards) {
  struct Case {
    const char* name;
    cv::Size frame;
    Desk desk;
  };
  const std::vector<Case> cases = {
      {"light grey laminate", cv::Size(1632, 1224), Desk::GreyLaminate},
      {"wooden table top with its edges in view", cv::Size(1920, 1080), Desk::WoodTable},
      {"keyboard on a desk", cv::Size(1632, 1224), Desk::Keyboard},
      {"keyboard on a desk, 640 wide", cv::Size(640, 480), Desk::Keyboard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat img = photo::emptyDesk(c.frame, c.desk, 70 + static_cast<int>(c.desk));
    Detected found = detect(img);
    ASSERT_NE(found.r, nullptr);
    EXPECT_EQ(found.r->count, 0);
  }
}

// Photos of packs, cans, labels and cards with codes on them (the barcode
// set): whatever outline is found there is one a crop can be made of. A
// strip between the bars of a code used to be taken for a sheet, and its
// crop, mostly dark border, was refused by the edge repair.
TEST_F(PhotoDetectionAgainstScanner, OutlinesOnPhotosOfPacksAreCroppable) {
  const std::string dir = LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/barcode/";
  const char* const files[] = {"ean13-box-4006209700068.jpg", "ean13-box-9000275609022.jpg",
                               "ean8-pack-42191605.jpg",      "upca-box-882428015343.jpg",
                               "upce-can-01264904.jpg",       "code128-label-010210150301625334.jpg",
                               "qr-business-card-mecard.jpg", "qr-business-card-vcard.jpg",
                               "qr-small-cupcake-box.jpg"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const cv::Mat photo = cv::imread(dir + file, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    Detected found = detect(photo);
    ASSERT_NE(found.r, nullptr);
    folica::ImagePtr image(folica::wrapImage(photo.clone(), FOLICA_PIXEL_BGR));
    for (int i = 0; i < found.r->count; ++i) {
      folica::ImagePtr crop(folica_crop_perspective(image.get(), found.r->rects[i].corners, 0, 0));
      ASSERT_NE(crop, nullptr);
      folica::ImagePtr repaired(folica_edge_repair(crop.get()));
      EXPECT_NE(repaired, nullptr);
    }
  }
}
