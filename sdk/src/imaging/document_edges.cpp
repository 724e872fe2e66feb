/*
 * Removes thin dark strips that a crop left along the borders of a page image. For each side,
 * clean() looks inward from every border position, measures how deep the dark strip goes and which
 * paper colour follows, and paints the strip with that colour if enough positions agree. It reads
 * only the input and writes only to a copy, so repairing one side does not affect how the next is
 * measured. An empty result means that one side looks like a wide dark border instead; small or
 * unsupported images come back as plain copies.
 */
#include "imaging/document_edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace folica::document_edges {

namespace {

// Brightness, spread and contrast limits are in 8-bit grey levels, kRun and kWidthMargin in
// pixels, and kShare is a fraction of the positions along one side.
constexpr int kMinSide = 24;
constexpr int kPaperBrightness = 175;
constexpr int kNeutralSpread = 50;
constexpr int kEvidenceOuterContrast = 45;
constexpr int kEvidenceProbeContrast = 35;
constexpr int kBrightContrast = 22;
constexpr int kBorderContrast = 28;
constexpr int kPaperFloor = 160;
constexpr int kPaperLevelFloor = 172;
constexpr int kPaperLevelDrop = 12;
constexpr size_t kMinSamples = 5;
constexpr int kRun = 5;
constexpr double kShare = 0.7;
constexpr int kWidthMargin = 2;

enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

using Colour = std::array<double, 3>;

struct SideRepair {
  bool repaired = false;
  std::vector<int> widths;
  std::vector<Colour> colours;
};

// Reads the input through (position, depth) coordinates of one side.
class SideProbe {
 public:
  // Keeps references, so both images must outlive the probe. Depth 0 is the outermost pixel and
  // grows inward on each side, which lets clean() use one loop for all four.
  SideProbe(const cv::Mat& image, const cv::Mat& grey, Side side) : image_(image), grey_(grey), side_(side) {}

  int positions() const { return side_ == kLeft || side_ == kRight ? image_.rows : image_.cols; }

  cv::Point at(int i, int d) const {
    switch (side_) {
      case kLeft: return {d, i};
      case kRight: return {image_.cols - 1 - d, i};
      case kTop: return {i, d};
      default: return {i, image_.rows - 1 - d};
    }
  }
  int grey(int i, int d) const {
    const cv::Point p = at(i, d);
    return grey_.at<uint8_t>(p.y, p.x);
  }
  const uint8_t* pixel(int i, int d) const {
    const cv::Point p = at(i, d);
    return image_.ptr<uint8_t>(p.y) + static_cast<size_t>(p.x) * image_.channels();
  }
  bool neutral(int i, int d) const {
    // Grey images have no colour to compare, so each of their pixels counts as neutral.
    if (image_.channels() < 3) return true;
    const uint8_t* px = pixel(i, d);
    const int hi = std::max({px[0], px[1], px[2]});
    const int lo = std::min({px[0], px[1], px[2]});
    return hi - lo <= kNeutralSpread;
  }

 private:
  const cv::Mat& image_;
  const cv::Mat& grey_;
  Side side_;
};

uint8_t toByte(double v) {
  const double r = std::nearbyint(v);
  return static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
}

// Writes the paper colour into one output pixel; colour pages keep pixels
// that are not neutral (stamps, coloured marks) and their alpha.
void paint(cv::Mat& out, const cv::Mat& input, cv::Point p, const Colour& colour) {
  const int channels = input.channels();
  uint8_t* dst = out.ptr<uint8_t>(p.y) + static_cast<size_t>(p.x) * channels;
  if (channels == 1) {
    dst[0] = toByte(colour[0]);
    return;
  }
  // The colour test reads the input, not the output, so a pixel painted earlier for another side
  // is still judged by its original colour.
  const uint8_t* src = input.ptr<uint8_t>(p.y) + static_cast<size_t>(p.x) * channels;
  const int hi = std::max({src[0], src[1], src[2]});
  const int lo = std::min({src[0], src[1], src[2]});
  if (hi - lo > kNeutralSpread) return;
  for (int c = 0; c < 3; ++c) dst[c] = toByte(colour[c]);
}

// Upper median by partial ordering.
template <class T>
T upperMedian(std::vector<T>& values) {
  // Needs a non-empty vector and reorders it. For four values it returns the third smallest.
  auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

}  // namespace

cv::Mat clean(const cv::Mat& image) {
  cv::Mat out = image.clone();
  if (image.empty() || image.rows < kMinSide || image.cols < kMinSide) return out;
  const int channels = image.channels();
  if (channels != 1 && channels != 3 && channels != 4) return out;

  cv::Mat grey;
  if (channels == 3)
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  else if (channels == 4)
    cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY);
  else
    grey = image;

