// Flat image operations. Each borrows the caller's image (an RGB image as a
// BGR copy), runs one ImageProcessor operation on it and hands the result
// back in the caller's colour order. 1-bit images are merged here, since the
// operations work only on byte-per-channel pixels.

#include <cmath>
#include <cstring>

#include <opencv2/imgproc.hpp>

#include "common/boundary.h"
#include "common/image.h"
#include "folica/folica_imaging.h"
#include "imaging/image_processor.h"
#include "platform/font_locator.h"

namespace folica {
namespace {

constexpr const char* kTag = "image";

// An RGB caller gets RGB back; the operations produced BGR.
folica_image* restoreInputFormat(const folica_image* input, folica_image* result) {
  if (!result || !input || input->format != FOLICA_PIXEL_RGB || result->channels != 3) return result;
  try {
    cv::Mat pixels = matView(*result);
    cv::cvtColor(pixels, pixels, cv::COLOR_BGR2RGB);
    result->format = FOLICA_PIXEL_RGB;
    return result;
  } catch (...) {
    folica_image_release(result);
    return nullptr;
  }
}

// The common road of every single-image function: borrow, check, operate,
// restore the colour order. The borrowed copy dies with `descriptor`.
template <class Check, class Operation>
folica_image* singleImage(const char* function, const folica_image* image, Check&& check, Operation&& op) {
  return guarded(function, kTag, static_cast<folica_image*>(nullptr), [&]() -> folica_image* {
    folica_image descriptor;
    if (!borrowImage(image, descriptor)) return nullptr;
    if (!check()) return nullptr;
    return restoreInputFormat(image, op(&descriptor));
  });
}

// Copies the first `width` pixels of a 1-bit row to bit position `x` of a
// destination row, leaving every other destination bit as it was.
void blitMonoRow(const uint8_t* src, int width, uint8_t* dst, int64_t x) {
  if (x % 8 == 0 && width % 8 == 0) {
    std::memcpy(dst + x / 8, src, static_cast<size_t>(width / 8));
    return;
  }
  for (int off = 0; off < width; off += 8) {
    const int n = std::min(8, width - off);
    const unsigned mask = (0xFFu << (8 - n)) & 0xFFu;
    const unsigned bits = src[off / 8] & mask;
    const int64_t p = x + off;
    uint8_t* d = dst + p / 8;
    const int shift = static_cast<int>(p % 8);
    d[0] = static_cast<uint8_t>((d[0] & ~(mask >> shift)) | (bits >> shift));
    if (shift + n > 8) {
      const unsigned spillMask = (mask << (8 - shift)) & 0xFFu;
      d[1] = static_cast<uint8_t>((d[1] & ~spillMask) | ((bits << (8 - shift)) & 0xFFu));
    }
  }
}

folica_image* mergeMono(const folica_image* a, const folica_image* b, bool vertical) {
  if (!validImage(a, true) || !validImage(b, true)) return nullptr;
  if (a->format != FOLICA_PIXEL_MONO1 || b->format != FOLICA_PIXEL_MONO1) return nullptr;
  const int64_t W = vertical ? std::max(a->width, b->width) : int64_t{a->width} + b->width;
  const int64_t H = vertical ? int64_t{a->height} + b->height : std::max(a->height, b->height);
  if (W > INT32_MAX || H > INT32_MAX) return nullptr;
  folica_image* out = allocateMonoImage(static_cast<int>(W), static_cast<int>(H));
  if (!out) return nullptr;
  std::memset(out->data, 0xFF, static_cast<size_t>(out->data_size));
  auto place = [&](const folica_image* src, int64_t x, int64_t y) {
    for (int r = 0; r < src->height; ++r) {
      blitMonoRow(src->data + static_cast<size_t>(src->stride) * r, src->width,
                  out->data + static_cast<size_t>(out->stride) * static_cast<size_t>(y + r), x);
    }
  };
  if (vertical) {
    place(a, (W - a->width) / 2, 0);
    place(b, (W - b->width) / 2, a->height);
  } else {
    place(a, 0, (H - a->height) / 2);
    place(b, a->width, (H - b->height) / 2);
  }
  return out;
}

folica_image* mergeFlat(const char* function, const folica_image* a, const folica_image* b, bool vertical) {
  return guarded(function, kTag, static_cast<folica_image*>(nullptr), [&]() -> folica_image* {
    if (a && b && (a->format == FOLICA_PIXEL_MONO1 || b->format == FOLICA_PIXEL_MONO1))
      return mergeMono(a, b, vertical);
    folica_image da, db;
    if (!borrowImage(a, da) || !borrowImage(b, db)) return nullptr;
    folica_image* merged =
        vertical ? ImageProcessor::mergeVertical(&da, &db) : ImageProcessor::mergeHorizontal(&da, &db);
    return restoreInputFormat(a, merged);
  });
}

}  // namespace
}  // namespace folica

using folica::ImageProcessor;

