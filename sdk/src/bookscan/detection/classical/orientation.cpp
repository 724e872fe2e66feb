// Which way a single page's print runs: a page lying turned a quarter or
// standing on its head is numbered from the corner that starts its lines.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::classical {

// The words that the print of `ink` forms along its rows: each run of glyphs
// smeared by one glyph size, kept where it is about a line of print high (at
// least `lowest` glyphs) and at least three times longer than high.
static std::vector<cv::Rect> wordBoxes(const cv::Mat& ink, double glyph, double lowest) {
  const int reach = std::max(3, static_cast<int>(std::lround(glyph)));
  cv::Mat smeared, labels, stats, centroids;
  folica::banded::close(ink, smeared, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, 1)));
  const int n = folica::banded::connectedComponentsWithStats(smeared, labels, stats, centroids, 8);
  std::vector<cv::Rect> words;
  for (int i = 1; i < n; ++i) {
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (box.height >= lowest * glyph && box.height <= 2.5 * glyph && box.width >= 3 * box.height)
      words.push_back(box);
  }
  return words;
}

// Length of the word-long strokes along the rows of `ink`.
static double wordStrokes(const cv::Mat& ink, double glyph) {
  double length = 0.0;
  for (const cv::Rect& word : wordBoxes(ink, glyph, 0.5)) length += word.width;
  return length;
}

// How the print of `rows` (lines running across) leans: Latin letters reach
// above their x-height band (ascenders, capitals, figures) more than below it
// (descenders), so within each word the ink's densest band sits low when the
// print stands upright. Per word: the rows holding at least half of its
// typical row's ink are the band; the share of the word's height above it
// less that below it, summed over words, over their sum. Words whose band
// fills them (capitals, figures, Chinese characters) say nothing; `read`
// counts those that spoke. Positive: upright; negative: upside down; near 0:
// not read.
static double ascenderLean(const cv::Mat& rows, double glyph, int* read = nullptr) {
  double above = 0.0, below = 0.0;
  int words = 0;
  std::vector<int> profile;
  for (const cv::Rect& box : wordBoxes(rows, glyph, 0.6)) {
    profile.assign(box.height, 0);
    for (int y = 0; y < box.height; ++y) profile[y] = cv::countNonZero(rows(box).row(y));
    std::vector<int> sorted = profile;
    std::nth_element(sorted.begin(), sorted.begin() + 3 * (box.height - 1) / 4, sorted.end());
    const double half = 0.5 * sorted[3 * (box.height - 1) / 4];
    int top = -1, bottom = -1;
    for (int y = 0; y < box.height; ++y) {
      if (profile[y] < half || profile[y] == 0) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    if (top < 0 || bottom - top + 1 > 0.9 * box.height) continue;
    above += static_cast<double>(top) / box.height;
    below += static_cast<double>(box.height - 1 - bottom) / box.height;
    ++words;
  }
  if (read != nullptr) *read = words;
  return above + below > 0.0 ? (above - below) / (above + below) : 0.0;
}

// The print of a region, read in its rectified view at 1600 px along its
// longer side (glyphs of ordinary print some 10-25 px there): the ink
// against its own paper (below `inkBelow` of the paper's 255) with the ruling lines of tables and underlines
// (which run both ways) taken out, and the typical glyph size. False where
// the region holds fewer than thirty glyphs.
static bool regionPrint(const cv::Mat& image, const Quad& quad, const cv::Mat& print, cv::Mat& text, double& glyph,
                        int inkBelow = 170) {
  const cv::Mat& source = print.empty() ? image : print;
  const cv::Size size = quadSize(quad);
  if (size.width < 8 || size.height < 8) return false;
  const double toSource = static_cast<double>(source.cols) / image.cols;
  const double scale = 1600.0 / (std::max(size.width, size.height) * toSource);
  // Grey first (a third of the pixels to reduce), then area-averaged: a
  // 12 MP photo sampled straight into the view breaks thin strokes apart.
  cv::Mat grey;
  if (source.channels() == 3)
    cv::cvtColor(source, grey, cv::COLOR_BGR2GRAY);
  else
    grey = source;
  if (scale < 1.0) folica::banded::resizeArea(grey, grey, cv::Size(), scale, scale);
  const double toReduced = toSource * std::min(scale, 1.0);
  const double viewScale = 1600.0 / std::max(size.width, size.height);
  const cv::Size view(std::max(8, static_cast<int>(std::lround(size.width * viewScale))),
                      std::max(8, static_cast<int>(std::lround(size.height * viewScale))));
  const cv::Matx33d toView(viewScale, 0, 0, 0, viewScale, 0, 0, 0, 1);
  const cv::Matx33d fromReduced(1.0 / toReduced, 0, 0, 0, 1.0 / toReduced, 0, 0, 0, 1);
  cv::Mat rectified, paper;
  cv::warpPerspective(grey, rectified, cv::Mat(toView) * quadHomography(quad) * cv::Mat(fromReduced), view,
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  folica::banded::close(rectified, paper, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(31, 31)));
  cv::divide(rectified, paper, rectified, 255.0);
  const cv::Mat ink = rectified < inkBelow;
  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
  std::vector<int> glyphs;
  for (int i = 1; i < n; ++i) {
    const int extent = std::max(stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (stats.at<int>(i, cv::CC_STAT_AREA) >= 6 && extent < 100) glyphs.push_back(extent);
  }
  if (glyphs.size() < 30) return false;
  std::nth_element(glyphs.begin(), glyphs.begin() + glyphs.size() / 2, glyphs.end());
  glyph = glyphs[glyphs.size() / 2];
  const int rule = static_cast<int>(std::lround(4 * glyph));
  cv::Mat across, down;
  cv::morphologyEx(ink, across, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(rule, 1)));
  cv::morphologyEx(ink, down, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, rule)));
  text = ink & ~(across | down);
  return true;
}

