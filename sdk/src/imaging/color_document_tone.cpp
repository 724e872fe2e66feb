#include "imaging/color_document_tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "imaging/banded_filter.h"

namespace folica::document_tone {

namespace {

struct GrayFields {
  cv::Mat darkness;  // CV_32F
  cv::Mat peak;      // CV_32F
  cv::Mat detail;    // CV_32F
  cv::Mat seeds;     // CV_8U
  ~GrayFields() {
    seeds.release();
    detail.release();
    peak.release();
    darkness.release();
  }
};

// From this shorter side on, the paper level is blurred at half size.
constexpr int kHalvedPaperFrom = 400;

bool sameGrayPair(const cv::Mat& gray, const cv::Mat& coverage) {
  return gray.type() == CV_8UC1 && coverage.type() == CV_8UC1 && !gray.empty() &&
         gray.size() == coverage.size();
}

}  // namespace

cv::Mat normalizePaper(const cv::Mat& gray, const cv::Mat& coverage) {
  if (!sameGrayPair(gray, coverage)) {
    throw std::invalid_argument("Invalid paper normalization inputs");
  }
  cv::Mat closed;
  banded::close(gray, closed, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(51, 51)));
  cv::Mat closedF;
  banded::convertTo(closed, closedF, CV_32F);
  cv::Mat background;
  if (std::min(gray.rows, gray.cols) >= kHalvedPaperFrom) {
    // The paper level is so smooth a surface that it is blurred at half
    // size, with the blur halved, and read back by linear interpolation:
    // the same level within a grey level, for an eighth of the work. At
    // full size this blur alone would take more than a third of the black
    // and white of a 12 MP page.
    cv::Mat half, blurred;
    banded::resizeArea(closedF, half, cv::Size((gray.cols + 1) / 2, (gray.rows + 1) / 2));
    closedF.release();
    banded::gaussianBlur(half, blurred, cv::Size(0, 0), 9.0);
    cv::resize(blurred, background, gray.size(), 0, 0, cv::INTER_LINEAR);
  } else {
    banded::gaussianBlur(closedF, background, cv::Size(0, 0), 18.0);
  }

  cv::Mat out(gray.size(), CV_8UC1);
  banded::forEachRowBand(gray.rows, [&](int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const uchar* g = gray.ptr<uchar>(y);
    const uchar* c = coverage.ptr<uchar>(y);
    const float* b = background.ptr<float>(y);
    uchar* o = out.ptr<uchar>(y);
    for (int x = 0; x < gray.cols; ++x) {
      if (c[x] < 250) {
        o[x] = 255;
        continue;
      }
      const float v = static_cast<float>(g[x]) * 245.0f / std::max(b[x], 1.0f);
      o[x] = cv::saturate_cast<uchar>(v);
    }
  }
  });
  return out;
}

