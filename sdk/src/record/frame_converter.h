#pragma once

// Packed RGB-family frames to NV12 with nearest-neighbour scaling and
// fixed-point BT.601 limited-range coefficients.

#include <cstdint>
#include <memory>
#include <vector>

namespace folica {

enum PixelFormat : int32_t {
  kPixelRGB24 = 0,
  kPixelBGR24 = 1,
  kPixelRGBA = 2,
  kPixelBGRA = 3,
  kPixelYUV420P = 4,
  kPixelNV12 = 5
};

class FrameConverter {
 public:
  FrameConverter();
  ~FrameConverter();
  FrameConverter(const FrameConverter&) = delete;
  FrameConverter& operator=(const FrameConverter&) = delete;

  int initialize(int srcWidth, int srcHeight, PixelFormat srcFormat, int dstWidth, int dstHeight,
                 PixelFormat dstFormat);
  void uninitialize();
  // 0, -1 when not initialized, -2 for an unsupported pair. The line sizes
  // are not read: lines are tightly packed on both sides.
  int convert(const uint8_t* src, int srcLineSize, uint8_t* dst, int dstLineSize);
  std::vector<uint8_t> convert(const uint8_t* src, int srcSize);
  int getOutputBufferSize() const;
  int getOutputLineSize() const;

  static int calculateBufferSize(int width, int height, PixelFormat format);
  static int calculateLineSize(int width, PixelFormat format);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace folica
