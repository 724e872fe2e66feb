// zv_bookscan_* and folica_bookscan_*: the native two-page pipeline behind
// one opaque result, its accessors and the two picture services.

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "api/message_buffer.h"
#include "bookscan/native/native_spread.h"
#include "bookscan/native/driver/picture_region_mask.h"
#include "bookscan/control/pipeline_stages.h"
#include "bookscan/control/processing.h"
#include "bookscan/detection/recovered_boundary.h"
#include "bookscan/tone/stamp_detector.h"
#include "bookscan/tone/stamp_ink.h"
#include "common/boundary.h"
#include "common/image.h"
#include "common/log.h"
#include "folica/folica_bookscan.h"
#include "imaging/color_document_tone.h"
#include "imaging/color_model_lookup.h"
#include "varnel/bookscan/bookscan_spread.h"
#include "varnel/bookscan/single_page_selection.h"

namespace bs = varnel::bookscan;
namespace ns = varnel::bookscan::native_spread;

// Records whose sizes callers check against structSize, and points copied
// from cv::Point2f as they are stored.
static_assert(sizeof(folica_bookscan_options) == 32);
// The 24 here is the same literal that zv_bookscan_process_finger_spread_v1 compares structSize
// with, so a change of layout has to touch both places. That check wants the exact size, while
// folica_bookscan_process accepts 32 or more.
static_assert(sizeof(zv_bookscan_finger_options) == 24);
static_assert(sizeof(folica_point2f) == sizeof(cv::Point2f) && offsetof(folica_point2f, y) == sizeof(float));

// One processed spread, shared by both function families. The zv_bookscan_* entry points fill in
// spread alone and leave the other fields at their defaults; folica_bookscan_process also records
// how pages are to be rendered and which of them a position refers to.
struct folica_bookscan_result {
  ns::NativeSpread spread;
  // Picks what renderPage returns: 0 the colour page, 1 the grey tone, 2 the binary, 3 the binary
  // with coloured stamp ink painted over it.
  int32_t mode = 0;
  // Matters in modes 2 and 3: 0 uses the packed raster at 8 times the page size, 1 a grey binary
  // made from the tone at page size.
  int32_t noBinary = 0;
  // Empty means no selection, so positions equal page indices. Otherwise entry i is the page index
  // behind position i.
  std::vector<int> selectedPages;
  // Indexed by page, not by position: 0 for left, nonzero for right. The defaults suit a full
  // spread; a single-page choice overwrites the entry of the chosen page.
  int32_t pageSides[2] = {0, 1};
  // Filled on first request by folica_bookscan_get_page_image and indexed by page. The cache holds
  // its own reference to each image, dropped when the result is deleted.
  std::shared_ptr<folica_image> renderedPages[2];
  std::mutex renderMutex;
};

namespace {

constexpr const char* kTag = "bookscan";
constexpr const char* kInvalidArguments = "Invalid book image, model paths, binary scale or result";
constexpr const char* kInvalidLayout = "Invalid book image format, stride or buffer length";

// Counts detected pages, which can be fewer than the two slots the accessors use in spread.pages.
// Any index into detection.pages has to be checked against this count.
int pageCount(const folica_bookscan_result* r) { return static_cast<int>(r->spread.detection.pages.size()); }

bool pageInRange(const folica_bookscan_result* r, int page) { return page >= 0 && page < pageCount(r); }

// Page behind a folica_bookscan_* position; -1 when the position is invalid.
int pageAt(const folica_bookscan_result* r, int position) {
  // With selectedPages = {1}, position 0 gives page 1 and position 1 gives -1. With no selection
  // and two pages, position 1 gives page 1. A selected index is returned without a check against
  // pageCount, so callers that read detection.pages compare it themselves.
  if (position < 0) return -1;
  if (!r->selectedPages.empty()) {
    return static_cast<size_t>(position) < r->selectedPages.size() ? r->selectedPages[static_cast<size_t>(position)]
                                                                   : -1;
  }
  return position < pageCount(r) ? position : -1;
}

// Writes x and y alternately, so corner 2 lands in out[4] and out[5]. The caller must provide room
// for eight floats.
void fillCorners(float* out, const bs::PageGeometry& page) {
  for (size_t i = 0; i < 4; ++i) {
    out[2 * i] = page.corners[i].x;
    out[2 * i + 1] = page.corners[i].y;
  }
}

// The two strings are not copied: method and message point into the result and last until it is
// released. Any edit of detection.message therefore has to come before the result reaches the
// caller.
void fillDetection(const folica_bookscan_result* r, zv_bookscan_detection* out) {
  const bs::DetectionResult& d = r->spread.detection;
  out->ok = d.ok ? 1 : 0;
  out->needsReview = d.needsReview ? 1 : 0;
  out->partial = d.partial ? 1 : 0;
  out->method = d.method.c_str();
  out->message = d.message.c_str();
}

// Kind 0 is the outline, 1 to 4 are edges[0] to edges[3], and 5 is the spine, which belongs to the
// spread and ignores page. Nothing is checked here: callers must refuse kinds above 5 and, for the
// others, pages out of range.
const std::vector<cv::Point2f>* curveOf(const folica_bookscan_result* r, int page, unsigned kind) {
  const bs::DetectionResult& d = r->spread.detection;
  if (kind == 5) return &d.spine;
  const bs::PageGeometry& g = d.pages[static_cast<size_t>(page)];
  return kind == 0 ? &g.outline : &g.edges[kind - 1];
}

// Width the one-bit view declares: the tone's columns times the scale the
// packed raster was made at.
int binaryViewWidth(const ns::NativePage& page) {
  // The packed raster's cols count bytes of eight pixels, so the exact pixel width has to come
  // from the tone. A tone of 700 x 1000 with 8000 binary rows gives scale 8 and width 5600. Empty
  // images or rows that are no whole multiple give 0, which zv_bookscan_get_image turns into -403.
  if (page.tone.empty() || page.binary.empty() || page.binary.rows % page.tone.rows != 0) return 0;
  return page.tone.cols * (page.binary.rows / page.tone.rows);
}

std::string jsonEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
    // would pass the control character test below. As it is they are copied unchanged, so UTF-8
    // text survives.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char code[8];
          std::snprintf(code, sizeof code, "\\u%04x", c);
          out += code;
        } else {
          out += ch;
        }
    }
  }
  return out;
}

