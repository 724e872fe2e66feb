/*
 * Finds the dark book-block layers and thin edge lines beside a page's outer edge and paints them
 * as paper; a separate pair of functions trims blank paper bands from picture regions. Planning
 * samples the photograph through the camera map into a band along that edge, mirrors right pages
 * so that both finders see the outer edge at column 0, and joins their masks into one plan in page
 * orientation. The apply functions take that plan with the same rightPage value and fill the mask
 * from paper sampled on its gutter side.
 */
#include "bookscan/native/page_body/outer_paper.h"
#include "imaging/banded_filter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace varnel::bookscan::native_spread {

namespace {

cv::Mat rect(int width, int height) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(width, height)); }

// Dark strokes against the local vertical mean, kept as wide runs and grown
// so that a layer edge never cuts through print.
cv::Mat inkMask(const cv::Mat& gray, double contrast, int openWidth, cv::Size grow) {
  cv::Mat mean, g;
  cv::boxFilter(gray, mean, CV_32F, cv::Size(1, 31));
  gray.convertTo(g, CV_32F);
  cv::Mat ink = (mean - g) > contrast;
  cv::morphologyEx(ink, ink, cv::MORPH_OPEN, rect(openWidth, 1));
  cv::dilate(ink, ink, rect(grow.width, grow.height));
  return ink;
}

// The plan's band must lie inside the page it is applied to.
void checkBand(const OuterPaperCleanup& plan, const cv::Mat& page) {
  if (plan.edgeMask.type() != CV_8UC1 || plan.edgeMask.size() != plan.band.size() || plan.band.x < 0 ||
      plan.band.y < 0 || plan.band.x + plan.band.width > page.cols || plan.band.y + plan.band.height > page.rows)
    throw std::invalid_argument("Invalid outer paper cleanup inputs");
}

bool anySet(const uchar* row, int from, int to) {
  for (int x = std::max(0, from); x < to; ++x)
    if (row[x] != 0) return true;
  return false;
}

// Inner end of a row's masked run (-1 when the row has none).
int innerEnd(const uchar* row, int width, bool rightPage) {
  // The scan starts at the gutter side, so the first set pixel met is the one furthest from the
  // outer edge.
  if (rightPage) {
    for (int x = 0; x < width; ++x)
      if (row[x] != 0) return x;
  } else {
    for (int x = width - 1; x >= 0; --x)
      if (row[x] != 0) return x;
  }
  return -1;
}

}  // namespace

