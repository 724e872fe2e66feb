#pragma once

// Text and picture watermarks. One renderer draws one text watermark: it
// reads its font file once, rasterises every glyph on demand and is thrown
// away; nothing is cached between calls. Fonts are read and rasterised by
// FreeType, which checks every table it reads: the user picks the font file,
// and a damaged one must not take the program down.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "folica/folica_imaging.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace folica {

class WatermarkRenderer {
 public:
  struct GlyphBitmap {
    std::vector<uint8_t> pixels;  // width x height coverage, row by row
    int width = 0;
    int height = 0;
    int xOffset = 0;  // from the pen on the baseline to the bitmap's top-left
    int yOffset = 0;  // y grows downward
    int advance = 0;
  };

  WatermarkRenderer();
  ~WatermarkRenderer();
  WatermarkRenderer(const WatermarkRenderer&) = delete;
  WatermarkRenderer& operator=(const WatermarkRenderer&) = delete;

  bool loadFont(const char* path);
  bool loadFontFromMemory(const unsigned char* data, int size);
  bool loaded() const { return loaded_; }

  static std::vector<int> decodeUtf8(const std::string& text);
  GlyphBitmap renderGlyph(int codepoint, float size) const;
  std::pair<int, int> measureText(const std::string& text, float size) const;
  // BGRA canvas of the text, colour already weighted by coverage and
  // opacity; empty when nothing can be drawn.
  cv::Mat renderText(const std::string& text, float size, const cv::Scalar& colour, float opacity) const;
  static void compositeGlyph(cv::Mat& canvas, const GlyphBitmap& glyph, int x, int y, const cv::Scalar& colour,
                             float opacity);
  // Draws the text with its canvas's top-left at (x, y), turned by `angle`
  // degrees (counter-clockwise) about the canvas centre.
  void drawAtPosition(cv::Mat& image, const std::string& text, float size, const cv::Scalar& colour,
                      float opacity, int x, int y, double angle) const;
  // False, with nothing drawn, when the text would need a canvas beyond the
  // image limits.
  bool renderWatermark(cv::Mat& image, const folica_watermark_config* config) const;
  // False, with nothing drawn, when the scaled picture would exceed the
  // image limits; an unreadable picture draws nothing and is not a failure.
  static bool renderImageWatermark(cv::Mat& image, const folica_watermark_config* config);

 private:
  struct LibraryDeleter {
    void operator()(FT_LibraryRec_* library) const;
  };
  struct FaceDeleter {
    void operator()(FT_FaceRec_* face) const;
  };

  void unload();
  int glyphIndex(int codepoint) const;
  float scaleFor(float size) const;
  int glyphAdvance(int glyph, float scale) const;
  int kerning(int glyphA, int glyphB, float scale) const;
  bool withinLimits(const std::string& text, float size, double angle) const;

  // The face reads the bytes in place, so they live as long as it does and
  // the face is released first.
  std::vector<unsigned char> fontData_;
  std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library_;
  std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
  int ascent_ = 0;   // horizontal header, font units
  int descent_ = 0;
  bool loaded_ = false;
};

}  // namespace folica
