#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <png.h>
#include <tiffio.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "folica/folica.h"
#include "writers/writer_support.h"

namespace {

using namespace writer_test;
using folica::ImagePtr;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// The card in each pixel layout the library holds, plus what a BGR reader
// must see after saving it.
struct LayoutCase {
  const char* name;
  folica_pixel_format format;
};

ImagePtr cardIn(folica_pixel_format format, const cv::Mat& bgr) {
  cv::Mat m;
  switch (format) {
    case FOLICA_PIXEL_BGR: m = bgr.clone(); break;
    case FOLICA_PIXEL_RGB: cv::cvtColor(bgr, m, cv::COLOR_BGR2RGB); break;
    case FOLICA_PIXEL_BGRA: {
      cv::cvtColor(bgr, m, cv::COLOR_BGR2BGRA);
      // Alpha varies so that a writer which composites or keeps it shows up.
      for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) m.at<cv::Vec4b>(y, x)[3] = uint8_t(x * 13);
      break;
    }
    case FOLICA_PIXEL_GRAY8: cv::cvtColor(bgr, m, cv::COLOR_BGR2GRAY); break;
    default: break;
  }
  return ImagePtr(folica::wrapImage(m, format));
}

uint32_t be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; }

// The horizontal resolution a file states, in dots per inch (0: none), read
// the way a viewer reads it: libpng drops a pHYs chunk whose check fails.
double statedDpi(const std::string& path, folica_image_format format) {
  const auto b = readFile(path);
  switch (format) {
    case FOLICA_IMAGE_FORMAT_BMP: return le32(b, 38) * 0.0254;
    case FOLICA_IMAGE_FORMAT_JPEG: return b.size() > 17 && b[13] == 1 ? be16(b, 14) : 0;
    case FOLICA_IMAGE_FORMAT_TIFF: {
      TIFF* t = TIFFOpen(path.c_str(), "r");
      if (!t) return -1;
      float x = 0;
      uint16_t unit = 0;
      TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
      const bool found = TIFFGetField(t, TIFFTAG_XRESOLUTION, &x) == 1;
      TIFFClose(t);
      return found && unit == RESUNIT_INCH ? x : 0;
    }
    case FOLICA_IMAGE_FORMAT_PNG: {
      std::FILE* f = std::fopen(path.c_str(), "rb");
      if (!f) return -1;
      png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
      png_infop info = png_create_info_struct(png);
      png_uint_32 x = 0, y = 0;
      int unit = -1;
      if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        png_get_pHYs(png, info, &x, &y, &unit);
      }
      png_destroy_read_struct(&png, &info, nullptr);
      std::fclose(f);
      return unit == PNG_RESOLUTION_METER ? x * 0.0254 : 0;
    }
    default: return -1;
  }
}

TEST(SaveImage, ColourAndGreyReachTheFileUnchanged) {
  TempFolder dir;
  const cv::Mat card = colourCard(17, 13);
  cv::Mat grey;
  cv::cvtColor(card, grey, cv::COLOR_BGR2GRAY);
  const LayoutCase layouts[] = {{"bgr", FOLICA_PIXEL_BGR},
                                {"rgb", FOLICA_PIXEL_RGB},
                                {"bgra", FOLICA_PIXEL_BGRA},
                                {"gray", FOLICA_PIXEL_GRAY8}};
  struct FileCase {
    const char* ext;
    folica_image_format format;
    int tolerance;
  } files[] = {{".png", FOLICA_IMAGE_FORMAT_PNG, 0},
               {".bmp", FOLICA_IMAGE_FORMAT_BMP, 0},
               {".tif", FOLICA_IMAGE_FORMAT_TIFF, 0},
               {".jpg", FOLICA_IMAGE_FORMAT_JPEG, 40}};
  for (const auto& l : layouts) {
    ImagePtr image = cardIn(l.format, card);
    const cv::Mat& expected = l.format == FOLICA_PIXEL_GRAY8 ? grey : card;
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(l.name) + f.ext);
      const std::string path = dir.file(std::string(l.name) + f.ext);
      ASSERT_EQ(folica_save_image(image.get(), path.c_str(), f.format, 95), 0);
      const cv::Mat back = cv::imread(path, l.format == FOLICA_PIXEL_GRAY8 ? cv::IMREAD_GRAYSCALE : cv::IMREAD_UNCHANGED);
      ASSERT_EQ(back.channels(), expected.channels()) << "alpha must be dropped";
      ASSERT_EQ(back.size(), expected.size());
      cv::Mat diff;
      cv::absdiff(back, expected, diff);
      double maxDiff = 0;
      cv::minMaxLoc(diff.reshape(1), nullptr, &maxDiff);
      EXPECT_LE(maxDiff, f.tolerance);
    }
  }
}

