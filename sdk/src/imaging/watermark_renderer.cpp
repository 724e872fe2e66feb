#include "imaging/watermark_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "common/log.h"
#include "imaging/image_processor.h"
#include "platform/font_locator.h"

namespace folica {

namespace {

constexpr float kDefaultFontSize = 24.0f;
constexpr float kReferenceWidth = 1920.0f;
constexpr double kDefaultImageScale = 0.15;
constexpr int kDefaultImageMargin = 20;
constexpr double kMinAngle = 0.01;

float opacityFor(int style) { return style == 1 ? 0.5f : 1.0f; }

// Top-left corner of a box of w x h in the 3 x 3 grid cell `position`, m
// pixels from the border; positions outside 1..9 take the top-left cell.
// Worked in 64 bits (a huge margin must not wrap around) and kept within a
// range where the box still lies wholly off the image when it should.
cv::Point gridPlacement(int position, int64_t W, int64_t H, int64_t w, int64_t h, int64_t m) {
  int64_t x = m, y = m;
  switch (position) {
    case 2: x = (W - w) / 2; break;
    case 3: x = W - m - w; break;
    case 4: y = (H - h) / 2; break;
    case 5: x = (W - w) / 2; y = (H - h) / 2; break;
    case 6: x = W - m - w; y = (H - h) / 2; break;
    case 7: y = H - m - h; break;
    case 8: x = (W - w) / 2; y = H - m - h; break;
    case 9: x = W - m - w; y = H - m - h; break;
    default: break;
  }
  constexpr int64_t kReach = int64_t{1} << 30;
  return {static_cast<int>(std::clamp(x, -kReach, kReach)), static_cast<int>(std::clamp(y, -kReach, kReach))};
}

uint8_t truncByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

uint8_t luminance(float red, float green, float blue) {
  return truncByte(0.299f * red + 0.587f * green + 0.114f * blue);
}

}  // namespace

void WatermarkRenderer::LibraryDeleter::operator()(FT_LibraryRec_* library) const { FT_Done_FreeType(library); }

void WatermarkRenderer::FaceDeleter::operator()(FT_FaceRec_* face) const { FT_Done_Face(face); }

WatermarkRenderer::WatermarkRenderer() = default;

WatermarkRenderer::~WatermarkRenderer() = default;

void WatermarkRenderer::unload() {
  face_.reset();
  library_.reset();
  fontData_.clear();
  ascent_ = descent_ = 0;
  loaded_ = false;
}

bool WatermarkRenderer::loadFont(const char* path) {
  if (!path) return false;
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return false;
  const std::streamoff size = file.tellg();
  if (size < 1 || size > INT32_MAX) return false;
  std::vector<unsigned char> data(static_cast<size_t>(size));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(data.data()), size)) {
    unload();
    return false;
  }
  return loadFontFromMemory(data.data(), static_cast<int>(data.size()));
}

bool WatermarkRenderer::loadFontFromMemory(const unsigned char* data, int size) {
  if (!data || size < 1) return false;
  unload();
  fontData_.assign(data, data + size);
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  library_.reset(library);
  // Index 0: a font collection always uses its first font.
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, fontData_.data(), size, 0, &face) != 0) {
    unload();
    return false;
  }
  face_.reset(face);
  // Only outline fonts with a Unicode character map and a horizontal header
  // are text watermark fonts; the scale is taken from that header.
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (!FT_IS_SFNT(face) || !FT_IS_SCALABLE(face) || !hhea || !face->charmap ||
      face->charmap->encoding != FT_ENCODING_UNICODE || hhea->Ascender - hhea->Descender <= 0) {
    unload();
    return false;
  }
  ascent_ = hhea->Ascender;
  descent_ = hhea->Descender;
  loaded_ = true;
  return true;
}

std::vector<int> WatermarkRenderer::decodeUtf8(const std::string& text) {
  std::vector<int> codepoints;
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int cp = 0;
    int extra = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC0 && lead <= 0xDF) {
      cp = lead & 0x1F;
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F;
      extra = 2;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
      cp = lead & 0x07;
      extra = 3;
    } else {
      ++i;  // stray continuation byte or invalid lead
      continue;
    }
    // A sequence cut off by the end of the text keeps what it has; nothing
    // beyond the last byte is read.
    for (int k = 1; k <= extra; ++k) {
      cp <<= 6;
      if (i + k < n) cp |= static_cast<unsigned char>(text[i + k]) & 0x3F;
    }
    codepoints.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return codepoints;
}

