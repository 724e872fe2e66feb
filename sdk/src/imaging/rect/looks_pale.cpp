// The look for a white sheet on a white ground (a crumpled cloth or paper
// under tinted light), where the paper reads within a few grey levels of
// the ground and no edge map closes around it. What the sheet shows instead
// is its sides as long straight lines along which, over nearly their whole
// length, either the paper steps down into the shadow beside it or the
// ground's creases stop at the smooth paper. Three such lines give three
// sides and two corners; the fourth side, which may show nothing at all,
// closes the outline between the ends of the evidence along the other two.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "imaging/rect/detector.h"

namespace folica {
namespace rect_detail {

namespace {

// The maps are searched 320 pixels across: the sides are hundreds of pixels
// long there.
constexpr double kTextureSide = 640.0;
// The bands either side of a line (pixels of the half-size maps) and the
// steps that count as evidence: the paper at least this much brighter than
// the band beyond it, or the share of crease pixels beyond it this much
// larger than inside.
constexpr int kToneBand = 3;
constexpr float kToneStep = 4.0f;
constexpr int kTextureBand = 6;
constexpr float kTextureStep = 0.15f;
// A crease is where the grey varies this much over a few pixels: print
// varies more, smooth paper less.
constexpr float kCreaseLow = 1.0f, kCreaseHigh = 5.0f;
// A side crosses at least this share of the frame's diagonal.
constexpr double kLeastChord = 0.3;
constexpr size_t kLines = 30;
constexpr int kSquareness = 30;
// The three sides together show evidence over this much of their chords:
// nearly their whole length each. A table's or a keyboard's straight rims
// show it over less.
constexpr double kLeastShares = 2.6;
// The paper inside has at most this share of the ground's creases, and it
// and the ground are both at least this light: a sheet on a darker ground
// is the other looks' to find.
constexpr double kSmoother = 0.75;
constexpr double kLightest = 158;

struct Line {
  double share = 0;  // of the chord's samples showing evidence
  int theta = 0;     // direction in degrees; the paper lies on its left normal's side
  double rho = 0;    // offset of the line from the map's centre along that normal
  cv::Point2d p, d, n;
};

std::optional<cv::Point2d> meet(const Line& a, const Line& b) {
  const double den = a.d.x * b.d.y - a.d.y * b.d.x;
  if (std::abs(den) < 1e-9) return std::nullopt;
  const double t = ((b.p.x - a.p.x) * b.d.y - (b.p.y - a.p.y) * b.d.x) / den;
  return a.p + a.d * t;
}

// Where the line crosses the map's border.
std::vector<cv::Point2d> exits(const Line& l, int cols, int rows) {
  std::vector<double> ts;
  if (std::abs(l.d.x) > 1e-9) ts.push_back(-l.p.x / l.d.x), ts.push_back((cols - 1 - l.p.x) / l.d.x);
  if (std::abs(l.d.y) > 1e-9) ts.push_back(-l.p.y / l.d.y), ts.push_back((rows - 1 - l.p.y) / l.d.y);
  std::vector<cv::Point2d> out;
  for (double t : ts) {
    const cv::Point2d q = l.p + l.d * t;
    if (q.x >= -1 && q.x <= cols && q.y >= -1 && q.y <= rows) out.push_back(q);
  }
  return out;
}

// The length of the line at `rho` from the map's centre along the normal
// (-sin, cos) between where it enters and leaves the map.
double chordLength(double cosine, double sine, double rho, int cols, int rows) {
  const double px = cols / 2.0 - sine * rho, py = rows / 2.0 + cosine * rho;
  double lo = -1e18, hi = 1e18;
  auto clip = [&](double p, double d, double high) {
    if (std::abs(d) < 1e-9) {
      if (p < 0 || p > high) lo = 1, hi = 0;
      return;
    }
    double a = -p / d, b = (high - p) / d;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, a), hi = std::min(hi, b);
  };
  clip(px, cosine, cols - 1);
  clip(py, sine, rows - 1);
  return hi > lo ? hi - lo : 0;
}

int angleApart(int a, int b) {
  const int x = std::abs(a - b) % 360;
  return std::min(x, 360 - x);
}

}  // namespace

std::optional<std::vector<cv::Point>> Detector::paleSheetOutline() const {
  if (frame_.empty()) return std::nullopt;
  // Both the paper and the ground must be light, so the frame as a whole
  // is: a darker one is passed over before any search (a few levels of
  // slack for the working image's own rounding).
  if (cv::mean(grey_)[0] < kLightest - 3) return std::nullopt;
  const double k = kTextureSide / std::max(frame_.cols, frame_.rows);
  cv::Mat colour, grey;
  if (k < 1) cv::resize(frame_, colour, cv::Size(), k, k, cv::INTER_AREA);
  else colour = frame_;
  if (colour.channels() == 1) grey = colour;
  else cv::cvtColor(colour, grey, colour.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  const double toFrame = 1.0 / std::min(k, 1.0);

  // The grey's spread over 5 x 5 pixels: the ground's creases against the
  // paper's smoothness.
  cv::Mat blurred, mean, meanSq, spread, creases, tone, texture;
  cv::GaussianBlur(grey, blurred, cv::Size(0, 0), 1.0);
  blurred.convertTo(blurred, CV_32F);
  cv::blur(blurred, mean, cv::Size(5, 5));
  cv::blur(blurred.mul(blurred), meanSq, cv::Size(5, 5));
  spread = meanSq - mean.mul(mean);
  cv::max(spread, 0, spread);
  cv::sqrt(spread, spread);
  creases = (spread > kCreaseLow) & (spread < kCreaseHigh);
  creases.convertTo(creases, CV_32F, 1.0 / 255);
  cv::resize(creases, texture, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  cv::Mat greyHalf;
  cv::resize(grey, greyHalf, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  greyHalf.convertTo(tone, CV_32F);

  const int cols = tone.cols, rows = tone.rows;
  const double cx = cols / 2.0, cy = rows / 2.0, diagonal = std::hypot(cols, rows);
  const int side = static_cast<int>(std::ceil(diagonal)) + 2 * std::max(kToneBand, kTextureBand) + 6;

  // A line is a row of the maps turned by its direction; the paper is
  // below it (towards the frame's centre), the evidence above. Only the
  // rows from `first` to `last` are turned, with the few beyond them the
  // bands reach; a column counts where all it reaches lies in the map.
  // Both maps turn as bytes, two to a pixel: the grey as it is, the share
  // of creases (quarters, from the half-size shrink) in 64ths.
  constexpr int kCreaseUnit = 64;
  cv::Mat maps, toneBytes, textureBytes;
  tone.convertTo(toneBytes, CV_8U);
  texture.convertTo(textureBytes, CV_8U, kCreaseUnit);
  cv::merge(std::vector<cv::Mat>{toneBytes, textureBytes}, maps);
  const int toneBar = static_cast<int>(std::floor(kToneStep * kToneBand));
  const int textureBar = static_cast<int>(std::floor(kTextureStep * kTextureBand * kCreaseUnit));
  const int reach = std::max(kToneBand, kTextureBand) + 2;
  const int bins = static_cast<int>(std::ceil(side / 2.0 - 5));
  const double least = kLeastChord * diagonal;
  std::vector<float> shares(360 * static_cast<size_t>(bins), -2.0f);  // -2 not scored, -1 too short
  cv::Mat turned;
  std::vector<int> sums;
  auto scoreRows = [&](int theta, int first, int last) {
    first = std::max(first, reach), last = std::min(last, bins - 1);
    while (first <= last && shares[theta * bins + first] > -2) ++first;
    while (last >= first && shares[theta * bins + last] > -2) --last;
    if (first > last) return;
    const int top = std::max(0, first - reach), height = std::min(side, last + reach + 1) - top;
    cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(cx), static_cast<float>(cy)), theta, 1.0);
    m.at<double>(0, 2) += side / 2.0 - cx;
    m.at<double>(1, 2) += side / 2.0 - cy - top;
    // Only the columns over the map are turned.
    double left = side, right = -1;
    const cv::Point2d corners[4] = {{0, 0}, {cols - 1.0, 0}, {cols - 1.0, rows - 1.0}, {0, rows - 1.0}};
    cv::Point2d turnedCorner[4];
    for (int i = 0; i < 4; ++i)
      turnedCorner[i] = {m.at<double>(0, 0) * corners[i].x + m.at<double>(0, 1) * corners[i].y + m.at<double>(0, 2),
                         m.at<double>(1, 0) * corners[i].x + m.at<double>(1, 1) * corners[i].y + m.at<double>(1, 2)};
    for (int i = 0; i < 4; ++i) {
      cv::Point2d u = turnedCorner[i], v = turnedCorner[(i + 1) % 4];
      if (u.y > v.y) std::swap(u, v);
      const double lo = std::max(u.y, 0.0), hi = std::min(v.y, height - 1.0);
      if (lo > hi) continue;
      for (double yy : {lo, hi}) {
        const double x = v.y - u.y < 1e-9 ? u.x : u.x + (v.x - u.x) * (yy - u.y) / (v.y - u.y);
        if (v.y - u.y < 1e-9) left = std::min({left, u.x, v.x}), right = std::max({right, u.x, v.x});
        else left = std::min(left, x), right = std::max(right, x);
      }
    }
    const int from = std::max(0, static_cast<int>(std::floor(left)) - 1), to = std::min(side - 1, static_cast<int>(std::ceil(right)) + 1);
    if (from > to) {
      for (int r = first; r <= last; ++r) shares[theta * bins + r] = -1.0f;
      return;
    }
    const int width = to - from + 1;
    m.at<double>(0, 2) -= from;
    cv::warpAffine(maps, turned, m, cv::Size(width, height));
    // A column counts where the band's both ends fall on the map's pixels.
    cv::Mat back;
    cv::invertAffineTransform(m, back);
    // The columns of row y whose source lies within the map, as [lo, hi).
    auto onMap = [&](double y, double& lo, double& hi) {
      lo = 0, hi = width;
      const double limits[2] = {cols - 0.5, rows - 0.5};
      for (int i = 0; i < 2; ++i) {
        const double slope = back.at<double>(i, 0), at0 = back.at<double>(i, 1) * y + back.at<double>(i, 2);
        if (std::abs(slope) < 1e-12) {
          if (at0 < -0.5 || at0 >= limits[i]) hi = lo;
          continue;
        }
        double a = (-0.5 - at0) / slope, b = (limits[i] - at0) / slope;
        if (a > b) std::swap(a, b);
        lo = std::max(lo, a), hi = std::min(hi, b);
      }
    };
    // Running sums down each column give every band's sum in two reads.
    sums.assign(static_cast<size_t>(height + 1) * width * 2, 0);
    for (int y = 0; y < height; ++y) {
      const cv::Vec2b* row = turned.ptr<cv::Vec2b>(y);
      const int* up = &sums[static_cast<size_t>(y) * width * 2];
      int* down = &sums[static_cast<size_t>(y + 1) * width * 2];
      for (int c = 0; c < width; ++c) down[2 * c] = up[2 * c] + row[c][0], down[2 * c + 1] = up[2 * c + 1] + row[c][1];
    }
    auto band = [&](int from, int to, int c, int channel) {  // rows from..to-1
      return sums[(static_cast<size_t>(to) * width + c) * 2 + channel] -
             sums[(static_cast<size_t>(from) * width + c) * 2 + channel];
    };
    for (int r = first; r <= last; ++r) {
      const int y = r - top;
      int good = 0, n = 0;
      double lo[2], hi[2];
      onMap(y - reach, lo[0], hi[0]);
      onMap(y + reach, lo[1], hi[1]);
      const int cFrom = std::max(0, static_cast<int>(std::ceil(std::max(lo[0], lo[1]))));
      const int cTo = std::min(width, static_cast<int>(std::ceil(std::min(hi[0], hi[1]))));
      for (int c = cFrom; c < cTo; ++c) {
        ++n;
        const int toneAbove = band(y - kToneBand - 1, y - 1, c, 0), toneBelow = band(y + 3, y + kToneBand + 3, c, 0);
        const int textureAbove = band(y - kTextureBand - 1, y - 1, c, 1),
                  textureBelow = band(y + 3, y + kTextureBand + 3, c, 1);
        good += toneBelow - toneAbove > toneBar || textureAbove - textureBelow > textureBar;
      }
      shares[theta * bins + r] = n <= least ? -1.0f : static_cast<float>(good) / n;
    }
  };

  // Turning the maps through all 360 directions cost some 200 ms a frame.
  // The evidence pixels vote instead, each for the line through it in the
  // few directions about the one its step faces; from the best voted lines
  // the search climbs, on the turned maps, to the nearby line whose chord
  // shows most evidence.
  std::vector<double> cosines(360), sines(360);
  for (int t = 0; t < 360; ++t) cosines[t] = std::cos(t * CV_PI / 180), sines[t] = std::sin(t * CV_PI / 180);
  struct Peak {
    float share;
    int theta, r;
  };
  std::vector<Peak> peaks;
  {
    cv::Mat toneSmooth, textureSmooth, tx, ty, xx, xy;
    cv::blur(tone, toneSmooth, cv::Size(kToneBand * 2 + 1, kToneBand * 2 + 1));
    cv::blur(texture, textureSmooth, cv::Size(kTextureBand * 2 + 1, kTextureBand * 2 + 1));
    cv::Sobel(toneSmooth, tx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(toneSmooth, ty, CV_32F, 0, 1, 3, 1.0 / 8);
    cv::Sobel(textureSmooth, xx, CV_32F, 1, 0, 3, 1.0 / 8);
    cv::Sobel(textureSmooth, xy, CV_32F, 0, 1, 3, 1.0 / 8);
    // The bands' centres lie this far apart across the line; a pixel whose
    // step over that span comes near the evidence's bar votes.
    const float toneSpan = 2 * kToneBand + 1.0f, textureSpan = 2 * kTextureBand - 2.0f;
    const float toneBar = 0.75f * kToneStep / toneSpan, textureBar = 0.75f * kTextureStep / textureSpan;
    constexpr int kSpread = 2;
    cv::Mat votes = cv::Mat::zeros(360, bins, CV_32F);
    std::vector<float> cosinesF(cosines.begin(), cosines.end()), sinesF(sines.begin(), sines.end());
    const float halfSide = static_cast<float>(side / 2.0);
    for (int y = 0; y < rows; ++y) {
      const float *gx = tx.ptr<float>(y), *gy = ty.ptr<float>(y), *hx = xx.ptr<float>(y), *hy = xy.ptr<float>(y);
      for (int x = 0; x < cols; ++x) {
        // The normal towards the paper: up the tone, down the creases.
        float nx, ny;
        if (gx[x] * gx[x] + gy[x] * gy[x] > toneBar * toneBar) nx = gx[x], ny = gy[x];
        else if (hx[x] * hx[x] + hy[x] * hy[x] > textureBar * textureBar) nx = -hx[x], ny = -hy[x];
        else continue;
        // The normal of direction t is (-sin t, cos t).
        const int theta = cvRound(cv::fastAtan2(-nx, ny)) + 360;
        const float dx = static_cast<float>(x - cx), dy = static_cast<float>(y - cy);
        for (int k = -kSpread; k <= kSpread; ++k) {
          const int t = (theta + k) % 360;
          const int r = cvRound(-dx * sinesF[t] + dy * cosinesF[t] + halfSide);
          if (r >= 0 && r < bins) votes.ptr<float>(t)[r] += 1;
        }
      }
    }
    for (int t = 0; t < 360; ++t) {
      const float* v = votes.ptr<float>(t);
      for (int r = reach; r + 1 < bins; ++r) {
        if (v[r - 1] + v[r] + v[r + 1] <= 0) continue;
        const double chord = chordLength(cosines[t], sines[t], r - side / 2.0, cols, rows);
        if (chord > least) peaks.push_back({static_cast<float>((v[r - 1] + v[r] + v[r + 1]) / chord), t, r});
      }
    }
  }
  // The starts come from the best voted few hundred; ties go to the lower
  // direction and row, as in the order voted.
  const size_t ranked = std::min<size_t>(peaks.size(), 1500);
  std::partial_sort(peaks.begin(), peaks.begin() + static_cast<std::ptrdiff_t>(ranked), peaks.end(),
                    [](const Peak& a, const Peak& b) {
                      if (a.share != b.share) return a.share > b.share;
                      return a.theta != b.theta ? a.theta < b.theta : a.r < b.r;
                    });
  peaks.resize(ranked);
  constexpr size_t kPeaks = 30;
  constexpr int kStepTheta = 1, kStepRow = 2, kClimbs = 4;
  std::vector<Peak> starts;
  for (const Peak& p : peaks) {
    bool apart = true;
    for (const Peak& o : starts)
      if (angleApart(p.theta, o.theta) < 4 && std::abs(p.r - o.r) <= 6) apart = false;
    if (!apart) continue;
    starts.push_back(p);
    if (starts.size() == kPeaks) break;
  }
  auto at = [&](int t) { return ((t % 360) + 360) % 360; };
  for (const Peak& p : starts) {
    int theta = p.theta, r = p.r;
    for (int climb = 0; climb < kClimbs; ++climb) {
      for (int k = -kStepTheta; k <= kStepTheta; ++k) scoreRows(at(theta + k), r - kStepRow, r + kStepRow);
      int bestTheta = theta, bestRow = r;
      float best = -1;
      for (int k = -kStepTheta; k <= kStepTheta; ++k)
        for (int q = std::max(0, r - kStepRow); q <= std::min(bins - 1, r + kStepRow); ++q) {
          const float v = shares[at(theta + k) * bins + q];
          if (v > best) best = v, bestTheta = at(theta + k), bestRow = q;
        }
      if (bestTheta == theta && bestRow == r) break;
      theta = bestTheta, r = bestRow;
    }
  }
  std::vector<Line> lines;
  for (int theta = 0; theta < 360; ++theta)
    for (int r = 0; r < bins; ++r) {
      const float v = shares[theta * bins + r];
      if (v < 0) continue;
      Line l;
      l.share = v;
      l.theta = theta;
      l.rho = r - side / 2.0;
      l.d = {cosines[theta], sines[theta]};
      l.n = {-sines[theta], cosines[theta]};
      l.p = cv::Point2d(cx, cy) + l.n * l.rho;
      lines.push_back(l);
    }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.share > b.share; });
  std::vector<Line> kept;
  for (const Line& l : lines) {
    bool apart = true;
    for (const Line& o : kept)
      if (angleApart(l.theta, o.theta) < 4 && std::abs(l.rho - o.rho) <= 6) apart = false;
    if (apart) kept.push_back(l);
    if (kept.size() == kLines) break;
  }

  auto near = [&](const std::optional<cv::Point2d>& p) {
    return p && p->x >= -0.1 * cols && p->x <= 1.1 * cols && p->y >= -0.1 * rows && p->y <= 1.1 * rows;
  };
  // Of three lines, the middle one meets both others near the frame; those
  // run on to where they leave the frame on its paper side.
  struct Choice {
    double score = -1;
    size_t middle = 0, other[2] = {0, 0};
    cv::Point2d corner[2], end[2];
  } best;
  const size_t count = kept.size();
  for (size_t a = 0; a < count; ++a)
    for (size_t b = a + 1; b < count; ++b)
      for (size_t c = b + 1; c < count; ++c) {
        const double score = kept[a].share + kept[b].share + kept[c].share;
        if (best.score >= 0 && score <= best.score) continue;
        const size_t three[3] = {a, b, c};
        for (size_t m : three) {
          size_t o[2], j = 0;
          for (size_t i : three)
            if (i != m) o[j++] = i;
          // A sheet's corners, seen at a slant, stay within 30 degrees of square.
          if (std::abs(angleApart(kept[m].theta, kept[o[0]].theta) - 90) > kSquareness ||
              std::abs(angleApart(kept[m].theta, kept[o[1]].theta) - 90) > kSquareness)
            continue;
          const std::optional<cv::Point2d> p0 = meet(kept[m], kept[o[0]]), p1 = meet(kept[m], kept[o[1]]);
          if (!near(p0) || !near(p1)) continue;
          const cv::Point2d corner[2] = {*p0, *p1};
          cv::Point2d end[2];
          bool ok = true;
          for (int e = 0; e < 2 && ok; ++e) {
            double farthest = -1;
            for (const cv::Point2d& q : exits(kept[o[e]], cols, rows)) {
              if ((q - corner[e]).dot(kept[m].n) <= 1) continue;
              const double dist = cv::norm(q - corner[e]);
              if (dist > farthest) farthest = dist, end[e] = q;
            }
            ok = farthest >= 0;
          }
          if (!ok) continue;
          const std::vector<cv::Point2f> quad = {cv::Point2f(corner[0]), cv::Point2f(end[0]), cv::Point2f(end[1]),
                                                 cv::Point2f(corner[1])};
          for (size_t i : three)
            for (const auto& q : quad)
              if ((cv::Point2d(q) - kept[i].p).dot(kept[i].n) < -3) ok = false;
          if (!ok || std::abs(cv::contourArea(quad)) < 0.2 * cols * rows || !cv::isContourConvex(quad)) continue;
          best.score = score;
          best.middle = m;
          best.other[0] = o[0], best.other[1] = o[1];
          for (int e = 0; e < 2; ++e) best.corner[e] = corner[e], best.end[e] = end[e];
        }
      }
  if (best.score < kLeastShares) return std::nullopt;

  // Each side line ends where its evidence does (a majority of the last
  // few pixels), not at the border: the fourth side may leave the frame's
  // corner outside the sheet.
  auto evidenceEnd = [&](const Line& l, cv::Point2d from, cv::Point2d towards) {
    const cv::Point2d d = (towards - from).dot(l.d) > 0 ? l.d : -l.d;
    std::vector<cv::Point2d> pts;
    const int steps = static_cast<int>(2 * diagonal);
    int last = -1;
    for (int t = 0; t < steps; ++t) {
      const cv::Point2d q = from + d * static_cast<double>(t);
      if (q.x >= 0 && q.x <= cols - 1 && q.y >= 0 && q.y <= rows - 1) last = t;
    }
    if (last < 0) return from;
    cv::Mat mapX(1, last + 1, CV_32F), mapY(1, last + 1, CV_32F);
    auto sampled = [&](const cv::Mat& image, double offset) {
      for (int t = 0; t <= last; ++t) {
        const cv::Point2d q = from + d * static_cast<double>(t) + l.n * offset;
        mapX.at<float>(t) = static_cast<float>(q.x);
        mapY.at<float>(t) = static_cast<float>(q.y);
      }
      cv::Mat out;
      cv::remap(image, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
      return out;
    };
    cv::Mat inside = cv::Mat::zeros(1, last + 1, CV_32F), outside = inside.clone(), texIn = inside.clone(),
            texOut = inside.clone();
    for (int o = 2; o < kToneBand + 2; ++o) inside += sampled(tone, o), outside += sampled(tone, -o);
    for (int o = 2; o < kTextureBand + 2; ++o) texIn += sampled(texture, o), texOut += sampled(texture, -o);
    inside /= kToneBand, outside /= kToneBand, texIn /= kTextureBand, texOut /= kTextureBand;
    constexpr int kWindow = 15;
    std::vector<int> sum(last + 2, 0);
    for (int t = 0; t <= last; ++t)
      sum[t + 1] = sum[t] + (inside.at<float>(t) - outside.at<float>(t) > kToneStep ||
                             texOut.at<float>(t) - texIn.at<float>(t) > kTextureStep);
    int end = -1;
    for (int t = 0; t <= last; ++t) {
      const int span = std::min(kWindow, t + 1);
      if (2 * (sum[t + 1] - sum[t + 1 - span]) >= span) end = t;
    }
    return end < 0 ? from : from + d * static_cast<double>(end);
  };
  std::vector<cv::Point2f> quad;
  quad.push_back(cv::Point2f(best.corner[0]));
  for (int e = 0; e < 2; ++e) quad.push_back(cv::Point2f(evidenceEnd(kept[best.other[e]], best.corner[e], best.end[e])));
  quad.push_back(cv::Point2f(best.corner[1]));
  std::vector<cv::Point2f> hull;
  cv::convexHull(quad, hull);
  if (hull.size() != 4) return std::nullopt;
  // The paper's own evidence: light, and smoother than the ground around
  // it (its print aside, no creases), where a table's rim in view or a
  // keyboard's bounds as long straight lines something darker or no
  // smoother than what lies beyond.
  std::vector<cv::Point> poly;
  for (const auto& q : hull) poly.emplace_back(cvRound(q.x), cvRound(q.y));
  cv::Mat inside = cv::Mat::zeros(rows, cols, CV_8U);
  cv::fillConvexPoly(inside, poly, 255);
  const double creasesInside = cv::mean(texture, inside)[0], creasesOutside = cv::mean(texture, ~inside)[0];
  if (!(creasesInside < kSmoother * creasesOutside) || cv::mean(tone, inside)[0] < kLightest ||
      cv::mean(tone, ~inside)[0] < kLightest)
    return std::nullopt;
  std::vector<cv::Point> work;
  const double toWork = 2 * toFrame * scale_;
  for (const auto& q : hull)
    work.push_back(roundClamp(cv::Point2f(static_cast<float>(q.x * toWork), static_cast<float>(q.y * toWork)),
                              grey_.cols, grey_.rows));
  if (!pageShaped(work, config_.max_corner_cosine + kSteepCosineAllowance)) return std::nullopt;
  return work;
}

}  // namespace rect_detail
}  // namespace folica
