/*
 * Cleans the gray image of a book page, optionally enlarges it into a dithered 1-bit image, and
 * writes the results as PNG files. Input is validated first, then coverage becomes a page mask for
 * the cleaning step, and the cleaned tone feeds the dither. Results can be kept in memory and
 * saved later, or written straight to a new folder together with timings. The 1-bit image is
 * passed around as packed rows, eight pixels to a byte, so its real width has to be derived from
 * the tone width and the scale.
 */
#include "bookscan/tone/book_tone_images.h"

#include <png.h>

#include <chrono>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "imaging/color_document_tone.h"

namespace fs = std::filesystem;

namespace {

// 4x4 Bayer index matrix of the ordered dither.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Scale 0 is accepted and means that no binary image is made; negative values turn into large
// unsigned ones and are rejected. Sides must be 2 to 32766 and the area at most 12 million pixels,
// so 4000 by 3000 just passes. Pixel types are not checked here.
void validateEnhancement(const cv::Mat& gray, const cv::Mat& coverage, int binaryScale) {
  const unsigned scale = static_cast<unsigned>(binaryScale);
  if (scale != 0 && scale != 2 && scale != 4 && scale != 8) {
    throw std::runtime_error("Binary scale must be 2, 4 or 8");
  }
  if (coverage.rows != gray.rows || coverage.cols != gray.cols || gray.rows < 2 ||
      gray.rows > 32766 || gray.cols < 2 || gray.cols > 32766 ||
      static_cast<int64_t>(gray.rows) * gray.cols > 12000000) {
    throw std::runtime_error("Invalid reading gray or coverage dimensions");
  }
}

cv::Mat pageMask(const cv::Mat& coverage) { return coverage >= 250; }

}  // namespace

// Returns packed rows with the leftmost pixel in the highest bit and 1 for white, as a 1-bit
// grayscale PNG expects. Scale must be positive and tone 8-bit with one channel.
cv::Mat ditherBookTone(const cv::Mat& tone, int scale) {
  cv::Mat ink = tone < 175;
  cv::Mat nearInk;
  cv::dilate(ink, nearInk, cv::Mat::ones(5, 5, CV_8U));
  cv::Mat weight = cv::Mat::zeros(tone.size(), CV_32F);
  for (int y = 0; y < tone.rows; ++y) {
    const uchar* t = tone.ptr<uchar>(y);
    const uchar* n = nearInk.ptr<uchar>(y);
    float* w = weight.ptr<float>(y);
    for (int x = 0; x < tone.cols; ++x) {
      // Darkness is kept only within two pixels of ink and for tones up to 224. Everything else
      // has weight 0 and turns white, so faint paper shading does not become scattered dots.
      if (n[x] != 0 && t[x] <= 224) w[x] = (255.0f - t[x]) / 255.0f;
    }
  }
  const int outWidth = tone.cols * scale;
  const int rowBytes = (outWidth + 7) / 8;
  cv::Mat out = cv::Mat::zeros(tone.rows * scale, rowBytes, CV_8UC1);
  float thresholds[4][4];
  for (int y = 0; y < 4; ++y) {
    // The half step keeps thresholds strictly between 0 and 1, from 0.03125 to 0.96875. A flat
    // tone of 102 has weight 0.6, which makes 10 of every 16 pixels black.
    for (int x = 0; x < 4; ++x) thresholds[y][x] = (static_cast<float>(kBayer[y][x]) + 0.5f) / 16.0f;
  }
  // Enlarging 48 rows at a time limits the size of the float buffer. Three extra rows on either
  // side give the cubic filter its real neighbours, so no seams show between bands.
  for (int e = 0; e < tone.rows; e += 48) {
    const int end = std::min(e + 48, tone.rows);
    const int ctxStart = e == 0 ? 0 : std::max(e - 3, 0);
    const int ctxEnd = std::min(end + 3, tone.rows);
    cv::Mat band;
    cv::resize(weight.rowRange(ctxStart, ctxEnd), band, cv::Size(outWidth, (ctxEnd - ctxStart) * scale), 0, 0,
               cv::INTER_CUBIC);
    cv::parallel_for_(cv::Range(e * scale, end * scale), [&](const cv::Range& range) {
      for (int y = range.start; y < range.end; ++y) {
        // The band starts at the first context row, so that offset is removed. At scale 4 the
        // second band starts at source row 45, and output row 192 reads band row 12. Threads take
        // whole output rows, so no two write the same byte.
        const float* up = band.ptr<float>(y - ctxStart * scale);
        uchar* row = out.ptr<uchar>(y);
        const float* th = thresholds[y % 4];
        for (int x = 0; x < outWidth; ++x) {
          if (th[x % 4] >= up[x]) row[x >> 3] |= static_cast<uchar>(0x80u >> (x & 7));
        }
      }
    });
  }
  return out;
}