// Strokes down in a handful of words turn no page: a spread's light print
// may fall below the ink's level, and then the pictures' strokes and the
// stacked page edges running slant across the view beside the frame (a
// spread seen from its foot) are all that is read. A page of print lying
// turned runs down in many more, even a sparse form's or a page of
// vertical print's.
constexpr size_t kWordsDown = 16;

// Lines of print run across a page. When the print in the region's
// rectified view runs down instead, the page lies turned a quarter in the
// photo: a portrait page taken across the frame then also looks like a
// spread. Its glyphs smeared along each axis give word-long strokes only
// along the lines. Needs the strokes down to be twice those across and some
// forty glyphs long, so a page of pictures, a sparse form or a tight grid of
// characters stays as it lies. Only a region wider than tall is read: a
// standing page whose pictures run down stays as it is. Returns 0 when the
// page does not lie turned, else by how many corners its numbering moves on
// so that its print stands (1 or 3): 1 unless the print then leans as
// upside-down Latin print does. `toTurn`: the page is to be turned by it,
// so the print must run down read at the next glyph size up as well, and
// in kWordsDown words at least. `wordsDown`: how many words the strokes
// down make, where the print runs down.
static int quarterTurnsOfPrint(const cv::Mat& image, const Quad& quad, const cv::Mat& print, bool toTurn = false,
                               size_t* wordsDown = nullptr) {
  const cv::Size size = quadSize(quad);
  if (size.width < 1.1 * size.height) return 0;
  cv::Mat text;
  double glyph = 0.0;
  if (!regionPrint(image, quad, print, text, glyph)) return 0;
  double along = wordStrokes(text, glyph);
  double turned = wordStrokes(text.t(), glyph);
  // Light grey print (a form's small type, seen from afar) keeps only its
  // darkest specks below the ink's usual level: its words fall apart, and
  // the edge of the sheet and its shadow along the region's rim make as
  // many strokes along the view as the words do down it. Where neither way
  // clearly wins, the print is read again down to a lighter grey. So it is
  // where the glyphs read no larger than specks: there the rim's strokes
  // alone may win (a folded form's light print in a photo a quarter
  // smaller, its glyphs read 5 px against 10). Glyphs a little larger than
  // specks may still be the print's fragments: they are read again lighter
  // too, and that reading serves where its glyphs come half as large again
  // (the same form coded again from a frame a quarter smaller read 6 px
  // against 10).
  constexpr int kLightPrint = 200;
  constexpr double kSpeck = 5.0, kSmall = 8.0;
  if ((turned < 2.0 * along && along < 2.0 * turned) || glyph <= kSpeck) {
    if (!regionPrint(image, quad, print, text, glyph, kLightPrint)) return 0;
    along = wordStrokes(text, glyph);
    turned = wordStrokes(text.t(), glyph);
  } else if (glyph <= kSmall) {
    cv::Mat lighterText;
    double lighterGlyph = 0.0;
    if (regionPrint(image, quad, print, lighterText, lighterGlyph, kLightPrint) && lighterGlyph >= 1.5 * glyph) {
      text = lighterText;
      glyph = lighterGlyph;
      along = wordStrokes(text, glyph);
      turned = wordStrokes(text.t(), glyph);
    }
  }
  if (turned < 2.0 * along || turned < 40 * glyph) return 0;
  const size_t down = wordBoxes(text.t(), glyph, 0.5).size();
  if (wordsDown) *wordsDown = down;
  if (toTurn && down < kWordsDown) return 0;
  // Light print that falls apart into its strokes reads its glyphs short,
  // and a letter's stems, standing alone, then pass for words running down
  // (a thin serif face on a spread photographed at 12 MP). Read at the next
  // size up, the words run across again. Where the reading only prompts a
  // look at the book's own paper, the first reading serves.
  if (toTurn && wordStrokes(text.t(), glyph + 1) < 2.0 * wordStrokes(text, glyph + 1)) return 0;
  // One quarter turn clockwise of the page's numbering shows the view turned
  // anticlockwise.
  cv::Mat standing;
  cv::rotate(text, standing, cv::ROTATE_90_COUNTERCLOCKWISE);
  return ascenderLean(standing, glyph) <= -0.1 ? 3 : 1;
}

