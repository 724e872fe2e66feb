#include "bookscan/cleanup/desk_strips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

constexpr float kFull = 0.999f;

// A strip of desk is darker than this share of the page's paper, or of
// another hue: this far from the paper's colour in a and b of 8-bit Lab
// (shade and uneven light change the lightness of paper, hardly its hue).
constexpr double kDarkShare = 0.55;
constexpr double kHueDistance = 24.0;
// The mean grey, against the paper's, below which a deeper strip is desk.
constexpr double kWedgeShare = 0.65;
// A wedge or a bow fills about half to two thirds of its length times its
// depth; a band of even width fills all of it.
constexpr double kWedgeFill = 0.75;
// Beside a strip, pixels darker than this share of the paper are its rim.
constexpr double kRimShare = 0.85;
// A strip holding this many glyph-sized marks of ink is print in shade, and
// stays.
constexpr int kPrintGlyphs = 8;
// The seam along the border: at most this many pixels deep, inside it paper
// at least this share of the page's (shade at a corner included), and
// darkening towards the border with this much noise allowed between
// neighbours.
constexpr int kSeamReach = 3;
constexpr double kSeamPaper = 0.6;
constexpr double kSeamSlack = 6.0;
// A seam runs on for at least this many pixels and this share of its side.
constexpr int kSeamRun = 24;
constexpr double kSeamRunShare = 0.05;
// Along the gutter a seam whose outermost pixel is darker than this share of
// the paper, and of the paper's hue, is ink.
constexpr double kInkShare = 0.5;

// The top sheet's edge in front of the stacked edges of the sheets below:
// within this share of the page's size from its border (at least
// kEdgeReachMin pixels), at most this share thick (at least kEdgeLineMin),
// with the stacked edges between it and the border at least kEdgeOuter of
// the paper, the line itself at most kEdgeDip of the page beside it, and
// that page at most kEdgeShade of the stacked edges (it bends away into the
// gutter's shade, while the edges face the light).
constexpr double kEdgeReach = 0.05;
constexpr int kEdgeReachMin = 8;
constexpr double kEdgeLine = 0.015;
constexpr int kEdgeLineMin = 3;
constexpr double kEdgeOuter = 0.75;
// Along a line found so, the edges may fall into shade down to this share.
constexpr double kEdgeOuterShaded = 0.3;
constexpr double kEdgeDip = 0.75;
constexpr double kEdgeShade = 0.92;
// The line runs on along the border, its depth changing by at most this
// many pixels between the positions it is seen at, lit along at least this
// share of the side.
constexpr int kEdgeStep = 2;
constexpr double kEdgeRunShare = 0.25;
// A glyph or a blot on it may hide the line for this share of the side.
constexpr double kEdgeGap = 0.01;
// The paint of each position: the page beside the line, averaged over this
// many positions either side.
constexpr int kEdgeSmooth = 6;

// Desk-like pixels of a BGR8 image: dark against the paper or far from its
// hue. Lab is read as OpenCV's 8-bit Lab (a and b offset by 128).
cv::Mat deskLike(const cv::Mat& bgr, const cv::Mat& grey, double darkLevel, const cv::Vec3b& paperLab) {
  cv::Mat lab;
  cv::cvtColor(bgr, lab, cv::COLOR_BGR2Lab);
  cv::Mat out = grey < darkLevel;
  const double limit = kHueDistance * kHueDistance;
  for (int y = 0; y < lab.rows; ++y) {
    const cv::Vec3b* l = lab.ptr<cv::Vec3b>(y);
    uchar* o = out.ptr<uchar>(y);
    for (int x = 0; x < lab.cols; ++x) {
      const double da = l[x][1] - paperLab[1], db = l[x][2] - paperLab[2];
      if (da * da + db * db > limit) o[x] = 255;
    }
  }
  return out;
}

// Before the page's pixels are painted: other holders of them keep them as
// they were.
void ownPixels(DewarpResult& page) {
  for (cv::Mat* m : {&page.image, &page.coverage})
    if (m->u == nullptr || m->u->refcount > 1) *m = m->clone();
}