OuterPaperCleanup planOuterPaperCleanup(const cv::Mat& image, const cv::Mat& map, const cv::Mat& coverage,
                                        const cv::Mat& pictureMask, const cv::Mat& stampMask, bool rightPage) {
  OuterPaperCleanup plan;
  if (map.cols < 400 || map.rows < 500) return plan;
  if (image.type() != CV_8UC3 || map.type() != CV_32FC2 || coverage.type() != CV_8UC1 ||
      coverage.size() != map.size() || (!pictureMask.empty() && pictureMask.type() != CV_8UC1) ||
      (!stampMask.empty() && stampMask.type() != CV_8UC1)) {
    throw std::invalid_argument("Invalid outer paper cleanup inputs");
  }
  // The extra 44 columns leave the layer finder room to sample the leaf beyond a candidate edge. A
  // page 1000 wide gives 120 + 44 = 164; the narrowest accepted, 400, gives 92, above the finder's
  // minimum of 72.
  const int width = std::clamp(static_cast<int>(0.12 * map.cols), 46, 235) + 44;
  plan.band = cv::Rect(rightPage ? map.cols - width : 0, 0, width, map.rows);
  const cv::Mat bandMap = map(plan.band);

  cv::Mat colour, gray;
  cv::remap(image, colour, bandMap, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  cv::cvtColor(colour, gray, cv::COLOR_BGR2GRAY);

  cv::Mat protection = cv::Mat::zeros(plan.band.size(), CV_8U);
  for (const cv::Mat* mask : {&pictureMask, &stampMask}) {
    if (mask->empty()) continue;
    cv::Mat sampled;
    cv::remap(*mask, sampled, bandMap, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::bitwise_or(protection, sampled, protection);
  }
  const cv::Mat grow = rect(25, 17);
  cv::Mat pictureProtection;
  // Taken before the coloured pixels are added below, so the layer finder yields only to pictures
  // and stamps, while the line finder yields to coloured print as well.
  cv::dilate(protection, pictureProtection, grow);
  // Coloured print near the edge (a tinted frame, a stamp the detector
  // missed) is no paper layer either.
  for (int y = 0; y < colour.rows; ++y) {
    const cv::Vec3b* c = colour.ptr<cv::Vec3b>(y);
    uchar* p = protection.ptr<uchar>(y);
    for (int x = 0; x < colour.cols; ++x) {
      // The channel spread measures colour: (200, 190, 150) spreads 50 and is protected, (200,
      // 195, 180) spreads 20 and is not.
      const int hi = std::max({c[x][0], c[x][1], c[x][2]}), lo = std::min({c[x][0], c[x][1], c[x][2]});
      if (hi - lo >= 43) p[x] = 255;
    }
  }
  cv::Mat colourProtection;
  cv::dilate(protection, colourProtection, grow);

  // A band view shares the caller's pixels, so without the clone the in-place flip below would
  // mirror the caller's coverage.
  cv::Mat bandCoverage = coverage(plan.band).clone();
  if (rightPage) {
    cv::flip(gray, gray, 1);
    cv::flip(pictureProtection, pictureProtection, 1);
    cv::flip(colourProtection, colourProtection, 1);
    cv::flip(bandCoverage, bandCoverage, 1);
  }
  plan.edgeMask = findOuterPaperLayer(gray, bandCoverage, pictureProtection);
  const int strip = std::clamp(static_cast<int>(0.053 * map.cols), 20, 105) + 26;
  const cv::Range columns(0, strip);
  const cv::Mat lines = findOuterPaperLines(gray.colRange(columns), bandCoverage.colRange(columns),
                                            colourProtection.colRange(columns));
  cv::Mat target = plan.edgeMask.colRange(columns);
  cv::bitwise_or(target, lines, target);
  if (rightPage) cv::flip(plan.edgeMask, plan.edgeMask, 1);
  plan.pixelCount = cv::countNonZero(plan.edgeMask);
  return plan;
}

cv::Mat findOuterPaperLayer(const cv::Mat& gray, const cv::Mat& coverage, const cv::Mat& protect) {
  cv::Mat result = cv::Mat::zeros(gray.size(), CV_8U);
  const int rows = gray.rows, cols = gray.cols;
  if (cols < 72 || rows < 1) return result;
  cv::Mat S;
  cv::boxFilter(gray, S, CV_32F, cv::Size(3, 23), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);

  // Edge score: a paper step from the darker outer layers onto the leaf, or
  // a thin dark line between them.
  cv::Mat E = cv::Mat::zeros(gray.size(), CV_32F);
  const int first = 14, last = cols - 44;
  if (rows >= 25 && cols >= 58) {
    for (int i = 12; i <= rows - 13; ++i) {
      const float* s = S.ptr<float>(i);
      const uchar* cov = coverage.ptr<uchar>(i);
      float* e = E.ptr<float>(i);
      for (int x = first; x <= last; ++x) {
        if (cov[x + 9] < 245 || cov[x + 40] < 245) continue;
        // Column 0 is the outer edge, so `inner` averages the side towards the outer layers, while
        // `near` and `far` average the leaf at two distances. The leaf must be bright and even
        // before an edge is considered.
        const float inner = (s[x - 13] + s[x - 9] + s[x - 5]) / 3.f;
        const float near = (s[x + 8] + s[x + 13] + s[x + 19]) / 3.f;
        const float far = (s[x + 23] + s[x + 30] + s[x + 40]) / 3.f;
        if (near < 130.f || std::abs(near - far) > 17.f) continue;
        const float paper = std::min(near, far);
        float score = 0.f;
        const float step = s[x + 4] - s[x - 3];
        const int darkBefore = (s[x - 14] <= paper - 10.f) + (s[x - 11] <= paper - 10.f) +
                               (s[x - 8] <= paper - 10.f) + (s[x - 5] <= paper - 10.f);
        // The paper step: near 200, far 196, inner 170 and a step of 20 make paper 196 and the
        // score 20 + 26 = 46. Asking for three dark samples of four keeps a single dark spot from
        // passing as a layer.
        if (paper - inner >= 13.f && step >= 5.f && darkBefore >= 3)
          score = std::min(23.f, step) + std::min(36.f, paper - inner);
        // The dark line case reads out to x - 37, hence the later start; the stronger of the two
        // scores counts.
        if (x >= 40) {
          const float outer = (s[x - 18] + s[x - 24] + s[x - 30] + s[x - 37]) / 4.f;
          const float line = std::min({s[x - 1], s[x], s[x + 1]});
          const float bright = std::min(near, inner);
          const int darkOuter = (s[x - 18] <= paper - 8.f) + (s[x - 24] <= paper - 8.f) +
                                (s[x - 30] <= paper - 8.f) + (s[x - 37] <= paper - 8.f);
          if (bright - line >= 20.f && paper - inner >= 3.f && paper - outer >= 12.f && darkOuter >= 3)
            score = std::max(score, std::min(29.f, paper - outer) + std::min(42.f, bright - line));
        }
        // An edge gains up to 10 points when its leaf is brighter than column 14 of the row: 200
        // against 150 adds 8.
        if (score > 0.f) score += std::clamp(0.16f * (near - s[14]), 0.f, 10.f);
        e[x] = score;
      }
    }
  }
  if (cols < 58) return result;

  // One smooth edge from top to bottom: the best-scoring path moving at most
  // two columns a row, each column of sideways move costing 6.
  const int span = last - first + 1;
  // `previous` holds the best path total ending at each column of the row above, and `steps` the
  // move back to where it came from. Ties stay in the same column. With 40 straight above and 50
  // one column aside, 50 - 6 = 44 wins and the path shifts.
  std::vector<float> previous(span, 0.f), current(span, 0.f);
  cv::Mat steps(rows, span, CV_8S);
  for (int i = 0; i < rows; ++i) {
    const float* e = E.ptr<float>(i);
    schar* st = steps.ptr<schar>(i);
    for (int x = first; x <= last; ++x) {
      float best = previous[x - first];
      int move = 0;
      for (int c = std::max(x - 2, first); c <= std::min(x + 2, last); ++c) {
        const float value = previous[c - first] - 6.f * std::abs(c - x);
        if (value > best) {
          best = value;
          move = c - x;
        }
      }
      current[x - first] = best + e[x];
      st[x - first] = static_cast<schar>(move);
    }
    std::swap(previous, current);
  }
  // The path is read back from the best total in the last row. Rows without a score get a column
  // too, so `hit` records where there is evidence, and its running count makes the window test
  // below one subtraction.
  int column = first + static_cast<int>(std::max_element(previous.begin(), previous.end()) - previous.begin());
  std::vector<int> path(rows);
  std::vector<int> hitsBefore(rows + 1, 0);
  std::vector<char> hit(rows, 0);
  for (int i = rows - 1; i >= 0; --i) {
    path[i] = column;
    hit[i] = E.ptr<float>(i)[column] > 0.f;
    column += steps.ptr<schar>(i)[column - first];
  }
  for (int i = 0; i < rows; ++i) hitsBefore[i + 1] = hitsBefore[i] + hit[i];
  // Some best path exists even where there is no edge, so it counts only with a score on at least
  // 40% of the rows.
  if (hitsBefore[rows] < 0.4 * rows) return result;

  const cv::Mat ink = inkMask(gray, 21.0, 12, cv::Size(7, 15));
  for (int i = 0; i < rows; ++i) {
    // The path also needs local support: of the 73 rows around row i at least 31 must have a
    // score. Near the top and bottom the window is shorter and the share applies to what remains.
    const int from = std::max(0, i - 36), to = std::min(rows, i + 37);
    if (hitsBefore[to] - hitsBefore[from] < 0.42 * (to - from)) continue;
    const int edge = path[i];
    // Protection anywhere from the outer edge to just past the path, or print close to the path,
    // leaves the whole row unpainted.
    if (anySet(protect.ptr<uchar>(i), 0, edge + 25) || anySet(ink.ptr<uchar>(i), edge - 5, edge + 25)) continue;
    uchar* out = result.ptr<uchar>(i);
    const uchar* cov = coverage.ptr<uchar>(i);
    for (int x = 0; x < std::min(cols, edge + 4); ++x) out[x] = cov[x] < 16 ? 0 : 255;
  }
  return result;
}

cv::Mat findOuterPaperLines(const cv::Mat& gray, const cv::Mat& coverage, const cv::Mat& protect) {
  cv::Mat lines = cv::Mat::zeros(gray.size(), CV_8U);
  const int rows = gray.rows, cols = gray.cols;
  const int margin = std::max(rows / 80, 16);
  bool marked = false;
  if (cols >= 40) {
    for (int y = margin; y <= rows - margin - 1; ++y) {
      const uchar* g = gray.ptr<uchar>(y);
      const uchar* cov = coverage.ptr<uchar>(y);
      const uchar* p = protect.ptr<uchar>(y);
      uchar* out = lines.ptr<uchar>(y);
      for (int x = 13; x <= cols - 27; ++x) {
        if (p[x] != 0 || cov[x] < 243 || cov[x - 12] < 243 || cov[x + 23] < 243) continue;
        int left = 0, right = 0;
        // `left` sums 8 pixels on the outer side and `right` 10 on the leaf side, so 1050 means an
        // average of 105. The line must be darker than both sides, and the outer side darker than
        // the leaf: L 170, R 190 and v 150 pass.
        for (int k = x - 12; k <= x - 5; ++k) left += g[k];
        for (int k = x + 5; k <= x + 14; ++k) right += g[k];
        if (right < 1050) continue;
        const int L = left / 8, R = right / 10, v = g[x];
        if (R - L < 11 || R - v < 23 || L - v < 8) continue;
        const auto [lo, hi] = std::minmax_element(g + x + 15, g + x + 24);
        if (*hi - *lo > 30) continue;
        out[x] = 255;
        marked = true;
      }
    }
  }
  if (!marked) return lines;

  const cv::Mat ink = inkMask(gray, 23.0, 14, cv::Size(5, 13));
  cv::Mat grown, labels, stats, centroids;
  // Growing by 3 columns and 5 rows each way joins broken pieces of one line, across gaps of up to
  // 10 rows, so its length is judged as a whole.
  cv::dilate(lines, grown, rect(7, 11));
  const int count = folica::banded::connectedComponentsWithStats(grown, labels, stats, centroids, 8);
  cv::Mat result = cv::Mat::zeros(gray.size(), CV_8U);
  for (int k = 1; k < count; ++k) {
    const cv::Rect box(stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                       stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT));
    if (box.height < 0.27 * rows) continue;
    const cv::Mat component = labels(box) == k;
    if (cv::countNonZero(component & ink(box)) > 0) continue;  // print, not an edge line
    // Only ungrown line pixels are counted and copied; the growth just groups them.
    const cv::Mat own = component & lines(box);
    int withLine = 0, wide = 0;
    for (int y = 0; y < box.height; ++y) {
      const int n = cv::countNonZero(own.row(y));
      withLine += n > 0;
      wide += n >= 11;
    }
    // An edge line is long and thin: in a box 500 rows high at least 310 rows need line pixels,
    // and of 310 such rows at most 24 may hold 11 or more.
    if (withLine >= 0.62 * box.height && wide <= 0.08 * withLine) {
      cv::Mat target = result(box);
      cv::bitwise_or(target, own, target);
    }
  }
  return result;
}

void applyOuterPaperCleanup(const OuterPaperCleanup& plan, bool rightPage, BookToneImages& images, int scale) {
  if (plan.pixelCount == 0) return;
  checkBand(plan, images.tone);
  if (images.tone.type() != CV_8UC1 ||
      (scale > 0 && !images.binary.empty() &&
       (images.binary.type() != CV_8UC1 || images.binary.rows < images.tone.rows * scale ||
        images.binary.cols * 8 < images.tone.cols * scale)))
    throw std::invalid_argument("Invalid outer paper cleanup inputs");
  const int width = plan.band.width, d = rightPage ? -1 : 1;
  for (int i = 0; i < plan.band.height; ++i) {
    const uchar* mask = plan.edgeMask.ptr<uchar>(i);
    int e = innerEnd(mask, width, rightPage);
    // For a row without a mask this start puts every sample below outside the band, so n stays 0
    // and the row is skipped.
    if (e < 0) e = rightPage ? 0 : width - 1;
    uchar* tone = images.tone.ptr<uchar>(plan.band.y + i);
    int sum = 0, n = 0;
    for (int k = 6; k <= 14; ++k) {
      const int x = e + d * k;
      if (x < 0 || x >= width || mask[x] != 0) continue;
      sum += tone[plan.band.x + x];
      ++n;
    }
    if (n == 0) continue;
    const uchar paper = static_cast<uchar>(sum / n);
    for (int x = 0; x < width; ++x) {
      if (mask[x] == 0) continue;
      const int c = plan.band.x + x;
      tone[c] = std::max(tone[c], paper);
      if (scale <= 0 || images.binary.empty()) continue;
      // The bilevel page packs 8 pixels to a byte, highest bit first. With scale 2, column 5 sets
      // bits 10 and 11, which are 0x20 and 0x10 of byte 1, in two rows.
      for (int r = scale * (plan.band.y + i); r < scale * (plan.band.y + i) + scale; ++r) {
        uchar* bits = images.binary.ptr<uchar>(r);
        for (int b = scale * c; b < scale * c + scale; ++b) bits[b >> 3] |= static_cast<uchar>(0x80 >> (b & 7));
      }
    }
  }
}

void applyOuterPaperColor(const OuterPaperCleanup& plan, bool rightPage, cv::Mat& bgr) {
  if (plan.pixelCount == 0) return;
  checkBand(plan, bgr);
  if (bgr.type() != CV_8UC3) throw std::invalid_argument("Invalid outer paper cleanup inputs");
  const int rows = plan.band.height, width = plan.band.width, d = rightPage ? -1 : 1;
  // Channels 0 to 2 sum the colour and channel 3 counts the pixels. A row without samples stays
  // zero in all four and so carries no weight in the smoothing.
  cv::Mat sums = cv::Mat::zeros(rows, 1, CV_32FC4);
  std::vector<int> ends(rows);
  for (int i = 0; i < rows; ++i) {
    const int e = innerEnd(plan.edgeMask.ptr<uchar>(i), width, rightPage);
    ends[i] = e;
    // All 11 samples must lie inside the band. A masked row that fails this can still take its
    // colour from neighbouring rows.
    if (e < 0 || e + 17 * d < 0 || e + 17 * d >= width) continue;
    const cv::Vec3b* page = bgr.ptr<cv::Vec3b>(plan.band.y + i);
    cv::Vec4f& s = sums.at<cv::Vec4f>(i);
    for (int k = 7; k <= 17; ++k) {
      const cv::Vec3b& p = page[plan.band.x + e + d * k];
      s[0] += p[0];
      s[1] += p[1];
      s[2] += p[2];
    }
    s[3] = 11.f;
  }
  cv::Mat smooth;
  // The mean scales sums and counts alike, so dividing by s[3] gives the average colour of just
  // the rows that had samples.
  cv::boxFilter(sums, smooth, -1, cv::Size(1, 25), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
  for (int i = 0; i < rows; ++i) {
    const cv::Vec4f s = smooth.at<cv::Vec4f>(i);
    if (ends[i] < 0 || !(s[3] > 0.f)) continue;
    cv::Vec3b colour;
    for (int c = 0; c < 3; ++c) colour[c] = cv::saturate_cast<uchar>(std::clamp(std::rint(s[c] / s[3]), 0.f, 255.f));
    const uchar* mask = plan.edgeMask.ptr<uchar>(i);
    cv::Vec3b* page = bgr.ptr<cv::Vec3b>(plan.band.y + i);
    for (int x = 0; x < width; ++x)
      if (mask[x] != 0) page[plan.band.x + x] = colour;
  }
}

cv::Mat pictureToneSupport(const cv::Mat& bgr, const cv::Mat& coverage, const cv::Mat& selected,
                           bool regionsGiven) {
  if (!(bgr.type() == CV_8UC3 && coverage.type() == CV_8U && selected.type() == CV_8U &&
        selected.size() == bgr.size() && coverage.size() == bgr.size())) {
    cv::error(cv::Error::StsAssert,
              "bgr.type()==CV_8UC3&&coverage.type()==CV_8U&&selected.type()==CV_8U&& "
              "selected.size()==bgr.size()&&coverage.size()==bgr.size()",
              "pictureToneSupport", "src/bookscan/native/PicturePaperMargin", __LINE__);
  }
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  // Trimming writes to a copy because `selected` must stay whole: it defines the components and
  // which pixels around them may serve as paper.
  cv::Mat result = selected.clone();
  trimPicturePaperBands(gray, coverage, selected, 0.22, 12, result);
  if (regionsGiven) {
    // Given regions are drawn by hand and may take in paper at the sides
    // too; the transposed pass trims those bands of the same components.
    cv::Mat resultT = result.t();
    // resultT starts from the first pass's result, so the bands cleared by the two passes add up.
    trimPicturePaperBands(gray.t(), coverage.t(), selected.t(), 0.28, 22, resultT);
    result = resultT.t();
  }
  return result;
}

void trimPicturePaperBands(const cv::Mat& gray, const cv::Mat& coverage, const cv::Mat& selected, double fraction,
                           int tolerance, cv::Mat& out) {
  cv::Mat labels, stats, centroids;
  const int count = folica::banded::connectedComponentsWithStats(selected, labels, stats, centroids, 8);
  const int rows = gray.rows;
  std::vector<int> reference;
  std::vector<uchar> samples;
  for (int k = 1; k < count; ++k) {
    const cv::Rect box(stats.at<int>(k, cv::CC_STAT_LEFT), stats.at<int>(k, cv::CC_STAT_TOP),
                       stats.at<int>(k, cv::CC_STAT_WIDTH), stats.at<int>(k, cv::CC_STAT_HEIGHT));
    if (box.width < 0.3 * gray.cols || box.height < 80) continue;
    for (int end = 0; end < 2; ++end) {
      const int d = end == 0 ? 1 : -1;
      // `d` leads into the picture: start - j * d lies outside it, start + r * d inside.
      const int start = end == 0 ? box.y : box.y + box.height - 1;
      // The paper just outside this end of the picture, per column.
      reference.assign(box.width, -1);
      for (int x = box.x; x < box.x + box.width; ++x) {
        samples.clear();
        for (int j = 3; j <= 22; ++j) {
          const int y = start - j * d;
          if (y < 0 || y >= rows) continue;
          if (coverage.ptr<uchar>(y)[x] > 250 && selected.ptr<uchar>(y)[x] == 0) samples.push_back(gray.ptr<uchar>(y)[x]);
        }
        // A column needs 8 of its 20 possible samples and a median of at least 155; otherwise its
        // reference stays -1 and it takes no part. A picture flush with the page border has no
        // samples there and is not trimmed at that end.
        if (samples.size() < 8) continue;
        std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
        const int median = samples[samples.size() / 2];
        if (median >= 155) reference[x - box.x] = median;
      }
      int band = -1, misses = 0;
      const int limit = static_cast<int>(box.height * fraction);
      for (int r = 0; r < limit; ++r) {
        const int y = start + r * d;
        const int* lab = labels.ptr<int>(y);
        const uchar* g = gray.ptr<uchar>(y);
        int m = 0, ok = 0;
        for (int x = box.x; x < box.x + box.width; ++x) {
          const int ref = reference[x - box.x];
          if (lab[x] != k || ref < 0) continue;
          ++m;
          ok += std::abs(static_cast<int>(g[x]) - ref) <= tolerance;
        }
        // Rows with too few comparable columns are passed over before a band begins, as at a
        // ragged end, but close a band already begun.
        if (m <= 0.5 * box.width) {
          if (band >= 0) break;
          continue;
        }
        // `band` is the last row that matched the paper. One or two misses between matches are
        // bridged; a third in succession ends the search.
        if (ok >= 0.72 * m) {
          band = r;
          misses = 0;
        } else if (++misses >= 3) {
          break;
        }
      }
      // Shallow bands stay part of the picture: with 1000 rows, a band must be at least 25 deep to
      // be cleared.
      if (band < 0 || band + 1 < std::max(12, static_cast<int>(0.025 * rows))) continue;
      // Bridged rows are cleared too, but only pixels of this component, since another component
      // may reach into the same box.
      for (int r = 0; r <= band; ++r) {
        const int y = start + r * d;
        const int* lab = labels.ptr<int>(y);
        uchar* o = out.ptr<uchar>(y);
        for (int x = box.x; x < box.x + box.width; ++x)
          if (lab[x] == k) o[x] = 0;
      }
    }
  }
}

}  // namespace varnel::bookscan::native_spread
