/*
 * Decides how many rows at the bottom of a dewarped page show material beyond the paper edge, and
 * can also mark such pixels in a mask. Control runs through a fixed chain: paper tone, samples of
 * the outside material, anchors, ink components, a boundary row per column, a crop row and the
 * text scale, and then a check of the ink around the proposed edge. Each step reads members set by
 * earlier ones, so the order in run matters. Page pixels are repeatedly checked against the source
 * photograph through the coordinate map. Failed evidence ends the chain with zero blank rows and a
 * reason.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/cleanup/page_cleanup_internal.h"
#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::cleanup {

using detail::oddRound;
using detail::roundEven;

namespace {

const std::string kRetained = "source-paper-bottom-crop-v5 retained: ";
constexpr float kFull = 0.999f;

// Pixels are in BGR order, so index 2 is red. The weights sum to 1, so a grey of 200 gives a luma
// of 200.
double luma(const cv::Vec3b& c) { return 0.299 * c[2] + 0.587 * c[1] + 0.114 * c[0]; }

// Taking the vector by value leaves the caller's samples in their original order, and the same
// list can be queried for several quantiles.
double quantile(std::vector<double> values, double q) { return interpolatedQuantile(values, q); }

// Unit steps along the two axes and the two diagonals. Callers probe both plus and minus each
// step, so four entries cover eight directions.
const cv::Point2f kCross[] = {{1.f, 0.f}, {0.f, 1.f}, {0.7071f, 0.7071f}, {0.7071f, -0.7071f}};

// One call of the bottom analysis. Every band predicate is memoised per band
// pixel (0 undecided, 1 false, 2 true) because the mask, the crossing test
// and the audit ask the same pixels again and again.
class BottomAnalysis {
 public:
  // Stores references and a raw pointer, so the arguments must outlive the object. A null mask
  // means that no mask is wanted.
  BottomAnalysis(const DewarpResult& page, const cv::Mat& source, const PageGeometry& geometry, cv::Mat* mask)
      : page_(page), src_(source), geometry_(geometry), mask_(mask) {}

  // Meant for one call per object: the outside samples and exteriorAnchors accumulate and are not
  // reset here.
  BottomCropDecision run() {
    // Clearing first means that an early return leaves the caller with an empty mask and not with
    // content from a previous call.
    if (mask_) mask_->release();
    const cv::Mat& grid = page_.grid;
    // Later code reads pixels with at<> using these exact types and indexes coverage with image
    // coordinates, so types and sizes must be settled before any access.
    if (grid.type() != CV_32FC2 || grid.rows < 2 || grid.cols < 2 || page_.image.type() != CV_8UC3 ||
        page_.image.empty() || page_.coverage.type() != CV_32FC1 || page_.coverage.size() != page_.image.size() ||
        geometry_.outline.size() < 8 || src_.type() != CV_8UC3 || src_.empty())
      return retained("missing source grid/support/outline");
    H = page_.image.rows;
    W = page_.image.cols;
    Hs = src_.rows;
    Ws = src_.cols;
    // m is the height of the bottom band that may be judged, and pad a small row margin. With H =
    // 4000, m is 320 and pad is 6. sourceBand is measured in source pixels: a shorter source side
    // of 2000 gives 8.
    m = std::max(12, roundEven(0.08 * H));
    pad = std::max(3, roundEven(0.0015 * H));
    sourceBand = std::max(4, std::min(12, roundEven(0.004 * std::min(Hs, Ws))));
    outline_.assign(geometry_.outline.begin(), geometry_.outline.end());
    // The map must exist before the row context, which is built from it. columnPaper is still
    // empty at this point; paperTone fills it in.
    map_.emplace(page_, geometry_, src_.size());
    rows_.emplace(BottomRowContext{*map_, src_, page_.image, columnPaper, outline_});
    // Zero means undecided in these stores. They have m rows, so row j stands for page row H - m +
    // j.
    for (cv::Mat* memo : {&darkMemo, &reachMemo, &lateralMemo, &exteriorMemo[0], &exteriorMemo[1]})
      *memo = cv::Mat::zeros(m, W, CV_8U);
    exteriorScore = cv::Mat::zeros(m, W, CV_32F);
    exteriorPaper = cv::Mat::zeros(m, W, CV_32F);

    if (!paperTone()) return retained("no bright independent paper band");
    if (!outsideSamples()) return retained("insufficient outside material samples");
    // This must precede every predicate that compares against the outside material, because it
    // sets the medians, tolerances and luma limits they use.
    if (!outsideTexture()) return retained("no distinct textured outside material");
    if (!exteriorAnchorsFound()) return retained("insufficient source-exterior anchors");
    findInk();
    findBoundary();
    const int ambiguous = footerToneColumns();
    // One doubtful column is tolerated, but when more than a quarter of the width shows a darker
    // tone on the paper side, the boundary may belong to a printed footer.
    if (ambiguous > 0.25 * W) {
      decision.ambiguousFooterTone = true;
      return retained("broad ambiguous paper-side footer tone columns=" + std::to_string(ambiguous));
    }
    if (std::string why; !cropBound(why)) return retained(why);
    if (!textScale()) return retained("insufficient text-scale evidence");
    decision.textScaleEvidence = true;
    // A crop row this close to the top ends the analysis before the ink check, leaving the mask
    // released and no retained reason set here.
    if (cropTop <= guard) return decision;
    buildPaperReference();
    // The mask has to be built before decide, because sideStrips adds to it and reads the
    // protectColumn flags set while building it.
    if (mask_) buildExteriorMask();
    return decide();
  }

 private:
  // ---- small helpers -------------------------------------------------------
  BottomCropDecision retained(const std::string& why) {
    // Evidence flags set earlier stay in the decision. A mask that was already built also stays,
    // so zero blank rows can come with a filled mask.
    decision.blankRows = 0;
    decision.reason = kRetained + why;
    return decision;
  }
  cv::Point2f at(double x, double y) const { return map_->at(static_cast<float>(x), static_cast<float>(y)); }
  bool sourceColour(int x, int y, cv::Vec3b& c) const { return sampleSource(src_, at(x, y), c); }
  // Tells whether the page pixel still matches the photograph at its mapped point, within 8 levels
  // in all three channels. Predicates that reason in source pixels need this, or they would judge
  // a different spot from the one on the page.
  bool agrees(int x, int y) const {
    cv::Vec3b c;
    if (!sourceColour(x, y, c)) return false;
    const cv::Vec3b& p = page_.image.at<cv::Vec3b>(y, x);
    for (int ch = 0; ch < 3; ++ch)
      if (std::abs(c[ch] - p[ch]) > 8) return false;
    return true;
  }
  // Signed distance to the page outline in source pixels: positive inside, negative outside, zero
  // on the edge.
  double distance(cv::Point2f p) const { return cv::pointPolygonTest(outline_, p, true); }
  // The comparison is strict: with d = 2, a point exactly 2 pixels outside does not count.
  bool outsideBy(cv::Point2f p, double d) const { return distance(p) < -d; }
  bool insideBy(cv::Point2f p, double d) const { return distance(p) > d; }
  bool inBand(int y) const { return y >= H - m && y < H; }
  bool full(int x, int y) const { return page_.coverage.at<float>(y, x) >= kFull; }
  // Covers the outer 2 percent on each side. With W = 2000, these are columns 0 to 39 and 1960 to
  // 1999.
  bool edgeColumn(int x) const { return x < W / 50 || x >= W - W / 50; }
  bool edgeComponent(int l) const { return left(l) == 0 || left(l) + width(l) == W; }
  // A boundary row equal to H is the marker for a column in which no boundary was found.
  bool validBoundary(int x) const { return boundaryRow[static_cast<size_t>(x)] < H; }
  int left(int l) const { return inkStats.at<int>(l, cv::CC_STAT_LEFT); }
  int top(int l) const { return inkStats.at<int>(l, cv::CC_STAT_TOP); }
  int width(int l) const { return inkStats.at<int>(l, cv::CC_STAT_WIDTH); }
  int height(int l) const { return inkStats.at<int>(l, cv::CC_STAT_HEIGHT); }
  int area(int l) const { return inkStats.at<int>(l, cv::CC_STAT_AREA); }
  int bottom(int l) const { return top(l) + height(l); }
  bool inkAt(int x, int y, int l) const { return inkLabels.at<int>(y, x) == l; }
  double paper(int x) const { return columnPaper[static_cast<size_t>(x)]; }
  double reference(int x) const { return paperReference[static_cast<size_t>(x)]; }
  int grey(int x, int y) const { return gray.at<uchar>(y, x); }
  // Label 0 is the background of the candidate labelling, so it must not be looked up as an
  // accepted component.
  bool inAcceptedCandidate(int x, int y) const {
    if (!inBand(y)) return false;
    const int c = candidateLabels.at<int>(y - (H - m), x);
    return c > 0 && candidateAccepted[static_cast<size_t>(c)];
  }
  // The caller must have checked the band and the column, since the store has m rows and is
  // indexed directly. An answer is kept for the life of the object, so whatever compute reads must
  // be final before the first call.
  template <class F>
  bool memo(cv::Mat& store, int x, int y, F&& compute) {
    uchar& v = store.at<uchar>(y - (H - m), x);
    if (v == 0) v = compute() ? 2 : 1;
    return v == 2;
  }
  // Both pixels t columns to either side are paper of the column's reference
  // tone and alike: the mark between them is isolated print.
  bool paperFlanks(int x, int y) const {
    // With a textHeight of 20 the distances run from 3 to 12 columns, and one matching pair is
    // enough. Needs textHeight and paperReference, so it can run only after textScale and
    // buildPaperReference.
    const int lo = std::max(3, roundEven(0.15 * textHeight));
    for (int t = lo; t <= 0.6 * textHeight; ++t) {
      if (x - t < 0 || x + t >= W) continue;
      const int a = grey(x - t, y), b = grey(x + t, y);
      if (a >= reference(x) - 8 && b >= reference(x) - 8 && std::abs(a - b) < 12) return true;
    }
    return false;
  }
  // The clamp keeps the result a valid pixel index.
  cv::Point2i centre(int l) const {
    return {std::clamp(left(l) + width(l) / 2, 0, W - 1), std::clamp(top(l) + height(l) / 2, 0, H - 1)};
  }
  // Above the band the flood fill and the sideways run are left out, and only the plain dark run
  // is tried.
  bool centreConnectedOutside(int l) {
    const cv::Point2i c = centre(l);
    return inBand(c.y) ? reaches(c.x, c.y, true) : darkRunLeavesPage(*rows_, c.x, c.y, false);
  }
  // Compares the centres: with a textHeight of 20 they may lie 16 rows and 120 columns apart.
  bool sameTextLine(int l, int u) const {
    const cv::Point2i a = centre(l), b = centre(u);
    return std::abs(a.y - b.y) <= 0.8 * textHeight && std::abs(a.x - b.x) <= 6.0 * textHeight;
  }

  // ---- step 1 --------------------------------------------------------------
  bool paperTone() {
    cv::cvtColor(page_.image, gray, cv::COLOR_BGR2GRAY);
    const int k = std::max(3, oddRound(0.005 * W));
    cv::blur(gray, blurGray, cv::Size(k, 3), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    columnPaper.assign(static_cast<size_t>(W), 0.0);
    for (int x = 0; x < W; ++x) {
      std::vector<double> values;
      // The tone comes from the rows above the band, so the dark material being judged cannot
      // lower its own reference. Every second row is enough for a quantile.
      for (int y = std::max(0, H - 3 * m); y < H - m; y += 2) values.push_back(blurGray.at<uchar>(y, x));
      // The upper quartile stays on paper even in columns where print covers a good part of the
      // sampled rows.
      columnPaper[static_cast<size_t>(x)] = quantile(values, 0.75);
    }
    paperMedian = quantile(columnPaper, 0.5);
    return W > 0 && paperMedian >= 140.0;
  }

  // ---- step 2 --------------------------------------------------------------
  bool outsideSamples() {
    // Looks at about 400 columns at most widths: W = 2000 gives a stride of 5. The outer 2 percent
    // on each side are skipped.
    const int stride = std::max(1, W / 400);
    int good = 0;
    for (int x = std::max(1, W / 50); x < W - W / 50; x += stride) {
      processingCheckpoint();
      // The difference of two mapped points in the same column gives the direction that runs down
      // the page in the source, which need not be vertical there.
      const cv::Point2f a = at(x, H - 1), b = at(x, H - 1 - std::max(8, H / 100));
      cv::Point2f d = a - b;
      const double len = std::hypot(d.x, d.y);
      // Written as a negated comparison so that a NaN length is rejected together with a tiny one.
      if (!(len >= 0.0001)) continue;
      d *= static_cast<float>(1.0 / len);
      int taken = 0;
      for (int o = 4; o <= 40; o += 4) {
        const cv::Point2f p = a + d * static_cast<float>(o);
        cv::Vec3b c;
        // Ten probes step past the last page row. A probe counts when it lies beyond the outline,
        // can be sampled and is at least 18 levels darker than the column's paper.
        if (!outsideBy(p, 2) || !sampleSource(src_, p, c)) continue;
        if (luma(c) > paper(x) - 18) continue;
        outsideLuma.push_back(luma(c));
        outsideBlueGreen.push_back(c[0] - c[1]);
        outsideRedGreen.push_back(c[2] - c[1]);
        ++taken;
      }
      if (taken > 2) ++good;
    }
    // good times stride estimates the columns covered. With W = 2000 and a stride of 5, at least
    // 32 good columns are needed for 8 percent of the width.
    return !(0.08 * W > static_cast<double>(good) * stride || outsideLuma.size() < 30);
  }

  // ---- step 3 --------------------------------------------------------------
  bool outsideTexture() {
    // Describes the outside material by its median, its spread and its blue-green and red-green
    // differences. Material that is nearly uniform, or less than 18 levels darker than the paper,
    // is refused because it could not be told from a shadow or a printed tone.
    outsideMedian = quantile(outsideLuma, 0.5);
    outsideP95 = quantile(outsideLuma, 0.95);
    outsideSpread = outsideP95 - quantile(outsideLuma, 0.05);
    if (outsideSpread < 6 || paperMedian - outsideMedian < 18) return false;
    medianBlueGreen = quantile(outsideBlueGreen, 0.5);
    // The tolerance follows the observed range: differences from -4 to 6 give 10 + 3 = 13, while a
    // narrow range falls back to 8.
    blueGreenTolerance = std::max(8.0, quantile(outsideBlueGreen, 0.95) - quantile(outsideBlueGreen, 0.05) + 3);
    medianRedGreen = quantile(outsideRedGreen, 0.5);
    redGreenTolerance = std::max(8.0, quantile(outsideRedGreen, 0.95) - quantile(outsideRedGreen, 0.05) + 3);
    // The luma window a flood fill may accept as outside material. A 5th percentile of 60 and a
    // 95th of 100 give 36 to 124.
    darkLimit = quantile(outsideLuma, 0.05) - 24;
    brightLimit = outsideP95 + 24;
    return true;
  }

  // The caller picks the luma tolerance to suit its step, while the colour tolerances are shared.
  bool outsideColour(double l, double bg, double rg, double lumaTolerance) const {
    return std::abs(l - outsideMedian) <= lumaTolerance && std::abs(bg - medianBlueGreen) <= blueGreenTolerance &&
           std::abs(rg - medianRedGreen) <= redGreenTolerance;
  }

  // ---- step 4 --------------------------------------------------------------
  bool exteriorAnchorsFound() {
    // Finds connected patches in the band that have the colour of the outside material and keeps
    // those tied to the page bottom and to points beyond the outline. inAcceptedCandidate later
    // uses the patches as proof that a pixel is outside.
    cv::Mat candidate = cv::Mat::zeros(m, W, CV_8U), exterior = cv::Mat::zeros(m, W, CV_8U);
    const double tolerance = std::max(32.0, 0.85 * outsideSpread);
    for (int j = 0; j < m; ++j) {
      processingCheckpoint();
      const int y = H - m + j;
      for (int x = 0; x < W; ++x) {
        // The darkness test uses the blurred grey, so a single noisy pixel does not decide it. The
        // colour test below uses the pixel itself.
        if (!full(x, y) || blurGray.at<uchar>(y, x) > paper(x) - 14) continue;
        const cv::Vec3b& p = page_.image.at<cv::Vec3b>(y, x);
        if (!outsideColour(luma(p), p[0] - p[1], p[2] - p[1], tolerance) || !agrees(x, y)) continue;
        candidate.at<uchar>(j, x) = 255;
        if (outsideBy(at(x, y), 2)) exterior.at<uchar>(j, x) = 255;
      }
    }
    const int n = cv::connectedComponents(candidate, candidateLabels, 8, CV_32S);
    std::vector<int> exteriorCount(static_cast<size_t>(n), 0);
    std::vector<char> lowest(static_cast<size_t>(n), 0);
    for (int j = 0; j < m; ++j)
      for (int x = 0; x < W; ++x) {
        const int c = candidateLabels.at<int>(j, x);
        if (c == 0) continue;
        if (exterior.at<uchar>(j, x)) ++exteriorCount[static_cast<size_t>(c)];
        // A patch must touch one of the last two rows. Dark areas floating higher in the band
        // could be print or pictures.
        if (j >= m - 2) lowest[static_cast<size_t>(c)] = 1;
      }
    candidateAccepted.assign(static_cast<size_t>(n), 0);
    // With W = 2000 a patch needs 10 exterior pixels to be accepted, and the accepted patches
    // together need 200.
    for (int c = 1; c < n; ++c)
      if (lowest[static_cast<size_t>(c)] && exteriorCount[static_cast<size_t>(c)] >= std::max(4, W / 200)) {
        candidateAccepted[static_cast<size_t>(c)] = 1;
        exteriorAnchors += exteriorCount[static_cast<size_t>(c)];
      }
    return !(0.1 * W > exteriorAnchors);
  }

  // ---- step 5 --------------------------------------------------------------
  bool sourceDarkMark(int x, int y) {
    // Recognises a thin dark mark in the photograph: two opposite points 1 to 4 pixels away are
    // alike, and both are brighter than the centre. The border of a large dark area fails because
    // its two sides differ by more than 8.
    if (!inBand(y) || x < 0 || x >= W) return false;
    return memo(darkMemo, x, y, [&] {
      if (!full(x, y) || !agrees(x, y)) return false;
      const cv::Point2f s = at(x, y);
      cv::Vec3b c;
      // The result can go unchecked because agrees has just sampled this same point successfully.
      sampleSource(src_, s, c);
      for (const cv::Point2f& d : kCross)
        for (int t = 1; t <= 4; ++t) {
          cv::Vec3b a, b;
          if (!sampleSource(src_, s + d * static_cast<float>(t), a) || !sampleSource(src_, s - d * static_cast<float>(t), b))
            continue;
          if (std::abs(luma(a) - luma(b)) > 8) continue;
          if (std::min(luma(a), luma(b)) - luma(c) >= 7.5) return true;
          // Catches coloured ink that luma hardly shows: a drop of 20 in blue alone changes luma
          // by about 2.3 but passes the limit of 9.
          for (int ch = 0; ch < 3; ++ch)
            if (std::min(a[ch], b[ch]) - c[ch] > 9) return true;
        }
      return false;
    });
  }

  // One-sided test: the pixels one and two steps away in some direction must both be more than 7
  // brighter. It reads two pixels around without bounds checks, so callers must stay two pixels
  // inside the image.
  bool localDarkPoint(int x, int y) const {
    static const int kSteps[8][2] = {{-1, 0}, {0, -1}, {-1, -1}, {-1, 1}, {1, 0}, {0, 1}, {1, 1}, {1, -1}};
    const int g = grey(x, y);
    for (const auto& s : kSteps)
      if (std::min(grey(x + s[0], y + s[1]), grey(x + 2 * s[0], y + 2 * s[1])) - g > 7) return true;
    return false;
  }

  // Thresholds the whole page against its local mean, then adds faint marks in the band that both
  // the page and the photograph show. The components found here are the units that the later
  // checks accept or reject.
  void findInk() {
    folica::banded::adaptiveThreshold(gray, ink, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY_INV,
                          std::max(25, oddRound(0.025 * H)), 6);
    // The two-pixel border left out here is what localDarkPoint needs for its reads.
    for (int y = std::max(2, H - m); y <= H - 3; ++y) {
      processingCheckpoint();
      for (int x = 2; x <= W - 3; ++x)
        if (ink.at<uchar>(y, x) == 0 && localDarkPoint(x, y) && sourceDarkMark(x, y)) ink.at<uchar>(y, x) = 255;
    }
    cv::Mat centroids;
    // The count includes the background as label 0, so real components run from 1 to inkCount - 1.
    inkCount = folica::banded::connectedComponentsWithStats(ink, inkLabels, inkStats, centroids, 8);
    // Per-component answers use the same coding as the pixel memos: 0 undecided, 1 false, 2 true.
    printMemo.assign(static_cast<size_t>(inkCount), 0);
    residueMemo.assign(static_cast<size_t>(inkCount), 0);
  }

  // ---- outside-material predicates ---------------------------------------
  bool floodReachesOutside(int x, int y) {
    // Walks through connected dark pixels of the source from the pixel's mapped point and succeeds
    // once it finds material of the outside tone more than 3 pixels beyond the outline. The window
    // bounds the work: Hs = 4000 gives 120 pixels to each side.
    const cv::Point2f sp = at(x, y);
    if (!std::isfinite(sp.x) || !std::isfinite(sp.y)) return false;
    const cv::Point s(cvRound(sp.x), cvRound(sp.y));
    const int w = std::max(12, roundEven(0.03 * Hs));
    const cv::Rect window = cv::Rect(s.x - w, s.y - w, 2 * w + 1, 2 * w + 1) & cv::Rect(0, 0, Ws, Hs);
    const double dark = paper(x) - 4;
    // The containment test must come first, because the source read beside it is unchecked.
    if (!window.contains(s) || luma(src_.at<cv::Vec3b>(s)) >= dark) return false;
    cv::Mat marked = cv::Mat::zeros(window.size(), CV_8U);
    marked.at<uchar>(s - window.tl()) = 1;
    std::vector<cv::Point> list{s};
    static const int kNext[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (size_t i = 0; i < list.size(); ++i) {
      if (i % 256 == 0) processingCheckpoint();
      // Copied, not referenced, because push_back below may move the list's storage.
      const cv::Point p = list[i];
      const cv::Vec3b& pc = src_.at<cv::Vec3b>(p);
      const double pl = luma(pc);
      // The first 3 pixels do not count, so the start's own neighbourhood cannot prove the link.
      if (std::hypot(p.x - s.x, p.y - s.y) >= 3 && pl >= darkLimit && pl <= brightLimit &&
          outsideBy(cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)), 3))
        return true;
      for (const auto& n : kNext) {
        const cv::Point q(p.x + n[0], p.y + n[1]);
        if (!window.contains(q)) continue;
        uchar& mark = marked.at<uchar>(q - window.tl());
        if (mark) continue;
        // Marked before the tone test, so a pixel is examined once at most, even when it fails
        // from this neighbour.
        mark = 1;
        const cv::Vec3b& qc = src_.at<cv::Vec3b>(q);
        const double ql = luma(qc);
        // Steps must be gradual: a jump of more than 32 in luma or 14 in a colour difference stops
        // the walk there, even though both pixels are dark.
        if (ql < dark && std::abs(ql - pl) <= 32 && std::abs((qc[0] - qc[1]) - (pc[0] - pc[1])) <= 14 &&
            std::abs((qc[2] - qc[1]) - (pc[2] - pc[1])) <= 14)
          list.push_back(q);
      }
    }
    return false;
  }

  // Tells whether dark material links the pixel to the outside, by a dark run or a flood fill.
  // With edge set, a second kind of run is allowed as well, which callers request near the left
  // and right page sides.
  bool reaches(int x, int y, bool edge) {
    // The memo stores hold no rows above the band, so these answers are computed anew on each
    // call.
    if (!inBand(y)) return darkRunLeavesPage(*rows_, x, y, false) || floodReachesOutside(x, y) ||
                           (edge && darkRunLeavesPage(*rows_, x, y, true));
    // The answer without the edge run has its own store, so a result that depended on edge cannot
    // leak into a call made without it.
    if (memo(reachMemo, x, y, [&] { return darkRunLeavesPage(*rows_, x, y, false) || floodReachesOutside(x, y); }))
      return true;
    return edge && memo(lateralMemo, x, y, [&] { return darkRunLeavesPage(*rows_, x, y, true); });
  }

  // ---- step 6 --------------------------------------------------------------
  void findBoundary() {
    // Picks the row with the strongest contrast between paper and outside in each column. Columns
    // without a candidate keep the marker H.
    boundaryRow.assign(static_cast<size_t>(W), H);
    boundaryColour.assign(static_cast<size_t>(W), cv::Vec3d(0, 0, 0));
    std::vector<double> bestContrast(static_cast<size_t>(W), -1.0);
    for (int x = 0; x < W; ++x) {
      if (x % 16 == 0) processingCheckpoint();
      for (int y = H - m + 4; y <= H - 1; ++y) {
        double contrast = 0;
        cv::Vec3d inner;
        if (!boundaryCandidate(x, y, contrast, inner)) continue;
        // The strict comparison keeps the upper of two rows with equal contrast.
        if (contrast > bestContrast[static_cast<size_t>(x)]) {
          bestContrast[static_cast<size_t>(x)] = contrast;
          boundaryRow[static_cast<size_t>(x)] = y;
          boundaryColour[static_cast<size_t>(x)] = inner;
        }
      }
    }
  }

  // Tests one page row as the paper edge: bright paper above, outside material below, texture
  // farther out, a dark link to the outside and a matching drop between nearby page rows. contrast
  // may be written even when the result is false, but innerColour is set only on success.
  bool boundaryCandidate(int x, int y, double& contrast, cv::Vec3d& innerColour) {
    const cv::Point2f p = at(x, y);
    const int below = std::min(y + 3, H - 1), above = std::max(0, y - 3);
    const cv::Point2f t = at(x, below) - at(x, above);
    const double len = std::hypot(t.x, t.y);
    // Source pixels per page row. The divisor is the actual row distance, which shrinks when the
    // rows are clipped at the page bottom.
    const double scale = len / std::max(1, below - above);
    // Also refuses points more than 1.5 percent of the source height inside the outline, too deep
    // in the page to be its edge.
    if (!(scale >= 0.05) || insideBy(p, 0.015 * Hs)) return false;
    const cv::Point2f n = t * static_cast<float>(1.0 / len), e(-n.y, n.x);
    std::vector<double> innerL, outerL;
    cv::Vec3d innerSum(0, 0, 0), outerSum(0, 0, 0);
    // Nine samples on each side. One failed sample rejects the row, which is why the sums can
    // later be divided by 9.
    for (int o : {4, 6, 8})
      for (int l : {-2, 0, 2}) {
        cv::Vec3b a, b;
        if (!sampleSource(src_, p - n * static_cast<float>(o) + e * static_cast<float>(l), a) ||
            !sampleSource(src_, p + n * static_cast<float>(o) + e * static_cast<float>(l), b))
          return false;
        innerL.push_back(luma(a));
        outerL.push_back(luma(b));
        innerSum += cv::Vec3d(a[0], a[1], a[2]);
        outerSum += cv::Vec3d(b[0], b[1], b[2]);
      }
    const double inner = quantile(innerL, 0.5), outer = quantile(outerL, 0.5);
    contrast = inner - outer;
    if (inner < 140 || contrast < 12) return false;
    const cv::Vec3d outerMean = outerSum / 9.0;
    // Close to the edge the outer side must be even and have the outside colour.
    if (quantile(outerL, 0.9) - quantile(outerL, 0.1) > 10 ||
        !outsideColour(outer, outerMean[0] - outerMean[1], outerMean[2] - outerMean[1],
                       std::max(32.0, 0.65 * outsideSpread)))
      return false;
    const cv::Point2f side(n.y, -n.x);
    std::vector<double> far;
    for (int o : {8, 12, 16})
      for (int l : {4, 0, -4}) {
        cv::Vec3b c;
        if (!sampleSource(src_, p + n * static_cast<float>(o) + side * static_cast<float>(l), c)) return false;
        far.push_back(luma(c));
      }
    // Farther out the luma must vary in proportion to the sampled texture. A flat printed band or
    // an even shadow fails here.
    if (quantile(far, 0.9) - quantile(far, 0.1) < std::max(6.0, 0.1 * outsideSpread)) return false;
    // Turns 8 source pixels into page rows: at a scale of 2 that is 4 rows below the edge.
    if (!reaches(x, std::min(y + std::max(3, roundEven(8.0 / scale)), H - 1), edgeColumn(x))) return false;
    const int d = std::max(3, roundEven(6.0 / scale));
    std::vector<double> up, down;
    for (int xx = std::max(0, x - 1); xx <= std::min(x + 1, W - 1); ++xx) {
      cv::Vec3b a, b;
      if (sourceColour(xx, std::max(y - d, H - m), a) && sourceColour(xx, std::min(y + d, H - 1), b)) {
        up.push_back(luma(a));
        down.push_back(luma(b));
      }
    }
    // The drop must also show between pixels above and below the page row, taken over up to three
    // neighbouring columns: a contrast of 40 needs a drop of 20.
    if (up.empty() || quantile(up, 0.5) - quantile(down, 0.5) < std::max(8.0, 0.5 * contrast)) return false;
    innerColour = innerSum / 9.0;
    return true;
  }

  // ---- step 7 --------------------------------------------------------------
  int footerToneColumns() {
    // Counts columns where the paper darkens before the boundary or where an intermediate tone
    // continues beyond it. Both suggest that the found edge is the rim of a footer tone and not
    // the end of the paper.
    int ambiguous = 0;
    for (int x = 0; x < W; ++x) {
      if (x % 16 == 0) processingCheckpoint();
      const int b = boundaryRow[static_cast<size_t>(x)];
      if (b >= H) continue;
      const cv::Point2f a = at(x, b);
      cv::Point2f n = at(x, std::min(b + 3, H - 1)) - at(x, std::max(0, b - 3));
      const double len = std::hypot(n.x, n.y);
      if (!(len >= 0.00001)) continue;
      n *= static_cast<float>(1.0 / len);
      const cv::Point2f side(n.y, -n.x);
      std::vector<double> near, far, under;
      bool complete = true;
      for (float l : {2.f, 0.f, -2.f}) {
        for (int o : {4, 8, 12, 16, 24, 32}) {
          cv::Vec3b c;
          if (!sampleSource(src_, a - n * static_cast<float>(o) + side * l, c)) complete = false;
          else (o <= 12 ? near : far).push_back(luma(c));
        }
        for (int o : {2, 4, 6, 8}) {
          const cv::Point2f p = a + n * static_cast<float>(o) + side * l;
          cv::Vec3b c;
          // Points below the boundary count when they lie well inside the outline and are clearly
          // brighter than the outside material, so they may still be paper.
          if (insideBy(p, sourceBand) && sampleSource(src_, p, c) && luma(c) > outsideP95 + 8) under.push_back(luma(c));
        }
      }
      // Uneven distant paper gives no reference, so such a column is left out and not counted as
      // ambiguous.
      if (!complete || quantile(far, 0.9) - quantile(far, 0.1) > 8) continue;
      const double farMedian = quantile(far, 0.5);
      // Example: a far median of 200 and a near median of 193 differ by 7, so the column counts.
      if (farMedian - quantile(near, 0.5) >= 6 || (under.size() >= 3 && farMedian - quantile(under, 0.5) >= 6))
        ++ambiguous;
    }
    return ambiguous;
  }

  // ---- step 8 --------------------------------------------------------------
  bool cropBound(std::string& why) {
    // Reduces the boundary rows to one crop row. A running median removes single outliers: W =
    // 2000 gives a window of 21 columns, of which 11 must have a boundary.
    const int w = std::max(2, W / 200);
    std::vector<double> smoothed;
    for (int x = W / 50 + w; x < W - W / 50 - w; ++x) {
      std::vector<double> rowsNear;
      for (int v = x - w; v <= x + w; ++v)
        if (validBoundary(v)) rowsNear.push_back(boundaryRow[static_cast<size_t>(v)]);
      if (static_cast<int>(rowsNear.size()) >= w + 1) smoothed.push_back(quantile(rowsNear, 0.5));
    }
    if (smoothed.size() < static_cast<size_t>(0.08 * W)) {
      why = "insufficient native paper boundary columns=" + std::to_string(smoothed.size());
      return false;
    }
    // A real paper edge is expected to wander a little. With H = 4000, a spread under 6 rows is
    // treated as a possible ruled or printed footer.
    if (quantile(smoothed, 0.9) - quantile(smoothed, 0.1) < std::max(3.0, 0.0015 * H)) {
      why = "ambiguous straight footer boundary";
      return false;
    }
    const int floorTop = H - m + pad;
    // Starts from nearly the highest boundary, so columns where the paper ends early are cleared
    // too, and keeps the row from rising above floorTop.
    cropTop = std::max(static_cast<int>(std::floor(quantile(smoothed, 0.01))) - pad, floorTop);
    const int s = std::max(4, W / 50), r = std::max(4, W / 100), tolerance = std::max(6, 2 * r);
    for (int v = 0; v < W; ++v) {
      if ((v >= s && v < W - s) || !validBoundary(v)) continue;
      const int b = boundaryRow[static_cast<size_t>(v)];
      int alike = 0;
      // The side strips were left out of the smoothing, so they are handled here. The column
      // itself is counted, so two similar neighbours are needed before its boundary may raise the
      // crop row.
      for (int u = std::max(0, v - r); u <= std::min(W - 1, v + r); ++u)
        if (validBoundary(u) && std::abs(boundaryRow[static_cast<size_t>(u)] - b) <= tolerance) ++alike;
      if (alike > 2) cropTop = std::min(cropTop, std::max(b - pad, floorTop));
    }
    // A crop row held at floorTop gives H - cropTop = m - pad and is refused here, so a limit
    // reached by clamping is not used as a result.
    if (H - cropTop < 3 || H - cropTop >= m - pad) {
      why = "no safe bounded bottom margin";
      return false;
    }
    return true;
  }

  // ---- step 9 --------------------------------------------------------------
  bool textScale() {
    // Takes the median height of letter-sized components. At least 12 are required, because later
    // margins and stroke limits scale with textHeight.
    std::vector<double> heights;
    for (int l = 1; l < inkCount; ++l)
      if (height(l) >= 8 && height(l) < 0.045 * H && width(l) >= 4 && width(l) < 0.06 * W && area(l) >= 24)
        heights.push_back(height(l));
    if (heights.size() < 12) return false;
    textHeight = std::max(10.0, quantile(heights, 0.5));
    // With a textHeight of 30 the guard is 6 rows: ink ending this close above the edge is still
    // examined.
    guard = std::max(4, roundEven(0.2 * textHeight));
    return true;
  }

  // Raises the column tone to the paper brightness measured beside the nearest boundary, and does
  // not lower it. A column tone of 180 and an inner luma of 200 give 196.
  void buildPaperReference() {
    paperReference = columnPaper;
    const int reach = std::max(16, W / 40);
    for (int x = 0; x < W; ++x) {
      if (x % 32 == 0) processingCheckpoint();
      for (int k = 0; k <= reach; ++k) {
        int c = -1;
        // The left neighbour wins when both sides are equally near.
        if (x - k >= 0 && validBoundary(x - k)) c = x - k;
        else if (x + k < W && validBoundary(x + k)) c = x + k;
        if (c < 0) continue;
        const cv::Vec3d& b = boundaryColour[static_cast<size_t>(c)];
        paperReference[static_cast<size_t>(x)] = std::max(paper(x), 0.299 * b[2] + 0.587 * b[1] + 0.114 * b[0] - 4);
        break;
      }
    }
  }

  // ---- exterior pixels --------------------------------------------------------
  // The pixel's source point lies beyond a paper edge the photograph shows:
  // a bright, flat paper side, a darker side that looks like the outside
  // material, and a walk from the edge that leaves the outline.
  bool sourceExteriorPixel(int x, int y, bool strict) {
    // Strict mode tries 32 directions, not 16, and accepts only edges behind the pixel. The two
    // modes have separate memos because their answers can differ.
    if (!inBand(y) || x < 0 || x >= W) return false;
    return memo(exteriorMemo[strict ? 1 : 0], x, y, [&] {
      if (!full(x, y) || !agrees(x, y)) return false;
      const cv::Point2f s = at(x, y);
      const int directions = strict ? 32 : 16;
      for (int i = 0; i < directions; ++i) {
        processingCheckpoint();
        const double angle = i * CV_PI / (directions / 2);
        const cv::Point2f d(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        if (exteriorAlong(x, y, s, d, strict)) return true;
      }
      return false;
    });
  }

  // The output is left untouched when sampling fails.
  bool sourceLuma(cv::Point2f p, double& l) const {
    cv::Vec3b c;
    if (!sampleSource(src_, p, c)) return false;
    l = luma(c);
    return true;
  }

  // Measures how luma falls along direction d, takes the peaks as possible paper edges and tries
  // them from strongest to weakest. The median of three parallel lines keeps a single speck from
  // forming a peak.
  bool exteriorAlong(int x, int y, cv::Point2f s, cv::Point2f d, bool strict) {
    const cv::Point2f n(-d.y, d.x);
    std::vector<std::pair<double, double>> profile;  // (position, value)
    // Two pixels more than the accepted range, so that a peak at the limit still has neighbours to
    // compare with.
    const double reach = sourceBand + 2;
    for (double p = -reach; p <= reach + 1e-9; p += 0.5) {
      double diffs[3];
      bool ok = true;
      for (int k = 0; k < 3 && ok; ++k) {
        const cv::Point2f lateral = n * static_cast<float>(k - 1);
        double a = 0, b = 0;
        ok = sourceLuma(s + d * static_cast<float>(p - 1) + lateral, a) &&
             sourceLuma(s + d * static_cast<float>(p + 1) + lateral, b);
        diffs[k] = a - b;
      }
      if (!ok) continue;
      std::sort(diffs, diffs + 3);
      profile.emplace_back(p, diffs[1]);
    }
    std::vector<std::pair<double, double>> peaks;  // (value, position)
    for (size_t i = 1; i + 1 < profile.size(); ++i) {
      const double v = profile[i].second, a = profile[i - 1].second, b = profile[i + 1].second;
      // A flat top counts if it exceeds one neighbour, while a level profile without a rise does
      // not.
      if (std::abs(profile[i].first) > sourceBand || v < 3 || v < a || v < b || !(v > a || v > b)) continue;
      // A negative position means that the edge was passed before reaching the pixel, so the pixel
      // lies on the darker side.
      if (strict && profile[i].first >= 0) continue;
      peaks.emplace_back(v, profile[i].first);
    }
    std::sort(peaks.begin(), peaks.end(), largerValueFirst);
    for (const auto& [value, position] : peaks) {
      double paperLuma = 0;
      if (!acceptEdge(s + d * static_cast<float>(position), d, paperLuma)) continue;
      if (!strict) {
        // Past the edge (position <= 0) the pixel is outside material; before
        // it the pixel still belongs to the paper side of the transition.
        exteriorScore.at<float>(y - (H - m), x) = static_cast<float>(position <= 0 ? value : -value);
        exteriorPaper.at<float>(y - (H - m), x) = static_cast<float>(paperLuma);
      }
      return true;
    }
    return false;
  }

  // Requires a flat bright side, a side at least 12 levels darker in the outside colour, and a way
  // from the edge out of the outline. paperLuma can be written even when the edge is refused.
  bool acceptEdge(cv::Point2f edge, cv::Point2f d, double& paperLuma) {
    const cv::Point2f n(-d.y, d.x);
    std::vector<double> paperSide, outside;
    cv::Vec3d outsideSum(0, 0, 0);
    for (int k = 2; k <= 4; ++k)
      for (int l = -1; l <= 1; ++l) {
        cv::Vec3b a, b;
        if (!sampleSource(src_, edge - d * static_cast<float>(k) + n * static_cast<float>(l), a) ||
            !sampleSource(src_, edge + d * static_cast<float>(k) + n * static_cast<float>(l), b))
          return false;
        paperSide.push_back(luma(a));
        outside.push_back(luma(b));
        outsideSum += cv::Vec3d(b[0], b[1], b[2]);
      }
    paperLuma = quantile(paperSide, 0.5);
    const double outsideLevel = quantile(outside, 0.5);
    if (paperLuma < 140 || quantile(paperSide, 1.0) - quantile(paperSide, 0.0) > 14) return false;
    if (paperLuma - outsideLevel < 12) return false;
    const cv::Vec3d mean = outsideSum / 9.0;
    if (!outsideColour(outsideLevel, mean[0] - mean[1], mean[2] - mean[1], std::max(32.0, 0.85 * outsideSpread)))
      return false;
    // The walk goes in steps of 2 source pixels, up to 80 for Hs = 4000, and needs two outside
    // points in a row. One inside point restarts the count.
    const int limit = std::max(24, roundEven(0.02 * Hs));
    int run = 0;
    for (int i = 2; i <= limit; i += 2) {
      const cv::Point2f p = edge + d * static_cast<float>(i);
      cv::Vec3b c;
      if (!sampleSource(src_, p, c)) return false;
      if (!outsideBy(p, 3)) {
        run = 0;
        continue;
      }
      if (++run >= 2) return true;
    }
    return false;
  }

  // ---- print predicates ----------------------------------------------------
  bool printCrossesCrop(int l, int row) {
    // Tells whether solid print runs through the given row, by counting the rows just above it
    // that hold a dark ink pixel with paper on both sides. With a textHeight of 30, four such rows
    // are needed.
    if (!(top(l) < row && row < bottom(l)) || width(l) <= 0) return false;
    int counted = 0;
    for (int i = std::max(top(l), row - roundEven(1.5 * textHeight)); i < row; ++i) {
      bool rowCounts = false;
      for (int j = left(l); j < left(l) + width(l) && !rowCounts; ++j)
        rowCounts = inkAt(j, i, l) && grey(j, i) < paper(j) - 30 && (i < H - m || sourceDarkMark(j, i)) &&
                    paperFlanks(j, i);
      counted += rowCounts ? 1 : 0;
    }
    return counted >= std::max(2, roundEven(0.12 * textHeight));
  }

  // Looks for a stroke through s: two opposite points inside or on the outline that satisfy
  // sidesOk and exceed the centre by minimumRise.
  bool strokeAcross(cv::Point2f s, double centreLuma, const std::function<bool(double, double)>& sidesOk,
                    double minimumRise) const {
    for (const cv::Point2f& d : kCross)
      for (int t = 1; t <= 4; ++t) {
        const cv::Point2f a = s + d * static_cast<float>(t), b = s - d * static_cast<float>(t);
        double la = 0, lb = 0;
        if (!sourceLuma(a, la) || !sourceLuma(b, lb) || distance(a) < 0 || distance(b) < 0) continue;
        if (sidesOk(la, lb) && std::min(la, lb) - centreLuma >= minimumRise) return true;
      }
    return false;
  }

  // A component counts as print by its own strokes or by those of a neighbour on the same text
  // line. The answer is cached, so the first call must come after buildPaperReference.
  bool sourceBackedPrint(int l) {
    uchar& known = printMemo[static_cast<size_t>(l)];
    if (known) return known == 2;
    known = ownStrokes(l) || neighbourStrokes(l) ? 2 : 1;
    return known == 2;
  }

  // Checks ink that seems to lie past an edge. If both sides of its strokes have the tone of that
  // edge's paper, within 3 levels, the edge was formed by the print itself.
  bool ownStrokes(int l) {
    if (std::max(width(l), height(l)) < 0.7 * textHeight || bottom(l) <= H - m) return false;
    int counted = 0;
    for (int y = std::max(top(l), H - m); y < bottom(l); ++y) {
      processingCheckpoint();
      for (int x = left(l); x < left(l) + width(l); ++x) {
        if (!inkAt(x, y, l) || !sourceExteriorPixel(x, y, false)) continue;
        const int j = y - (H - m);
        // The score and paper values exist only once sourceExteriorPixel has returned true in
        // non-strict mode, so that call must come first.
        if (exteriorScore.at<float>(j, x) <= 0) continue;
        const cv::Point2f s = at(x, y);
        double centre = 0;
        if (!sourceLuma(s, centre)) continue;
        const double edgePaper = exteriorPaper.at<float>(j, x);
        if (strokeAcross(s, centre, [&](double a, double b) {
              return std::abs(a - edgePaper) <= 3 && std::abs(b - edgePaper) <= 3;
            }, 3.5))
          ++counted;
      }
    }
    return counted >= std::max(6.0, 0.35 * textHeight);
  }

  // Supports small or faint marks through their line: a neighbour with enough strokes on reference
  // paper makes this component print too. Neighbours linked to the outside give no support.
  bool neighbourStrokes(int l) {
    if (inkCount - 1 < 2) return false;
    const int needed = std::max(4, roundEven(0.25 * textHeight));
    for (int u = 1; u < inkCount; ++u) {
      if (u == l || !sameTextLine(l, u) || height(u) <= 0) continue;
      const bool sized = (height(u) >= std::max(4.0, 0.2 * textHeight) && width(u) >= std::max(2.0, 0.12 * textHeight)) ||
                         width(u) >= 1.5 * textHeight;
      if (!sized || centreConnectedOutside(u)) continue;
      int counted = 0;
      for (int y = top(u); y < bottom(u); ++y) {
        processingCheckpoint();
        for (int x = left(u); x < left(u) + width(u); ++x) {
          if (!inkAt(x, y, u)) continue;
          if (inBand(y) && sourceExteriorPixel(x, y, false) && exteriorScore.at<float>(y - (H - m), x) < 0) continue;
          const cv::Point2f s = at(x, y);
          double centre = 0;
          if (!sourceLuma(s, centre)) continue;
          const double ref = reference(x);
          if (strokeAcross(s, centre, [&](double a, double b) {
                return a >= ref - 8 && b >= ref - 8 && std::abs(a - b) < 12;
              }, 6.0) &&
              ++counted >= needed)
            return true;
        }
      }
    }
    return false;
  }

  // ---- step 10 -------------------------------------------------------------
  bool columnBoundary(int x, int& bcol) const {
    // Gives the boundary row used for masking. A column with its own boundary needs support from
    // most of its window: 6 of 11 columns for W = 2000.
    const int hw = std::max(3, W / 400);
    std::vector<double> near;
    for (int v = std::max(0, x - hw); v <= std::min(W - 1, x + hw); ++v)
      if (validBoundary(v)) near.push_back(boundaryRow[static_cast<size_t>(v)]);
    if (validBoundary(x)) {
      if (static_cast<int>(near.size()) < hw + 1) return false;
      bcol = boundaryRow[static_cast<size_t>(x)];
      // For an outlier the lower of its own row and the lowest nearby row is used, so less of the
      // page gets masked.
      if (std::abs(bcol - quantile(near, 0.5)) > std::max(4.0, 0.15 * textHeight))
        bcol = std::max(bcol, static_cast<int>(std::ceil(quantile(near, 1.0))));
      return true;
    }
    const int g = std::max(5, W / 100);
    int a = -1, b = -1;
    for (int k = 1; k <= g && a < 0; ++k)
      if (x - k >= 0 && validBoundary(x - k)) a = boundaryRow[static_cast<size_t>(x - k)];
    for (int k = 1; k <= g && b < 0; ++k)
      if (x + k < W && validBoundary(x + k)) b = boundaryRow[static_cast<size_t>(x + k)];
    // A column without a boundary borrows one when both sides have one close by at a similar
    // height. The lower of the two is taken.
    if (a < 0 || b < 0 || std::abs(a - b) > std::max(6.0, 0.65 * textHeight)) return false;
    bcol = std::max(a, b);
    return true;
  }

  // Marks outside pixels column by column, then clears the boxes around small components that look
  // like print. The clearing has to come second, or the column pass would mark those pixels again.
  void buildExteriorMask() {
    cv::Mat& mask = *mask_;
    mask = cv::Mat::zeros(H, W, CV_8U);
    protectColumn.assign(static_cast<size_t>(W), 0);
    const int printRun = std::max(3, roundEven(0.15 * textHeight));
    for (int x = 0; x < W; ++x) {
      if (x % 16 == 0) processingCheckpoint();
      int bcol = 0;
      if (!columnBoundary(x, bcol)) continue;
      int printRows = 0;
      // Dark print in the text height just above the boundary protects the column. sideStrips
      // later clears protected columns.
      for (int y = std::max(bcol - roundEven(textHeight), H - m); y <= bcol - pad - 1; ++y)
        if (grey(x, y) < reference(x) - 30 && sourceDarkMark(x, y) && paperFlanks(x, y)) ++printRows;
      if (printRows >= printRun) protectColumn[static_cast<size_t>(x)] = 1;
      // Rows from here on may be proved by a link to the outside. The few rows around the boundary
      // itself, handled below, need the strict edge test.
      const int start = std::max(pad + bcol, H - m);
      for (int y = start; y < H; ++y)
        if (full(x, y) && agrees(x, y) &&
            (reaches(x, y, edgeColumn(x)) || (y < start + 2 * sourceBand && sourceExteriorPixel(x, y, true))))
          mask.at<uchar>(y, x) = 255;
      for (int y = std::max(bcol - 1, H - m); y < start; ++y)
        if (sourceExteriorPixel(x, y, true)) mask.at<uchar>(y, x) = 255;
    }
    for (int l = 1; l < inkCount; ++l) {
      if (bottom(l) < H - m || width(l) > 3 * textHeight || height(l) > 3 * textHeight) continue;
      // Besides print, a dark mark with at least one pixel not linked to the outside is kept.
      bool keep = sourceBackedPrint(l);
      for (int y = std::max(top(l), H - m); y < bottom(l) && !keep; ++y)
        for (int x = left(l); x < left(l) + width(l) && !keep; ++x)
          keep = inkAt(x, y, l) && sourceDarkMark(x, y) && !reaches(x, y, edgeColumn(x));
      // Two extra pixels cover the soft rim of the letters, and the intersection keeps the box on
      // the page.
      if (keep) mask(cv::Rect(left(l) - 2, top(l) - 2, width(l) + 4, height(l) + 4) & cv::Rect(0, 0, W, H)).setTo(0);
    }
  }

  // ---- steps 11 and 12 -------------------------------------------------------
  BottomCropDecision decide() {
    // Settles the final edge. Ink that crosses the crop row and is wholly linked to the outside
    // moves the edge above itself, so that it is removed in one piece, while crossing print ends
    // the crop.
    int requestedTop = cropTop;
    for (int l = 1; l < inkCount; ++l) {
      if (!(top(l) < cropTop && cropTop < bottom(l)) || !(top(l) - pad > H - m + pad)) continue;
      if (printCrossesCrop(l, cropTop)) return retained("boundary crosses source-backed print");
      bool allReach = true;
      for (int y = top(l); y < bottom(l) && allReach; ++y)
        for (int x = left(l); x < left(l) + width(l) && allReach; ++x)
          if (inkAt(x, y, l) && !reaches(x, y, edgeComponent(l))) allReach = false;
      if (width(l) < 1 || height(l) < 1 || allReach) requestedTop = std::min(requestedTop, top(l) - pad);
    }
    int end = requestedTop;
    std::string kept;
    int proposed = requestedTop;
    if (!independentlySafeEdge(requestedTop, proposed)) {
      kept = detail;
      int current = cropTop;
      // Restarts from cropTop, not from the raised row, and moves down the page as far as each
      // refusal proposes. current grows on every repeat, so the loop ends.
      while (true) {
        // Set equal to current first, so an unchanged value after a refusal means that no lower
        // edge was offered.
        proposed = current;
        if (independentlySafeEdge(current, proposed)) {
          end = current;
          break;
        }
        kept = detail;
        if (current >= proposed || H - proposed <= 2)
          return retained("uncertain edge mark leaves no independently safe bottom band" + kept);
        current = proposed;
      }
    }
    int scratch = end;
    // Each call resets the counters, so the reason text below reports the values for the final
    // edge.
    independentlySafeEdge(end, scratch);
    if (mask_) sideStrips(end);
    decision.blankRows = H - end;
    decision.reason = "source-paper-bottom-crop-v5 applied blankRows=" + std::to_string(H - end) +
                      " exteriorSeeds=" + std::to_string(exteriorAnchors) +
                      " sourceExteriorComponents=" + std::to_string(exteriorComponents) +
                      " isolatedSourcePaperTexture=" + std::to_string(textureCount) +
                      " physicalEdgeResidues=" + std::to_string(edgeResidues) + " sourceBand=" +
                      std::to_string(sourceBand) + " requestedBlankRows=" + std::to_string(H - requestedTop);
    if (requestedTop < end) decision.reason += " safetyRetreat" + kept;
    decision.reason += "; retained source pixels, support and grid domain cropped together";
    return decision;
  }

  // Adds strict exterior pixels above the crop edge to the mask, within the outer 5 percent of
  // each side. Patches are kept if they touch a page side or the crop edge.
  void sideStrips(int end) {
    cv::Mat& mask = *mask_;
    const int side = std::max(1, static_cast<int>(0.05 * W)), outer = std::max(1, W / 100);
    cv::Mat strip = cv::Mat::zeros(end, W, CV_8U);
    for (int y = std::max(0, H - m); y < end; ++y) {
      if (y % 16 == 0) processingCheckpoint();
      for (int x = 0; x < W; ++x) {
        if (x >= side && x < W - side) {
          // Skips the middle of the row. With W = 2000, x = 100 becomes 1899 and the loop
          // increment continues at 1900.
          x = W - side - 1;
          continue;
        }
        if (!(x < outer || x >= W - outer || y >= end - 2 * sourceBand)) continue;
        const int l = inkLabels.at<int>(y, x);
        if ((l == 0 || !sourceBackedPrint(l)) && sourceExteriorPixel(x, y, true)) strip.at<uchar>(y, x) = 255;
      }
    }
    cv::Mat labels, stats, centroids;
    const int n = folica::banded::connectedComponentsWithStats(strip, labels, stats, centroids, 8);
    std::vector<char> keep(static_cast<size_t>(n), 0);
    for (int c = 1; c < n; ++c) {
      const int l = stats.at<int>(c, cv::CC_STAT_LEFT), w = stats.at<int>(c, cv::CC_STAT_WIDTH);
      const int b = stats.at<int>(c, cv::CC_STAT_TOP) + stats.at<int>(c, cv::CC_STAT_HEIGHT);
      keep[static_cast<size_t>(c)] = l == 0 || l + w == W || b == end;
    }
    for (int y = 0; y < end; ++y)
      for (int x = 0; x < W; ++x)
        if (keep[static_cast<size_t>(labels.at<int>(y, x))] && labels.at<int>(y, x) > 0) mask.at<uchar>(y, x) = 255;
    // Done last so that protected columns override both the strips and the earlier mask.
    for (int x = 0; x < W; ++x)
      if (protectColumn[static_cast<size_t>(x)]) mask.col(x).setTo(0);
  }

  // Pixels of the component in rows [from, bottom) that `pred` accepts.
  template <class F>
  int countPixels(int l, int from, F&& pred) {
    int n = 0;
    for (int y = std::max(from, top(l)); y < bottom(l); ++y)
      for (int x = left(l); x < left(l) + width(l); ++x)
        if (inkAt(x, y, l) && pred(x, y)) ++n;
    return n;
  }

  // Accepts a speck as paper grain if all its pixels have paper tone in the exterior zone without
  // a dark mark, and if letter-sized neighbours on its line are equally flat. A real stroke nearby
  // refuses it, as the speck could belong to print.
  bool isolatedTexture(int l) {
    const bool tiny = width(l) < 4 && height(l) < 4 && area(l) < 4;
    const int total = countPixels(l, top(l), [](int, int) { return true; });
    const int plain = countPixels(l, top(l), [&](int x, int y) {
      const double p = paper(x);
      const int g = grey(x, y);
      // For a paper tone of 200, a tiny speck passes from 188 upwards and a larger one between 197
      // and 203.
      const bool tone = tiny ? g >= std::max(140.0, p - 12) : (std::abs(g - p) <= 3 && g >= std::max(140.0, p - 3));
      return full(x, y) && tone && sourceExteriorPixel(x, y, false) && !sourceDarkMark(x, y) &&
             flatSourceTone(*rows_, x, y);
    });
    if (plain != total) return false;
    for (int u = 1; u < inkCount; ++u) {
      if (u == l || !sameTextLine(l, u)) continue;
      if (height(u) < std::max(4.0, 0.2 * textHeight) || height(u) > 2.5 * textHeight ||
          width(u) < std::max(2.0, 0.12 * textHeight) || centreConnectedOutside(u))
        continue;
      const int bad = countPixels(u, top(u), [&](int x, int y) {
        return std::abs(grey(x, y) - paper(x)) > 6 || sourceDarkMark(x, y) || !flatSourceTone(*rows_, x, y);
      });
      if (bad > 0) return false;
    }
    return true;
  }

  // The label lookup comes first because it is cheap, while reaches may start a flood fill.
  bool provenOutside(int l, int x, int y) { return inAcceptedCandidate(x, y) || reaches(x, y, edgeComponent(l)); }

  // Checks the ink from just above edgeRow downwards and returns false at the first component that
  // speaks against cropping there. detail then names that component, and proposedEnd may hold a
  // lower row to try. Callers pass proposedEnd equal to edgeRow.
  bool independentlySafeEdge(int edgeRow, int& proposedEnd) {
    exteriorComponents = textureCount = edgeResidues = 0;
    if (inkCount - 1 < 2) return true;
    for (int l = 1; l < inkCount; ++l) {
      processingCheckpoint();
      if (!(bottom(l) > edgeRow - guard)) continue;
      detail = " proposedEnd=" + std::to_string(edgeRow) + " component=" + std::to_string(left(l)) + "," +
               std::to_string(top(l)) + "," + std::to_string(width(l)) + "," + std::to_string(height(l));
      const bool edgeFlag = edgeComponent(l);
      // A very wide component is probably a dark border joined to other ink, so its pixels well
      // inside the outline are counted. More than 15 percent of the width without an explanation
      // refuses the edge.
      if (width(l) > 0.45 * W) {
        int inside = 0;
        for (int y = std::max(edgeRow, top(l)); y < bottom(l); ++y) {
          if (y % 16 == 0) processingCheckpoint();
          for (int x = left(l); x < left(l) + width(l); ++x) {
            if (!inkAt(x, y, l) || !insideBy(at(x, y), sourceBand)) continue;
            if (boundaryRow[static_cast<size_t>(x)] <= y && reaches(x, y, edgeFlag)) continue;
            if (sourceBackedPrint(l) || !sourceExteriorPixel(x, y, false)) ++inside;
          }
        }
        if (inside > 0.15 * W) return false;
      }
      uchar& residue = residueMemo[static_cast<size_t>(l)];
      if (residue == 0 && width(l) < 4 && height(l) < 4 && area(l) < 5) {
        // Such a speck is a leftover of the paper edge if it is not print and each pixel is
        // exterior. Pixels above the band fail that test, so the speck must lie wholly in the
        // band.
        const bool allExterior = !sourceBackedPrint(l) &&
                                 countPixels(l, top(l), [&](int x, int y) { return !sourceExteriorPixel(x, y, false); }) == 0;
        residue = allExterior ? 2 : 1;
      }
      if (residue == 2) {
        edgeResidues += countPixels(l, edgeRow, [](int, int) { return true; });
        continue;
      }
      if (printCrossesCrop(l, edgeRow)) {
        detail += " retained-print";
        return false;
      }
      const int n1 = countPixels(l, edgeRow, [](int, int) { return true; });
      // Nothing of the component would be cut, but it ends close above the edge, so the distance
      // decides.
      if (n1 == 0) {
        if (!gapAccepts(l, edgeRow, proposedEnd)) return false;
        continue;
      }
      const int n2 = countPixels(l, edgeRow, [&](int x, int y) { return inAcceptedCandidate(x, y); });
      if (sourceBackedPrint(l)) {
        detail += " print-context";
        return false;
      }
      // The cropped pixels all lie in accepted outside patches, so no further proof is needed.
      if (n1 <= n2) continue;
      const bool texture = (width(l) < 4 && height(l) < 4 && area(l) < 4) ||
                           (width(l) <= 3 && height(l) <= 0.9 * textHeight && area(l) <= std::max(3.0, 2 * textHeight));
      const bool acceptedTexture = texture && isolatedTexture(l);
      if (acceptedTexture) {
        ++textureCount;
        continue;
      }
      if (!exteriorComponent(l, edgeRow, proposedEnd)) return false;
    }
    return true;
  }

  // Requires proof that the component's cropped pixels are outside material. Exterior pixels count
  // as edge residue, and one remaining unproved pixel is enough to refuse the edge.
  bool exteriorComponent(int l, int edgeRow, int& proposedEnd) {
    const int t = countPixels(l, edgeRow, [](int, int) { return true; });
    const int r = countPixels(l, edgeRow, [&](int x, int y) { return provenOutside(l, x, y); });
    if (r >= t) {
      ++exteriorComponents;
      return true;
    }
    const bool print = sourceBackedPrint(l);
    int unproved = 0;
    bool strong = false;
    cv::Rect box;
    for (int y = std::max(edgeRow, top(l)); y < bottom(l); ++y)
      for (int x = left(l); x < left(l) + width(l); ++x) {
        if (!inkAt(x, y, l) || provenOutside(l, x, y)) continue;
        if (!print && sourceExteriorPixel(x, y, false)) {
          ++edgeResidues;
          continue;
        }
        // The first unproved pixel starts the box and later ones enlarge it.
        box = unproved++ == 0 ? cv::Rect(x, y, 1, 1) : (box | cv::Rect(x, y, 1, 1));
        const cv::Vec3b& p = page_.image.at<cv::Vec3b>(y, x);
        if (luma(p) < std::max(120.0, paper(x) - 70)) strong = true;
      }
    if (unproved == 0) return true;
    // A small remainder may be left above the crop: with a textHeight of 30, up to 6 pixels in a
    // box at most 10 wide and 5 high. A larger one leaves proposedEnd unchanged, which decide
    // takes as the end of its search.
    if (unproved <= std::max(4, roundEven(0.2 * textHeight)) && box.width <= std::max(3.0, 0.35 * textHeight) &&
        box.height <= std::max(2.0, 0.18 * textHeight)) {
      const int rx = std::max(5, roundEven(0.6 * textHeight));
      const int ry = std::min(rx, std::max(3, (H - edgeRow) / 3));
      const double cx = box.x + (box.width - 1) * 0.5, cy = box.y + (box.height - 1) * 0.5;
      int valid = 0, outside = 0;
      // Samples a ring in steps of 15 degrees around the remainder. If few points are usable, or
      // under three quarters reach the outside, the mark seems to sit on paper and a lower edge is
      // proposed.
      for (int k = 0; k < 24; ++k) {
        const double a = k * CV_PI / 12;
        const int px = roundEven(cx + rx * std::cos(a)), py = roundEven(cy + ry * std::sin(a));
        if (px < 0 || px >= W || py < edgeRow || py >= H || !full(px, py)) continue;
        ++valid;
        if (reaches(px, py, edgeColumn(px))) ++outside;
      }
      if (valid < 6 || outside < 0.75 * valid)
        proposedEnd = std::max(proposedEnd, bottom(l) + std::max(2, roundEven(0.2 * height(l))));
    }
    detail += " unproved=" + std::to_string(unproved) + " strong=" + (strong ? "1" : "0");
    return false;
  }

  // Asks for a gap between the component and the edge that grows with its width. A width of 40
  // gives 8, which a guard of 6 limits to 6.
  bool gapAccepts(int l, int edgeRow, int& proposedEnd) {
    int gap = std::max(2, std::min(roundEven(0.2 * width(l)), guard));
    if (width(l) > 2 * textHeight && height(l) < textHeight && (left(l) < W / 20 || left(l) + width(l) > W - W / 20) &&
        !sourceBackedPrint(l)) {
      const int from = std::max(top(l), bottom(l) - guard);
      cv::Mat marks = cv::Mat::zeros(bottom(l) - from, width(l), CV_8U);
      for (int y = from; y < bottom(l); ++y)
        for (int x = left(l); x < left(l) + width(l); ++x)
          if (inkAt(x, y, l) && (sourceDarkMark(x, y) || !flatSourceTone(*rows_, x, y)))
            marks.at<uchar>(y - from, x - left(l)) = 255;
      cv::Mat labels, stats, centroids;
      const int n = folica::banded::connectedComponentsWithStats(marks, labels, stats, centroids, 8);
      bool small = true;
      for (int c = 1; c < n && small; ++c)
        small = stats.at<int>(c, cv::CC_STAT_WIDTH) <= 3 && stats.at<int>(c, cv::CC_STAT_HEIGHT) <= 3 &&
                stats.at<int>(c, cv::CC_STAT_AREA) <= 4;
      // A long, low shape near a page side whose lowest rows hold only specks of up to 3 by 3
      // pixels needs just 2 rows of distance.
      if (small) gap = 2;
    }
    if (edgeRow - bottom(l) >= gap) return true;
    // The band predicates cannot prove a component that begins above the band, so it is treated as
    // unproved straight away.
    bool unproved = top(l) < H - m;
    if (!unproved) {
      const bool print = sourceBackedPrint(l);
      unproved = countPixels(l, top(l), [&](int x, int y) {
                   return !provenOutside(l, x, y) && (print || !sourceExteriorPixel(x, y, false));
                 }) > 0;
    }
    if (!unproved) return true;
    // Example: a bottom at row 3900 and a gap of 6 move the proposal to 3906.
    proposedEnd = std::max(proposedEnd, bottom(l) + gap);
    return false;
  }

  const DewarpResult& page_;
  const cv::Mat& src_;
  const PageGeometry& geometry_;
  cv::Mat* mask_;
  BottomCropDecision decision;
  // Optional because both are built in run, after the input has been checked.
  std::optional<SourceCoordinates> map_;
  std::optional<BottomRowContext> rows_;
  std::vector<cv::Point2f> outline_;
  // H, W, m, pad, cropTop and guard are in page pixels, while Hs, Ws and sourceBand are in source
  // pixels. Mixing them ignores the local scale of the map.
  int H = 0, W = 0, Hs = 0, Ws = 0, m = 0, pad = 0, sourceBand = 0, cropTop = 0, guard = 0;
  cv::Mat gray, blurGray, ink, inkLabels, inkStats, candidateLabels;
  int inkCount = 0;
  std::vector<char> candidateAccepted;
  // columnPaper and paperReference are indexed by page column, while the outside vectors are plain
  // sample lists.
  std::vector<double> columnPaper, paperReference, outsideLuma, outsideBlueGreen, outsideRedGreen;
  double paperMedian = 0, outsideMedian = 0, outsideP95 = 0, outsideSpread = 0;
  double medianBlueGreen = 0, blueGreenTolerance = 0, medianRedGreen = 0, redGreenTolerance = 0;
  double darkLimit = 0, brightLimit = 0, textHeight = 0;
  int exteriorAnchors = 0;
  std::vector<int> boundaryRow;
  std::vector<cv::Vec3d> boundaryColour;
  // The exteriorMemo index is 1 for strict and 0 for non-strict. exteriorScore and exteriorPaper
  // are written by the non-strict test alone.
  cv::Mat darkMemo, reachMemo, lateralMemo, exteriorMemo[2], exteriorScore, exteriorPaper;
  std::vector<uchar> printMemo, residueMemo;
  // Filled while the mask is built, so it stays empty when no mask was requested.
  std::vector<char> protectColumn;
  int exteriorComponents = 0, textureCount = 0, edgeResidues = 0;
  std::string detail;
};

}  // namespace

// Entry point. The analysis object lives for this one call, so no memo or sample carries over to
// the next page. Pass a null mask to get the decision alone.
BottomCropDecision analyzeBottom(const DewarpResult& page, const cv::Mat& source, const PageGeometry& geometry,
                                 cv::Mat* mask) {
  return BottomAnalysis(page, source, geometry, mask).run();
}

}  // namespace varnel::bookscan::cleanup