cv::Mat cleanReadingGray(const cv::Mat& gray, const cv::Mat& coverage) {
  if (!sameGrayPair(gray, coverage)) {
    throw std::invalid_argument("Invalid clean-tone inputs");
  }
  const int rows = gray.rows;
  const int cols = gray.cols;

  cv::Mat masked(gray.size(), CV_8UC1);
  banded::forEachRowBand(rows, [&](int y0, int y1) {
    cv::Mat band = masked.rowRange(y0, y1);
    band.setTo(255);
    gray.rowRange(y0, y1).copyTo(band, coverage.rowRange(y0, y1));
  });
  cv::Mat closed;
  banded::close(masked, closed, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(17, 17)));
  cv::Mat closedF;
  banded::convertTo(closed, closedF, CV_32F);
  cv::Mat background;
  banded::gaussianBlur(closedF, background, cv::Size(0, 0), 2.0);

  GrayFields f;
  cv::Mat grayF;
  banded::convertTo(gray, grayF, CV_32F);
  f.darkness.create(gray.size(), CV_32F);
  banded::forEachRowBand(rows, [&](int y0, int y1) {
    cv::Mat d = f.darkness.rowRange(y0, y1);
    cv::subtract(background.rowRange(y0, y1), grayF.rowRange(y0, y1), d);
    cv::max(d, 0.0f, d);
    d.setTo(0.0f, coverage.rowRange(y0, y1) == 0);
  });
  banded::dilate(f.darkness, f.peak, cv::Mat::ones(11, 11, CV_8U));
  cv::Mat blurred;
  banded::gaussianBlur(grayF, blurred, cv::Size(0, 0), 0.9);
  f.detail.create(gray.size(), CV_32F);
  banded::forEachRowBand(rows, [&](int y0, int y1) {
    cv::Mat t = f.detail.rowRange(y0, y1);
    cv::subtract(grayF.rowRange(y0, y1), blurred.rowRange(y0, y1), t);
    cv::max(t, -35.0f, t);
    cv::min(t, 35.0f, t);
  });

  f.seeds = banded::zeros(gray.size(), CV_8UC1);
  banded::forEachRowBand(rows, [&](int y0, int y1) {
  for (int y = y0; y < y1; ++y) {
    const uchar* c = coverage.ptr<uchar>(y);
    const float* d = f.darkness.ptr<float>(y);
    const float* p = f.peak.ptr<float>(y);
    const float* t = f.detail.ptr<float>(y);
    uchar* s = f.seeds.ptr<uchar>(y);
    for (int x = 0; x < cols; ++x) {
      if (c[x] != 0 && p[x] >= 55.0f && d[x] - 0.65f * t[x] >= std::max(0.44f * p[x], 31.0f)) {
        s[x] = 255;
      }
    }
  }
  });

  constexpr int kPad = 4;
  cv::Mat pg;
  cv::copyMakeBorder(gray, pg, kPad, kPad, kPad, kPad, cv::BORDER_REFLECT);
  cv::Mat ps;
  cv::copyMakeBorder(f.seeds, ps, kPad, kPad, kPad, kPad, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::Mat two = banded::zeros(gray.size(), CV_8UC1);
  cv::Mat three = banded::zeros(gray.size(), CV_8UC1);
  cv::Mat bridge = banded::zeros(gray.size(), CV_8UC1);
  cv::Mat contrast = banded::zeros(gray.size(), CV_16SC1);

  const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
  for (const auto& dir : dirs) {
    const int a = dir[0];
    const int b = dir[1];
    cv::Mat stroke = banded::zeros(pg.size(), CV_8UC1);
    // Row pointers of the padded planes; offsets along x stay in-row. Each
    // row writes only its own output rows, so bands run side by side.
    banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int py = y + kPad;
      const uchar* g0 = pg.ptr<uchar>(py) + kPad;
      const uchar* n1 = pg.ptr<uchar>(py + a) + kPad - b;
      const uchar* n2 = pg.ptr<uchar>(py - a) + kPad + b;
      const uchar* f1 = pg.ptr<uchar>(py + 2 * a) + kPad - 2 * b;
      const uchar* f2 = pg.ptr<uchar>(py - 2 * a) + kPad + 2 * b;
      const uchar* s1 = ps.ptr<uchar>(py + b) + kPad + a;
      const uchar* s2 = ps.ptr<uchar>(py - b) + kPad - a;
      const uchar* c = coverage.ptr<uchar>(y);
      const float* d = f.darkness.ptr<float>(y);
      int16_t* k = contrast.ptr<int16_t>(y);
      uchar* st = stroke.ptr<uchar>(py) + kPad;
      uchar* br = bridge.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        const int nearV = std::min<int>(n1[x], n2[x]) - g0[x];
        const int farV = std::min<int>(f1[x], f2[x]) - g0[x];
        k[x] = static_cast<int16_t>(std::max<int>(k[x], farV));
        if (c[x] == 0) continue;
        if (farV >= 11 && nearV >= 3) st[x] = 1;
        if (s1[x] != 0 && s2[x] != 0 && farV >= 8 && nearV >= -1 && d[x] >= 19.0f) br[x] = 255;
      }
    }
    });
    banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int py = y + kPad;
      const uchar* st = stroke.ptr<uchar>(py) + kPad;
      const uchar* a1 = stroke.ptr<uchar>(py + b) + kPad + a;
      const uchar* a2 = stroke.ptr<uchar>(py - b) + kPad - a;
      const uchar* a3 = stroke.ptr<uchar>(py + 2 * b) + kPad + 2 * a;
      const uchar* a4 = stroke.ptr<uchar>(py - 2 * b) + kPad - 2 * a;
      const uchar* g0 = pg.ptr<uchar>(py) + kPad;
      const uchar* n1 = pg.ptr<uchar>(py + a) + kPad - b;
      const uchar* n2 = pg.ptr<uchar>(py - a) + kPad + b;
      const uchar* f1 = pg.ptr<uchar>(py + 2 * a) + kPad - 2 * b;
      const uchar* f2 = pg.ptr<uchar>(py - 2 * a) + kPad + 2 * b;
      uchar* tw = two.ptr<uchar>(y);
      uchar* th = three.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (st[x] != 1) continue;
        const int n = a1[x] + a2[x] + a3[x] + a4[x];
        if (n >= 2) tw[x] = 255;
        if (n >= 3) {
          const int nearV = std::min<int>(n1[x], n2[x]) - g0[x];
          const int farV = std::min<int>(f1[x], f2[x]) - g0[x];
          if (farV >= 16 && nearV >= 5) th[x] = 255;
        }
      }
    }
    });
  }

  cv::Mat seedZone;
  banded::dilate(f.seeds, seedZone, cv::Mat::ones(9, 9, CV_8U));

  cv::Mat out(gray.size(), CV_8UC1, cv::Scalar(255));
  cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      const uchar* c = coverage.ptr<uchar>(y);
      const float* d = f.darkness.ptr<float>(y);
      const float* p = f.peak.ptr<float>(y);
      const float* t = f.detail.ptr<float>(y);
      const uchar* br = bridge.ptr<uchar>(y);
      const uchar* th = three.ptr<uchar>(y);
      const uchar* tw = two.ptr<uchar>(y);
      const uchar* sz = seedZone.ptr<uchar>(y);
      const int16_t* k = contrast.ptr<int16_t>(y);
      uchar* o = out.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (c[x] == 0) continue;
        const float dv = d[x];
        float tv = std::clamp((dv - 11.0f) / 46.0f, 0.0f, 1.0f);
        const bool ink = br[x] != 0 ||
                         (th[x] != 0 && dv >= 19.0f && static_cast<float>(k[x]) >= 0.5f * dv) ||
                         (tw[x] != 0 && dv >= std::max(0.15f * p[x], 15.0f) && sz[x] != 0);
        if (ink) tv = std::max(tv, 0.63f);
        float v = 255.0f - dv * (1.05f * tv + 0.28f) + 0.27f * t[x];
        v = std::clamp(v, 0.0f, 255.0f);
        o[x] = static_cast<uchar>(v);
      }
    }
  });
  return out;
}