int WatermarkRenderer::glyphIndex(int codepoint) const {
  if (codepoint < 0) return 0;
  return static_cast<int>(FT_Get_Char_Index(face_.get(), static_cast<FT_ULong>(codepoint)));
}

float WatermarkRenderer::scaleFor(float size) const { return size / static_cast<float>(ascent_ - descent_); }

int WatermarkRenderer::glyphAdvance(int glyph, float scale) const {
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face_.get(), static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return static_cast<int>(std::clamp(static_cast<double>(advance) * scale, -1e9, 1e9));
}

int WatermarkRenderer::kerning(int glyphA, int glyphB, float scale) const {
  if (!FT_HAS_KERNING(face_.get())) return 0;
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(face_.get(), static_cast<FT_UInt>(glyphA), static_cast<FT_UInt>(glyphB), FT_KERNING_UNSCALED,
                     &delta) != 0)
    return 0;
  return static_cast<int>(static_cast<float>(delta.x) * scale);
}

WatermarkRenderer::GlyphBitmap WatermarkRenderer::renderGlyph(int codepoint, float size) const {
  GlyphBitmap glyph;
  if (!loaded_) return glyph;
  const int index = glyphIndex(codepoint);
  if (codepoint != 0 && index == 0) return glyph;
  const float scale = scaleFor(size);
  glyph.advance = glyphAdvance(index, scale);
  // Unscaled, unhinted outlines scaled here by exactly the text scale, so
  // bitmaps and advances agree for every font.
  FT_Face face = face_.get();
  if (FT_Load_Glyph(face, static_cast<FT_UInt>(index), FT_LOAD_NO_SCALE) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
    return glyph;
  FT_Outline& outline = face->glyph->outline;
  // Font units are 16-bit, so in 26.6 pixels at any scale the limits allow
  // the coordinates stay far inside the rasteriser's range.
  const double toSubpixels = static_cast<double>(scale) * 64.0;
  if (!(toSubpixels > 0.0 && toSubpixels < 32768.0)) return glyph;
  const FT_Fixed unit = static_cast<FT_Fixed>(std::llround(toSubpixels * 65536.0));
  const FT_Matrix matrix{unit, 0, 0, unit};
  FT_Outline_Transform(&outline, &matrix);
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  const int64_t left = static_cast<int64_t>(std::floor(box.xMin / 64.0));
  const int64_t right = static_cast<int64_t>(std::ceil(box.xMax / 64.0));
  const int64_t bottom = static_cast<int64_t>(std::floor(box.yMin / 64.0));
  const int64_t top = static_cast<int64_t>(std::ceil(box.yMax / 64.0));
  const int64_t w = right - left, h = top - bottom;
  // A damaged font may draw a glyph far outside its own bounding box; such
  // a glyph is left blank rather than given a huge bitmap.
  const double fontW = static_cast<double>(face->bbox.xMax - face->bbox.xMin) * scale;
  const double fontH = static_cast<double>(face->bbox.yMax - face->bbox.yMin) * scale;
  if (w <= 0 || h <= 0 || static_cast<double>(w) > 2.0 * fontW + 8.0 || static_cast<double>(h) > 2.0 * fontH + 8.0 ||
      !fitsImageLimit(w, h, 1))
    return glyph;
  FT_Outline_Translate(&outline, static_cast<FT_Pos>(-left * 64), static_cast<FT_Pos>(-bottom * 64));
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  FT_Bitmap target;
  FT_Bitmap_Init(&target);
  target.rows = static_cast<unsigned>(h);
  target.width = static_cast<unsigned>(w);
  target.pitch = static_cast<int>(w);  // positive: the first row is the top one
  target.buffer = pixels.data();
  target.num_grays = 256;
  target.pixel_mode = FT_PIXEL_MODE_GRAY;
  if (FT_Outline_Get_Bitmap(face->glyph->library, &outline, &target) != 0) return glyph;
  glyph.pixels = std::move(pixels);
  glyph.width = static_cast<int>(w);
  glyph.height = static_cast<int>(h);
  glyph.xOffset = static_cast<int>(left);
  glyph.yOffset = static_cast<int>(-top);
  return glyph;
}

std::pair<int, int> WatermarkRenderer::measureText(const std::string& text, float size) const {
  if (!loaded_) return {0, 0};
  const float scale = scaleFor(size);
  const int height = static_cast<int>(static_cast<float>(ascent_ - descent_) * scale);
  const std::vector<int> codepoints = decodeUtf8(text);
  int64_t width = 0;
  for (size_t i = 0; i < codepoints.size(); ++i) {
    const int glyph = glyphIndex(codepoints[i]);
    width += glyphAdvance(glyph, scale);
    if (i + 1 < codepoints.size()) width += kerning(glyph, glyphIndex(codepoints[i + 1]), scale);
  }
  return {static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX)), height};
}

