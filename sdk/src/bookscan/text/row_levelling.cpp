// Row levelling: the last text stage. The earlier stages judge each row by
// its spread about its own straight or cubic trend, so a row that is
// straight but runs uphill passes all of them. Where the page edges do not
// fix the perspective (a page that fills the frame) or the curl twists the
// page, the rows of a flattened page can still fan out by several percent.
// This stage measures the slope of every printed line, spreads it smoothly
// over the page and moves content vertically so that the lines run level.

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "bookscan/text/text_flatness.h"
#include "bookscan/text/text_lines.h"

namespace varnel::bookscan {

namespace {

// A line that runs steeper than this is a merge of two rows or text set at
// an angle on purpose, never a row to level.
constexpr double kSteepestRow = 0.20;
// Below this slope a row is level enough to be left alone.
constexpr double kLevelEnough = 0.01;
// A line bowed by more than this many character heights is two rows the
// measure joined (a staircase of short lines) or a row still curved; its
// straight fit says nothing about the slope of the print.
constexpr double kBentRow = 0.5;
// A change of slope no reader sees (a line 1600 px long rising by 4 px).
constexpr double kUnseenSlope = 0.25;  // percent
// Rows whose slope differs this much from their neighbours' are not part of
// the running text's slope field.
constexpr double kNeighbourDisagreement = 0.015;

double median(std::vector<double> v) { return flatnessQuantile(std::move(v), 0.5); }

// Median of a page's absolute line slopes (percent).
double medianTilt(const TextFlatness& f) {
  std::vector<double> tilts;
  for (const double s : f.slopes) tilts.push_back(std::abs(s));
  return median(std::move(tilts));
}

// The measured lines' length, summed along the page.
double rowLength(const TextFlatness& f) {
  double length = 0.0;
  for (const FlatnessLine& l : f.fits) length += l.right - l.left;
  return length;
}

// One measured line as evidence of the slope of the print around it.
struct SlopeLine {
  double left = 0.0, right = 0.0, y = 0.0, slope = 0.0;
  double logLength = 0.0;  // the longer the line, the more it counts
};

// How far the evidence of one line reaches: a few row spacings down the
// page and a few character widths beyond its ends, so that a curled corner
// turns the rows it curls and not the column beside it.
struct Reach {
  double y = 1.0, x = 1.0;
};

// Log-weight of `line` at (x, y): its length, its distance in height, and
// its distance across the page from the nearest of its ends (none along it).
double logWeight(const SlopeLine& line, double x, double y, const Reach& reach) {
  const double dy = (y - line.y) / reach.y;
  const double dx = (x < line.left ? line.left - x : x > line.right ? x - line.right : 0.0) / reach.x;
  return line.logLength - 0.5 * (dy * dy + dx * dx);
}

// The slope of the print at (x, y): the lines averaged by their weights.
// Weights are taken relative to the heaviest, so that a point far from all
// lines still follows the nearest ones rather than falling to nothing.
double slopeAt(const std::vector<SlopeLine>& lines, double x, double y, const Reach& reach) {
  double top = -1e300;
  for (const SlopeLine& l : lines) top = std::max(top, logWeight(l, x, y, reach));
  double sum = 0.0, weight = 0.0;
  for (const SlopeLine& l : lines) {
    const double w = std::exp(logWeight(l, x, y, reach) - top);
    sum += w * l.slope;
    weight += w;
  }
  return sum / weight;
}

// The lines that agree with the lines around them: each one's slope against
// the weighted median of its neighbours', so that a heading, a caption or a
// line the measure joined badly does not turn the rows around it. A line
// without neighbours stands on its own.
std::vector<SlopeLine> agreeingLines(const std::vector<SlopeLine>& lines, const Reach& reach) {
  std::vector<SlopeLine> kept;
  for (size_t i = 0; i < lines.size(); ++i) {
    const SlopeLine& line = lines[i];
    const double x = 0.5 * (line.left + line.right);
    std::vector<std::pair<double, double>> around;  // slope, weight
    double total = 0.0;
    for (size_t j = 0; j < lines.size(); ++j) {
      if (j == i) continue;
      const double w = std::exp(logWeight(lines[j], x, line.y, reach) - line.logLength);
      if (w < 0.05) continue;
      around.emplace_back(lines[j].slope, w);
      total += w;
    }
    if (total < 0.5) {
      kept.push_back(line);
      continue;
    }
    std::sort(around.begin(), around.end());
    double seen = 0.0, middle = around.back().first;
    for (const auto& [slope, w] : around) {
      seen += w;
      if (seen >= 0.5 * total) {
        middle = slope;
        break;
      }
    }
    if (std::abs(line.slope - middle) <= kNeighbourDisagreement) kept.push_back(line);
  }
  return kept;
}

// The vertical displacement (source y minus output y) that turns the rows
// level: along every output row, the slope of the print integrated from the
// middle of the page outwards, so that a row with one slope turns about the
// middle and a row whose end curls up is lowered there only. The page edges
// stay where they are: near them the displacement is held within a share of
// the distance to the edge, which keeps neighbouring rows in order however
// steep the rows ran; a row that reaches into a margin is levelled in part
// there.
struct LevellingField {
  static constexpr int kNodes = 65;  // across the page
  static constexpr int kStep = 4;    // output rows between computed rows
  cv::Mat shift;                     // CV_64F, one row per kStep output rows, kNodes columns
  std::vector<double> reachY;        // per output row: how far content may move
  std::vector<double> reachX;        // per output column: how far content may move
  double strength = 1.0, nodeGap = 1.0;
  double at(int x, int y) const {
    const double gy = static_cast<double>(y) / kStep, gx = x / nodeGap;
    const int r0 = std::min(static_cast<int>(gy), shift.rows - 1), r1 = std::min(r0 + 1, shift.rows - 1);
    const int c0 = std::min(static_cast<int>(gx), kNodes - 1), c1 = std::min(c0 + 1, kNodes - 1);
    const double fy = std::min(gy - r0, 1.0), fx = std::min(gx - c0, 1.0);
    const double* a = shift.ptr<double>(r0);
    const double* b = shift.ptr<double>(r1);
    const double d =
        strength * ((1 - fy) * ((1 - fx) * a[c0] + fx * a[c1]) + fy * ((1 - fx) * b[c0] + fx * b[c1]));
    return d * softLimit(std::abs(d), reachY[static_cast<size_t>(y)]) * softLimit(std::abs(d), reachX[static_cast<size_t>(x)]);
  }
  // The factor that holds a displacement `d` within `reach`: 1 while d is
  // well inside it, bending smoothly onto it (a hard clamp would kink every
  // row where it starts to act).
  static double softLimit(double d, double reach) {
    if (reach <= 0.0) return 0.0;
    const double r = d / reach;
    return 1.0 / std::sqrt(std::sqrt(1.0 + r * r * r * r));
  }
};

// Share of the distance to the top or bottom edge that content may move:
// below one half, the spacing of rows near the edge never falls below half.
constexpr double kEdgeReachY = 0.45;
// The same towards the left and right edges, where moving content
// vertically only slants it.
constexpr double kEdgeReachX = 1.0;

LevellingField levellingField(const std::vector<SlopeLine>& lines, const Reach& reach, int W, int H) {
  LevellingField f;
  const int N = LevellingField::kNodes, mid = N / 2;
  f.nodeGap = (W - 1.0) / (N - 1);
  const double top = lines.front().y, bottom = lines.back().y;
  f.shift.create((H - 1) / LevellingField::kStep + 2, N, CV_64F);
  std::vector<double> slope(static_cast<size_t>(N));
  for (int r = 0; r < f.shift.rows; ++r) {
    // Beyond the first and the last line the rows keep their slope.
    const double y = std::clamp(static_cast<double>(r * LevellingField::kStep), top, bottom);
    for (int k = 0; k < N; ++k) slope[static_cast<size_t>(k)] = slopeAt(lines, k * f.nodeGap, y, reach);
    double* out = f.shift.ptr<double>(r);
    out[mid] = 0.0;
    for (int k = mid + 1; k < N; ++k)
      out[k] = out[k - 1] + 0.5 * (slope[static_cast<size_t>(k - 1)] + slope[static_cast<size_t>(k)]) * f.nodeGap;
    for (int k = mid - 1; k >= 0; --k)
      out[k] = out[k + 1] - 0.5 * (slope[static_cast<size_t>(k + 1)] + slope[static_cast<size_t>(k)]) * f.nodeGap;
  }
  f.reachY.resize(static_cast<size_t>(H));
  for (int y = 0; y < H; ++y) f.reachY[static_cast<size_t>(y)] = kEdgeReachY * std::min(y, H - 1 - y);
  f.reachX.resize(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) f.reachX[static_cast<size_t>(x)] = kEdgeReachX * std::min(x, W - 1 - x);
  return f;
}

// The field sampled every few pixels down and across the page (and on the
// last row and column): what the checks and the audit below read, at a
// sixteenth of the cost of the field at every pixel.
struct SampledField {
  static constexpr int kStep = 4;
  cv::Mat shift;  // CV_32F
  int width = 0, height = 0;
  int coordinate(int k, int size) const { return std::min(k * kStep, size - 1); }
};

SampledField sampleField(const LevellingField& f, int W, int H) {
  SampledField s;
  s.width = W;
  s.height = H;
  s.shift.create((H - 1) / SampledField::kStep + 2, (W - 1) / SampledField::kStep + 2, CV_32F);
  for (int r = 0; r < s.shift.rows; ++r) {
    float* out = s.shift.ptr<float>(r);
    const int y = s.coordinate(r, H);
    for (int c = 0; c < s.shift.cols; ++c) out[c] = static_cast<float>(f.at(s.coordinate(c, W), y));
  }
  return s;
}

// False where the field would fold or crush content: down every column the
// source rows read by the output rows must stay in order and keep at least
// half and at most twice their spacing.
bool fieldKeepsOrder(const SampledField& s) {
  for (int r = 0; r + 1 < s.shift.rows; ++r) {
    const int gap = s.coordinate(r + 1, s.height) - s.coordinate(r, s.height);
    if (gap <= 0) continue;
    const float* a = s.shift.ptr<float>(r);
    const float* b = s.shift.ptr<float>(r + 1);
    for (int c = 0; c < s.shift.cols; ++c) {
      const double step = 1.0 + (b[c] - a[c]) / gap;
      if (step < 0.5 || step > 2.0) return false;
    }
  }
  return true;
}

cv::Mat levelledRender(const cv::Mat& page, const SampledField& s) {
  const int W = page.cols, H = page.rows;
  constexpr double inv = 1.0 / SampledField::kStep;
  std::vector<int> c0(static_cast<size_t>(W));
  std::vector<float> fx(static_cast<size_t>(W));
  for (int x = 0; x < W; ++x) {
    c0[static_cast<size_t>(x)] = std::min(x / SampledField::kStep, s.shift.cols - 2);
    fx[static_cast<size_t>(x)] = static_cast<float>(std::min(x * inv - c0[static_cast<size_t>(x)], 1.0));
  }
  cv::Mat mapX(H, W, CV_32F), mapY(H, W, CV_32F);
  for (int y = 0; y < H; ++y) {
    const int r0 = std::min(y / SampledField::kStep, s.shift.rows - 2);
    const float fy = static_cast<float>(std::min(y * inv - r0, 1.0));
    const float* a = s.shift.ptr<float>(r0);
    const float* b = s.shift.ptr<float>(r0 + 1);
    float* mx = mapX.ptr<float>(y);
    float* my = mapY.ptr<float>(y);
    for (int x = 0; x < W; ++x) {
      const int c = c0[static_cast<size_t>(x)];
      const float t = fx[static_cast<size_t>(x)];
      const float top = a[c] + t * (a[c + 1] - a[c]), bottom = b[c] + t * (b[c + 1] - b[c]);
      mx[x] = static_cast<float>(x);
      my[x] = static_cast<float>(y) + top + fy * (bottom - top);
    }
  }
  cv::Mat out;
  cv::remap(page, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

cv::Mat levellingMesh(const LevellingField& f, int W, int H) {
  cv::Mat mesh(321, 65, CV_32FC2);
  for (int i = 0; i <= 320; ++i) {
    const int y = static_cast<int>(std::lround(i * (H - 1) / 320.0));
    for (int j = 0; j <= 64; ++j) {
      const int x = static_cast<int>(std::lround(j * (W - 1) / 64.0));
      const bool edge = i == 0 || i == 320 || j == 0 || j == 64;
      const double source = edge ? y : std::clamp(y + f.at(x, y), 0.0, H - 1.0);
      mesh.at<cv::Vec2f>(i, j) = cv::Vec2f(static_cast<float>(j / 32.0 - 1.0),
                                           static_cast<float>(edge ? i / 160.0 - 1.0 : 2.0 * source / (H - 1) - 1.0));
    }
  }
  return mesh;
}

std::string percent(double v) { return cv::format("%.2f%%", 100.0 * v); }

}  // namespace

TextLineRefinement levelTextRows(const cv::Mat& page) {
  TextLineRefinement out;
  out.status = "row-levelling";
  const auto decline = [&out](const std::string& why) {
    out.note = "row levelling declined: " + why;
    return out;
  };
  if (page.empty() || page.cols < 200 || page.rows < 200) return decline("page render too small");
  const int W = page.cols, H = page.rows;
  const TextFlatness before = measureTextFlatness(page);
  std::vector<SlopeLine> usable;
  std::vector<double> gaps;
  for (size_t i = 0; i < before.fits.size(); ++i) {
    const FlatnessLine& l = before.fits[i];
    if (l.right - l.left >= 0.15 * W && std::abs(l.slope) <= kSteepestRow && before.bows[i] <= kBentRow)
      usable.push_back({l.left, l.right, l.centreY + l.slope * (0.5 * (l.left + l.right) - 0.5 * (W - 1)), l.slope,
                        std::log(l.right - l.left)});
  }
  out.rows = static_cast<int32_t>(usable.size());
  if (usable.size() < 6) return decline("fewer than six long text lines");
  std::sort(usable.begin(), usable.end(), [](const SlopeLine& a, const SlopeLine& b) { return a.y < b.y; });
  for (size_t i = 1; i < usable.size(); ++i)
    if (usable[i].y - usable[i - 1].y > 0.5 * before.charHeight) gaps.push_back(usable[i].y - usable[i - 1].y);
  Reach reach;
  reach.y = std::max(2.0 * (gaps.empty() ? before.charHeight : median(gaps)), H / 40.0);
  reach.x = 0.06 * W;
  const std::vector<SlopeLine> lines = agreeingLines(usable, reach);
  out.rows2 = static_cast<int32_t>(lines.size());
  if (lines.size() < 6 || lines.size() < 0.6 * static_cast<double>(usable.size()))
    return decline("the lines' slopes do not agree from row to row");
  double steepest = 0.0;
  for (const SlopeLine& l : lines)
    steepest = std::max(steepest, std::abs(slopeAt(lines, 0.5 * (l.left + l.right), l.y, reach)));
  if (steepest < kLevelEnough) return decline("rows level within " + percent(kLevelEnough));
  LevellingField field = levellingField(lines, reach, W, H);
  const double tiltBefore = before.tiltP90, medianBefore = medianTilt(before);
  out.medianBefore = medianBefore;
  out.p90Before = tiltBefore;
  std::string last = "the field would fold the margins";
  // A field that would fold the margins at full strength may still level
  // most of the tilt at less.
  for (const double strength : {1.0, 0.75, 0.5}) {
    field.strength = strength;
    const SampledField sampled = sampleField(field, W, H);
    if (!fieldKeepsOrder(sampled)) continue;
    const TextFlatness after = measureTextFlatness(levelledRender(page, sampled));
    const double medianAfter = medianTilt(after);
    // A line the measure no longer finds was torn or merged with its
    // neighbour by the field: the text around it is worse, however level.
    // Fewer lines as long in all are pieces of steep rows (light print
    // broken at its word gaps) joined again as the rows run level.
    if (after.lines < before.lines - std::max(1.0, 0.05 * before.lines) && rowLength(after) < rowLength(before)) {
      last = "levelled rows are no longer found";
      continue;
    }
    if (after.p90 > before.p90 + 0.05) {
      last = "levelling would bow the rows";
      continue;
    }
    // Most rows clearly more level, or the most tilted ones where only part
    // of the page ran uphill; and neither measure worse.
    const bool mostLevelled = medianAfter <= 0.6 * medianBefore && medianAfter <= medianBefore - 0.3;
    const bool steepestLevelled = after.tiltP90 <= 0.7 * tiltBefore && after.tiltP90 <= tiltBefore - 0.5;
    if (!(mostLevelled || steepestLevelled) || after.tiltP90 > tiltBefore || medianAfter > medianBefore + kUnseenSlope) {
      // Less of the same field levels less: a field that gains too little
      // at this strength gains less at any lower one.
      return decline("tilt " + cv::format("%.2f%% -> %.2f%%", tiltBefore, after.tiltP90) + " is not enough gain");
    }
    double displacement = 0.0;
    cv::minMaxLoc(cv::abs(sampled.shift), nullptr, &displacement);
    out.applied = true;
    out.mesh = levellingMesh(field, W, H);
    out.medianAfter = medianAfter;
    out.p90After = after.tiltP90;
    out.displacement = displacement * 1000.0 / W;
    out.correctedRows = static_cast<int32_t>(lines.size());
    out.note = cv::format("row levelling: 90th-percentile line slope %.2f%% -> %.2f%% over %d lines, strength %.2f",
                          tiltBefore, after.tiltP90, before.lines, strength);
    return out;
  }
  return decline(last);
}

}  // namespace varnel::bookscan