extern "C" {

FOLICA_API folica_image* folica_zoom_image(const folica_image* image, float factor) {
  // Non-finite factors are refused here, before any size is derived.
  return folica::singleImage(
      "folica_zoom_image", image, [&] { return factor > 0.0f && std::isfinite(factor); },
      [&](const folica_image* d) { return ImageProcessor::zoomImage(d, factor); });
}

FOLICA_API folica_image* folica_rotate_image(const folica_image* image, double angle) {
  return folica::singleImage(
      "folica_rotate_image", image, [&] { return std::isfinite(angle); },
      [&](const folica_image* d) { return ImageProcessor::rotateImage(d, angle); });
}

FOLICA_API folica_image* folica_crop_rect(const folica_image* image, int x, int y, int width, int height) {
  return folica::singleImage(
      "folica_crop_rect", image, [&] { return x >= 0 && y >= 0 && width > 0 && height > 0; },
      [&](const folica_image* d) { return ImageProcessor::cropImage(d, x, y, width, height); });
}

FOLICA_API folica_image* folica_crop_perspective(const folica_image* image, const folica_point2f corners[4],
                                                 int width, int height) {
  return folica::singleImage(
      "folica_crop_perspective", image,
      [&] {
        if (!corners) return false;
        for (int i = 0; i < 4; ++i)
          if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y)) return false;
        return true;
      },
      [&](const folica_image* d) { return ImageProcessor::cropPerspective(d, corners, width, height); });
}

FOLICA_API folica_image* folica_merge_horizontal(const folica_image* a, const folica_image* b) {
  return folica::mergeFlat("folica_merge_horizontal", a, b, false);
}

FOLICA_API folica_image* folica_merge_vertical(const folica_image* a, const folica_image* b) {
  return folica::mergeFlat("folica_merge_vertical", a, b, true);
}

FOLICA_API folica_frame_change_config folica_create_default_frame_change_config(void) {
  folica_frame_change_config c{};
  c.similarity_threshold = 0.95f;
  c.min_changed_pixels = 1000;
  c.pixel_threshold = 10.0f;
  return c;
}

FOLICA_API folica_frame_change_result* folica_detect_frame_change(const folica_image* a, const folica_image* b,
                                                                  const folica_frame_change_config* config) {
  return folica::guarded("folica_detect_frame_change", folica::kTag,
                         static_cast<folica_frame_change_result*>(nullptr), [&]() -> folica_frame_change_result* {
                           folica_image da, db;
                           if (!folica::borrowImage(a, da) || !folica::borrowImage(b, db)) return nullptr;
                           if (!config) return nullptr;
                           return ImageProcessor::detectFrameChange(&da, &db, config);
                         });
}

FOLICA_API void folica_free_frame_change_result(folica_frame_change_result* result) { delete result; }

FOLICA_API folica_image* folica_draw_rects(const folica_image* image, const folica_detection_result* rects,
                                           const folica_rect_detect_config* config) {
  return folica::singleImage(
      "folica_draw_rects", image, [&] { return rects && config; },
      [&](const folica_image* d) { return ImageProcessor::drawRects(d, rects, config); });
}

FOLICA_API folica_image* folica_edge_restore(const folica_image* image) {
  return folica::singleImage(
      "folica_edge_restore", image, [] { return true; },
      [](const folica_image* d) { return ImageProcessor::edgeRestore(d); });
}

FOLICA_API folica_image* folica_edge_repair(const folica_image* image) {
  return folica::singleImage(
      "folica_edge_repair", image, [] { return true; },
      [](const folica_image* d) { return ImageProcessor::edgeRepair(d); });
}

FOLICA_API folica_image* folica_watermark_image(const folica_image* image, const folica_watermark_config* config) {
  return folica::singleImage(
      "folica_watermark_image", image,
      [&] {
        if (!config) return false;
        if (config->type == FOLICA_WATERMARK_IMAGE) return config->image_path && std::isfinite(config->image_scale);
        return config->text && std::isfinite(config->font_size);
      },
      [&](const folica_image* d) { return ImageProcessor::addWatermark(d, config); });
}

FOLICA_API folica_watermark_config folica_create_default_watermark_config(const char* text) {
  folica_watermark_config c{};
  c.type = FOLICA_WATERMARK_TEXT;
  c.text = text;
  c.font_path = nullptr;
  c.font_size = 24.0;
  c.color[0] = c.color[1] = c.color[2] = c.color[3] = 255;
  c.style = 0;
  c.position = 9;
  c.rotation = 0;
  c.margin = 20;
  c.image_path = nullptr;
  c.image_scale = 0.15;
  return c;
}

FOLICA_API const char* folica_get_default_font_path(void) {
  return folica::guarded("folica_get_default_font_path", folica::kTag, "",
                         [] { return folica::getDefaultFontPath(); });
}

FOLICA_API int folica_resolve_font_path(const char* font_name, char* out, int out_size) {
  return folica::guarded("folica_resolve_font_path", folica::kTag, 0,
                         [&] { return folica::resolveFontPath(font_name, out, out_size); });
}

}  // extern "C"