cv::Mat WatermarkRenderer::renderText(const std::string& text, float size, const cv::Scalar& colour,
                                      float opacity) const {
  if (!loaded_) return {};
  const auto [w, h] = measureText(text, size);
  if (w <= 0 || h <= 0 || !fitsImageLimit(w, h, 4)) return {};
  cv::Mat canvas(h, w, CV_8UC4, cv::Scalar::all(0));
  const float scale = scaleFor(size);
  const int baseline = static_cast<int>(static_cast<float>(ascent_) * scale);
  const std::vector<int> codepoints = decodeUtf8(text);
  int64_t pen = 0;
  for (size_t i = 0; i < codepoints.size(); ++i) {
    const GlyphBitmap glyph = renderGlyph(codepoints[i], size);
    if (!glyph.pixels.empty() && pen < w)
      compositeGlyph(canvas, glyph, static_cast<int>(pen) + glyph.xOffset, glyph.yOffset + baseline, colour, opacity);
    pen += glyph.advance;
    if (i + 1 < codepoints.size()) {
      pen += kerning(glyphIndex(codepoints[i]), glyphIndex(codepoints[i + 1]), scale);
    }
  }
  return canvas;
}

void WatermarkRenderer::compositeGlyph(cv::Mat& canvas, const GlyphBitmap& glyph, int x, int y,
                                       const cv::Scalar& colour, float opacity) {
  const float c0 = static_cast<float>(colour[0]);
  const float c1 = static_cast<float>(colour[1]);
  const float c2 = static_cast<float>(colour[2]);
  for (int gy = 0; gy < glyph.height; ++gy) {
    const int64_t cy = int64_t{y} + gy;
    if (cy < 0 || cy >= canvas.rows) continue;
    auto* row = canvas.ptr<cv::Vec4b>(static_cast<int>(cy));
    for (int gx = 0; gx < glyph.width; ++gx) {
      const int64_t cx = int64_t{x} + gx;
      if (cx < 0 || cx >= canvas.cols) continue;
      const uint8_t c = glyph.pixels[static_cast<size_t>(gy) * glyph.width + gx];
      if (c == 0) continue;
      const float e = static_cast<float>(c) / 255.0f * opacity;
      cv::Vec4b& px = row[cx];
      px[0] = truncByte(c0 * e + static_cast<float>(px[0]) * (1.0f - e));
      px[1] = truncByte(c1 * e + static_cast<float>(px[1]) * (1.0f - e));
      px[2] = truncByte(c2 * e + static_cast<float>(px[2]) * (1.0f - e));
      px[3] = truncByte(std::min(static_cast<float>(c) * opacity + static_cast<float>(px[3]), 255.0f));
    }
  }
}

void WatermarkRenderer::drawAtPosition(cv::Mat& image, const std::string& text, float size,
                                       const cv::Scalar& colour, float opacity, int x, int y, double angle) const {
  cv::Mat canvas = renderText(text, size, colour, opacity);
  if (canvas.empty()) return;
  int64_t left = x, top = y;
  if (std::fabs(angle) > kMinAngle) {
    const int w = canvas.cols, h = canvas.rows;
    const int side = static_cast<int>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h)) + 4;
    cv::Mat square(side, side, CV_8UC4, cv::Scalar::all(0));
    const int ox = (side - w) / 2, oy = (side - h) / 2;
    canvas.copyTo(square(cv::Rect(ox, oy, w, h)));
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(side * 0.5f, side * 0.5f), angle, 1.0);
    cv::warpAffine(square, canvas, m, cv::Size(side, side), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    left -= ox;
    top -= oy;
  }

  const int channels = image.channels();
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + canvas.cols, image.cols);
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + canvas.rows, image.rows);
  for (int64_t iy = y0; iy < y1; ++iy) {
    const auto* src = canvas.ptr<cv::Vec4b>(static_cast<int>(iy - top));
    uint8_t* dst = image.ptr<uint8_t>(static_cast<int>(iy));
    for (int64_t ix = x0; ix < x1; ++ix) {
      const cv::Vec4b& t = src[ix - left];
      const int a = t[3];
      if (a == 0) continue;
      const float p = static_cast<float>(a) / 255.0f;
      uint8_t* px = dst + ix * channels;
      if (channels == 1) {
        const uint8_t grey = luminance(t[2], t[1], t[0]);
        px[0] = truncByte(static_cast<float>(grey) * p + static_cast<float>(px[0]) * (1.0f - p));
        continue;
      }
      for (int k = 0; k < 3; ++k)
        px[k] = truncByte(static_cast<float>(t[k]) * p + static_cast<float>(px[k]) * (1.0f - p));
      if (channels == 4) {
        const float J = px[3];
        px[3] = truncByte(std::min(static_cast<float>(a) * (1.0f - J / 255.0f) + J, 255.0f));
      }
    }
  }
}