namespace {

cv::Mat dispersed(const cv::Mat& tone, int scale) { return ditherBookTone(tone, scale); }

void saveGray(const fs::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  if (!cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 4})) {
    throw std::runtime_error("Cannot encode clean gray");
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("Cannot save clean gray");
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::ofstream*>(png_get_io_ptr(png));
  out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  // png_error does not return; it jumps back to the setjmp point in saveBinary, which cleans up
  // and throws.
  if (!*out) png_error(png, "PNG output write failed");
}

void pngFlush(png_structp png) {
  auto* out = static_cast<std::ofstream*>(png_get_io_ptr(png));
  out->flush();
  if (!*out) png_error(png, "PNG output flush failed");
}

// Writes to a temporary name and renames at the end, so a failed run does not leave a partial PNG
// under the final name. Rows of bits must hold pixelWidth packed pixels.
void saveBinary(const fs::path& path, const cv::Mat& bits, int pixelWidth) {
  const fs::path temporary = fs::path(path.string() + ".tmp");
  std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("Cannot open binary output");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    out.close();
    std::error_code ec;
    fs::remove(temporary, ec);
    throw std::runtime_error("Cannot allocate PNG encoder");
  }
  // Must be set before the libpng calls below, since their errors jump here. The stream is closed
  // before removal because some platforms refuse to delete an open file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.close();
    std::error_code ec;
    fs::remove(temporary, ec);
    throw std::runtime_error("Cannot encode 1-bit PNG");
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  png_set_compression_level(png, 4);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pixelWidth), static_cast<png_uint_32>(bits.rows), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < bits.rows; ++y) png_write_row(png, bits.ptr<png_byte>(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  out.close();
  // Closing flushes the last buffered bytes, so a full disk may show up only now; the check has to
  // come before the rename.
  if (!out) {
    std::error_code ec;
    fs::remove(temporary, ec);
    throw std::runtime_error("Cannot finish 1-bit PNG");
  }
  fs::rename(temporary, path);
}

// A missing or unreadable file yields no bytes and undecodable data yields an empty image, so both
// end in the same exception.
cv::Mat readGray(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uchar> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  cv::Mat image;
  if (!bytes.empty()) image = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
  if (image.empty()) throw std::runtime_error("Missing grayscale input: " + path.string());
  return image;
}

void createNewFolder(const fs::path& folder) {
  // create_directory returns false when the folder already exists, so earlier results are not
  // overwritten. Parent folders must exist already.
  if (!fs::create_directory(folder)) throw std::runtime_error("Use a new output directory");
}

}  // namespace

BookToneImages makeBookToneImages(const cv::Mat& gray, const cv::Mat& coverage, int binaryScale) {
  validateEnhancement(gray, coverage, binaryScale);
  BookToneImages images;
  images.tone = folica::document_tone::cleanReadingGray(gray, pageMask(coverage));
  if (binaryScale != 0) images.binary = dispersed(images.tone, binaryScale);
  return images;
}