cv::Mat standardBinary(const cv::Mat& cleanGray) {
  if (cleanGray.empty() || cleanGray.type() != CV_8UC1) {
    throw std::invalid_argument("Standard binary requires clean GRAY8 pixels");
  }
  cv::Mat out;
  cv::threshold(cleanGray, out, 174, 255, cv::THRESH_BINARY);
  return out;
}

namespace {

// A reader still sees print a few levels darker than the paper around it;
// the standard threshold needs about 60 levels on the normalised page.
constexpr float kLeastVisibleDarkness = 4.0f;
// Noise of the paper, in robust deviations, that a visible mark must clear.
constexpr float kNoiseDeviations = 4.0f;
// Strong strokes at least this dark are what the standard threshold renders;
// a page holding them keeps the standard binary page.
constexpr float kStandardPrint = 70.0f;
// The darkness the print's strong strokes are raised to on a faint page, and
// the largest factor that still raises print rather than the paper's grain.
constexpr float kRaisedPrint = 130.0f;
constexpr float kMaxGain = 9.0f;
// The standard page has lost the print when less than this share of the
// print's dark cores is black in it (well-lit pages keep well over a third,
// even photographed on a textured desk).
constexpr double kKeptShare = 0.25;
// Unlike the standard threshold, an adaptive one keeps a part of faint print
// long before its page is blank: on a dim page a third of the print's cores
// and few whole glyphs, where well-lit book photos keep over a half.
constexpr double kAdaptiveKeptShare = 0.45;
// A raised page is used when it keeps this share of the cores and at most
// this share of its black lies away from any visible print.
constexpr double kRaisedKeptShare = 0.6;
constexpr double kStraySpeckShare = 0.3;

constexpr int kBins = 1024;  // quarter levels of darkness
int binOf(float v) { return std::clamp(static_cast<int>(v * 4.0f), 0, kBins - 1); }
float levelOf(int bin) { return (static_cast<float>(bin) + 0.5f) / 4.0f; }

// The value below which `share` of the counted samples lie.
float quantile(const std::array<int64_t, kBins>& histogram, int64_t total, double share) {
  const auto target = static_cast<int64_t>(std::ceil(share * static_cast<double>(total)));
  int64_t seen = 0;
  for (int i = 0; i < kBins; ++i) {
    seen += histogram[static_cast<size_t>(i)];
    if (seen >= std::max<int64_t>(target, 1)) return levelOf(i);
  }
  return levelOf(kBins - 1);
}

// Where the visible print lies, measured at half size: the area reduction
// averages away most of the sensor noise while strokes stay a pixel wide.
struct VisiblePrint {
  cv::Mat mask;  // 255 on visible print, half size
  cv::Mat core;  // 255 on the print's darker half, where a binary page must be black
  int64_t pixels = 0;
  int64_t corePixels = 0;
  float level = 0.0f;  // 90th percentile of the print's darkness above the paper's
  float grain = 0.0f;  // robust deviation of the paper's darkness, pixel by pixel
  bool usable = false;
};

// Median and robust deviation of the darkness over the firm page (negative
// darkness marks pixels off the page).
struct Spread {
  float median = 0.0f;
  float deviation = 0.0f;
};

Spread spreadOf(const cv::Mat& darkness) {
  std::array<int64_t, kBins> histogram{};
  int64_t firm = 0;
  for (int y = 0; y < darkness.rows; ++y) {
    const float* d = darkness.ptr<float>(y);
    for (int x = 0; x < darkness.cols; ++x) {
      if (d[x] < 0.0f) continue;
      ++histogram[static_cast<size_t>(binOf(d[x]))];
      ++firm;
    }
  }
  Spread spread;
  if (firm == 0) return spread;
  spread.median = quantile(histogram, firm, 0.5);
  std::array<int64_t, kBins> deviations{};
  for (int y = 0; y < darkness.rows; ++y) {
    const float* d = darkness.ptr<float>(y);
    for (int x = 0; x < darkness.cols; ++x) {
      if (d[x] >= 0.0f) ++deviations[static_cast<size_t>(binOf(std::abs(d[x] - spread.median)))];
    }
  }
  spread.deviation = 1.4826f * quantile(deviations, firm, 0.5);
  return spread;
}

VisiblePrint findVisiblePrint(const cv::Mat& normalised, const cv::Mat& coverage) {
  VisiblePrint print;
  const cv::Size half((normalised.cols + 1) / 2, (normalised.rows + 1) / 2);
  if (half.width < 16 || half.height < 16) return print;
  cv::Mat small, smallCoverage;
  banded::resizeArea(normalised, small, half);
  banded::resizeArea(coverage, smallCoverage, half);
  cv::Mat closed;
  banded::close(small, closed, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(9, 9)));
  cv::Mat closedF, paper;
  banded::convertTo(closed, closedF, CV_32F);
  banded::gaussianBlur(closedF, paper, cv::Size(0, 0), 1.0);

