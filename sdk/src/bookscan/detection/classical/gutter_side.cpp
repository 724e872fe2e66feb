// A single page's side at the gutter, refined: where a strip of the facing
// page shows beside it, or the fold runs down just inside the frame, the
// page ends there.

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"

namespace varnel::bookscan::classical {

// A page in full view often shows a strip of the facing page beside it: the
// fold runs down one side and the facing page's print goes on beyond it.
// A single page ends at that gutter. It is sought in the outer third of
// each side of the page's rectified view (reaching a little past the side,
// where the fold may meet the region's edge) as the dark valley of the fold
// running most of the page's height, nearly straight and parallel to the
// side, that shades a band (or, where the pages lie flat, the edge of the
// facing page: a step between two papers lit differently) rather than
// being a printed rule's few pixels on one paper, with print on both sides
// of it: rows of glyphs beyond it (the facing page) and more of the page's
// own print within. Where no valley shows, the crease in the blank column
// between the two pages' print serves (creaseInTextGap). A page whose side
// carries no such strip keeps its side.
struct FacingGutter {
  double top = 0.0, bottom = 0.0;  // x of the gutter on the first and last row of the rectified view
  int side = -1;                   // 0 left, 1 right
  // Given: whether the page's left (0) and right (1) sides lie on the
  // photo's left and right border, its paper carrying on past the frame,
  // and whether both their corners lie off every border of the photo.
  bool framed[2] = {false, false};
  bool inView[2] = {false, false};
  // Given: the page's sides are a paper area's, fitted round whatever light
  // surface touches the paper, not traced along the page's own edges.
  bool askew = false;
};

// Where the fold is only a crease between two pages lit alike and the
// facing page curves away from it (its paper a ramp of shade, not a valley),
// the fold's trace follows the facing page's print instead. The blank
// column between the page's own print and the facing page's still holds
// the gutter, and in it the crease is where the paper leaves the page's own
// level, steeply: light falling off across a page changes it slowly. Sought
// in ten bands of rows of the view (the rectified page with `margin`
// columns beyond each side); the line through the bands that agree, at
// least `least` of them, in page columns, nearly straight and parallel to
// the side.
static bool creaseInTextGap(const cv::Mat& view, const cv::Mat& ink, cv::Size page, int margin, int side, size_t least,
                            double& top, double& bottom) {
  const int W = page.width, H = page.height;
  const int reach = std::min(view.cols, static_cast<int>(0.4 * W) + margin);
  const int x0 = side == 0 ? 0 : view.cols - reach;
  // Glyph-sized marks only: a rule, the border of the desk or the stacked
  // page edges are no print.
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<uchar> glyph(n, 0);
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    glyph[i] = h >= std::max(3.0, 0.005 * H) && h <= 0.045 * H && w <= 0.06 * W && stats.at<int>(i, cv::CC_STAT_AREA) >= 5;
  }
  const int minGap = std::max(4, W / 50), k = std::max(2, W / 100);
  std::vector<cv::Point2f> cuts;
  for (int band = 0; band < 10; ++band) {
    const int y0 = static_cast<int>((0.05 + 0.09 * band) * H), y1 = std::min(H, static_cast<int>((0.14 + 0.09 * band) * H));
    // Glyph pixels and glyphs (by their centres) per column of the window.
    std::vector<int> inkAt(reach, 0), glyphsAt(reach, 0);
    for (int y = y0; y < y1; ++y) {
      const int* l = labels.ptr<int>(y) + x0;
      for (int x = 0; x < reach; ++x) inkAt[x] += glyph[l[x]];
    }
    for (int i = 1; i < n; ++i) {
      const double cx = centroids.at<double>(i, 0) - x0, cy = centroids.at<double>(i, 1);
      if (glyph[i] && cy >= y0 && cy < y1 && cx >= 0 && cx < reach) ++glyphsAt[static_cast<int>(cx)];
    }
    // The widest blank run with print on both sides in the window. The
    // crease itself may print as a few columns of marks: blank on both sides
    // of it, it is no print.
    std::vector<uchar> blank(reach);
    for (int x = 0; x < reach; ++x) blank[x] = inkAt[x] == 0;
    const int sliver = std::max(2, W / 200);
    for (int x = 1; x < reach;) {
      int b = x;
      while (b < reach && !blank[b]) ++b;
      if (b > x && b < reach && b - x <= sliver && blank[x - 1]) std::fill(blank.begin() + x, blank.begin() + b, 1);
      x = b + 1;
    }
    int bestA = -1, bestB = -1;
    for (int x = 0; x < reach;) {
      if (!blank[x]) {
        ++x;
        continue;
      }
      int b = x;
      while (b < reach && blank[b]) ++b;
      const int before = std::accumulate(glyphsAt.begin(), glyphsAt.begin() + x, 0);
      const int after = std::accumulate(glyphsAt.begin() + b, glyphsAt.end(), 0);
      if (b - x >= minGap && before >= 2 && after >= 2 && b - x > bestB - bestA) bestA = x, bestB = b;
      x = b;
    }
    if (bestA < 0 || bestB - bestA < 3 * k) continue;
    // The paper's level down each column of the band.
    std::vector<double> level(bestB - bestA);
    for (int x = bestA; x < bestB; ++x) {
      std::vector<uchar> column;
      for (int y = y0; y < y1; ++y) column.push_back(view.at<uchar>(y, x0 + x));
      std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
      level[x - bestA] = column[column.size() / 2];
    }
    // From the page outwards (from the right end of a left side's run): the
    // first place where the level changes by 8 within k columns, past the
    // quarter of the run next to the page's print and short of the facing
    // print's own shade. Beyond the crease the paper stays off the page's
    // level; past a rule printed down the page it comes back.
    const int length = bestB - bestA;
    const auto at = [&](int i) { return side == 0 ? level[length - 1 - i] : level[i]; };
    const auto mean = [&](int from, int to) {
      double sum = 0.0;
      for (int i = from; i < to; ++i) sum += at(i);
      return sum / std::max(1, to - from);
    };
    for (int i = std::max(k, length / 4); i + k < length - 2; ++i) {
      if (std::abs(at(i + k) - at(i)) < 8.0) continue;
      int j = i + 1;
      while (j < i + k && std::abs(at(j) - at(i)) < 4.0) ++j;
      const double before = mean(j - k, j), after = mean(j + k, std::min(length, j + 2 * k));
      // Where the pages lie flat the crease may be a thin line shaded
      // between them, the facing paper beyond it lit apart from the page's:
      // the level dips across a few columns and comes back off the page's
      // level the other way. The line and the step together tell the
      // crease, so a smaller step serves than where the paper ramps away.
      const double change = after - before;
      double darkest = 255.0;
      for (int m = i; m <= std::min(length - 1, j + k); ++m) darkest = std::min(darkest, at(m));
      const bool ramp = change * (at(i + k) - at(i)) > 0;
      const bool line = darkest <= std::min(before, after) - 4.0 && std::abs(change) >= 6.0;
      if (j + 2 * k <= length && ((ramp && std::abs(change) >= 8.0) || line)) {
        const int x = side == 0 ? bestB - 1 - j : bestA + j;
        cuts.emplace_back(static_cast<float>(x0 + x), 0.5f * (y0 + y1));
      }
      break;
    }
  }
  if (cuts.size() < least) return false;
  double slope = 0.0, offset = 0.0;
  if (!agreeingColumnLine(cuts, least, 0.15, W, slope, offset)) return false;
  top = offset - margin;
  bottom = offset + slope * (H - 1) - margin;
  const double middle = 0.5 * (top + bottom), inward = side == 0 ? middle : W - 1 - middle;
  return inward >= 0.01 * W && inward <= 0.33 * W;
}

