#include "bookscan/cleanup/desk_strips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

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

// The grey level below which nine tenths of the counted pixels lie: the
// paper's, where print and desk are the darker tenth.
int brightEnd(const int histogram[256], int count) {
  for (int v = 0, below = 0; v < 256; ++v) {
    below += histogram[v];
    if (below >= 0.9 * count) return v;
  }
  return 255;
}

}  // namespace

double paintDeskStrips(DewarpResult& page) {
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
  std::vector<uchar> strip(n, 0);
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
    if (!copied) {
      // Other holders of the page's pixels keep them as they were.
      const auto own = [](cv::Mat& m) {
        if (m.u == nullptr || m.u->refcount > 1) m = m.clone();
      };
      own(page.image);
      own(page.coverage);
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

double paintBorderSeam(DewarpResult& page) {
  if (page.image.empty() || page.image.type() != CV_8UC3 || page.coverage.type() != CV_32F ||
      page.coverage.size() != page.image.size() || page.image.cols < 6 * kSeamReach ||
      page.image.rows < 6 * kSeamReach)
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

  // Each border position walked inwards (`at(d)` is the pixel d steps in):
  // how deep its seam is (0 for none) and where the paper inside it lies.
  // The seam's pixels are kept with the colour of that paper.
  std::vector<std::pair<cv::Point, cv::Vec3b>> seam;
  const auto border = [&](int length, const auto& at) {
    std::vector<int> depth(static_cast<size_t>(length), 0), from(static_cast<size_t>(length), 0);
    for (int i = 0; i < length; ++i) {
      double g[kSeamReach + 6];
      bool covered = true;
      for (int d = 0; d < kSeamReach + 6 && covered; ++d) {
        covered = page.coverage.at<float>(at(i, d)) >= kFull;
        if (covered) g[d] = greyAt(at(i, d));
      }
      if (!covered) continue;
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
  border(w, [&](int i, int d) { return cv::Point(i, d); });
  border(w, [&](int i, int d) { return cv::Point(i, h - 1 - d); });
  border(h, [&](int i, int d) { return cv::Point(d, i); });
  border(h, [&](int i, int d) { return cv::Point(w - 1 - d, i); });
  if (seam.empty()) return 0.0;
  // Other holders of the page's pixels keep them as they were.
  const auto own = [](cv::Mat& m) {
    if (m.u == nullptr || m.u->refcount > 1) m = m.clone();
  };
  own(page.image);
  own(page.coverage);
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