// Builds both versions of the whole page and copies the replacement wherever the mask is nonzero.
// The dither pattern depends on the output position alone, so copied bits line up with the pattern
// around them. An empty selection returns the base result without the second pass.
BookToneImages makeLocalBookToneImages(const cv::Mat& baseGray, const cv::Mat& replacementGray,
                                       const cv::Mat& coverage, const cv::Mat& replacementMask,
                                       int binaryScale) {
  validateEnhancement(baseGray, coverage, binaryScale);
  if (baseGray.type() != CV_8UC1 || replacementGray.type() != CV_8UC1 || coverage.type() != CV_8UC1 ||
      replacementMask.type() != CV_8UC1 || replacementGray.size() != baseGray.size() ||
      replacementMask.size() != baseGray.size()) {
    throw std::invalid_argument("Invalid local book tone dimensions or type");
  }
  BookToneImages result = makeBookToneImages(baseGray, coverage, binaryScale);
  if (cv::countNonZero(replacementMask) == 0) return result;
  const BookToneImages replacement = makeBookToneImages(replacementGray, coverage, binaryScale);
  replacement.tone.copyTo(result.tone, replacementMask);
  if (binaryScale != 0) {
    const int scale = binaryScale;
    for (int i = 0; i < replacementMask.rows; ++i) {
      const uchar* m = replacementMask.ptr<uchar>(i);
      for (int j = 0; j < replacementMask.cols; ++j) {
        if (m[j] == 0) continue;
        for (int r = i * scale; r < i * scale + scale; ++r) {
          uchar* dst = result.binary.ptr<uchar>(r);
          const uchar* src = replacement.binary.ptr<uchar>(r);
          // At scale 8 a source pixel fills exactly one byte per output row, so it can be copied
          // whole. At 2 or 4 several source pixels share a byte and just their own bits may
          // change: at scale 4, pixel 3 owns bits 12 to 15, the low half of byte 1.
          if (scale == 8) {
            dst[j] = src[j];
            continue;
          }
          for (int x = j * scale; x < j * scale + scale; ++x) {
            const uchar bit = static_cast<uchar>(0x80u >> (x & 7));
            dst[x >> 3] = static_cast<uchar>((dst[x >> 3] & ~bit) | (src[x >> 3] & bit));
          }
        }
      }
    }
  }
  return result;
}

// binaryScale must be the value the images were made with, because the packed rows do not record
// their width in pixels.
void saveBookToneImages(const BookToneImages& images, const fs::path& folder, int binaryScale) {
  createNewFolder(folder);
  saveGray(folder / "tone.png", images.tone);
  if (binaryScale != 0) saveBinary(folder / "binary.png", images.binary, binaryScale * images.tone.cols);
}

// Validation comes before the folder is created, so rejected input leaves nothing on disk.
void enhanceBookPage(const cv::Mat& gray, const cv::Mat& coverage, const fs::path& folder,
                     int binaryScale) {
  using Clock = std::chrono::steady_clock;
  validateEnhancement(gray, coverage, binaryScale);
  const auto t0 = Clock::now();
  createNewFolder(folder);
  const cv::Mat tone = folica::document_tone::cleanReadingGray(gray, pageMask(coverage));
  const auto t1 = Clock::now();
  saveGray(folder / "tone.png", tone);
  auto t2 = Clock::now();
  if (binaryScale != 0) {
    const cv::Mat bits = dispersed(tone, binaryScale);
    // Moves the mark past the dither, so the second interval covers saving the gray image plus
    // dithering, and the third only the binary save. With scale 0 the third is close to zero.
    t2 = Clock::now();
    saveBinary(folder / "binary.png", bits, binaryScale * gray.cols);
  }
  const auto t3 = Clock::now();
  auto seconds = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  cv::FileStorage fsOut((folder / "timing.json").string(), cv::FileStorage::WRITE | cv::FileStorage::FORMAT_JSON);
  fsOut << "gray_width" << gray.cols << "gray_height" << gray.rows << "scale" << binaryScale
        << "binary_width" << binaryScale * gray.cols << "binary_height" << binaryScale * gray.rows
        << "clean_seconds" << seconds(t0, t1) << "binary_and_gray_save_seconds" << seconds(t1, t2)
        << "binary_save_seconds" << seconds(t2, t3) << "total_seconds" << seconds(t0, t3);
  fsOut.release();
}

void enhanceBookPage(const fs::path& grayFile, const fs::path& coverageFile, const fs::path& folder,
                     int binaryScale) {
  enhanceBookPage(readGray(grayFile), readGray(coverageFile), folder, binaryScale);
}
