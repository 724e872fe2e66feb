#include "output/image_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "output/target_file.h"
#include "output/tiff_writer.h"

namespace folica::common {

bool writeBinaryFileUtf8(const char* path, const void* data, size_t length) {
  if (!path || !data) return false;
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const size_t written = std::fwrite(data, 1, length, file);
  // Buffered bytes reach the disk only on closing; a full disk shows there.
  const bool closed = std::fclose(file) == 0;
  return written == length && closed;
}

}  // namespace folica::common

namespace folica::output {

namespace {

constexpr uint64_t kBmpHeaderBytes = 62;
constexpr uint64_t kMaxBmpPixelBytes = 4294967233ull;  // keeps the file size within 32 bits

void putLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int saveMonoBmp(const folica_image& image, const char* path) {
  const uint64_t dataBytes = (static_cast<uint64_t>(image.width) + 7) / 8;
  const uint64_t rowSize = (dataBytes + 3) / 4 * 4;
  const uint64_t pixelBytes = rowSize * static_cast<uint64_t>(image.height);
  if (pixelBytes > kMaxBmpPixelBytes) return FOLICA_ERR_OUT_OF_MEMORY;
  std::vector<uint8_t> file;
  try {
    file.assign(static_cast<size_t>(kBmpHeaderBytes + pixelBytes), 0xFF);
  } catch (const std::bad_alloc&) {
    return FOLICA_ERR_OUT_OF_MEMORY;
  }
  uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  putLe32(h + 2, static_cast<uint32_t>(kBmpHeaderBytes + pixelBytes));
  putLe32(h + 6, 0);
  putLe32(h + 10, static_cast<uint32_t>(kBmpHeaderBytes));
  putLe32(h + 14, 40);
  putLe32(h + 18, static_cast<uint32_t>(image.width));
  putLe32(h + 22, static_cast<uint32_t>(image.height));
  putLe16(h + 26, 1);
  putLe16(h + 28, 1);
  putLe32(h + 30, 0);
  putLe32(h + 34, static_cast<uint32_t>(pixelBytes));
  putLe32(h + 38, 0);
  putLe32(h + 42, 0);
  putLe32(h + 46, 2);
  putLe32(h + 50, 0);
  putLe32(h + 54, 0x00000000);  // entry 0: black
  putLe32(h + 58, 0x00FFFFFF);  // entry 1: white
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* src = image.data + static_cast<size_t>(image.stride) * static_cast<size_t>(y);
    uint8_t* dst = h + kBmpHeaderBytes + rowSize * static_cast<uint64_t>(image.height - 1 - y);
    std::memcpy(dst, src, static_cast<size_t>(dataBytes));
  }
  TargetFile target;
  if (!target.create(path)) return FOLICA_ERR_WRITE_FAILED;
  if (!common::writeBinaryFileUtf8(target.tempPath().c_str(), file.data(), file.size()) || !target.commit())
    return FOLICA_ERR_WRITE_FAILED;
  return FOLICA_OK;
}

// Only plain C data lives in this function: libpng reports errors through
// longjmp, which must not skip a C++ destructor.
int writeMonoPng(std::FILE* file, const folica_image* image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return FOLICA_ERR_OUT_OF_MEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return FOLICA_ERR_OUT_OF_MEMORY;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return FOLICA_ERR_WRITE_FAILED;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < image->height; ++y)
    png_write_row(png, image->data + static_cast<size_t>(image->stride) * static_cast<size_t>(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return FOLICA_OK;
}

int saveMonoPng(const folica_image& image, const char* path) {
  TargetFile target;
  if (!target.create(path)) return FOLICA_ERR_WRITE_FAILED;
  std::FILE* file = std::fopen(target.tempPath().c_str(), "wb");
  if (!file) return FOLICA_ERR_WRITE_FAILED;
  const int code = writeMonoPng(file, &image);
  const bool closed = std::fclose(file) == 0;
  if (code != FOLICA_OK) return code;
  return closed && target.commit() ? FOLICA_OK : FOLICA_ERR_WRITE_FAILED;
}

// The extension the image library picks its encoder by, dot included.
std::string extensionOf(const char* path) {
  const std::string p(path);
  const auto dot = p.find_last_of('.');
  const auto slash = p.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  return p.substr(dot);
}

}  // namespace

int saveMonoImage(const folica_image* image, const char* path, folica_image_format format) {
  if (!validImage(image, true) || !path || image->format != FOLICA_PIXEL_MONO1) return FOLICA_ERR_INVALID_ARGUMENT;
  switch (format) {
    case FOLICA_IMAGE_FORMAT_BMP: return saveMonoBmp(*image, path);
    case FOLICA_IMAGE_FORMAT_PNG: return saveMonoPng(*image, path);
    case FOLICA_IMAGE_FORMAT_TIFF: {
      const folica_image* list[1] = {image};
      return TiffWriter::exportMultipage(list, 1, path, FOLICA_TIFF_LZW);
    }
    default: return FOLICA_ERR_UNSUPPORTED_FORMAT;
  }
}

int ImageWriter::save(const folica_image* image, const char* path, folica_image_format format, int quality) {
  if (!image || !path || !image->data) return FOLICA_ERR_INVALID_ARGUMENT;
  if (image->format == FOLICA_PIXEL_MONO1) return saveMonoImage(image, path, format);
  if (image->width < 1 || image->height < 1 || image->channels < 1) return FOLICA_ERR_INVALID_ARGUMENT;

  std::vector<int> params;
  switch (format) {
    case FOLICA_IMAGE_FORMAT_BMP: break;
    case FOLICA_IMAGE_FORMAT_PNG: params = {cv::IMWRITE_PNG_COMPRESSION, 3}; break;
    case FOLICA_IMAGE_FORMAT_JPEG: params = {cv::IMWRITE_JPEG_QUALITY, std::clamp(quality, 1, 100)}; break;
    case FOLICA_IMAGE_FORMAT_TIFF: break;
    default: return FOLICA_ERR_INVALID_ARGUMENT;
  }

  try {
    const int channels = image->channels;
    const int type = channels == 1 ? CV_8UC1 : channels == 4 ? CV_8UC4 : CV_8UC3;
    const int matChannels = channels == 1 ? 1 : channels == 4 ? 4 : 3;
    const size_t stride = image->stride > 0 ? static_cast<size_t>(image->stride)
                                            : static_cast<size_t>(image->width) * static_cast<size_t>(matChannels);
    const cv::Mat pixels(image->height, image->width, type, image->data, stride);
    cv::Mat ordered;
    if (matChannels == 4) cv::cvtColor(pixels, ordered, cv::COLOR_BGRA2BGR);
    else if (image->format == FOLICA_PIXEL_RGB) cv::cvtColor(pixels, ordered, cv::COLOR_RGB2BGR);
    else ordered = pixels;
    // Encoded in memory and written with every write and the close checked:
    // the image library's file writer reports success on a full disk.
    const std::string extension = extensionOf(path);
    if (extension.empty()) return FOLICA_ERR_INVALID_ARGUMENT;
    std::vector<uint8_t> bytes;
    if (!cv::imencode(extension, ordered, bytes, params)) return FOLICA_ERR_INVALID_ARGUMENT;
    TargetFile target;
    if (!target.create(path) || !common::writeBinaryFileUtf8(target.tempPath().c_str(), bytes.data(), bytes.size()) ||
        !target.commit())
      return FOLICA_ERR_INVALID_ARGUMENT;
    return FOLICA_OK;
  } catch (...) {
    return FOLICA_ERR_INVALID_ARGUMENT;
  }
}

std::string ImageWriter::getExtension(folica_image_format format) {
  switch (format) {
    case FOLICA_IMAGE_FORMAT_BMP: return ".bmp";
    case FOLICA_IMAGE_FORMAT_PNG: return ".png";
    case FOLICA_IMAGE_FORMAT_JPEG: return ".jpg";
    case FOLICA_IMAGE_FORMAT_TIFF: return ".tif";
    default: return {};
  }
}

}  // namespace folica::output