bool WatermarkRenderer::withinLimits(const std::string& text, float size, double angle) const {
  if (!(size > 0.0f) || !std::isfinite(size)) return false;
  // The largest glyph bitmap the font can produce at this size.
  const FT_BBox& box = face_->bbox;
  const double fx0 = box.xMin, fy0 = box.yMin, fx1 = box.xMax, fy1 = box.yMax;
  const double scale = scaleFor(size);
  const double gw = std::ceil((fx1 - fx0) * scale) + 2.0;
  const double gh = std::ceil((fy1 - fy0) * scale) + 2.0;
  if (!(gw < 2147483647.0 && gh < 2147483647.0)) return false;
  if (!fitsImageLimit(static_cast<int64_t>(gw), static_cast<int64_t>(gh), 1)) return false;
  const auto [w, h] = measureText(text, size);
  if (w <= 0 || h <= 0) return true;  // nothing will be drawn
  if (!fitsImageLimit(w, h, 4)) return false;
  if (std::fabs(angle) > kMinAngle) {
    const int64_t side = static_cast<int64_t>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h)) + 4;
    if (!fitsImageLimit(side, side, 4)) return false;
  }
  return true;
}

bool WatermarkRenderer::renderWatermark(cv::Mat& image, const folica_watermark_config* config) const {
  if (!config || !config->text || !loaded_ || config->text[0] == '\0') return true;
  const std::string text = config->text;
  const int W = image.cols, H = image.rows;
  const float scale = std::max(static_cast<float>(W) / kReferenceWidth, 1.0f);
  const float size = (config->font_size > 0 ? static_cast<float>(config->font_size) : kDefaultFontSize) * scale;
  const cv::Scalar colour(config->color[2], config->color[1], config->color[0]);
  const float opacity = opacityFor(config->style);
  const double angle = config->rotation == 1 ? -90.0 : config->rotation == 2 ? -45.0 : 0.0;
  if (!withinLimits(text, size, angle)) return false;

  const auto [tw, th] = measureText(text, size);
  const int m = std::max(config->margin, static_cast<int>(10.0f * scale));

  if (config->position != 0) {
    const cv::Point at = gridPlacement(config->position, W, H, tw, th, m);
    drawAtPosition(image, text, size, colour, opacity, at.x, at.y, angle);
    return true;
  }
  const int gap = static_cast<int>(50.0f * scale);
  int64_t stepX = int64_t{tw} + gap;
  int64_t stepY = int64_t{th} + gap;
  if (stepX < 100) stepX = 200;
  if (stepY < 100) stepY = 200;
  const int64_t endX = int64_t{W} + tw;
  const int64_t endY = int64_t{H} + th;
  if (endX <= 0 || endY <= 0) return true;
  for (int64_t y = 0; y < endY; y += stepY)
    for (int64_t x = 0; x < endX; x += stepX)
      drawAtPosition(image, text, size, colour, opacity, static_cast<int>(x), static_cast<int>(y), angle);
  return true;
}