  cv::Mat darkness(half, CV_32F);
  int64_t firm = 0;
  for (int y = 0; y < half.height; ++y) {
    const uchar* g = small.ptr<uchar>(y);
    const uchar* c = smallCoverage.ptr<uchar>(y);
    const float* b = paper.ptr<float>(y);
    float* d = darkness.ptr<float>(y);
    for (int x = 0; x < half.width; ++x) {
      d[x] = c[x] >= 250 ? std::max(b[x] - static_cast<float>(g[x]), 0.0f) : -1.0f;
      firm += d[x] >= 0.0f;
    }
  }
  if (firm == 0) return print;
  // Most of a page is paper, so the median and the median deviation of the
  // darkness describe the paper's grain whatever the print covers. A reader
  // sees a stroke along its length, not pixel by pixel: where print lies is
  // judged over a small neighbourhood, which averages the grain away.
  cv::Mat smoothed;
  banded::gaussianBlur(darkness, smoothed, cv::Size(0, 0), 1.5);
  smoothed.setTo(-1.0f, darkness < 0.0f);
  const Spread grain = spreadOf(darkness);
  const Spread field = spreadOf(smoothed);
  const float visible =
      field.median + std::max(kNoiseDeviations * field.deviation, kLeastVisibleDarkness);

  print.mask = cv::Mat::zeros(half, CV_8UC1);
  std::array<int64_t, kBins> printHistogram{};
  for (int y = 0; y < half.height; ++y) {
    const float* d = darkness.ptr<float>(y);
    const float* s = smoothed.ptr<float>(y);
    uchar* m = print.mask.ptr<uchar>(y);
    for (int x = 0; x < half.width; ++x) {
      if (s[x] < visible) continue;
      m[x] = 255;
      ++printHistogram[static_cast<size_t>(binOf(std::max(d[x] - grain.median, 0.0f)))];
      ++print.pixels;
    }
  }
  // A few stray marks are no print to keep.
  print.usable = print.pixels >= std::max<int64_t>(40, firm / 2000);
  if (!print.usable) return print;
  print.level = quantile(printHistogram, print.pixels, 0.9);
  print.grain = grain.deviation;
  print.core = cv::Mat::zeros(half, CV_8UC1);
  const float coreLevel = grain.median + 0.5f * print.level;
  for (int y = 0; y < half.height; ++y) {
    const float* d = darkness.ptr<float>(y);
    const uchar* m = print.mask.ptr<uchar>(y);
    uchar* k = print.core.ptr<uchar>(y);
    for (int x = 0; x < half.width; ++x) {
      if (m[x] != 0 && d[x] >= coreLevel) {
        k[x] = 255;
        ++print.corePixels;
      }
    }
  }
  print.usable = print.corePixels > 0;
  return print;
}