// The least width of the dip a fold shades across the rectified page, `W`
// wide. A page lying flat into a tight binding shows its fold as a thin dark
// line, as thin as a rule printed down a page; where the page's paper runs
// on past the photo's border beyond the line while its other side stands in
// view, the strip there is the facing page cut by the frame, which a printed
// rule is not, so a thin line does. A page that fills the frame across has
// no side of its own in view to tell its rules from its fold.
static double foldDipWidth(int W, bool beyondRunsOffTheFrame) {
  return beyondRunsOffTheFrame ? std::max(2.0, 0.005 * W) : 0.012 * W;
}

// Both corners of a side on the photo's left or right border: the frame
// cuts the paper there (a corner on the top or bottom border does not say
// the paper runs on past the side).
static void markFramedSides(const Quad& quad, cv::Size size, FacingGutter& gutter) {
  const float right = static_cast<float>(size.width) - 2.5f, bottom = static_cast<float>(size.height) - 2.5f;
  const auto offBorder = [&](const cv::Point2f& c) { return c.x > 1.5f && c.y > 1.5f && c.x < right && c.y < bottom; };
  gutter.framed[0] = quad[0].x <= 1.5f && quad[3].x <= 1.5f;
  gutter.framed[1] = quad[1].x >= right && quad[2].x >= right;
  gutter.inView[0] = offBorder(quad[0]) && offBorder(quad[3]);
  gutter.inView[1] = offBorder(quad[1]) && offBorder(quad[2]);
}