TEST(SaveImage, JpegQualityIsClampedAndExtensionPicksTheFileType) {
  TempFolder dir;
  ImagePtr image = cardIn(FOLICA_PIXEL_BGR, colourCard(64, 48));
  auto saveJpeg = [&](int quality, const char* name) {
    const std::string path = dir.file(name);
    EXPECT_EQ(folica_save_image(image.get(), path.c_str(), FOLICA_IMAGE_FORMAT_JPEG, quality), 0);
    return readFile(path);
  };
  const auto q0 = saveJpeg(0, "q0.jpg"), q1 = saveJpeg(1, "q1.jpg"), qm = saveJpeg(-20, "qm.jpg");
  const auto q100 = saveJpeg(100, "q100.jpg"), q101 = saveJpeg(101, "q101.jpg");
  EXPECT_EQ(q0, q1);
  EXPECT_EQ(qm, q1);
  EXPECT_EQ(q101, q100);
  EXPECT_NE(q1, q100);

  // PNG parameters, ".jpg" path: the file is a JPEG.
  const std::string path = dir.file("png-as.jpg");
  ASSERT_EQ(folica_save_image(image.get(), path.c_str(), FOLICA_IMAGE_FORMAT_PNG, 0), 0);
  const auto bytes = readFile(path);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xD8);
}

TEST(SaveImage, RefusedInputsAndFormats) {
  TempFolder dir;
  ImagePtr colour = cardIn(FOLICA_PIXEL_BGR, colourCard(8, 8));
  ImagePtr mono = monoFromText({"#.#.#.#.#", ".#.#.#.#."});
  folica_image bad;
  bad.data = colour->data;
  bad.width = 8;
  bad.height = 8;
  bad.channels = 3;
  bad.format = FOLICA_PIXEL_BGR;
  bad.stride = 10;  // shorter than a row
  bad.data_size = colour->data_size;
  const std::string ok = dir.file("x.png"), unknownExt = dir.file("x.unknown"), monoJpg = dir.file("m.jpg"),
                    monoX = dir.file("m.x"), noBmp = dir.file("no/such/dir/x.bmp"),
                    noPng = dir.file("no/such/dir/x.png"), noTif = dir.file("no/such/dir/x.tif");
  struct Case {
    const char* what;
    const folica_image* image;
    const char* path;
    folica_image_format format;
    int expected;
  } cases[] = {
      {"null image", nullptr, ok.c_str(), FOLICA_IMAGE_FORMAT_PNG, -1},
      {"null path", colour.get(), nullptr, FOLICA_IMAGE_FORMAT_PNG, -1},
      {"mono, null path", mono.get(), nullptr, FOLICA_IMAGE_FORMAT_BMP, -1},
      {"bad stride", &bad, ok.c_str(), FOLICA_IMAGE_FORMAT_PNG, -1},
      {"colour, unknown format", colour.get(), ok.c_str(), 4, -1},
      {"colour, extension without writer", colour.get(), unknownExt.c_str(), FOLICA_IMAGE_FORMAT_PNG, -1},
      {"mono as JPEG", mono.get(), monoJpg.c_str(), FOLICA_IMAGE_FORMAT_JPEG, -401},
      {"mono, unknown format", mono.get(), monoX.c_str(), 7, -401},
      {"mono BMP, unwritable", mono.get(), noBmp.c_str(), FOLICA_IMAGE_FORMAT_BMP, -405},
      {"mono PNG, unwritable", mono.get(), noPng.c_str(), FOLICA_IMAGE_FORMAT_PNG, -405},
      {"mono TIFF, unwritable", mono.get(), noTif.c_str(), FOLICA_IMAGE_FORMAT_TIFF, -206},
      {"mono BMP, disk full", mono.get(), "/dev/full", FOLICA_IMAGE_FORMAT_BMP, -405},
      {"mono PNG, disk full", mono.get(), "/dev/full", FOLICA_IMAGE_FORMAT_PNG, -405},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(folica_save_image(c.image, c.path, c.format, 90), c.expected);
  }
  EXPECT_FALSE(exists(monoJpg));
  EXPECT_FALSE(exists(ok)) << "nothing written for refused inputs";
}

const std::vector<std::string> kNineWide = {
    "#........",  // top row: black only at the left
    ".#######.",
    "........#",  // bottom row: black only at the right
};