// Black pixels of a binary page at half size, grown by `grow` pixels.
cv::Mat halfBlack(const cv::Mat& binary, cv::Size half, int grow) {
  cv::Mat small;
  banded::resizeArea(binary, small, half);
  cv::Mat black = small < 255;
  if (grow > 0) {
    cv::Mat grown;
    banded::dilate(black, grown, cv::Mat::ones(2 * grow + 1, 2 * grow + 1, CV_8U));
    return grown;
  }
  return black;
}

double keptShare(const VisiblePrint& print, const cv::Mat& binary) {
  const cv::Mat black = halfBlack(binary, print.core.size(), 0);
  return 1.0 - static_cast<double>(banded::countSetOnlyInFirst(print.core, black)) /
                   static_cast<double>(print.corePixels);
}

// Share of the page's black that lies away from every visible mark.
double straySpeckShare(const VisiblePrint& print, const cv::Mat& binary) {
  const cv::Mat black = halfBlack(binary, print.mask.size(), 0);
  const int64_t total = cv::countNonZero(black);
  if (total == 0) return 0.0;
  cv::Mat nearPrint;
  banded::dilate(print.mask, nearPrint, cv::Mat::ones(5, 5, CV_8U));
  return static_cast<double>(banded::countSetOnlyInFirst(black, nearPrint)) / static_cast<double>(total);
}

