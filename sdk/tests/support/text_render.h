#pragma once

// Draws UTF-8 text onto a grey page with FreeType, so OCR tests and
// benchmarks read pages whose words are known.

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

namespace folica_test {

inline std::string fontFile(const std::string& family) {
  FcInit();
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  if (path.empty()) throw std::runtime_error("no font for " + family);
  return path;
}

class TextRenderer {
 public:
  explicit TextRenderer(const std::string& family) {
    if (FT_Init_FreeType(&library_)) throw std::runtime_error("FreeType");
    if (FT_New_Face(library_, fontFile(family).c_str(), 0, &face_)) throw std::runtime_error("font face");
  }
  ~TextRenderer() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Draws black text with its baseline starting at `origin`; returns the
  // x after the last glyph.
  int draw(cv::Mat& page, const std::string& utf8, cv::Point origin, int pixels) {
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
    int x = origin.x;
    for (size_t i = 0; i < utf8.size();) {
      const auto lead = static_cast<unsigned char>(utf8[i]);
      uint32_t cp = lead;
      size_t len = 1;
      if (lead >= 0xF0) {
        cp = lead & 0x07;
        len = 4;
      } else if (lead >= 0xE0) {
        cp = lead & 0x0F;
        len = 3;
      } else if (lead >= 0xC0) {
        cp = lead & 0x1F;
        len = 2;
      }
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      i += len;
      if (FT_Load_Char(face_, cp, FT_LOAD_RENDER)) continue;
      const FT_GlyphSlot g = face_->glyph;
      for (unsigned r = 0; r < g->bitmap.rows; ++r) {
        for (unsigned c = 0; c < g->bitmap.width; ++c) {
          const int px = x + g->bitmap_left + static_cast<int>(c);
          const int py = origin.y - g->bitmap_top + static_cast<int>(r);
          if (px < 0 || py < 0 || px >= page.cols || py >= page.rows) continue;
          const uint8_t coverage = g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + c];
          uint8_t& dst = page.at<uint8_t>(py, px);
          dst = std::min<uint8_t>(dst, static_cast<uint8_t>(255 - coverage));
        }
      }
      x += static_cast<int>(g->advance.x >> 6);
    }
    return x;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

}  // namespace folica_test