// Moves a single page's corner numbering on by `turns`, so that its first
// corner is the top left of its print.
static void renumberPage(DetectionResult& result, int turns) {
  PageGeometry& page = result.pages[0];
  const Quad q = page.corners;
  for (int i = 0; i < 4; ++i) page.corners[i] = q[(i + turns) % 4];
  std::rotate(page.edges.begin(), page.edges.begin() + turns, page.edges.end());
  if (page.analysisInnerEdgeIndex >= 0) page.analysisInnerEdgeIndex = (page.analysisInnerEdgeIndex + 4 - turns) % 4;
  page.outputSize = quadSize(page.corners);
}

// The paper area of an open book takes in the board or desk around it where
// they are as pale as its paper, and a region lying askew over a spread of
// small print in columns shows that print running down its view as a page
// lying turned does. Where the region held to the book's own paper shows the
// print running across, the spread is no turned page: the region is held
// there and the layout goes on from it.
bool spreadAskewInItsPaperArea(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1 || result.method != kPaperAreaMethod) return false;
  PageGeometry& region = result.pages[0];
  size_t wordsDown = 0;
  if (quarterTurnsOfPrint(image, region.corners, print, false, &wordsDown) == 0) return false;
  std::string moved;
  const Quad paper = paperOfTheBook(image, region.corners, &moved);
  if (moved.empty() || quarterTurnsOfPrint(image, paper, print) != 0) return false;
  // Print read down in a handful of words is no clear sign of a spread
  // lying askew, and the region is held only where the paper's colour gives
  // up no word: the board or desk beside the book, not the outer columns
  // of a page that warm light tints past the paper's colour (a cookbook
  // spread seen from its foot lost its left page's pictures and text).
  // Print read down in many words gives up a label card's words beside the
  // book as well.
  const auto [source, sx, sy] = printScale(image, print);
  for (int side = 0; side < 2 && wordsDown < kWordsDown; ++side)
    if (movedSideCutsPrint(source, sx, sy, region.corners, paper, side, false)) return false;
  region.corners = paper;
  region.outputSize = quadSize(paper);
  result.message += " The region ends where the book's paper ends, not at the board or desk around it.";
  return true;
}

// A page lying turned is numbered from the corner that starts its lines, so
// that its print runs across the page again.
bool turnPageLyingAcross(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return false;
  const int turns = quarterTurnsOfPrint(image, result.pages[0].corners, print, true);
  if (turns == 0) return false;
  renumberPage(result, turns);
  result.method += "-turned";
  result.message += " The page lies turned in the photo; it was turned a quarter so that its lines run across.";
  return true;
}

// A page photographed from its foot (the book's top towards the camera
// person) stands upside down in the frame. Its print, with lines running
// across, then leans as upside-down Latin print does. Only clear evidence
// turns it: some forty words that read, leaning well past what an upright
// page's print shows, so print without ascenders (Chinese, capitals,
// figures) and pages of pictures stay as they lie.
bool turnPageStandingOnItsHead(const cv::Mat& image, DetectionResult& result, const cv::Mat& print) {
  if (result.pages.size() != 1) return false;
  cv::Mat text;
  double glyph = 0.0;
  if (!regionPrint(image, result.pages[0].corners, print, text, glyph)) return false;
  int words = 0;
  const double lean = ascenderLean(text, glyph, &words);
  if (words < 40 || lean > -0.25) return false;
  renumberPage(result, 2);
  result.method += "-upside-down";
  result.message += " The page stands upside down in the photo; it was turned half a turn.";
  return true;
}

}  // namespace varnel::bookscan::classical