// The normalised page with the print's darkness against its local paper
// multiplied by `gain`; a light blur first keeps the grain from being raised
// with it.
cv::Mat raisePrint(const cv::Mat& normalised, const cv::Mat& coverage, float gain, float grain) {
  cv::Mat smooth;
  banded::gaussianBlur(normalised, smooth, cv::Size(0, 0), std::clamp(0.25f * grain, 1.0f, 2.0f));
  cv::Mat closed;
  banded::close(smooth, closed, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(17, 17)));
  cv::Mat closedF, paper;
  banded::convertTo(closed, closedF, CV_32F);
  banded::gaussianBlur(closedF, paper, cv::Size(0, 0), 2.0);
  cv::Mat out(normalised.size(), CV_8UC1);
  banded::forEachRowBand(normalised.rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* g = smooth.ptr<uchar>(y);
      const uchar* c = coverage.ptr<uchar>(y);
      const float* b = paper.ptr<float>(y);
      uchar* o = out.ptr<uchar>(y);
      for (int x = 0; x < normalised.cols; ++x) {
        const float d = std::max(b[x] - static_cast<float>(g[x]), 0.0f);
        o[x] = c[x] < 250 ? 255 : cv::saturate_cast<uchar>(245.0f - gain * d);
      }
    }
  });
  return out;
}

}  // namespace

namespace {
PrintBinary keepLegible(const cv::Mat& normalised, const cv::Mat& coverage, cv::Mat binary, double standsAtKept);
}  // namespace

PrintBinary legibleBinary(const cv::Mat& normalised, const cv::Mat& coverage, const cv::Mat& clean) {
  if (!sameGrayPair(normalised, coverage) || clean.size() != normalised.size()) {
    throw std::invalid_argument("Invalid faint-print inputs");
  }
  return keepLegible(normalised, coverage, standardBinary(clean), kKeptShare);
}

PrintBinary legibleBinaryOf(const cv::Mat& normalised, const cv::Mat& coverage, cv::Mat binary) {
  if (!sameGrayPair(normalised, coverage) || binary.size() != normalised.size() || binary.type() != CV_8UC1) {
    throw std::invalid_argument("Invalid faint-print inputs");
  }
  return keepLegible(normalised, coverage, std::move(binary), kAdaptiveKeptShare);
}

namespace {

PrintBinary keepLegible(const cv::Mat& normalised, const cv::Mat& coverage, cv::Mat binary, double standsAtKept) {
  PrintBinary result;
  result.image = std::move(binary);
  const VisiblePrint print = findVisiblePrint(normalised, coverage);
  if (!print.usable) return result;
  result.printLevel = print.level;
  result.grain = print.grain;
  result.kept = keptShare(print, result.image);
  result.standardKept = result.kept;
  if (result.kept >= standsAtKept || print.level >= kStandardPrint) return result;

  const float wanted = kRaisedPrint / std::max(print.level, 1.0f);
  const bool tooFaint = wanted > kMaxGain;
  result.gain = std::clamp(wanted, 1.0f, kMaxGain);
  const cv::Mat raisedClean =
      cleanReadingGray(raisePrint(normalised, coverage, static_cast<float>(result.gain), print.grain), coverage);
  if (!tooFaint) {
    cv::Mat binary = standardBinary(raisedClean);
    const double kept = keptShare(print, binary);
    const double stray = straySpeckShare(print, binary);
    if (kept >= kRaisedKeptShare && stray <= kStraySpeckShare) {
      result.image = std::move(binary);
      result.kept = kept;
      return result;
    }
  }
  result.image = raisedClean;
  result.grey = true;
  return result;
}

}  // namespace

}  // namespace folica::document_tone