// The status is the one free text in the object, so it alone goes through jsonEscaped; the rest
// are literals and formatted numbers.
std::string fingerDiagnostics(const ns::NativeSpread& s) {
  char duration[64];
  std::snprintf(duration, sizeof duration, "%.6f", s.fingerDurationMs);
  return "{\"algorithm\":\"page-first-lraspp-sam-paper-v1\",\"status\":\"" + jsonEscaped(s.fingerStatus) +
         "\",\"proposed_work_pixels\":" + std::to_string(s.proposedWorkPixels) +
         ",\"verified_work_pixels\":" + std::to_string(s.verifiedWorkPixels) +
         ",\"source_mask_pixels\":" + std::to_string(s.sourceMaskPixels) + ",\"duration_ms\":" + duration + "}";
}

// Common path of all processing entry points. Returns 0 on success, 1 for bad arguments or layout,
// 3 when processing fails and 4 when it was stopped. Null for the seal model, pictures or finger
// directory means that option was not asked for.
int processSpread(const folica_image* image, const char* modelDirectory, const char* textModelPath,
                  int binaryScale, folica_bookscan_result** out, char* error, size_t errorSize,
                  const char* sealModelPath, const bs::detail::PictureOptions* pictures,
                  const char* fingerModelDirectory) {
  // Both outputs are reset before any check, so every failure return leaves a null result and no
  // stale message.
  if (out != nullptr) *out = nullptr;
  folica::clearMessage(error, errorSize);
  if (out == nullptr || image == nullptr || image->data == nullptr || image->format == FOLICA_PIXEL_MONO1 ||
      modelDirectory == nullptr || *modelDirectory == '\0' || textModelPath == nullptr || *textModelPath == '\0' ||
      image->width < 2 || image->width > 32766 || image->height < 2 || image->height > 32766 ||
      (binaryScale != 0 && binaryScale != 2 && binaryScale != 4 && binaryScale != 8)) {
    folica::copyMessage(error, errorSize, kInvalidArguments);
    return 1;
  }
  const int bpp = folica::bytesPerPixel(image->format);
  const int64_t row = static_cast<int64_t>(image->width) * bpp;
  // A stride of 0 means rows without padding. The sizes are 64-bit because a large four-channel
  // image passes the 32-bit range: 32766 * 4 bytes over 32766 rows is about 4.29 billion.
  const int64_t stride = image->stride == 0 ? row : image->stride;
  // The last row needs its pixels but not its padding. A three-byte image of 100 x 10 with stride
  // 304 needs 304 * 9 + 300 = 3036 bytes, not 3040.
  if (image->format < FOLICA_PIXEL_BGRA || image->format > FOLICA_PIXEL_GRAY8 || image->channels != bpp ||
      stride < row || image->data_size < row + stride * (image->height - 1)) {
    folica::copyMessage(error, errorSize, kInvalidLayout);
    return 1;
  }
  folica_image descriptor;
  if (!folica::borrowImage(image, descriptor) || descriptor.data == nullptr) {
    folica::copyMessage(error, errorSize, kInvalidLayout);
    return 1;
  }
  std::unique_ptr<folica_bookscan_result> result;
  try {
    bs::processingCheckpoint();
    const int type = descriptor.format == FOLICA_PIXEL_GRAY8  ? CV_8UC1
                     : descriptor.format == FOLICA_PIXEL_BGRA ? CV_8UC4
                                                              : CV_8UC3;
    const size_t step = descriptor.stride == 0 ? static_cast<size_t>(row) : static_cast<size_t>(descriptor.stride);
    // This Mat neither copies nor owns the pixels, so the caller's buffer must stay valid and
    // unchanged until processing returns.
    const cv::Mat view(descriptor.height, descriptor.width, type, descriptor.data, step);
    // For three-channel input bgr goes on sharing the caller's pixels. In the other two cases the
    // channel count differs, so cvtColor allocates a new buffer for bgr and does not write into
    // the input.
    cv::Mat bgr = view;
    if (descriptor.format == FOLICA_PIXEL_BGRA) cv::cvtColor(view, bgr, cv::COLOR_BGRA2BGR);
    if (descriptor.format == FOLICA_PIXEL_GRAY8) cv::cvtColor(view, bgr, cv::COLOR_GRAY2BGR);
    // Held by the unique_ptr until processing has succeeded, so an exception frees it and *out
    // stays null.
    result = std::make_unique<folica_bookscan_result>();
    ns::StageTimings timings;
    timings.start = std::chrono::steady_clock::now();
    result->spread = bs::pipelineStages().processNative(
        bgr, std::filesystem::path(modelDirectory).string(), std::filesystem::path(textModelPath).string(),
        binaryScale, std::string(), std::string(), false, timings, sealModelPath ? sealModelPath : "", pictures,
        nullptr, fingerModelDirectory ? fingerModelDirectory : "");
    *out = result.release();
    return 0;
  } catch (const bs::ProcessingStopped& e) {
    // A stop has its own handler ahead of the general one, which keeps code 4 apart from failure;
    // folica_bookscan_process passes it on as -404.
    folica::copyMessage(error, errorSize, e.what());
    return 4;
  } catch (const std::exception& e) {
    folica::copyMessage(error, errorSize, e.what());
  } catch (...) {
    folica::copyMessage(error, errorSize, "Unknown book scan error");
  }
  // Reached from both general handlers, after the message has been written.
  return 3;
}