// The grey level below which nine tenths of the counted pixels lie: the
// paper's, where print and desk are the darker tenth.
int brightEnd(const int histogram[256], int count) {
  for (int v = 0, below = 0; v < 256; ++v) {
    below += histogram[v];
    if (below >= 0.9 * count) return v;
  }
  return 255;
}

// Whether a strip about to be painted holds print: glyph-sized ink against
// its own surroundings, clear of the strip's edge (where the step from the
// strip to the paper reads as ink). A shadow lying across the paper is as
// plain and as dark as a desk where the reduced copy sees it, and the rows
// running on into it would be painted over. A grained desk, a hand or a
// finger can hold as many marks.
bool holdsPrint(const cv::Mat& grey, const cv::Mat& strip, int pageShorter) {
  const int block = std::max(15, (pageShorter / 60) | 1);
  cv::Mat ink, edge, labels, stats, centroids;
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 10);
  ink &= strip;
  cv::dilate(~strip, edge, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<uchar> touches(static_cast<size_t>(n), 0);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    const uchar* e = edge.ptr<uchar>(y);
    for (int x = 0; x < labels.cols; ++x)
      if (l[x] != 0 && e[x]) touches[static_cast<size_t>(l[x])] = 1;
  }
  int glyphs = 0;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    glyphs += !touches[static_cast<size_t>(i)] && h >= 4 && h <= pageShorter / 20 && w <= 3 * h &&
              stats.at<int>(i, cv::CC_STAT_AREA) >= 8;
  }
  return glyphs >= kPrintGlyphs;
}

}  // namespace