  const int shorter = std::min(image.rows, image.cols);
  // P is the deepest strip considered: 4 pixels for small images, 50 at a short side of 1000, at
  // most 80. The inner depth is then 108 for 1000 pixels, and the minimum side of 24 keeps it
  // inside the image even at P = 4.
  const int P = shorter < 80 ? 4 : std::min(shorter / 20, 80);
  const int innerDepth = 2 * P + 8;
  const int colourChannels = channels == 1 ? 1 : 3;

  std::array<SideRepair, 4> sides;
  std::array<std::vector<int>, 3> samples;

  for (int s = kLeft; s <= kBottom; ++s) {
    const SideProbe probe(image, grey, static_cast<Side>(s));
    const int n = probe.positions();
    SideRepair& repair = sides[s];
    repair.widths.assign(n, 0);
    repair.colours.assign(n, Colour{0, 0, 0});
    int evidence = 0;
    int measured = 0;

    for (int i = 0; i < n; ++i) {
      // A bright paper pixel deep inside behind a dark outer band that never
      // turns bright within the probe depth: the crop kept a wide border.
      const int g = probe.grey(i, innerDepth);
      // With g = 220, the outer pixel must be below 175 and the one at depth P below 185. The
      // position counts as evidence unless five neutral pixels in a row reach 198 on the way.
      if (g >= kPaperBrightness && probe.neutral(i, innerDepth) && probe.neutral(i, 0) &&
          probe.grey(i, 0) < g - kEvidenceOuterContrast && probe.grey(i, P) < g - kEvidenceProbeContrast) {
        int run = 0;
        bool brightRun = false;
        for (int d = 0; d <= P && !brightRun; ++d) {
          if (probe.neutral(i, d) && probe.grey(i, d) >= g - kBrightContrast) {
            brightRun = ++run >= kRun;
          } else {
            run = 0;
          }
        }
        if (!brightRun) ++evidence;
      }

      int m = kPaperFloor;
      for (int d = 1; d <= P + 8; ++d)
        if (probe.neutral(i, d)) m = std::max(m, probe.grey(i, d));
      // Paper is whatever comes within 12 levels of the brightest neutral pixel near the border,
      // so a maximum of 230 gives 218. The level does not drop below 160, which keeps a wholly
      // dark stretch from passing as paper.
      const int level = std::max(m, kPaperLevelFloor) - kPaperLevelDrop;

      for (auto& list : samples) list.clear();
      for (int d = 1; d <= P + 8; ++d) {
        if (!probe.neutral(i, d) || probe.grey(i, d) < level) continue;
        const uint8_t* px = probe.pixel(i, d);
        for (int c = 0; c < colourChannels; ++c) samples[c].push_back(px[c]);
      }
      if (samples[0].size() < kMinSamples) continue;

      Colour paper{0, 0, 0};
      for (int c = 0; c < colourChannels; ++c) paper[c] = upperMedian(samples[c]);
      // Pixels are in BGR order, so index 2 is red. The weights are those of the grey conversion,
      // which makes L comparable with probe.grey().
      const double L = colourChannels == 1 ? paper[0] : 0.299 * paper[2] + 0.587 * paper[1] + 0.114 * paper[0];
      // The border pixel must be at least 28 levels darker than the paper, otherwise this position
      // has no strip and its width stays 0.
      if (probe.grey(i, 0) > L - kBorderContrast) continue;

      int lastDark = -1;
      int bright = 0;
      // The strip ends at the last dark pixel before five bright neutral ones in a row. With L =
      // 220, dark means below 198: dark at depths 0 to 2 and bright at 3 to 7 gives a width of 3.
      // A coloured pixel that is not dark only restarts the run. The scan goes to P + 4 so that a
      // run starting at P can still complete.
      for (int d = 0; d <= P + 4; ++d) {
        const int gd = probe.grey(i, d);
        if (gd < L - kBrightContrast) {
          lastDark = d;
          bright = 0;
          if (d >= P) break;  // dark this deep: not a thin strip
        } else if (!probe.neutral(i, d)) {
          bright = 0;
        } else if (++bright == kRun) {
          repair.widths[i] = lastDark + 1;
          repair.colours[i] = paper;
          ++measured;
          break;
        }
      }
    }

    // Gives up on the whole image, including sides already painted, when 70% of the positions on
    // one side show a wide border.
    if (evidence >= kShare * n) return cv::Mat();
    if (measured < kShare * n) continue;

    repair.repaired = true;
    const int h = n < 300 ? 3 : std::min(n / 100, 15);
    std::vector<int> window;
    for (int i = 0; i < n; ++i) {
      if (repair.widths[i] <= 0) continue;
      const int from = std::max(i - h, 0);
      const int to = std::min(i + h + 1, n);
      // A copy of the neighbouring widths, since upperMedian reorders its argument. At 1000
      // positions it spans 10 on each side, and positions without a strip take part as zeros.
      window.assign(repair.widths.begin() + from, repair.widths.begin() + to);
      const int med = upperMedian(window);
      // A width may exceed its neighbourhood's median by 2 at most. Where the median is 3 and one
      // position measured 12, only 5 pixels are painted, so a dark mark touching the strip is not
      // wiped out to its full depth.
      const int w = std::min(repair.widths[i], med + kWidthMargin);
      for (int d = 0; d < w; ++d) paint(out, image, probe.at(i, d), repair.colours[i]);
    }
  }

