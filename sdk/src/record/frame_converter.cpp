/*
 * Converts packed RGB or BGR pictures to NV12 on the CPU, and copies pictures whose format and
 * size already match. initialize() records both shapes and sizes an internal buffer; the pointer
 * form of convert() does the work, and the vector form runs it into that buffer and returns a
 * copy.
 */
#include "record/frame_converter.h"

#include <cstring>

namespace folica {

struct FrameConverter::Impl {
  int srcWidth = 0;
  int srcHeight = 0;
  PixelFormat srcFormat = kPixelRGB24;
  int dstWidth = 0;
  int dstHeight = 0;
  PixelFormat dstFormat = kPixelNV12;
  bool initialized = false;
  std::vector<uint8_t> output;
};

FrameConverter::FrameConverter() : impl_(std::make_unique<Impl>()) {}
FrameConverter::~FrameConverter() = default;

// The 4:2:0 formats need a full luma plane plus half as much again for chroma, so 1920x1080 takes
// 3110400 bytes. An unknown format gives 0.
int FrameConverter::calculateBufferSize(int width, int height, PixelFormat format) {
  switch (format) {
    case kPixelRGB24:
    case kPixelBGR24:
      return 3 * width * height;
    case kPixelRGBA:
    case kPixelBGRA:
      return 4 * width * height;
    case kPixelYUV420P:
    case kPixelNV12:
      return 3 * width * height / 2;
    default:
      return 0;
  }
}

int FrameConverter::calculateLineSize(int width, PixelFormat format) {
  switch (format) {
    case kPixelRGB24:
    case kPixelBGR24:
      return 3 * width;
    case kPixelRGBA:
    case kPixelBGRA:
      return 4 * width;
    case kPixelYUV420P:
    case kPixelNV12:
      return width;
    default:
      return 0;
  }
}

// Accepts any pair of formats and returns 0; an unsupported pair shows up only when convert()
// returns -2.
int FrameConverter::initialize(int srcWidth, int srcHeight, PixelFormat srcFormat, int dstWidth,
                               int dstHeight, PixelFormat dstFormat) {
  impl_->srcWidth = srcWidth;
  impl_->srcHeight = srcHeight;
  impl_->srcFormat = srcFormat;
  impl_->dstWidth = dstWidth;
  impl_->dstHeight = dstHeight;
  impl_->dstFormat = dstFormat;
  impl_->initialized = true;
  const int size = calculateBufferSize(dstWidth, dstHeight, dstFormat);
  impl_->output.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
  return 0;
}

void FrameConverter::uninitialize() {
  impl_->initialized = false;
  impl_->output.clear();
}

int FrameConverter::getOutputBufferSize() const {
  return calculateBufferSize(impl_->dstWidth, impl_->dstHeight, impl_->dstFormat);
}

int FrameConverter::getOutputLineSize() const {
  return calculateLineSize(impl_->dstWidth, impl_->dstFormat);
}

int FrameConverter::convert(const uint8_t* src, int, uint8_t* dst, int) {
  const Impl& s = *impl_;
  if (!s.initialized) return -1;
  // The range test relies on the four packed formats being consecutive in the enum.
  if (s.srcFormat >= kPixelRGB24 && s.srcFormat <= kPixelBGRA && s.dstFormat == kPixelNV12) {
    const int tw = s.dstWidth;
    const int th = s.dstHeight;
    if (tw <= 0 || th <= 0) return 0;
    const int b = (s.srcFormat == kPixelRGB24 || s.srcFormat == kPixelBGR24) ? 3 : 4;
    const bool redFirst = s.srcFormat == kPixelRGB24 || s.srcFormat == kPixelRGBA;
    uint8_t* luma = dst;
    uint8_t* chroma = dst + static_cast<size_t>(tw) * th;
    for (int y = 0; y < th; ++y) {
      // Picks the source row by rounding down: from 1080 to 720 rows, output row 3 reads source
      // row 4. As y stays below th, the result stays below srcHeight.
      const int64_t sy = static_cast<int64_t>(s.srcHeight) * y / th;
      for (int x = 0; x < tw; ++x) {
        const int64_t sx = static_cast<int64_t>(s.srcWidth) * x / tw;
        const uint8_t* p = src + (sy * s.srcWidth + sx) * b;
        const int r = redFirst ? p[0] : p[2];
        const int g = p[1];
        const int bl = redFirst ? p[2] : p[0];
        // Full-range input lands in 16 to 235: black gives 16, and white gives (56228 >> 8) + 16 =
        // 235.
        luma[static_cast<size_t>(y) * tw + x] =
            static_cast<uint8_t>(((66 * r + 129 * g + 25 * bl + 128) >> 8) + 16);
        // Each 2x2 block takes its chroma from its top-left pixel, without averaging. x is even
        // here, so it serves directly as the byte offset of the U and V pair.
        if ((y % 2) == 0 && (x % 2) == 0) {
          const int u = ((-38 * r - 74 * g + 112 * bl + 128) >> 8) + 128;
          const int v = ((112 * r - 94 * g - 18 * bl + 128) >> 8) + 128;
          uint8_t* c = chroma + static_cast<size_t>(y / 2) * tw + x;
          c[0] = static_cast<uint8_t>(u);
          if (x + 1 < tw) c[1] = static_cast<uint8_t>(v);
        }
      }
    }
    return 0;
  }
  // This is also how YUV input is handled: it can be passed on unchanged but not scaled.
  if (s.srcFormat == s.dstFormat && s.srcWidth == s.dstWidth && s.srcHeight == s.dstHeight) {
    const int size = calculateBufferSize(s.dstWidth, s.dstHeight, s.dstFormat);
    if (size > 0) std::memcpy(dst, src, static_cast<size_t>(size));
    return 0;
  }
  return -2;
}

// An empty vector means failure. src must hold a whole source picture, because the size argument
// is not read.
std::vector<uint8_t> FrameConverter::convert(const uint8_t* src, int) {
  if (!impl_->initialized) return {};
  if (convert(src, 0, impl_->output.data(), 0) != 0) return {};
  return impl_->output;
}

}  // namespace folica
