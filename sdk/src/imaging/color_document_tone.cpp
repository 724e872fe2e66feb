#include "imaging/color_document_tone.h"

#include <algorithm>
#include <stdexcept>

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
  banded::gaussianBlur(closedF, background, cv::Size(0, 0), 18.0);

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

}  // namespace folica::document_tone
