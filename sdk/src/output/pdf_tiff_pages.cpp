#include "output/pdf_tiff_pages.h"

#include <climits>
#include <cstring>
#include <new>

#include "folica/folica_save.h"

namespace folica::output {

namespace {

// Bytes per pixel the writers expect of an image, 0 for 1-bit, -1 when the
// format and channel count do not describe a writable image.
int expectedBytesPerPixel(const folica_image& image) {
  switch (image.format) {
    case FOLICA_PIXEL_BGRA: return 4;
    case FOLICA_PIXEL_GRAY8: return 1;
    case FOLICA_PIXEL_BGR:
    case FOLICA_PIXEL_RGB: return 3;
    case FOLICA_PIXEL_MONO1: return 0;
    case 0: return image.channels == 1 || image.channels == 3 || image.channels == 4 ? image.channels : -1;
    default: return -1;
  }
}

}  // namespace

bool pageImageValid(const folica_image* image) {
  if (!image || !image->data || image->width < 1 || image->height < 1) return false;
  if (image->stride < 0 || image->data_size < 0) return false;
  const int bpp = expectedBytesPerPixel(*image);
  if (bpp < 0 || image->channels != bpp) return false;
  if (bpp > 0 && image->width > INT_MAX / bpp) return false;
  const int64_t row = bpp > 0 ? static_cast<int64_t>(image->width) * bpp : (static_cast<int64_t>(image->width) + 7) / 8;
  const int64_t stride = image->stride == 0 ? row : image->stride;
  if (stride < row) return false;
  // (height - 1) strides plus one row must stay representable.
  const int64_t span = stride * (static_cast<int64_t>(image->height) - 1) + row;
  if (span < row || span > INT64_MAX / 2) return false;
  if (image->data_size != 0 && image->data_size < span) return false;
  return true;
}

int packImage(const folica_image* image, bool keepAlpha, std::vector<uint8_t>& out, int& channels) {
  if (!pageImageValid(image)) return -1;
  const bool mono = image->format == FOLICA_PIXEL_MONO1;
  const int inChannels = mono ? 0 : image->channels;
  const bool bgrLike = image->format == FOLICA_PIXEL_BGR || image->format == FOLICA_PIXEL_BGRA ||
                       (image->format == 0 && (inChannels == 3 || inChannels == 4));
  const int outChannels = mono ? 1 : inChannels == 4 ? (keepAlpha ? 4 : 3) : inChannels;
  const uint64_t width = static_cast<uint64_t>(image->width);
  const uint64_t height = static_cast<uint64_t>(image->height);
  const uint64_t rowSize = mono ? (width + 7) / 8 : width * static_cast<uint64_t>(outChannels);
  if (rowSize != 0 && height > UINT64_MAX / rowSize) return -1;
  const int64_t inRow = mono ? static_cast<int64_t>(rowSize) : static_cast<int64_t>(width) * inChannels;
  const size_t stride = image->stride == 0 ? static_cast<size_t>(inRow) : static_cast<size_t>(image->stride);
  try {
    out.assign(static_cast<size_t>(rowSize * height), 0);
  } catch (const std::bad_alloc&) {
    return mono ? static_cast<int>(FOLICA_ERR_OUT_OF_MEMORY) : static_cast<int>(FOLICA_SAVE_ERR_PAGE_BUFFER);
  } catch (const std::length_error&) {
    return mono ? static_cast<int>(FOLICA_ERR_OUT_OF_MEMORY) : static_cast<int>(FOLICA_SAVE_ERR_PAGE_BUFFER);
  }

  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* src = image->data + stride * y;
    uint8_t* dst = out.data() + rowSize * y;
    if (mono || inChannels == 1) {
      std::memcpy(dst, src, static_cast<size_t>(rowSize));
    } else if (inChannels == 3) {
      if (bgrLike) {
        for (uint64_t x = 0; x < width; ++x) {
          dst[3 * x] = src[3 * x + 2];
          dst[3 * x + 1] = src[3 * x + 1];
          dst[3 * x + 2] = src[3 * x];
        }
      } else {
        std::memcpy(dst, src, static_cast<size_t>(rowSize));
      }
    } else if (outChannels == 4) {
      for (uint64_t x = 0; x < width; ++x) {
        dst[4 * x] = src[4 * x + 2];
        dst[4 * x + 1] = src[4 * x + 1];
        dst[4 * x + 2] = src[4 * x];
        dst[4 * x + 3] = src[4 * x + 3];
      }
    } else {
      for (uint64_t x = 0; x < width; ++x) {
        const unsigned a = src[4 * x + 3];
        auto over = [a](unsigned c) { return static_cast<uint8_t>((c * a + (255 - a) * 255 + 127) / 255); };
        dst[3 * x] = over(src[4 * x + 2]);
        dst[3 * x + 1] = over(src[4 * x + 1]);
        dst[3 * x + 2] = over(src[4 * x]);
      }
    }
  }
  channels = outChannels;
  return 0;
}

}  // namespace folica::output

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace folica::output {

int encodePageJpeg(const folica_image* image, int quality, std::vector<uint8_t>& out) {
  if (!pageImageValid(image) || image->format == FOLICA_PIXEL_MONO1) return -1;
  const std::vector<int> params = {cv::IMWRITE_JPEG_QUALITY, std::clamp(quality, 1, 100)};
  const bool rgbOrder = image->format == FOLICA_PIXEL_RGB;
  const int channels = image->channels;
  if (channels == 4) {
    // Composited over white exactly as the lossless pages are.
    std::vector<uint8_t> packed;
    int packedChannels = 0;
    const int code = packImage(image, false, packed, packedChannels);
    if (code != 0) return code;
    cv::Mat rgb(image->height, image->width, CV_8UC3, packed.data());
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return cv::imencode(".jpg", bgr, out, params) ? 0 : -1;
  }
  const size_t stride = image->stride > 0 ? static_cast<size_t>(image->stride)
                                          : static_cast<size_t>(image->width) * static_cast<size_t>(channels);
  const cv::Mat pixels(image->height, image->width, channels == 1 ? CV_8UC1 : CV_8UC3, image->data, stride);
  if (rgbOrder) {
    cv::Mat bgr;
    cv::cvtColor(pixels, bgr, cv::COLOR_RGB2BGR);
    return cv::imencode(".jpg", bgr, out, params) ? 0 : -1;
  }
  return cv::imencode(".jpg", pixels, out, params) ? 0 : -1;
}

}  // namespace folica::output
