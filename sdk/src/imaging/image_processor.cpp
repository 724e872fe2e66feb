#include "imaging/image_processor.h"

#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

namespace folica {

cv::Mat wrapPixels(const folica_image* image) {
  if (!image || !image->data || image->width <= 0 || image->height <= 0) return {};
  const int bpp = image->channels;
  // Only byte-per-channel records: a 1-bit record has no channel layout here.
  if (bpp != 1 && bpp != 3 && bpp != 4) return {};
  const size_t step = image->stride > 0 ? static_cast<size_t>(image->stride)
                                        : static_cast<size_t>(bpp) * static_cast<size_t>(image->width);
  return cv::Mat(image->height, image->width, CV_8UC(bpp), image->data, step);
}

folica_image* imageFromMat(const cv::Mat& matrix, int32_t format) {
  if (matrix.empty() || matrix.depth() != CV_8U) return nullptr;
  folica_image* out = folica::allocateImage(matrix.cols, matrix.rows, matrix.channels());
  if (!out) return nullptr;
  if (format != 0) out->format = format;
  const size_t row = static_cast<size_t>(matrix.cols) * matrix.elemSize();
  if (matrix.isContinuous()) {
    std::memcpy(out->data, matrix.data, static_cast<size_t>(out->data_size));
  } else {
    for (int y = 0; y < matrix.rows; ++y) std::memcpy(out->data + row * y, matrix.ptr(y), row);
  }
  return out;
}

namespace {

// The result record, allocated up front so that OpenCV writes straight into
// it: a matrix over a buffer of the right size and type is never reallocated.
class Output {
 public:
  Output(int width, int height, int channels) : image_(folica::allocateImage(width, height, channels)) {
    if (image_)
      mat = cv::Mat(height, width, CV_8UC(channels), image_->data, static_cast<size_t>(image_->stride));
  }
  explicit operator bool() const { return image_ != nullptr; }
  folica_image* release() {
    if (!image_) return nullptr;
    if (mat.data != image_->data) {
      // OpenCV chose its own buffer after all; copy once.
      if (mat.rows != image_->height || mat.cols != image_->width || mat.type() != CV_8UC(image_->channels))
        return nullptr;
      mat.copyTo(cv::Mat(image_->height, image_->width, mat.type(), image_->data, static_cast<size_t>(image_->stride)));
    }
    return image_.release();
  }
  cv::Mat mat;