double paintDeskStrips(DewarpResult& page, bool readFromPaperArea) {
  if (page.image.empty() || page.image.type() != CV_8UC3 || page.coverage.type() != CV_32F ||
      page.coverage.size() != page.image.size() || page.image.cols < 100 || page.image.rows < 100)
    return 0.0;
  const cv::Size full = page.image.size();
  // The strips are found on a reduced copy; only their outline is traced
  // again at full size.
  const double s = std::min(1.0, 1000.0 / std::max(full.width, full.height));
  const cv::Size size(std::max(1, cvRound(full.width * s)), std::max(1, cvRound(full.height * s)));
  cv::Mat smallColour, small, coverage;
  folica::banded::resizeArea(page.image, smallColour, size);
  cv::cvtColor(smallColour, small, cv::COLOR_BGR2GRAY);
  folica::banded::resizeArea(page.coverage, coverage, size);
  const cv::Mat valid = coverage >= 0.99f;

  // Paper: the bright end of the covered page.
  int histogram[256] = {};
  int count = 0;
  for (int y = 0; y < size.height; ++y) {
    const uchar* g = small.ptr<uchar>(y);
    const uchar* v = valid.ptr<uchar>(y);
    for (int x = 0; x < size.width; ++x)
      if (v[x]) ++histogram[g[x]], ++count;
  }
  if (count < 1000) return 0.0;
  const int paper = brightEnd(histogram, count);
  if (paper < 60) return 0.0;
  const double darkLevel = kDarkShare * paper;
  // Paper colour: the mean of the covered pixels near the paper level.
  const cv::Mat paperPixels = valid & (small >= 0.9 * paper);
  const cv::Scalar colour = cv::mean(smallColour, paperPixels);
  cv::Mat paperLab;
  cv::cvtColor(cv::Mat(1, 1, CV_8UC3, cv::Scalar(cvRound(colour[0]), cvRound(colour[1]), cvRound(colour[2]))), paperLab,
               cv::COLOR_BGR2Lab);
  const cv::Vec3b paperHue = paperLab.at<cv::Vec3b>(0, 0);
  const cv::Mat dark = valid & deskLike(smallColour, small, darkLevel, paperHue);

  // Depth of each pixel: its distance to the frame or to a pixel the photo
  // does not cover, where the desk strips start.
  cv::Mat open, depth;
  cv::copyMakeBorder(valid, open, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::distanceTransform(open, depth, cv::DIST_L2, 3);
  depth = depth(cv::Rect(1, 1, size.width, size.height));
  // Print on shade has strokes darker than their ground; a desk is plain.
  cv::Mat median;
  cv::medianBlur(small, median, 5);

  cv::Mat labels, stats, centroids;
  const int n = folica::banded::connectedComponentsWithStats(dark, labels, stats, centroids, 8);
  std::vector<float> nearest(n, 1e9f), deepest(n, 0.0f);
  std::vector<int> textured(n, 0);
  std::vector<int64_t> greySum(n, 0);
  for (int y = 0; y < size.height; ++y) {
    const int* l = labels.ptr<int>(y);
    const float* d = depth.ptr<float>(y);
    const uchar* g = small.ptr<uchar>(y);
    const uchar* m = median.ptr<uchar>(y);
    for (int x = 0; x < size.width; ++x) {
      if (l[x] == 0) continue;
      nearest[l[x]] = std::min(nearest[l[x]], d[x]);
      deepest[l[x]] = std::max(deepest[l[x]], d[x]);
      textured[l[x]] += std::abs(static_cast<int>(g[x]) - m[x]) > 12 ? 1 : 0;
      greySum[l[x]] += g[x];
    }
  }
  // A strip starts at the border, stays thin across it (against the page's
  // size that way), runs some way along it and is plain; a picture or a
  // shadow reaching the border is deeper, and print touching it is short or
  // textured. A page edge fitted straight past a curled or cut-off corner
  // leaves a wedge of desk that is deep at one end and runs out at the other:
  // such a strip may reach further in when it runs a long way along the
  // border, narrows along it (a band printed along the edge keeps its
  // width), is dark and is almost perfectly plain (paper tinted by the light
  // is bright, and print in it is texture).
  std::vector<uchar> strip(n, 0), deepWedge(n, 0);
  bool any = false;
  const int shorter = std::min(size.width, size.height);
  for (int i = 1; i < n; ++i) {
    const int area = stats.at<int>(i, cv::CC_STAT_AREA);
    const int width = stats.at<int>(i, cv::CC_STAT_WIDTH), height = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const bool lying = width >= height;
    const int across = lying ? size.height : size.width, along = lying ? width : height;
    if (nearest[i] > 1.5f || along < 0.05 * shorter) continue;
    const bool thin = deepest[i] <= 0.06f * across && textured[i] <= 0.1 * area;
    const bool wedge = deepest[i] <= 0.15f * across && along >= 0.2 * shorter && textured[i] <= 0.02 * area &&
                       area <= kWedgeFill * along * deepest[i] &&
                       static_cast<double>(greySum[i]) <= kWedgeShare * paper * area;
    strip[i] = thin || wedge;
    deepWedge[i] = wedge && !thin;
    any = any || strip[i];
  }
  if (!any) return 0.0;
  cv::Mat found(size, CV_8U);
  for (int y = 0; y < size.height; ++y) {
    const int* l = labels.ptr<int>(y);
    uchar* f = found.ptr<uchar>(y);
    for (int x = 0; x < size.width; ++x) f[x] = strip[l[x]] ? 255 : 0;
  }

  // At full size a strip takes every desk-like pixel within reach of its reduced
  // outline, and nothing of the brighter page edge beside it. Only the boxes
  // of the strips are visited: they are thin bands along the border.
  const int reach = static_cast<int>(std::ceil(1.0 / s)) + 1;
  const double toSmallX = static_cast<double>(size.width) / full.width;
  const double toSmallY = static_cast<double>(size.height) / full.height;
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {2 * reach + 1, 2 * reach + 1});
  bool copied = false;
  int painted = 0;
  for (int i = 1; i < n; ++i) {
    if (!strip[i]) continue;
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    const int x0 = static_cast<int>(std::floor(box.x / toSmallX)) - 2 * reach;
    const int y0 = static_cast<int>(std::floor(box.y / toSmallY)) - 2 * reach;
    const int x1 = static_cast<int>(std::ceil(box.br().x / toSmallX)) + 2 * reach;
    const int y1 = static_cast<int>(std::ceil(box.br().y / toSmallY)) + 2 * reach;
    const cv::Rect area = cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, full.width, full.height);
    // The reduced mask read back at full size as nearest-neighbour scaling
    // reads it.
    cv::Mat mask(area.size(), CV_8U);
    for (int y = 0; y < area.height; ++y) {
      const uchar* f = found.ptr<uchar>(std::min(static_cast<int>((area.y + y) * toSmallY), size.height - 1));
      uchar* m = mask.ptr<uchar>(y);
      for (int x = 0; x < area.width; ++x) m[x] = f[std::min(static_cast<int>((area.x + x) * toSmallX), size.width - 1)];
    }
    cv::dilate(mask, mask, kernel);
    cv::Mat grey;
    cv::cvtColor(page.image(area), grey, cv::COLOR_BGR2GRAY);
    const cv::Mat covered = page.coverage(area) >= kFull;
    mask &= deskLike(page.image(area), grey, darkLevel, paperHue) & covered;
    // The blurred rim between the desk and the page is neither dark enough
    // nor of the desk's hue, and would stay behind as a line; it goes with
    // the strip where it is darker than paper.
    cv::Mat rim;
    cv::dilate(mask, rim, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    mask |= rim & (grey < kRimShare * paper) & covered;
    const int count = cv::countNonZero(mask);
    if (count == 0) continue;
    if (!readFromPaperArea && deepWedge[i] && holdsPrint(grey, mask, std::min(full.width, full.height))) continue;
    if (!copied) {
      ownPixels(page);
      copied = true;
    }
    page.image(area).setTo(colour, mask);
    page.coverage(area).setTo(0.0f, mask);
    painted += count;
  }
  if (painted == 0) return 0.0;
  const double share = static_cast<double>(painted) / page.coverage.total();
  // Every painted pixel was fully covered before.
  page.invalidFraction += share;
  return share;
}