bool WatermarkRenderer::renderImageWatermark(cv::Mat& image, const folica_watermark_config* config) {
  if (!config || !config->image_path) return true;
  const int W = image.cols, H = image.rows;
  const double fraction = config->image_scale > 0 ? config->image_scale : kDefaultImageScale;
  const double scaledWidth = W * fraction;
  if (!std::isfinite(scaledWidth) || !(scaledWidth < 2147483648.0)) return false;
  const int pw = std::max(static_cast<int>(scaledWidth), 1);
  if (!fitsImageLimit(pw, 1, 4)) return false;

  cv::Mat picture = cv::imread(config->image_path, cv::IMREAD_UNCHANGED);
  if (picture.empty()) return true;
  if (picture.depth() == CV_16U) picture.convertTo(picture, CV_8U, 1.0 / 257.0);
  if (picture.depth() != CV_8U) return true;
  switch (picture.channels()) {
    case 1: cv::cvtColor(picture, picture, cv::COLOR_GRAY2BGRA); break;
    case 3: cv::cvtColor(picture, picture, cv::COLOR_BGR2BGRA); break;
    case 4: break;
    default: return true;
  }
  const int64_t scaledHeight = static_cast<int64_t>(picture.rows) * pw / picture.cols;
  const int64_t ph = std::max<int64_t>(scaledHeight, 1);
  if (!fitsImageLimit(pw, ph, 4)) return false;
  cv::Mat mark;
  cv::resize(picture, mark, cv::Size(pw, static_cast<int>(ph)), 0, 0, cv::INTER_AREA);

  const float opacity = opacityFor(config->style);
  const int m = config->margin < 1 ? kDefaultImageMargin : config->margin;
  const int channels = image.channels();

  auto blendAt = [&](int64_t left, int64_t top) {
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + mark.cols, W);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + mark.rows, H);
    for (int64_t iy = y0; iy < y1; ++iy) {
      const auto* src = mark.ptr<cv::Vec4b>(static_cast<int>(iy - top));
      uint8_t* dst = image.ptr<uint8_t>(static_cast<int>(iy));
      for (int64_t ix = x0; ix < x1; ++ix) {
        const cv::Vec4b& s = src[ix - left];
        const float f = static_cast<float>(s[3]) / 255.0f * opacity;
        if (f < 0.001f) continue;
        uint8_t* px = dst + ix * channels;
        if (channels == 1) {
          const uint8_t grey = luminance(s[2], s[1], s[0]);
          px[0] = truncByte(static_cast<float>(grey) * f + static_cast<float>(px[0]) * (1.0f - f));
          continue;
        }
        for (int k = 0; k < 3; ++k)
          px[k] = truncByte(static_cast<float>(s[k]) * f + static_cast<float>(px[k]) * (1.0f - f));
        if (channels == 4)
          px[3] = truncByte(std::min(static_cast<float>(s[3]) * opacity + static_cast<float>(px[3]), 255.0f));
      }
    }
  };

  if (config->position != 0) {
    const cv::Point at = gridPlacement(config->position, W, H, mark.cols, mark.rows, m);
    blendAt(at.x, at.y);
    return true;
  }
  const int64_t stepX = int64_t{mark.cols} + 2 * int64_t{m};
  const int64_t stepY = int64_t{mark.rows} + 2 * int64_t{m};
  for (int64_t y = 0; y < int64_t{H} + mark.rows; y += stepY)
    for (int64_t x = 0; x < int64_t{W} + mark.cols; x += stepX) blendAt(x, y);
  return true;
}

folica_image* ImageProcessor::addWatermark(const folica_image* image, const folica_watermark_config* config) {
  if (!image || !image->data || !config) return nullptr;
  const cv::Mat src = wrapPixels(image);
  if (src.empty()) return nullptr;
  cv::Mat work = src.clone();
  if (config->type == FOLICA_WATERMARK_IMAGE) {
    if (!config->image_path) return nullptr;
    if (!WatermarkRenderer::renderImageWatermark(work, config)) return nullptr;
  } else {
    if (!config->text) return nullptr;
    WatermarkRenderer renderer;
    const char* fontPath = config->font_path ? config->font_path : getDefaultFontPath();
    if (!renderer.loadFont(fontPath)) {
      // A file that is there but is no usable font (truncated, damaged, not
      // a font at all) draws in the default font instead; a missing file
      // stays a failure the host must see.
      std::error_code ec;
      if (!config->font_path || !std::filesystem::is_regular_file(config->font_path, ec)) return nullptr;
      folica_log_emit(FOLICA_LOG_WARNING, "watermark", "Font unusable, default font used instead: %s", fontPath);
      if (!renderer.loadFont(getDefaultFontPath())) return nullptr;
    }
    if (!renderer.renderWatermark(work, config)) return nullptr;
  }
  return imageFromMat(work, image->format);
}

}  // namespace folica