TEST(SaveMonoImage, BmpLayout) {
  TempFolder dir;
  ImagePtr mono = monoFromText(kNineWide);
  const std::string path = dir.file("m.bmp");
  ASSERT_EQ(folica_save_image(mono.get(), path.c_str(), FOLICA_IMAGE_FORMAT_BMP, 0), 0);
  const auto b = readFile(path);
  ASSERT_EQ(b.size(), 62u + 4u * 3u) << "9 pixels take 2 bytes, padded to 4";
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 74u);
  EXPECT_EQ(le32(b, 10), 62u);
  EXPECT_EQ(le32(b, 18), 9u);
  EXPECT_EQ(le32(b, 22), 3u);
  EXPECT_EQ(b[28], 1);
  EXPECT_EQ(le32(b, 34), 12u);
  EXPECT_EQ(le32(b, 46), 2u);
  EXPECT_EQ(le32(b, 54), 0x00000000u);
  EXPECT_EQ(le32(b, 58), 0x00FFFFFFu);
  // First stored row is the bottom image row, unchanged, then 0xFF padding.
  for (int fileRow = 0; fileRow < 3; ++fileRow) {
    const int imageRow = 2 - fileRow;
    SCOPED_TRACE(fileRow);
    EXPECT_EQ(b[62 + 4 * fileRow], mono->data[imageRow * mono->stride]);
    EXPECT_EQ(b[62 + 4 * fileRow + 1], mono->data[imageRow * mono->stride + 1]);
    EXPECT_EQ(b[62 + 4 * fileRow + 2], 0xFF);
    EXPECT_EQ(b[62 + 4 * fileRow + 3], 0xFF);
  }
  const cv::Mat back = cv::imread(path, cv::IMREAD_GRAYSCALE);
  ASSERT_EQ(back.size(), cv::Size(9, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(back.at<uint8_t>(y, x), kNineWide[y][x] == '.' ? 255 : 0) << x << "," << y;
}

TEST(SaveMonoImage, PngIsOneBitGreyWithWhiteKept) {
  TempFolder dir;
  ImagePtr mono = monoFromText(kNineWide);
  const std::string path = dir.file("m.png");
  ASSERT_EQ(folica_save_image(mono.get(), path.c_str(), FOLICA_IMAGE_FORMAT_PNG, 0), 0);
  const auto b = readFile(path);
  ASSERT_GT(b.size(), 26u);
  EXPECT_EQ(b[24], 1) << "bit depth";
  EXPECT_EQ(b[25], 0) << "grey colour type";
  const cv::Mat back = cv::imread(path, cv::IMREAD_GRAYSCALE);
  ASSERT_EQ(back.size(), cv::Size(9, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(back.at<uint8_t>(y, x), kNineWide[y][x] == '.' ? 255 : 0) << x << "," << y;
}

TEST(SaveMonoImage, TiffIsOneLzwPage) {
  TempFolder dir;
  ImagePtr mono = monoFromText(kNineWide);
  const std::string path = dir.file("m.tif");
  ASSERT_EQ(folica_save_image(mono.get(), path.c_str(), FOLICA_IMAGE_FORMAT_TIFF, 0), 0);
  const std::string info = run("tiffinfo " + path);
  EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
  EXPECT_NE(info.find("min-is-black"), std::string::npos) << info;
  EXPECT_EQ(info.find("Directory 1"), std::string::npos) << "one page only: " << info;
  const cv::Mat back = cv::imread(path, cv::IMREAD_GRAYSCALE);
  ASSERT_EQ(back.size(), cv::Size(9, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(back.at<uint8_t>(y, x), kNineWide[y][x] == '.' ? 255 : 0) << x << "," << y;
}

TEST(SaveImage, EveryFileStatesTheResolutionPdfPagesAreLaidOutAt) {
  TempFolder dir;
  ImagePtr colour = cardIn(FOLICA_PIXEL_BGR, colourCard(17, 13));
  ImagePtr grey = cardIn(FOLICA_PIXEL_GRAY8, colourCard(17, 13));
  ImagePtr mono = monoFromText(kNineWide);
  const struct {
    const char* name;
    const folica_image* image;
  } images[] = {{"colour", colour.get()}, {"grey", grey.get()}, {"mono", mono.get()}};
  const struct {
    const char* ext;
    folica_image_format format;
  } files[] = {{".png", FOLICA_IMAGE_FORMAT_PNG},
               {".bmp", FOLICA_IMAGE_FORMAT_BMP},
               {".tif", FOLICA_IMAGE_FORMAT_TIFF},
               {".jpg", FOLICA_IMAGE_FORMAT_JPEG}};
  for (const auto& i : images)
    for (const auto& f : files) {
      if (i.image == mono.get() && f.format == FOLICA_IMAGE_FORMAT_JPEG) continue;
      SCOPED_TRACE(std::string(i.name) + f.ext);
      const std::string path = dir.file(std::string(i.name) + f.ext);
      ASSERT_EQ(folica_save_image(i.image, path.c_str(), f.format, 90), 0);
      EXPECT_NEAR(statedDpi(path, f.format), 300.0, 0.1);
      EXPECT_FALSE(cv::imread(path, cv::IMREAD_UNCHANGED).empty()) << "still a readable file";
    }
}

}  // namespace