static bool facingGutter(const cv::Mat& grey, const Quad& quad, FacingGutter& found) {
  const cv::Size size = quadSize(quad);
  if (size.width < 120 || size.height < 120) return false;
  const int W = size.width, H = size.height, margin = std::max(4, W / 12);
  // The rectified page with `margin` columns of the photo beyond each side.
  const cv::Matx33d shift(1, 0, margin, 0, 1, 0, 0, 0, 1);
  cv::Mat view;
  cv::warpPerspective(grey, view, cv::Mat(shift) * quadHomography(quad), cv::Size(W + 2 * margin, H),
                      cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const cv::Mat ink = printMask(view);
  const int reach = static_cast<int>(0.4 * W) + margin;
  // Print beyond the gutter at view column `at`, in rows down the page, and
  // more of the page's own print within.
  const auto facingPrintBeyond = [&](const cv::Mat& marks, int at, int side, int least = 12) {
    const int gap = std::max(2, W / 100);
    const cv::Rect beyond = side == 0 ? cv::Rect(margin, 0, std::max(1, at - gap - margin), H)
                                      : cv::Rect(at + gap, 0, std::max(1, W + margin - at - gap), H);
    const cv::Rect within = side == 0 ? cv::Rect(at + gap, 0, std::max(1, W + margin - at - gap), H)
                                      : cv::Rect(margin, 0, std::max(1, at - gap - margin), H);
    if (beyond.width < 3 || (beyond & cv::Rect(0, 0, marks.cols, H)) != beyond ||
        (within & cv::Rect(0, 0, marks.cols, H)) != within)
      return false;
    std::vector<double> rows;
    std::vector<int> facingHeights, ownHeights;
    const int facing = glyphRows(marks(beyond), size, &rows, &facingHeights);
    if (facing < least) return false;
    // Down a fifth of the page at least: a page held up bends its facing
    // page away past the frame below its first rows, so only they show.
    std::sort(rows.begin(), rows.end());
    if (rows[rows.size() * 9 / 10] - rows[rows.size() / 10] < 0.2 * H) return false;
    // The facing page curves away from the camera, so its print comes
    // smaller and closer set than the page's own: a strip of a quarter of
    // the view held 326 glyphs against the page's 508. Where its glyphs are
    // plainly smaller, the page's own count as many as they would at the
    // strip's size: the page's larger print runs its letters together into
    // fewer marks (a held-up page coded again at a 1080 frame's height
    // counted 332 glyphs of 12 px against the strip's 284 of 9).
    const int own = glyphRows(marks(within), size, nullptr, &ownHeights);
    const auto median = [](std::vector<int>& v) {
      if (v.empty()) return 0.0;
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return static_cast<double>(v[v.size() / 2]);
    };
    const double facingHeight = median(facingHeights), ownHeight = median(ownHeights);
    const double larger = facingHeight > 0 && ownHeight >= 1.2 * facingHeight ? ownHeight / facingHeight : 1.0;
    return own * larger >= 5 * facing / 4 + 20;
  };
  double bestResponse = 0.0;
  for (int side = 0; side < 2; ++side) {
    const int x0 = side == 0 ? 0 : W + 2 * margin - reach;
    const cv::Rect window(x0, 0, reach, H);
    const SpinePath spine = followSpine(view(window), false);
    const bool line = spine.meanResponse >= 0.06 && spine.coverage >= 0.6 && spine.longestGap < 0.2;
    if ((!spine.valid && !line) || spine.points.size() < 8) continue;
    // The straight line through the middle of the path, fitted again to the
    // points near the first fit: where the fold fades the path may stray
    // into the print beside it.
    std::vector<cv::Point2f> middlePoints;
    for (const cv::Point2f& q : spine.points)
      if (q.y >= 0.1f * H && q.y <= 0.9f * H) middlePoints.push_back(q);
    double slope = 0.0, offset = 0.0;
    const auto fit = [&](const std::vector<cv::Point2f>& points) { return fitColumnLine(points, 8, slope, offset); };
    if (middlePoints.size() < 8) continue;
    {
      std::vector<float> xs;
      for (const cv::Point2f& q : middlePoints) xs.push_back(q.x);
      std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
      offset = xs[xs.size() / 2];
    }
    std::vector<cv::Point2f> onLine;
    bool fitted = true;
    for (const double tolerance : {0.03, 0.015}) {
      onLine.clear();
      for (const cv::Point2f& q : middlePoints)
        if (std::abs(q.x - (offset + slope * q.y)) <= tolerance * W) onLine.push_back(q);
      fitted = fitted && fit(onLine);
    }
    if (!fitted || onLine.size() < 0.5 * middlePoints.size()) continue;
    double spread = 0.0;
    for (const cv::Point2f& q : onLine) spread += std::pow(q.x - (offset + slope * q.y), 2);
    if (std::sqrt(spread / onLine.size()) > 0.012 * W) continue;
    // A paper area's side runs where the paper it took in ends (the facing
    // page's outer part, the frame), so the gutter may lean against it more.
    if (std::abs(slope) > (found.askew ? 0.25 : 0.15)) continue;
    // In page columns: from the page's own left side.
    const double top = x0 + offset - margin, bottom = x0 + offset + slope * (H - 1) - margin;
    const double middle = 0.5 * (top + bottom);
    const double inward = side == 0 ? middle : W - 1 - middle;  // how far in from the side
    if (inward < 0.01 * W || inward > 0.33 * W) continue;
    // The fold shades a band; where the pages lie flat it is the facing
    // page's edge, a step between two papers lit differently. A rule printed
    // on one paper is neither.
    const int at = static_cast<int>(std::lround(middle)) + margin;
    // The paper and print either side of a leaning gutter are read in the
    // view sheared upright about its middle row, so that the gutter runs
    // down column `at`.
    cv::Mat checkView = view, checkInk = ink;
    if (std::abs(slope) > 0.15) {
      const cv::Matx23d upright(1, -slope, slope * 0.5 * (H - 1), 0, 1, 0);
      cv::warpAffine(view, checkView, upright, view.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      checkInk = printMask(checkView);
    }
    const int near = std::max(2, W / 100), band = std::max(3, W / 50);
    const auto paperLevel = [&](int from, int to) {
      const cv::Rect r = cv::Rect(std::min(from, to), 0, std::abs(to - from), H) & cv::Rect(0, 0, view.cols, H);
      if (r.width < 2) return -1.0;
      cv::Mat paper;
      cv::dilate(checkView(r), paper, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 9)));
      std::vector<uchar> v(paper.begin<uchar>(), paper.end<uchar>());
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      return static_cast<double>(v[v.size() / 2]);
    };
    const double here = paperLevel(at - near - band, at - near), there = paperLevel(at + near, at + near + band);
    const bool step = here >= 0 && there >= 0 && std::abs(here - there) >= 10.0;
    // Where the page curls down into the fold and the facing page rises out
    // of it, the fold is a thin dark crack in a wide shade: the dip about its
    // floor is as narrow as a rule's, but the paper on both sides of it lies
    // well below the page's own, which beside a rule printed on the flat
    // page it does not.
    const auto shaded = [&] {
      const double own = paperLevel(margin, W + margin);
      return here >= 0 && there >= 0 && own > 0 && std::max(here, there) <= 0.8 * own;
    };
    if (!step && gutterDipWidth(view(window), spine) < foldDipWidth(W, found.framed[side] && found.inView[1 - side]) &&
        !shaded())
      continue;
    if (!facingPrintBeyond(checkInk, at, side)) continue;
    if (spine.meanResponse <= bestResponse) continue;
    bestResponse = spine.meanResponse;
    found.top = top;
    found.bottom = bottom;
    found.side = side;
  }
  // The crease where six of the ten bands agree on it, else five: a page
  // whose top holds a picture beside the gutter shows the facing page's
  // print beyond it in fewer bands (a cookbook's crease agreed in six bands
  // at the photo's own size; coded again as JPEG, one more band found no
  // blank run with print on both sides, and five agreed). Five need twice
  // the facing print: the ragged starts of a poem's lines on a page curling
  // away from the camera line up in five bands too, with 15 rows of glyphs
  // beyond them against the cookbook strip's 94.
  // Where neither serves, the print is read again lighter: in a smaller
  // photo the facing page's print, curving away and enlarged to the view,
  // is soft, and read at the usual depth it left the blank column with no
  // print beyond it in most bands (a cookbook's page at a 1080 frame's
  // height kept its facing strip). Read lighter, the rules and bars of a
  // sheet's own print pass for glyphs more readily, so the facing print
  // must then be twice as plentiful at either count of bands.
  const auto creaseIn = [&](const cv::Mat& marks, bool readLighter) {
    for (const size_t least : {6, 5})
      for (int side = 0; side < 2 && found.side < 0; ++side) {
        double top = 0.0, bottom = 0.0;
        if (!creaseInTextGap(view, marks, size, margin, side, least, top, bottom)) continue;
        if (!facingPrintBeyond(marks, static_cast<int>(std::lround(0.5 * (top + bottom))) + margin, side,
                               least == 6 && !readLighter ? 12 : 24))
          continue;
        found.top = top;
        found.bottom = bottom;
        found.side = side;
      }
  };
  creaseIn(ink, false);
  if (found.side < 0) creaseIn(printMask(view, 10.0), true);
  return found.side >= 0;
}