  // Corner blocks where a repaired vertical side meets a repaired horizontal
  // one: the strips along each side stop short of the corner's full square.
  auto firstWidth = [](const SideRepair& side, bool fromEnd, int& index) {
    const int n = static_cast<int>(side.widths.size());
    for (int k = 0; k < n; ++k) {
      const int i = fromEnd ? n - 1 - k : k;
      if (side.widths[i] > 0) {
        index = i;
        return side.widths[i];
      }
    }
    return 0;
  };
  for (int v : {kLeft, kRight}) {
    for (int t : {kTop, kBottom}) {
      if (!sides[v].repaired || !sides[t].repaired) continue;
      int iv = 0, it = 0;
      // Takes the measured width nearest to the shared corner: vertical sides are searched from
      // their end for the bottom, horizontal sides from their end for the right.
      const int wv = firstWidth(sides[v], t == kBottom, iv);
      const int wt = firstWidth(sides[t], v == kRight, it);
      if (wv <= 0 || wt <= 0) continue;
      Colour colour;
      // The corner block is painted in the mean of the two paper colours found there. Grey images
      // use only the first component.
      for (int c = 0; c < 3; ++c) colour[c] = (sides[v].colours[iv][c] + sides[t].colours[it][c]) / 2.0;
      const int x0 = v == kLeft ? 0 : image.cols - wv;
      const int y0 = t == kTop ? 0 : image.rows - wt;
      for (int y = y0; y < y0 + wt; ++y)
        for (int x = x0; x < x0 + wv; ++x) paint(out, image, {x, y}, colour);
    }
  }
  return out;
}

}  // namespace folica::document_edges