double paintPageEdgeLine(DewarpResult& page) {
  if (page.image.empty() || page.image.type() != CV_8UC3 || page.coverage.type() != CV_32F ||
      page.coverage.size() != page.image.size() || page.image.cols < 100 || page.image.rows < 100)
    return 0.0;
  const int w = page.image.cols, h = page.image.rows;
  // The four sides; `at(i, d)` is the pixel d steps in from border position i.
  const std::function<cv::Point(int, int)> sides[4] = {
      [&](int i, int d) { return cv::Point(i, d); }, [&](int i, int d) { return cv::Point(i, h - 1 - d); },
      [&](int i, int d) { return cv::Point(d, i); }, [&](int i, int d) { return cv::Point(w - 1 - d, i); }};
  // Each side's band of grey and of coverage, laid so that row i holds
  // border position i and column d the pixel d steps in.
  struct Band {
    int reach, line;
    cv::Mat grey, covered;
  };
  // The sides are independent until they are painted, so they are read
  // side by side.
  Band bands[4];
  int tallies[4][256] = {};
  processingParallelFor(
      4,
      [&](int s) {
        Band& b = bands[s];
        const int across = s < 2 ? h : w;
        b.reach = std::max(kEdgeReachMin, static_cast<int>(std::lround(kEdgeReach * across)));
        b.line = std::max(kEdgeLineMin, static_cast<int>(std::lround(kEdgeLine * across)));
        const int walk = std::min(b.reach + 2 * b.line + 4, across);
        const cv::Rect area = s == 0   ? cv::Rect(0, 0, w, walk)
                              : s == 1 ? cv::Rect(0, h - walk, w, walk)
                              : s == 2 ? cv::Rect(0, 0, walk, h)
                                       : cv::Rect(w - walk, 0, walk, h);
        cv::Mat grey, covered;
        cv::cvtColor(page.image(area), grey, cv::COLOR_BGR2GRAY);
        covered = page.coverage(area) >= kFull;
        // Laid out from the border inwards.
        const auto lay = [s](cv::Mat& m) {
          if (s == 0) m = m.t();
          if (s == 1) cv::flip(cv::Mat(m.t()), m, 1);
          if (s == 3) cv::flip(m, m, 1);
        };
        lay(grey);
        lay(covered);
        b.grey = grey;
        b.covered = covered;
        // The paper: the bright end of the bands along the border that hold the
        // edges and the line.
        for (int y = 0; y < grey.rows; ++y) {
          const uchar* g = grey.ptr<uchar>(y);
          for (int x = 0; x < grey.cols; ++x) ++tallies[s][g[x]];
        }
      },
      4);
  int histogram[256] = {};
  int count = 0;
  for (const auto& tally : tallies)
    for (int v = 0; v < 256; ++v) histogram[v] += tally[v], count += tally[v];
  const int paper = brightEnd(histogram, count);
  if (paper < 60) return 0.0;

  struct Span {
    int side, i;
    int end;           // the line's far side, in steps from the border
    cv::Vec3b colour;  // the page just beyond it
  };
  std::vector<Span> found[4];
  processingParallelFor(
      4,
      [&](int s) {
        std::vector<Span>& spans = found[s];
        const auto& at = sides[s];
        const Band& b = bands[s];
        const int length = b.grey.rows, walk = b.grey.cols, reach = b.reach, line = b.line;
        if (walk < reach + 2 * line + 4) return;
        // Where each position's line starts (-1 for none), where it ends, and
        // whether the edges before it are lit as paper.
        std::vector<int> near(static_cast<size_t>(length), -1), end(static_cast<size_t>(length), 0);
        std::vector<uchar> lit(static_cast<size_t>(length), 0);
        for (int i = 0; i < length; ++i) {
          const uchar* g = b.grey.ptr<uchar>(i);
          const uchar* c = b.covered.ptr<uchar>(i);
          // Pixels already taken out of the coverage (a desk strip, the seam)
          // lie before the edges.
          int first = 0;
          while (first < reach && c[first] == 0) ++first;
          if (first >= reach || std::find(c + first, c + walk, 0) != c + walk) continue;
          // The stacked edges, no darker than `level`, from the border (past
          // the blurred seam of the outermost pixels) to where the line starts;
          // then the line. False where there is no such line.
          const auto lineAfterEdges = [&](double level, int& start, int& far) {
            start = first;
            while (start < first + kSeamReach && g[start] < level) ++start;
            const int edges = start;
            double outer = 0.0;
            while (start < reach && g[start] >= level &&
                   (start == edges || g[start] >= kRimShare * outer / (start - edges))) {
              outer += g[start];
              ++start;
            }
            if (start == edges || start >= reach) return false;
            outer /= start - edges;
            int bottom = start;
            for (int d = start; d < start + line; ++d)
              if (g[d] < g[bottom]) bottom = d;
            // The page beside the line, past its widest reach.
            double inside = 0.0;
            for (int d = bottom + line; d < bottom + line + 4; ++d) inside += g[d];
            inside /= 4.0;
            const double floor = g[bottom];
            if (floor > kEdgeDip * inside || inside > kEdgeShade * outer) return false;
            // Its width at half its depth is a line's; it is painted on to
            // where it has nearly risen to the page, whose shade grows on only
            // slowly.
            const auto risen = [&](double share) {
              int d = bottom + 1;
              while (d < bottom + line && g[d] < floor + share * (inside - floor)) ++d;
              return d;
            };
            if (risen(0.5) - start > line) return false;
            far = risen(0.7);
            return true;
          };
          int start = 0, far = 0;
          if (lineAfterEdges(kEdgeOuter * paper, start, far)) {
            lit[static_cast<size_t>(i)] = 1;
          } else if (!lineAfterEdges(kEdgeOuterShaded * paper, start, far)) {
            continue;
          }
          near[static_cast<size_t>(i)] = start;
          end[static_cast<size_t>(i)] = far;
        }
        // A line runs on along the border, its depth hardly changing; print
        // beside the border is broken up into glyphs and words. Where the light
        // falls off along the edges, the line is followed on into their shade.
        const int longest = std::max(40, static_cast<int>(kEdgeRunShare * length));
        const int gap = std::max(4, static_cast<int>(kEdgeGap * length));
        for (int i = 0; i < length;) {
          if (near[static_cast<size_t>(i)] < 0) {
            ++i;
            continue;
          }
          int last = i, litCount = lit[static_cast<size_t>(i)];
          for (int next = i + 1; next < length && next <= last + gap; ++next) {
            if (near[static_cast<size_t>(next)] < 0) continue;
            if (std::abs(near[static_cast<size_t>(next)] - near[static_cast<size_t>(last)]) > kEdgeStep) break;
            last = next;
            litCount += lit[static_cast<size_t>(next)];
          }
          // Where the line hides, it is taken as deep as where last seen. The
          // page beside it is read a few pixels deep and averaged along the
          // border, so that its noise does not paint streaks across the band.
          if (litCount >= longest) {
            const size_t from = spans.size();
            std::vector<cv::Vec3d> beside;
            for (int k = i, seen = i; k <= last; ++k) {
              if (near[static_cast<size_t>(k)] >= 0) seen = k;
              const int e = end[static_cast<size_t>(seen)];
              cv::Vec3d sum(0, 0, 0);
              for (int d = e + 1; d <= e + 3; ++d) sum += cv::Vec3d(page.image.at<cv::Vec3b>(at(k, d)));
              beside.push_back(sum / 3.0);
              spans.push_back({s, k, e, cv::Vec3b()});
            }
            const int n = static_cast<int>(beside.size());
            for (int k = 0; k < n; ++k) {
              cv::Vec3d sum(0, 0, 0);
              const int a = std::max(0, k - kEdgeSmooth), b = std::min(n - 1, k + kEdgeSmooth);
              for (int j = a; j <= b; ++j) sum += beside[static_cast<size_t>(j)];
              sum /= static_cast<double>(b - a + 1);
              spans[from + static_cast<size_t>(k)].colour = cv::Vec3b(
                  cv::saturate_cast<uchar>(sum[0]), cv::saturate_cast<uchar>(sum[1]), cv::saturate_cast<uchar>(sum[2]));
            }
          }
          i = last + 1;
        }
      },
      4);
  std::vector<Span> spans;
  for (const auto& side : found) spans.insert(spans.end(), side.begin(), side.end());
  if (spans.empty()) return 0.0;
  ownPixels(page);
  int changed = 0;
  for (const Span& span : spans)
    for (int d = 0; d < span.end; ++d) {
      const cv::Point p = sides[span.side](span.i, d);
      if (page.coverage.at<float>(p) == 0.0f) continue;  // a corner is met from two sides
      page.image.at<cv::Vec3b>(p) = span.colour;
      page.coverage.at<float>(p) = 0.0f;
      ++changed;
    }
  const double share = static_cast<double>(changed) / page.coverage.total();
  page.invalidFraction += share;
  return share;
}