// Ends a single page at the facing page's gutter where it takes in a strip
// of the facing page.
bool endPageAtFacingGutter(const cv::Mat& image, DetectionResult& result) {
  if (result.pages.size() != 1) return false;
  PageGeometry& page = result.pages[0];
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  FacingGutter gutter;
  // The page kept of a spread split at its gutter has its outer side on the
  // frame: no facing page lies beyond that.
  if (result.method.find("-dominant-") == std::string::npos) markFramedSides(page.corners, image.size(), gutter);
  gutter.askew = result.method.rfind(kPaperAreaMethod, 0) == 0;
  if (!facingGutter(grey, page.corners, gutter)) return false;
  const cv::Size size = quadSize(page.corners);
  const float W = static_cast<float>(size.width - 1), H = static_cast<float>(size.height - 1);
  std::vector<cv::Point2f> ends = {{std::clamp(static_cast<float>(gutter.top), 0.f, W), 0.f},
                                   {std::clamp(static_cast<float>(gutter.bottom), 0.f, W), H}};
  cv::perspectiveTransform(ends, ends, quadHomography(page.corners).inv());
  if (gutter.side == 0) {
    page.corners[0] = ends[0];
    page.corners[3] = ends[1];
  } else {
    page.corners[1] = ends[0];
    page.corners[2] = ends[1];
  }
  page.outputSize = quadSize(page.corners);
  page.outline.assign(page.corners.begin(), page.corners.end());
  for (auto& edge : page.edges) edge.clear();
  result.method += gutter.side == 0 ? "-gutter-left" : "-gutter-right";
  result.message += gutter.side == 0
                        ? " A strip of the facing page shows at the left: the page ends at the gutter."
                        : " A strip of the facing page shows at the right: the page ends at the gutter.";
  return true;
}