bool isFile(const std::filesystem::path& p) {
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

bool isDirectory(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_directory(p, ec);
}

// Expands the page to `scale` times its size, from the packed raster or the
// standard binary, and paints the coloured stamp ink of `composite` over it.
cv::Mat expandedStampPage(const ns::NativePage& page, const cv::Mat& standard, const cv::Mat& composite,
                          int scale) {
  const int64_t width = static_cast<int64_t>(page.page.cols) * scale;
  const int64_t height = static_cast<int64_t>(page.page.rows) * scale;
  // Three bytes per output pixel must stay below 2^31. A 3000 x 4000 page at scale 8 would need 3
  // * 24000 * 32000 = 2304000000 bytes and is refused; folica_bookscan_get_page_image reports that
  // as -400.
  if (3 * width * height >= (int64_t{1} << 31)) throw std::bad_alloc();
  cv::Mat out(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  // An empty standard selects the packed raster. renderPage pairs that with scale 8, and a filled
  // standard with scale 1.
  const bool packed = standard.empty();
  // Checked once up front because the row loop reads through raw pointers. cols is in bytes, hence
  // the factor of 8.
  if (packed && (page.binary.rows < height || page.binary.cols * 8 < width)) {
    throw std::runtime_error("Bilevel raster does not cover the page");
  }
  // Each task writes its own rows of out and only reads the sources, so no lock is needed.
  cv::parallel_for_(cv::Range(0, static_cast<int>(height)), [&](const cv::Range& rows) {
    for (int r = rows.start; r < rows.end; ++r) {
      cv::Vec3b* o = out.ptr<cv::Vec3b>(r);
      if (packed) {
        const uchar* bits = page.binary.ptr<uchar>(r);
        for (int c = 0; c < width; ++c) {
          // The leftmost pixel is the highest bit of its byte, and a set bit is white. Column 10
          // is read from byte 1, shifted right by 7 - 2 = 5.
          const uchar v = (bits[c >> 3] >> (7 - (c & 7))) & 1 ? 255 : 0;
          o[c] = cv::Vec3b(v, v, v);
        }
      } else {
        const uchar* s = standard.ptr<uchar>(r);
        for (int c = 0; c < width; ++c) o[c] = cv::Vec3b(s[c], s[c], s[c]);
      }
    }
  });
  // Runs after the binary is complete, since the ink has to cover it. Each composite pixel becomes
  // a block: at scale 8, pixel x = 5, r = 3 fills the 8 x 8 square starting at column 40, row 24.
  for (int r = 0; r < composite.rows; ++r) {
    const cv::Vec3b* c = composite.ptr<cv::Vec3b>(r);
    for (int x = 0; x < composite.cols; ++x) {
      // Equal channels mean grey or white, which is not coloured ink, so the binary underneath
      // stays visible.
      if (c[x][0] == c[x][1] && c[x][1] == c[x][2]) continue;
      out(cv::Rect(x * scale, r * scale, scale, scale)).setTo(cv::Scalar(c[x][0], c[x][1], c[x][2]));
    }
  }
  return out;
}

folica_image* binaryModeImage(const ns::NativePage& page, const cv::Mat& standard, int32_t noBinary) {
  // The fixed 8 is the scale folica_bookscan_process requests for modes 2 and 3 when noBinary is
  // 0. The two must change together, along with the factors in renderPage and
  // folica_bookscan_get_page_info.
  if (noBinary == 0) return folica::wrapImage(page.binary, FOLICA_PIXEL_MONO1, page.tone.cols * 8);
  return folica::wrapImage(standard, FOLICA_PIXEL_GRAY8);
}

// Builds the picture for a page index in the result's mode. Null means there is nothing to show,
// because detection failed or the page is empty, and the caller reports it as -403.
folica_image* renderPage(const folica_bookscan_result* r, int index) {
  const ns::NativePage& page = r->spread.pages[static_cast<size_t>(index)];
  if (!r->spread.detection.ok || page.page.empty()) return nullptr;
  if (r->mode == 0) return folica::wrapImage(page.page, FOLICA_PIXEL_BGR);
  if (r->mode == 1) return folica::wrapImage(page.tone, FOLICA_PIXEL_GRAY8);
  const int scale = r->noBinary == 0 ? 8 : 1;
  cv::Mat standard;
  if (r->noBinary != 0) standard = folica::document_tone::standardBinary(page.tone);
  if (r->mode == 2) return binaryModeImage(page, standard, r->noBinary);
  // A page without stamp support has no coloured ink to keep.
  if (page.stamps.support.empty()) return binaryModeImage(page, standard, r->noBinary);
  // The base is plain white rather than the binary, so that any pixel with unequal channels in the
  // composite can be taken as stamp ink.
  const cv::Mat white(page.page.size(), CV_8UC1, cv::Scalar(255));
  const cv::Mat composite =
      bs::detail::preserveColoredStampInk(page.page, white, page.coverage, page.stamps.support);
  std::vector<cv::Mat> channels;
  cv::split(composite, channels);
  // Each comparison gives a mask of differing pixels. If none differ there is no colour to paint,
  // and the page goes out as an ordinary binary, so mode 3 yields either BGR or the format of mode
  // 2.
  if (cv::countNonZero((channels[0] != channels[1]) | (channels[1] != channels[2])) == 0) {
    return binaryModeImage(page, standard, r->noBinary);
  }
  return folica::wrapImage(expandedStampPage(page, standard, composite, scale), FOLICA_PIXEL_BGR);
}

}  // namespace

extern "C" {

int zv_bookscan_process_spread(const folica_image* image, const char* modelDirectory, const char* textModelPath,
                               int binaryScale, folica_bookscan_result** out, char* message, size_t messageSize) {
  return folica::guarded("zv_bookscan_process_spread", kTag, 3, [&] {
    return processSpread(image, modelDirectory, textModelPath, binaryScale, out, message, messageSize, nullptr,
                         nullptr, nullptr);
  });
}

int zv_bookscan_process_stamped_spread(const folica_image* image, const char* modelDirectory,
                                       const char* textModelPath, const char* sealModelPath, int binaryScale,
                                       folica_bookscan_result** out, char* message, size_t messageSize) {
  return folica::guarded("zv_bookscan_process_stamped_spread", kTag, 3, [&] {
    // Refused here because processSpread takes a missing seal path as a request without stamps and
    // would go on without them.
    if (sealModelPath == nullptr || *sealModelPath == '\0') {
      if (out != nullptr) *out = nullptr;
      folica::clearMessage(message, messageSize);
      folica::copyMessage(message, messageSize, "Seal detection model is required");
      return 1;
    }
    return processSpread(image, modelDirectory, textModelPath, binaryScale, out, message, messageSize,
                         sealModelPath, nullptr, nullptr);
  });
}

int zv_bookscan_process_picture_spread(const folica_image* image, const char* modelDirectory,
                                       const char* textModelPath, const char* sealModelPath, int binaryScale,
                                       const bs::detail::PictureOptions* pictures, folica_bookscan_result** out,
                                       char* message, size_t messageSize) {
  return folica::guarded("zv_bookscan_process_picture_spread", kTag, 3, [&] {
    if (pictures == nullptr) {
      if (out != nullptr) *out = nullptr;
      folica::clearMessage(message, messageSize);
      folica::copyMessage(message, messageSize, "Picture options required");
      return 1;
    }
    // The seal model is optional for this entry point: an empty path is passed on as null, the
    // same as none.
    return processSpread(image, modelDirectory, textModelPath, binaryScale, out, message, messageSize,
                         sealModelPath != nullptr && *sealModelPath != '\0' ? sealModelPath : nullptr, pictures,
                         nullptr);
  });
}

int zv_bookscan_process_finger_spread_v1(const folica_image* image, const char* modelDirectory,
                                         const char* textModelPath, const char* sealModelPath, int binaryScale,
                                         const zv_bookscan_finger_options* options, folica_bookscan_result** out,
                                         char* message, size_t messageSize) {
  return folica::guarded("zv_bookscan_process_finger_spread_v1", kTag, 3, [&] {
    // Finger removal needs the seal model and picture options as well as its own directory, so a
    // gap in any of them is refused before work starts.
    if (options == nullptr || options->structSize != 24 || options->version != 1 ||
        options->fingerModelDirectory == nullptr || *options->fingerModelDirectory == '\0' ||
        sealModelPath == nullptr || *sealModelPath == '\0' || options->pictures == nullptr) {
      if (out != nullptr) *out = nullptr;
      folica::clearMessage(message, messageSize);
      folica::copyMessage(message, messageSize, "Invalid private finger-removal options or protection model");
      return 1;
    }
    return processSpread(image, modelDirectory, textModelPath, binaryScale, out, message, messageSize,
                         sealModelPath, options->pictures, options->fingerModelDirectory);
  });
}

int zv_bookscan_get_detection(const folica_bookscan_result* r, zv_bookscan_detection* out) {
  // Returns 1 for success and 0 for failure. A null result still leaves a cleared record behind,
  // so the caller never reads old values.
  if (out == nullptr) return 0;
  *out = zv_bookscan_detection{};
  if (r == nullptr) return 0;
  fillDetection(r, out);
  return 1;
}

int zv_bookscan_get_page_info(const folica_bookscan_result* r, int page, zv_bookscan_page_info* out) {
  if (out == nullptr) return 0;
  *out = zv_bookscan_page_info{};
  if (r == nullptr || !pageInRange(r, page)) return 0;
  // spread.pages and detection.pages run in parallel: the same index gives the images and the
  // geometry of one page.
  const ns::NativePage& p = r->spread.pages[static_cast<size_t>(page)];
  const bs::PageGeometry& g = r->spread.detection.pages[static_cast<size_t>(page)];
  out->hasImage = p.page.empty() ? 0 : 1;
  out->message = p.message.c_str();
  out->minimumJacobian = p.minimumJacobian;
  out->textRows = p.textRows;
  fillCorners(out->corners, g);
  out->outputSize = zv_bookscan_size{g.outputSize.width, g.outputSize.height};
  return 1;
}

int zv_bookscan_get_image(const folica_bookscan_result* r, int page, zv_bookscan_image_kind kind,
                          folica_image** out) {
  // *out must be null on entry, which keeps an image handle the caller still owns from being
  // overwritten and lost.
  if (out == nullptr || *out != nullptr || r == nullptr || !pageInRange(r, page)) return -1;
  const ns::NativePage& p = r->spread.pages[static_cast<size_t>(page)];
  // Tested before kind, so an empty page gives -403 even for an invalid kind.
  if (p.page.empty()) return -403;
  if (kind < 0 || kind > 3) return -1;
  try {
    folica_image* image = nullptr;
    switch (kind) {
      case ZV_BOOKSCAN_IMAGE_PAGE: image = folica::wrapImage(p.page, FOLICA_PIXEL_BGR); break;
      case ZV_BOOKSCAN_IMAGE_TONE: image = folica::wrapImage(p.tone, FOLICA_PIXEL_GRAY8); break;
      case ZV_BOOKSCAN_IMAGE_BINARY: {
        const int width = binaryViewWidth(p);
        // A width of 0 leaves image null, and the check after the switch reports -403.
        if (width > 0) image = folica::wrapImage(p.binary, FOLICA_PIXEL_MONO1, width);
        break;
      }
      default: image = folica::wrapImage(p.coverage, FOLICA_PIXEL_GRAY8); break;
    }
    if (image == nullptr) return -403;
    *out = image;
    return 0;
  } catch (const std::bad_alloc&) {
    return -400;
  } catch (...) {
    return -403;
  }
}

size_t zv_bookscan_get_curve(const folica_bookscan_result* r, int page, folica_bookscan_curve kind,
                             folica_point2f* points, size_t capacity) {
  // 0 stands for an invalid request as well as for an empty curve. Page is not checked for the
  // spine, kind 5.
  if (r == nullptr || kind > 5 || (kind < 5 && !pageInRange(r, page))) return 0;
  const std::vector<cv::Point2f>& curve = *curveOf(r, page, kind);
  // A buffer that is too small is left untouched, not partly filled. The return value is the full
  // length either way, so a call with null points tells the size to allocate.
  if (points != nullptr && !curve.empty() && capacity >= curve.size()) {
    for (size_t i = 0; i < curve.size(); ++i) points[i] = folica_point2f{curve[i].x, curve[i].y};
  }
  return curve.size();
}

int zv_bookscan_get_stamp_support(const folica_bookscan_result* r, unsigned page, bs::detail::StampDetection* out) {
  return folica::guarded("zv_bookscan_get_stamp_support", kTag, 0, [&] {
    if (out == nullptr) return 0;
    *out = bs::detail::StampDetection{};
    // Limited by the two page slots rather than by the number of detected pages; a page without
    // stamp support gives 0 and a cleared record.
    if (r == nullptr || page > 1) return 0;
    const bs::detail::StampDetection& stamps = r->spread.pages[page].stamps;
    if (stamps.support.empty()) return 0;
    *out = stamps;
    return 1;
  });
}

int zv_bookscan_get_outer_paper_cells(const folica_bookscan_result* r, int page, cv::Mat* cells, int* count) {
  return folica::guarded("zv_bookscan_get_outer_paper_cells", kTag, 0, [&] {
    // Outputs are reset before the checks, so a failed call cannot leave data from an earlier
    // page. On success cells shares its pixels with the result, so a caller that wants to modify
    // them should clone first.
    if (cells != nullptr) cells->release();
    if (count == nullptr) return 0;
    *count = 0;
    if (r == nullptr || page < 0 || cells == nullptr || page >= pageCount(r)) return 0;
    const ns::NativePage& p = r->spread.pages[static_cast<size_t>(page)];
    *cells = p.outerPaperCells;
    *count = p.outerPaperOffset;
    return 1;
  });
}

int zv_bookscan_get_picture_support(const folica_bookscan_result* r, unsigned page, cv::Mat* support,
                                    std::vector<std::vector<cv::Point2f>>* regions) {
  return folica::guarded("zv_bookscan_get_picture_support", kTag, 0, [&] {
    if (support != nullptr) support->release();
    if (regions != nullptr) regions->clear();
    if (r == nullptr || page > 1) return 0;
    // Both outputs are optional. The support mask belongs to the requested page, while the regions
    // belong to the whole spread and are the same for page 0 and page 1.
    if (support != nullptr) *support = r->spread.pages[page].pictureSupport;
    if (regions != nullptr) *regions = r->spread.pictures;
    return 1;
  });
}

size_t zv_bookscan_finger_diagnostics_v1(const folica_bookscan_result* r, char* out, size_t outSize) {
  // The return type is spelled out because the lambda returns both an int literal and a size_t,
  // which would not deduce to one type.
  return folica::guarded("zv_bookscan_finger_diagnostics_v1", kTag, size_t{0}, [&]() -> size_t {
    if (r == nullptr) return 0;
    const std::string text = fingerDiagnostics(r->spread);
    // Includes the terminator: a text of 200 characters returns 201. Nothing is written to a
    // smaller buffer, so the caller can ask with null, allocate, and call again.
    const size_t needed = text.size() + 1;
    if (out != nullptr && outSize >= needed) std::memcpy(out, text.c_str(), needed);
    return needed;
  });
}

int zv_bookscan_detect_pictures(const cv::Mat* image, const char* modelPath,
                                std::vector<std::vector<cv::Point2f>>* regions, char* message, size_t messageSize) {
  return folica::guarded("zv_bookscan_detect_pictures", kTag, 0, [&] {
    if (regions != nullptr) regions->clear();
    folica::clearMessage(message, messageSize);
    if (image == nullptr || modelPath == nullptr || regions == nullptr) return 0;
    // Caught here rather than left to the outer guard so that the exception text reaches the
    // caller's message. Finding no pictures is still a success and returns 1 with empty regions.
    try {
      *regions = bs::detail::detectBookPictures(*image, modelPath);
      return 1;
    } catch (const std::exception& e) {
      folica::copyMessage(message, messageSize, e.what());
    } catch (...) {
      folica::copyMessage(message, messageSize, "Unknown picture detection error");
    }
    return 0;
  });
}

// Returns 1 when the step ran, 0 when it did not apply and -1 for bad input or failure. Regions
// are input as well as output: without a model path the caller's own are used, with one they are
// replaced.
int zv_bookscan_refine_picture_geometry(const cv::Mat* image, const char* pictureModelPath, int onlyWhenSuspicious,
                                        bs::DetectionResult* detection,
                                        std::vector<std::vector<cv::Point2f>>* regions, char* message,
                                        size_t messageSize) {
  return folica::guarded("zv_bookscan_refine_picture_geometry", kTag, -1, [&] {
    folica::clearMessage(message, messageSize);
    if (image == nullptr || image->empty() || regions == nullptr || detection == nullptr ||
        image->type() != CV_8UC3 || detection->sourceSize != image->size()) {
      return -1;
    }
    try {
      if (!detection->ok || detection->pages.size() != 2) return 0;
      const bs::PipelineStages& stages = bs::pipelineStages();
      // With the flag set, work goes on only for a spread that is not partial and has suspicious
      // edges or an unsupported exterior. The exterior test reads the image and is skipped when
      // the edges already look suspicious.
      if (onlyWhenSuspicious != 0 &&
          (detection->partial || (!stages.suspiciousIllustratedEdges(*detection) &&
                                  !bs::hasUnsupportedAutomaticExterior(*image, *detection, -1)))) {
        return 0;
      }
      if (pictureModelPath != nullptr) *regions = bs::detail::detectBookPictures(*image, pictureModelPath);
      // No pictures means nothing to repair: the step counts as done and detection is unchanged.
      if (regions->empty()) return 1;
      const cv::Mat mask = bs::detail::pictureRegionMask(image->size(), *regions);
      stages.repairIllustratedOutlines(*image, mask, *detection);
      return 1;
    } catch (const std::exception& e) {
      folica::copyMessage(message, messageSize, e.what());
    } catch (...) {
      folica::copyMessage(message, messageSize, "Unknown picture geometry error");
    }
    return -1;
  });
}

int folica_bookscan_process(const folica_image* image, const folica_bookscan_options* options,
                            folica_bookscan_result** out) {
  return folica::guarded("folica_bookscan_process", kTag, -403, [&] {
    // A non-null *out is refused, unlike in the zv_bookscan_* calls, which overwrite it with null.
    if (out == nullptr || *out != nullptr || !folica::validImage(image, false)) return -1;
    // Null options leave this zeroed: mode 0, both pages, default model locations.
    folica_bookscan_options o{};
    if (options != nullptr) {
      // A larger structSize is accepted, but only the fields declared here are copied.
      if (options->structSize < 32 || options->mode < 0 || options->mode > 3 || options->pageSelection < 0 ||
          options->pageSelection > 3 || options->noBinary < 0 || options->noBinary > 1) {
        return -1;
      }
      o = *options;
    }
    std::unique_ptr<folica_bookscan_result> result;
    try {
      const std::filesystem::path folder = o.modelDirectory != nullptr
                                               ? std::filesystem::path(o.modelDirectory)
                                               : folica::document_effect::bookModelDirectory();
      const std::filesystem::path text =
          o.textModelPath != nullptr ? std::filesystem::path(o.textModelPath) : folder / "bookscan_ctc.onnx";
      // An empty folder must not be joined with the file name, or the result would be a relative
      // path looked up in the working directory.
      std::filesystem::path stampModel = folder.empty() ? std::filesystem::path() : folder / "seal_detector.onnx";
      if (!isFile(stampModel)) stampModel = folica::document_effect::sealModelPath();
      // The book models and the text model are mandatory, and their absence has its own code,
      // -402.
      if (!isDirectory(folder) || !isFile(text)) return -402;
      // Without a stamp (seal) model the pages are still processed; only
      // stamp and picture detection is skipped.
      const bool stamps = isFile(stampModel);
      bs::detail::PictureOptions pictures;
      pictures.modelPath = stampModel.string();
      // Only the packed output needs the enlarged raster. The other modes pass 0, and with
      // noBinary set the binary is made from the tone at render time.
      const int binaryScale = (o.mode == 2 || o.mode == 3) && o.noBinary == 0 ? 8 : 0;
      // The same model file serves two purposes: picture detection in every mode, and stamp
      // detection only in mode 3, which keeps the ink.
      const std::string seal = stamps && o.mode == 3 ? stampModel.string() : std::string();
      char buffer[1024];
      folica_bookscan_result* raw = nullptr;
      const int code = processSpread(image, folder.string().c_str(), text.string().c_str(), binaryScale, &raw,
                                     buffer, sizeof buffer, seal.empty() ? nullptr : seal.c_str(),
                                     stamps ? &pictures : nullptr, nullptr);
      if (code != 0) {
        folica_log_emit(FOLICA_LOG_ERROR, kTag, "Book processing failed: %s", buffer);
        return code == 1 ? -1 : code == 4 ? -404 : -403;
      }
      // Owned from here on, so any later early return or exception frees the result.
      result.reset(raw);
      result->mode = o.mode;
      result->noBinary = o.noBinary;
      if (!stamps) {
        result->spread.detection.message += " Stamp detection skipped: no stamp model is installed.";
        folica_log_emit(FOLICA_LOG_WARNING, kTag, "Stamp detection skipped: no stamp model is installed");
      }
      const bs::DetectionResult& d = result->spread.detection;
      // A failed detection still returns 0 with a result, so the caller can read the message and
      // page status. A default request for anything but one detected page also ends here, with
      // every page kept.
      if (!d.ok || (d.pages.size() != 1 && o.pageSelection == 0)) {
        *out = result.release();
        return 0;
      }
      bs::SinglePageSelectionInput input;
      input.valid = d.ok;
      input.imageSize = d.sourceSize;
      input.pageCount = static_cast<int32_t>(d.pages.size());
      for (size_t i = 0; i < d.pages.size() && i < 2; ++i) {
        for (const cv::Point2f& p : d.pages[i].outline) input.outlines[i].emplace_back(p.x, p.y);
      }
      input.method = d.method;
      // Selection 2 asks for page 0 and 3 for page 1. Values 0 and 1 become -1, which leaves the
      // choice to the selector.
      const int requested = o.pageSelection == 2 ? 0 : o.pageSelection == 3 ? 1 : -1;
      bs::SinglePageSelectionOutput selection;
      zv_bookscan_select_single_page(&input, requested, &selection);
      if (selection.page < 0) return -403;
      // The side is recorded even when a lone page was found without a selection request;
      // selectedPages is then left empty, since position 0 already means page 0.
      result->pageSides[selection.page] = selection.side;
      if (o.pageSelection != 0) result->selectedPages = {selection.page};
      *out = result.release();
      return 0;
    } catch (const std::bad_alloc&) {
      return -400;
    } catch (...) {
      return -403;
    }
  });
}

void folica_bookscan_release(folica_bookscan_result* r) {
  // Frees the strings handed out by the accessors too. Page images from
  // folica_bookscan_get_page_image carry their own reference, and the caller releases them
  // separately.
  folica::guardedVoid("folica_bookscan_release", kTag, [&] { delete r; });
}

int folica_bookscan_get_page_count(const folica_bookscan_result* r, int* count) {
  if (r == nullptr || count == nullptr) return -1;
  *count = r->selectedPages.empty() ? pageCount(r) : static_cast<int>(r->selectedPages.size());
  return 0;
}

int folica_bookscan_get_detection(const folica_bookscan_result* r, zv_bookscan_detection* out) {
  // Converts the 1 and 0 of the zv_bookscan_* call to the 0 and -1 used by this family.
  return zv_bookscan_get_detection(r, out) == 1 ? 0 : -1;
}

int folica_bookscan_get_page_info(const folica_bookscan_result* r, int position, folica_bookscan_page_info* out) {
  if (r == nullptr || out == nullptr) return -1;
  const int page = pageAt(r, position);
  if (page < 0) return -1;
  *out = folica_bookscan_page_info{};
  if (page >= pageCount(r)) return -1;
  const ns::NativePage& p = r->spread.pages[static_cast<size_t>(page)];
  const bs::PageGeometry& g = r->spread.detection.pages[static_cast<size_t>(page)];
  // Gives the size the rendered image will have without rendering it: a 600 x 800 page is reported
  // as 4800 x 6400 for the packed binary.
  const int factor = (r->mode == 2 || r->mode == 3) && r->noBinary == 0 ? 8 : 1;
  // A page without an image is reported in status while the call itself still returns 0, so its
  // geometry and message can be read.
  out->status = r->spread.detection.ok && !p.page.empty() ? 0 : -403;
  out->rightSide = r->pageSides[page] != 0 ? 1 : 0;
  out->message = p.message.c_str();
  out->pixelWidth = p.page.cols * factor;
  out->pixelHeight = p.page.rows * factor;
  out->outputSize = zv_bookscan_size{g.outputSize.width, g.outputSize.height};
  fillCorners(out->corners, g);
  return 0;
}

int folica_bookscan_get_page_image(const folica_bookscan_result* r, int position, folica_image** out) {
  return folica::guarded("folica_bookscan_get_page_image", kTag, -403, [&] {
    if (r == nullptr || out == nullptr || *out != nullptr) return -1;
    const int page = pageAt(r, position);
    if (page < 0 || page > 1) return -1;
    // The handle is const for callers, but the render cache behind it is filled on demand.
    // Everything changed through this pointer is guarded by renderMutex.
    auto* result = const_cast<folica_bookscan_result*>(r);
    // Held during rendering as well, so two threads asking for the same page cannot both build it;
    // a request for the other page waits too.
    std::lock_guard<std::mutex> hold(result->renderMutex);
    std::shared_ptr<folica_image>& cached = result->renderedPages[page];
    // The caller gets a reference of its own and has to release it; the cached one stays with the
    // result.
    if (cached) {
      *out = folica_image_retain(cached.get());
      return 0;
    }
    try {
      // A null from renderPage is still stored with its deleter, so folica_image_release is later
      // called with null as well. The pointer tests false, so the next request renders again.
      cached.reset(renderPage(r, page), folica_image_release);
    } catch (const std::bad_alloc&) {
      cached.reset();
      return -400;
    } catch (...) {
      cached.reset();
      return -403;
    }
    if (!cached) return -403;
    *out = folica_image_retain(cached.get());
    return 0;
  });
}

int folica_bookscan_get_curve(const folica_bookscan_result* r, int position, folica_bookscan_curve kind,
                              folica_point2f* points, size_t capacity, size_t* count) {
  // Null points are allowed only with capacity 0, as a pure size query.
  if (kind > 5 || r == nullptr || count == nullptr || (points == nullptr && capacity != 0)) return -1;
  const int page = kind == 5 ? 0 : pageAt(r, position);
  if (kind < 5 && page < 0) return -1;
  // A valid position whose page has no detected geometry counts as an empty curve, not as an
  // error.
  if (kind < 5 && page >= pageCount(r)) {
    *count = 0;
    return 0;
  }
  const std::vector<cv::Point2f>& curve = *curveOf(r, page, kind);
  *count = curve.size();
  if (points == nullptr) return 0;
  // The count is already written, so after -2 the caller knows the size needed; no points have
  // been copied.
  if (capacity < curve.size()) return -2;
  for (size_t i = 0; i < curve.size(); ++i) points[i] = folica_point2f{curve[i].x, curve[i].y};
  return 0;
}

}  // extern "C"