double paintBorderSeam(DewarpResult& page, GutterSide gutter) {
  if (page.image.empty() || page.image.type() != CV_8UC3 || page.coverage.type() != CV_32F ||
      page.coverage.size() != page.image.size() || page.image.cols < 6 * kSeamReach || page.image.rows < 6 * kSeamReach)
    return 0.0;
  const int w = page.image.cols, h = page.image.rows;
  const auto greyAt = [&](cv::Point p) {
    const cv::Vec3b& c = page.image.at<cv::Vec3b>(p);
    return 0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2];
  };
  // The paper: the bright end of the band just inside the seam, all round.
  int histogram[256] = {};
  int count = 0;
  const auto tally = [&](int x, int y) {
    ++histogram[std::clamp(static_cast<int>(greyAt({x, y})), 0, 255)];
    ++count;
  };
  for (int d = kSeamReach; d < 3 * kSeamReach; ++d) {
    for (int x = 0; x < w; ++x) tally(x, d), tally(x, h - 1 - d);
    for (int y = 0; y < h; ++y) tally(d, y), tally(w - 1 - d, y);
  }
  const int paper = brightEnd(histogram, count);
  if (paper < 60) return 0.0;
  // The paper's hue, from the same band.
  cv::Scalar paperSum;
  int paperCount = 0;
  const auto paperPixel = [&](int x, int y) {
    if (greyAt({x, y}) < 0.9 * paper) return;
    const cv::Vec3b& c = page.image.at<cv::Vec3b>(y, x);
    paperSum += cv::Scalar(c[0], c[1], c[2]);
    ++paperCount;
  };
  for (int d = kSeamReach; d < 3 * kSeamReach; ++d) {
    for (int x = 0; x < w; ++x) paperPixel(x, d), paperPixel(x, h - 1 - d);
    for (int y = 0; y < h; ++y) paperPixel(d, y), paperPixel(w - 1 - d, y);
  }
  const auto lab = [](const cv::Vec3b& c) {
    cv::Mat out;
    cv::cvtColor(cv::Mat(1, 1, CV_8UC3, cv::Scalar(c[0], c[1], c[2])), out, cv::COLOR_BGR2Lab);
    return out.at<cv::Vec3b>(0, 0);
  };
  const cv::Scalar paperMean = paperSum / std::max(1, paperCount);
  const cv::Vec3b paperLab = lab(cv::Vec3b(cv::saturate_cast<uchar>(paperMean[0]), cv::saturate_cast<uchar>(paperMean[1]),
                                           cv::saturate_cast<uchar>(paperMean[2])));
  const auto ink = [&](cv::Point p) {
    if (greyAt(p) >= kInkShare * paper) return false;
    const cv::Vec3b c = lab(page.image.at<cv::Vec3b>(p));
    const double da = c[1] - paperLab[1], db = c[2] - paperLab[2];
    return da * da + db * db <= kHueDistance * kHueDistance;
  };

  // Each border position walked inwards (`at(d)` is the pixel d steps in):
  // how deep its seam is (0 for none) and where the paper inside it lies.
  // The seam's pixels are kept with the colour of that paper.
  std::vector<std::pair<cv::Point, cv::Vec3b>> seam;
  const auto border = [&](int length, const auto& at, bool onGutter) {
    std::vector<int> depth(static_cast<size_t>(length), 0), from(static_cast<size_t>(length), 0);
    for (int i = 0; i < length; ++i) {
      double g[kSeamReach + 6];
      bool covered = true;
      for (int d = 0; d < kSeamReach + 6 && covered; ++d) {
        covered = page.coverage.at<float>(at(i, d)) >= kFull;
        if (covered) g[d] = greyAt(at(i, d));
      }
      if (!covered || (onGutter && ink(at(i, 0)))) continue;
      // Paper just inside the seam.
      int brightest = kSeamReach;
      for (int d = kSeamReach + 1; d < kSeamReach + 3; ++d)
        if (g[d] > g[brightest]) brightest = d;
      const double inside = g[brightest];
      if (inside < kSeamPaper * paper) continue;
      // A shadow or a picture goes on growing lighter or darker further in;
      // past the seam the paper stays level.
      const double further = *std::max_element(g + kSeamReach + 3, g + kSeamReach + 6);
      if (further > inside + 2 * kSeamSlack) continue;
      // Every pixel from the paper to the border darker than the one before
      // it, give or take noise.
      int deep = 0;
      for (int d = 0; d < kSeamReach; ++d)
        if (g[d] < kRimShare * inside) deep = d + 1;
      bool falling = deep > 0;
      for (int d = 0; d < deep && falling; ++d) falling = g[d] <= g[d + 1] + kSeamSlack;
      if (falling) depth[static_cast<size_t>(i)] = deep, from[static_cast<size_t>(i)] = brightest;
    }
    // The edge runs on along the border; print cut by it is broken up
    // into glyphs and lines.
    const int longest = std::max(kSeamRun, static_cast<int>(kSeamRunShare * length));
    for (int i = 0; i < length;) {
      if (depth[static_cast<size_t>(i)] == 0) {
        ++i;
        continue;
      }
      int end = i;
      while (end < length && depth[static_cast<size_t>(end)] > 0) ++end;
      if (end - i >= longest)
        for (int k = i; k < end; ++k)
          for (int d = 0; d < depth[static_cast<size_t>(k)]; ++d)
            seam.emplace_back(at(k, d), page.image.at<cv::Vec3b>(at(k, from[static_cast<size_t>(k)])));
      i = end;
    }
  };
  border(w, [&](int i, int d) { return cv::Point(i, d); }, false);
  border(w, [&](int i, int d) { return cv::Point(i, h - 1 - d); }, false);
  border(h, [&](int i, int d) { return cv::Point(d, i); }, gutter == GutterSide::left);
  border(h, [&](int i, int d) { return cv::Point(w - 1 - d, i); }, gutter == GutterSide::right);
  if (seam.empty()) return 0.0;
  ownPixels(page);
  int painted = 0;
  for (const auto& [p, paperColour] : seam) {
    if (page.coverage.at<float>(p) == 0.0f) continue;  // a corner is met from two sides
    page.image.at<cv::Vec3b>(p) = paperColour;
    page.coverage.at<float>(p) = 0.0f;
    ++painted;
  }
  const double share = static_cast<double>(painted) / page.coverage.total();
  page.invalidFraction += share;
  return share;
}

}  // namespace varnel::bookscan