// A page the frame cuts at one side may still end short of the frame: the
// fold runs down close to the photo's edge and beyond it lies only a strip
// too narrow to be a page, the binding's strip or a sliver of the facing
// page whose print the frame cuts to a few glyphs. Neither the facing
// page's print (too little of it) nor its paper's end (the strip is paper
// too) tells the gutter there; the fold does: a thin dark line down the
// page's height, nearly straight, within the outer tenth of the side, a
// shade lighter than the print (a rule printed down the page is as dark as
// its print), with brighter paper beyond it again and the page's own print
// all within. Seen from the page's foot, the camera tilted, the sliver
// widens towards its head: a verse page's fold lay seven hundredths of the
// width in at its foot and nine at its head, past a window of a twelfth in
// half its bands. `side`: 0 left, 1 right; `top`, `bottom`: the page's
// new side on the first and last row of the rectified page.
static bool foldBesideTheFrame(const cv::Mat& grey, const Quad& quad, int side, double& top, double& bottom) {
  const cv::Size size = quadSize(quad);
  if (size.width < 120 || size.height < 120) return false;
  const int W = size.width, H = size.height;
  cv::Mat view;
  cv::warpPerspective(grey, view, quadHomography(quad), size, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const int reach = std::max(8, W / 10), x0 = side == 0 ? 0 : W - reach;
  const int line = std::max(2, W / 60);  // widest the fold's dark line may be
  // The print's own darkness: a rule printed down the page is as dark as its
  // print, the fold's shade lighter.
  const cv::Mat ink = printMask(view);
  double inkLevel = 0.0;
  {
    std::vector<uchar> dark;
    for (int y = 0; y < H; y += 2)
      for (int x = 0; x < W; x += 2)
        if (ink.at<uchar>(y, x)) dark.push_back(view.at<uchar>(y, x));
    if (dark.size() < 50) return false;
    std::nth_element(dark.begin(), dark.begin() + dark.size() / 4, dark.end());
    inkLevel = dark[dark.size() / 4];
  }
  std::vector<cv::Point2f> folds;
  for (int band = 0; band < 10; ++band) {
    const int y0 = static_cast<int>((0.05 + 0.09 * band) * H), y1 = std::min(H, static_cast<int>((0.14 + 0.09 * band) * H));
    // The paper's level down each column of the band, and of the page's
    // own paper just inside the window.
    const auto level = [&](int x) {
      std::vector<uchar> column;
      for (int y = y0; y < y1; ++y) column.push_back(view.at<uchar>(y, x));
      std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
      return static_cast<double>(column[column.size() / 2]);
    };
    std::vector<double> p(reach);
    for (int x = 0; x < reach; ++x) p[x] = level(x0 + x);
    std::vector<double> inside;
    for (int x = 0; x < reach; ++x) inside.push_back(level(side == 0 ? reach + x : W - 2 * reach + x));
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    const double paper = inside[inside.size() / 2];
    // Ordered from the page outwards.
    const auto at = [&](int i) { return side == 0 ? p[reach - 1 - i] : p[i]; };
    int darkest = -1;
    for (int i = 1; i + 1 < reach; ++i)
      if (darkest < 0 || at(i) < at(darkest)) darkest = i;
    if (darkest < 0 || paper - at(darkest) < 20.0) continue;
    const double depth = paper - at(darkest);
    // Thin: the page's paper comes within `line` columns on its inner side,
    // and brighter paper again beyond it short of the frame.
    int in = darkest;
    while (in > 0 && paper - at(in) > 0.5 * depth) --in;
    int out = darkest;
    while (out + 1 < reach && paper - at(out) > 0.5 * depth) ++out;
    if (darkest - in > line || in == 0) continue;
    double beyond = 0.0;
    std::vector<double> past;
    for (int i = out; i < reach; ++i) beyond = std::max(beyond, at(i)), past.push_back(at(i));
    // The facing page, turned from the light, lies well below the page's
    // own paper, so the line's rise to it is weighed against less than
    // the line's whole depth: softened across a few pixels (the verse page
    // turned 2 degrees), a fold's line rose to the facing strip by 0.47 of
    // its depth below the page.
    if (beyond - at(darkest) < 0.4 * depth) continue;
    // A line as dark as the print is a printed rule, unless the paper past
    // it stays off the page's own level: another paper, turned away from
    // the light, whose fold a close photo under a lamp shades as dark as print.
    std::nth_element(past.begin(), past.begin() + past.size() / 2, past.end());
    const bool otherPaper = past.size() >= 3 && paper - past[past.size() / 2] >= 15.0;
    if (!otherPaper && at(darkest) < inkLevel + 0.2 * (paper - inkLevel)) continue;
    // The page ends where its paper does, on the fold's inner side.
    const int x = side == 0 ? reach - 1 - in : in;
    folds.emplace_back(static_cast<float>(x0 + x), 0.5f * (y0 + y1));
  }
  // The bands agree on one line; a band whose darkest column lies in the
  // page's own print (a figure reaching towards the side) is no part of it.
  double slope = 0.0, offset = 0.0;
  if (folds.size() < 7 || !agreeingColumnLine(folds, 7, 0.06, W, slope, offset, 0.006 * W + 1.0)) return false;
  top = offset;
  bottom = offset + slope * (H - 1);
  // The page's own print stays within: beyond the fold lie at most the few
  // glyphs of a sliver the frame cuts.
  const int cut = static_cast<int>(std::lround(side == 0 ? std::min(top, bottom) : std::max(top, bottom)));
  const cv::Rect outer = side == 0 ? cv::Rect(0, 0, std::max(1, cut - line), H)
                                   : cv::Rect(std::min(W - 1, cut + line), 0, std::max(1, W - cut - line), H);
  const cv::Rect inner = side == 0 ? cv::Rect(cut + line, 0, W - cut - line, H) : cv::Rect(0, 0, cut - line, H);
  if ((outer & cv::Rect(0, 0, W, H)) != outer || inner.width < W / 2) return false;
  const int beyondGlyphs = glyphRows(ink(outer), size), within = glyphRows(ink(inner), size);
  return within >= 40 && beyondGlyphs <= std::max(3, within / 100);
}

// Ends a single page the frame cuts at a side at the fold running just
// inside that side (foldBesideTheFrame).
bool endPageAtFoldBesideTheFrame(const cv::Mat& image, DetectionResult& result) {
  if (result.pages.size() != 1) return false;
  PageGeometry& page = result.pages[0];
  const auto onBorder = [&](const cv::Point2f& c) {
    return c.x <= 1.5f || c.y <= 1.5f || c.x >= image.cols - 2.5f || c.y >= image.rows - 2.5f;
  };
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  for (int side = 0; side < 2; ++side) {
    const size_t a = side == 0 ? 0 : 1, b = side == 0 ? 3 : 2;
    if (!onBorder(page.corners[a]) || !onBorder(page.corners[b])) continue;
    double top = 0.0, bottom = 0.0;
    if (!foldBesideTheFrame(grey, page.corners, side, top, bottom)) continue;
    const cv::Size size = quadSize(page.corners);
    const float H = static_cast<float>(size.height - 1);
    std::vector<cv::Point2f> ends = {{static_cast<float>(top), 0.f}, {static_cast<float>(bottom), H}};
    cv::perspectiveTransform(ends, ends, quadHomography(page.corners).inv());
    page.corners[a] = ends[0];
    page.corners[b] = ends[1];
    page.outputSize = quadSize(page.corners);
    page.outline.assign(page.corners.begin(), page.corners.end());
    for (auto& edge : page.edges) edge.clear();
    result.method += side == 0 ? "-fold-left" : "-fold-right";
    result.message += side == 0 ? " The fold runs down just inside the photo's left edge: the page ends at it."
                                : " The fold runs down just inside the photo's right edge: the page ends at it.";
    return true;
  }
  return false;
}

}  // namespace varnel::bookscan::classical