 private:
  ImagePtr image_;
};

// A quarter turn tile by tile: a whole-image transpose walks the output
// column-wise and misses the cache on every pixel of a large still.
void rotateQuarter(const cv::Mat& src, cv::Mat& dst, bool counterClockwise) {
  constexpr int kTile = 128;
  const int W = src.cols, H = src.rows;
  const int tilesX = (W + kTile - 1) / kTile;
  const int tilesY = (H + kTile - 1) / kTile;
  cv::parallel_for_(cv::Range(0, tilesX * tilesY), [&](const cv::Range& range) {
    for (int t = range.start; t < range.end; ++t) {
      const int x0 = (t % tilesX) * kTile, y0 = (t / tilesX) * kTile;
      const int tw = std::min(kTile, W - x0), th = std::min(kTile, H - y0);
      // Counter-clockwise (x, y) -> (y, W - 1 - x); clockwise (x, y) -> (H - 1 - y, x).
      const cv::Rect target = counterClockwise ? cv::Rect(y0, W - x0 - tw, th, tw) : cv::Rect(H - y0 - th, x0, th, tw);
      cv::Mat part = dst(target);
      cv::rotate(src(cv::Rect(x0, y0, tw, th)), part,
                 counterClockwise ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_90_CLOCKWISE);
    }
  });
}

}  // namespace

folica_image* ImageProcessor::zoomImage(const folica_image* image, float factor) {
  const cv::Mat src = wrapPixels(image);
  if (src.empty()) return nullptr;
  if (!(factor > 0.0f) || !std::isfinite(factor)) return nullptr;
  const float fw = factor * static_cast<float>(src.cols);
  const float fh = factor * static_cast<float>(src.rows);
  // Truncation of a value beyond int range is undefined; such a size is
  // beyond every image limit anyway.
  if (!(fw < 2147483648.0f) || !(fh < 2147483648.0f)) return nullptr;
  const int w = static_cast<int>(fw);
  const int h = static_cast<int>(fh);
  if (w < 1 || h < 1) return nullptr;
  if (!fitsImageLimit(w, h, src.channels())) return nullptr;
  Output out(w, h, src.channels());
  if (!out) return nullptr;
  cv::resize(src, out.mat, cv::Size(w, h), 0, 0, factor > 1.0f ? cv::INTER_CUBIC : cv::INTER_AREA);
  return out.release();
}

folica_image* ImageProcessor::rotateImage(const folica_image* image, double angle) {
  const cv::Mat src = wrapPixels(image);
  if (src.empty() || !std::isfinite(angle)) return nullptr;
  const double q = angle / 90.0;
  if (q == std::round(q)) {
    // fmod is exact, so even huge multiples of 90 keep their quarter count;
    // the sign handling gives the low two bits of the two's-complement value.
    int k = static_cast<int>(std::fmod(q, 4.0));
    if (k < 0) k += 4;
    const bool quarter = k == 1 || k == 3;
    Output out(quarter ? src.rows : src.cols, quarter ? src.cols : src.rows, src.channels());
    if (!out) return nullptr;
    switch (k) {
      case 1:
      case 3: rotateQuarter(src, out.mat, k == 1); break;
      case 2: cv::rotate(src, out.mat, cv::ROTATE_180); break;
      default: src.copyTo(out.mat); break;
    }
    return out.release();
  }
  const cv::Point2f centre(0.5f * static_cast<float>(src.cols), 0.5f * static_cast<float>(src.rows));
  cv::Mat m = cv::getRotationMatrix2D(centre, angle, 1.0);
  const cv::Rect2f box =
      cv::RotatedRect(cv::Point2f(), cv::Size2f(static_cast<float>(src.cols), static_cast<float>(src.rows)),
                      static_cast<float>(angle))
          .boundingRect2f();
  m.at<double>(0, 2) += box.width / 2.0 - src.cols / 2.0;
  m.at<double>(1, 2) += box.height / 2.0 - src.rows / 2.0;
  const double bw = std::nearbyint(static_cast<double>(box.width));
  const double bh = std::nearbyint(static_cast<double>(box.height));
  if (!(bw >= 1.0 && bw < 2147483648.0 && bh >= 1.0 && bh < 2147483648.0)) return nullptr;
  const int w = static_cast<int>(bw);
  const int h = static_cast<int>(bh);
  if (!fitsImageLimit(w, h, src.channels())) return nullptr;
  Output out(w, h, src.channels());
  if (!out) return nullptr;
  cv::warpAffine(src, out.mat, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return out.release();
}

folica_image* ImageProcessor::cropImage(const folica_image* image, int x, int y, int width, int height) {
  const cv::Mat src = wrapPixels(image);
  if (src.empty()) return nullptr;
  if (x < 0 || y < 0 || width <= 0 || height <= 0) return nullptr;
  if (static_cast<int64_t>(x) + width > src.cols || static_cast<int64_t>(y) + height > src.rows) return nullptr;
  return imageFromMat(src(cv::Rect(x, y, width, height)));
}

namespace {

// Edge length as the size rule measures it: double from single-precision
// differences, rounded back to single precision.
float edgeLength(const folica_point2f& p, const folica_point2f& q) {
  const float dx = q.x - p.x;
  const float dy = q.y - p.y;
  return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

}  // namespace

folica_image* ImageProcessor::cropPerspective(const folica_image* image, const folica_point2f corners[4],
                                              int width, int height) {
  const cv::Mat src = wrapPixels(image);
  if (src.empty() || !corners) return nullptr;
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y)) return nullptr;
  int w = width;
  int h = height;
  if (w < 1 || h < 1) {
    const float fw = std::max(edgeLength(corners[0], corners[1]), edgeLength(corners[3], corners[2]));
    const float fh = std::max(edgeLength(corners[0], corners[3]), edgeLength(corners[1], corners[2]));
    if (!(fw < 2147483648.0f) || !(fh < 2147483648.0f)) return nullptr;
    w = static_cast<int>(fw);
    h = static_cast<int>(fh);
  }
  // A zero size would make OpenCV fall back to the input's size.
  if (w < 1 || h < 1 || !fitsImageLimit(w, h, src.channels())) return nullptr;
  const cv::Point2f from[4] = {{corners[0].x, corners[0].y},
                               {corners[1].x, corners[1].y},
                               {corners[2].x, corners[2].y},
                               {corners[3].x, corners[3].y}};
  const float wr = static_cast<float>(w - 1);
  const float hb = static_cast<float>(h - 1);
  const cv::Point2f to[4] = {{0.0f, 0.0f}, {wr, 0.0f}, {wr, hb}, {0.0f, hb}};
  const cv::Mat transform = cv::getPerspectiveTransform(from, to);
  Output out(w, h, src.channels());
  if (!out) return nullptr;
  cv::warpPerspective(src, out.mat, transform, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      cv::Scalar::all(255));
  return out.release();
}

namespace {

cv::Scalar topLeftColour(const cv::Mat& m) {
  cv::Scalar s;
  const uint8_t* p = m.ptr<uint8_t>(0);
  for (int c = 0; c < m.channels(); ++c) s[c] = p[c];
  return s;
}

folica_image* merge(const folica_image* a, const folica_image* b, bool vertical) {
  if (!a || !b || !a->data || !b->data || a->channels != b->channels) return nullptr;
  const cv::Mat ma = wrapPixels(a);
  const cv::Mat mb = wrapPixels(b);
  if (ma.empty() || mb.empty()) return nullptr;
  const int64_t outW = vertical ? std::max(ma.cols, mb.cols) : int64_t{ma.cols} + mb.cols;
  const int64_t outH = vertical ? int64_t{ma.rows} + mb.rows : std::max(ma.rows, mb.rows);
  if (!fitsImageLimit(outW, outH, ma.channels())) return nullptr;
  auto extend = [&](const cv::Mat& m) {
    if (vertical) {
      const int extra = static_cast<int>(outW) - m.cols;
      if (extra == 0) return m;
      cv::Mat padded;
      cv::copyMakeBorder(m, padded, 0, 0, extra / 2, extra - extra / 2, cv::BORDER_CONSTANT, topLeftColour(m));
      return padded;
    }
    const int extra = static_cast<int>(outH) - m.rows;
    if (extra == 0) return m;
    cv::Mat padded;
    cv::copyMakeBorder(m, padded, extra / 2, extra - extra / 2, 0, 0, cv::BORDER_CONSTANT, topLeftColour(m));
    return padded;
  };
  cv::Mat joined;
  if (vertical)
    cv::vconcat(extend(ma), extend(mb), joined);
  else
    cv::hconcat(extend(ma), extend(mb), joined);
  return imageFromMat(joined);
}

}  // namespace

folica_image* ImageProcessor::mergeHorizontal(const folica_image* a, const folica_image* b) {
  return merge(a, b, false);
}

folica_image* ImageProcessor::mergeVertical(const folica_image* a, const folica_image* b) {
  return merge(a, b, true);
}

folica_image* ImageProcessor::toGrayscale(const folica_image* image) {
  const cv::Mat src = wrapPixels(image);
  if (src.empty()) return nullptr;
  if (src.channels() == 1) return folica::copyImage(*image);
  cv::Mat grey;
  cv::cvtColor(src, grey, src.channels() == 3 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
  return imageFromMat(grey);
}

folica_image* ImageProcessor::allocateImage(int width, int height, int bytesPerPixel) {
  return folica::allocateImage(width, height, bytesPerPixel);
}

void ImageProcessor::freeImage(folica_image* image) { folica_image_release(image); }

folica_image* ImageProcessor::adjustBrightnessContrast(const folica_image* image, int brightness,
                                                       double contrast) {
  const cv::Mat src = wrapPixels(image);
  if (src.empty() || !std::isfinite(contrast)) return nullptr;
  cv::Mat dst;
  src.convertTo(dst, -1, contrast, brightness);
  return imageFromMat(dst, image->format);
}

}  // namespace folica
