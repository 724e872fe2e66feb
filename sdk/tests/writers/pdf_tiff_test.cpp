#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <regex>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "folica/folica.h"
#include "output/pdf_tiff_pages.h"
#include "writers/writer_support.h"

namespace {

using namespace writer_test;
using folica::ImagePtr;

ImagePtr solid(int w, int h, folica_pixel_format format, cv::Scalar value) {
  const int type = format == FOLICA_PIXEL_BGRA ? CV_8UC4 : format == FOLICA_PIXEL_GRAY8 ? CV_8UC1 : CV_8UC3;
  return ImagePtr(folica::wrapImage(cv::Mat(h, w, type, value), format));
}

// Renders one page at 72 dpi (one pixel per point, or `scale` pixels) into a
// BGR or grey matrix.
cv::Mat renderPage(const std::string& pdf, int page, const TempFolder& dir, bool grey = false, int scale = 1) {
  const std::string prefix = dir.file("render");
  run("pdftoppm -r " + std::to_string(72 * scale) + " -f " + std::to_string(page) + " -l " + std::to_string(page) + (grey ? " -gray" : "") +
      " -singlefile -png " + pdf + " " + prefix);
  return cv::imread(prefix + ".png", grey ? cv::IMREAD_GRAYSCALE : cv::IMREAD_COLOR);
}

std::string pdfinfo(const std::string& pdf) { return run("pdfinfo " + pdf); }

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(PdfExport, DefaultConfigSizesThePageToTheImageAt300Dpi) {
  TempFolder dir;
  ImagePtr page = solid(2480, 3508, FOLICA_PIXEL_GRAY8, cv::Scalar(255));
  const folica_pdf_config config = folica_create_default_pdf_config();
  EXPECT_EQ(config.dpi, 300);
  EXPECT_EQ(config.page_size, 2);
  EXPECT_EQ(config.fit, 1);
  const std::string path = dir.file("a.pdf");
  ASSERT_EQ(folica_export_pdf(page.get(), path.c_str(), &config), 0);
  const std::string info = pdfinfo(path);
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+1\n)"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:\s+595.2 x 841.92 pts)"))) << info;
}

TEST(PdfExport, FitCentresAndStretchFillsThePage) {
  TempFolder dir;
  // Landscape red image on an A4 portrait page.
  ImagePtr landscape = solid(400, 200, FOLICA_PIXEL_BGR, cv::Scalar(0, 0, 255));
  folica_pdf_config config{300, 0, 1};
  const std::string fitted = dir.file("fit.pdf");
  ASSERT_EQ(folica_export_pdf(landscape.get(), fitted.c_str(), &config), 0);
  cv::Mat r = renderPage(fitted, 1, dir);
  ASSERT_EQ(r.size(), cv::Size(595, 842));
  // Drawn 595 x 297.5 points, centred: white above and below, red in the middle.
  EXPECT_EQ(r.at<cv::Vec3b>(100, 297), cv::Vec3b(255, 255, 255));
  EXPECT_EQ(r.at<cv::Vec3b>(742, 297), cv::Vec3b(255, 255, 255));
  const cv::Vec3b mid = r.at<cv::Vec3b>(421, 297);
  EXPECT_LT(mid[0], 30);
  EXPECT_GT(mid[2], 220);
  EXPECT_EQ(r.at<cv::Vec3b>(421, 2)[2], mid[2]) << "full width";

  config.fit = 0;
  const std::string stretched = dir.file("stretch.pdf");
  ASSERT_EQ(folica_export_pdf(landscape.get(), stretched.c_str(), &config), 0);
  r = renderPage(stretched, 1, dir);
  ASSERT_EQ(r.size(), cv::Size(595, 842));
  for (const cv::Point p : {cv::Point(2, 2), cv::Point(592, 839), cv::Point(297, 100), cv::Point(297, 742)})
    EXPECT_GT(r.at<cv::Vec3b>(p)[2], 220) << p;

  config.page_size = 1;
  const std::string letter = dir.file("letter.pdf");
  ASSERT_EQ(folica_export_pdf(landscape.get(), letter.c_str(), &config), 0);
  EXPECT_TRUE(std::regex_search(pdfinfo(letter), std::regex(R"(Page size:\s+612 x 792 pts)")));
}

TEST(PdfExport, ColourChannelsAndAlphaOverWhite) {
  TempFolder dir;
  cv::Mat bgra(20, 40, CV_8UC4, cv::Scalar(255, 0, 0, 255));           // opaque blue
  bgra(cv::Rect(20, 0, 20, 20)).setTo(cv::Scalar(0, 0, 255, 0));       // fully transparent red
  ImagePtr a(folica::wrapImage(bgra, FOLICA_PIXEL_BGRA));
  cv::Mat rgb(20, 40, CV_8UC3, cv::Scalar(255, 0, 0));  // in RGB order: red
  ImagePtr b(folica::wrapImage(rgb, FOLICA_PIXEL_RGB));
  const folica_image* list[] = {a.get(), b.get()};
  folica_pdf_config config{72, 2, 1};
  const std::string path = dir.file("c.pdf");
  ASSERT_EQ(folica_export_multipage_pdf(list, 2, path.c_str(), &config), 0);
  EXPECT_TRUE(std::regex_search(pdfinfo(path), std::regex(R"(Pages:\s+2\n)")));
  cv::Mat p1 = renderPage(path, 1, dir);
  ASSERT_EQ(p1.size(), cv::Size(40, 20));
  EXPECT_EQ(p1.at<cv::Vec3b>(10, 5), cv::Vec3b(255, 0, 0)) << "blue stays blue";
  EXPECT_EQ(p1.at<cv::Vec3b>(10, 35), cv::Vec3b(255, 255, 255)) << "transparent becomes white";
  cv::Mat p2 = renderPage(path, 2, dir);
  ASSERT_EQ(p2.size(), cv::Size(40, 20));
  EXPECT_EQ(p2.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 255)) << "RGB red stays red";
}

TEST(PdfExport, OneBitPageOfOddWidthComesOutWhole) {
  TempFolder dir;
  // 9 columns: every row differs, the ninth column carries its own pattern.
  std::vector<std::string> rows;
  for (int y = 0; y < 12; ++y) {
    std::string row(9, '.');
    row[y % 9] = '#';
    if (y % 2) row[8] = '#';
    rows.push_back(row);
  }
  ImagePtr mono = monoFromText(rows);
  folica_pdf_config config{72, 2, 1};
  const std::string path = dir.file("m.pdf");
  ASSERT_EQ(folica_export_pdf(mono.get(), path.c_str(), &config), 0);
  const std::string list = run("pdfimages -list " + path);
  EXPECT_TRUE(std::regex_search(list, std::regex(R"(\s9\s+12\s+gray\s+1\s+1\s)"))) << list;
  // Ten pixels per image pixel, sampled at the centres, so the renderer's
  // own edge rounding cannot hide or invent a column.
  cv::Mat r = renderPage(path, 1, dir, true, 10);
  ASSERT_EQ(r.size(), cv::Size(90, 120));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(r.at<uint8_t>(10 * y + 5, 10 * x + 5) > 127, rows[y][x] == '.') << x << "," << y;
}

TEST(PdfExport, RefusedConfigsAndImagesWriteNothing) {
  TempFolder dir;
  ImagePtr good = solid(100, 100, FOLICA_PIXEL_BGR, cv::Scalar(1, 2, 3));
  ImagePtr tiny = solid(9, 9, FOLICA_PIXEL_GRAY8, cv::Scalar(0));
  folica_image broken;
  broken.data = good->data;
  broken.width = 100;
  broken.height = 100;
  broken.channels = 4;  // does not match BGR
  broken.format = FOLICA_PIXEL_BGR;
  broken.stride = good->stride;
  broken.data_size = good->data_size;
  const std::string path = dir.file("x.pdf");
  const folica_pdf_config dpiZero{0, 2, 1}, dpiNegativeOther{-5, 7, 1}, normal{300, 2, 1};
  struct Case {
    const char* what;
    std::vector<const folica_image*> images;
    const folica_pdf_config* config;
  } cases[] = {
      {"dpi 0", {good.get()}, &dpiZero},
      {"other page size without dpi", {good.get()}, &dpiNegativeOther},
      {"null config", {good.get()}, nullptr},
      {"page too small to be set", {tiny.get()}, &normal},
      {"one broken image among good ones", {good.get(), &broken, good.get()}, &normal},
      {"null image in list", {good.get(), nullptr}, &normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(folica_export_multipage_pdf(c.images.data(), static_cast<int>(c.images.size()), path.c_str(), c.config),
              -1);
    EXPECT_FALSE(exists(path));
  }
  EXPECT_EQ(folica_export_multipage_pdf(nullptr, 1, path.c_str(), &normal), -1);
  const folica_image* one[] = {good.get()};
  EXPECT_EQ(folica_export_multipage_pdf(one, 0, path.c_str(), &normal), -1);
  EXPECT_EQ(folica_export_multipage_pdf(one, 1, nullptr, &normal), -1);
  EXPECT_EQ(folica_export_pdf(&broken, path.c_str(), &normal), -1);
  EXPECT_EQ(folica_export_pdf(good.get(), dir.file("no/dir/x.pdf").c_str(), &normal), -206);
  EXPECT_FALSE(exists(path));
}

// Reads every page of a TIFF file with libtiff.
struct TiffPage {
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, photometric = 0, compression = 0, fillOrder = 0, extraCount = 0;
  uint16_t extra = 0;
  uint32_t strips = 0;
  std::vector<uint8_t> rows;  // packed scanlines
};

std::vector<TiffPage> readTiff(const std::string& path) {
  std::vector<TiffPage> pages;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return pages;
  do {
    TiffPage p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &p.fillOrder);
    uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &p.extraCount, &extra) && p.extraCount > 0) p.extra = extra[0];
    p.strips = TIFFNumberOfStrips(tif);
    if (p.compression != COMPRESSION_JPEG) {
      const tmsize_t line = TIFFScanlineSize(tif);
      p.rows.resize(static_cast<size_t>(line) * p.height);
      for (uint32_t y = 0; y < p.height; ++y) TIFFReadScanline(tif, p.rows.data() + line * y, y, 0);
    } else {
      p.rows.resize(static_cast<size_t>(p.width) * p.height * 4);
      TIFFReadRGBAImageOriented(tif, p.width, p.height, reinterpret_cast<uint32_t*>(p.rows.data()),
                                ORIENTATION_TOPLEFT, 0);
    }
    pages.push_back(std::move(p));
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

TEST(TiffExport, PagesKeepTheirLayoutsAndPixels) {
  TempFolder dir;
  const cv::Mat card = colourCard(11, 7);
  ImagePtr bgr(folica::wrapImage(card.clone(), FOLICA_PIXEL_BGR));
  cv::Mat bgraMat;
  cv::cvtColor(card, bgraMat, cv::COLOR_BGR2BGRA);
  bgraMat.at<cv::Vec4b>(3, 4)[3] = 17;
  ImagePtr bgra(folica::wrapImage(bgraMat, FOLICA_PIXEL_BGRA));
  ImagePtr grey = solid(5, 3, FOLICA_PIXEL_GRAY8, cv::Scalar(77));
  ImagePtr mono = monoFromText({"#........", "........#"});
  const folica_image* list[] = {bgr.get(), bgra.get(), grey.get(), mono.get()};

  for (const auto& [compression, tag] : {std::pair{FOLICA_TIFF_NONE, 1}, std::pair{FOLICA_TIFF_LZW, 5},
                                         std::pair{FOLICA_TIFF_DEFLATE, 32946}}) {
    SCOPED_TRACE(compression);
    const std::string path = dir.file("p" + std::to_string(compression) + ".tif");
    ASSERT_EQ(folica_export_multipage_tiff(list, 4, path.c_str(), compression), 0);
    const std::string info = run("tiffinfo " + path);
    EXPECT_EQ(countOf(info, "TIFF Directory at offset"), 4) << info;
    EXPECT_EQ(countOf(info, "Bits/Sample: 8"), 3) << info;
    EXPECT_EQ(countOf(info, "Bits/Sample: 1"), 1) << info;
    const auto pages = readTiff(path);
    ASSERT_EQ(pages.size(), 4u);
    for (const auto& p : pages) EXPECT_EQ(p.compression, tag);

    EXPECT_EQ(pages[0].samples, 3);
    EXPECT_EQ(pages[0].photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(pages[0].rows[0], card.at<cv::Vec3b>(0, 0)[2]) << "red first";
    EXPECT_EQ(pages[0].rows[(6 * 11 + 10) * 3 + 2], card.at<cv::Vec3b>(6, 10)[0]);

    EXPECT_EQ(pages[1].samples, 4);
    EXPECT_EQ(pages[1].extraCount, 1);
    EXPECT_EQ(pages[1].extra, EXTRASAMPLE_UNASSALPHA);
    EXPECT_EQ(pages[1].rows[(3 * 11 + 4) * 4 + 3], 17) << "alpha kept";
    EXPECT_EQ(pages[1].rows[(3 * 11 + 4) * 4 + 0], card.at<cv::Vec3b>(3, 4)[2]) << "colour not premultiplied";

    EXPECT_EQ(pages[2].samples, 1);
    EXPECT_EQ(pages[2].photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(pages[2].rows[7], 77);

    EXPECT_EQ(pages[3].bits, 1);
    EXPECT_EQ(pages[3].fillOrder, FILLORDER_MSB2LSB);
    EXPECT_EQ(pages[3].photometric, PHOTOMETRIC_MINISBLACK);
    ASSERT_EQ(pages[3].rows.size(), 4u);
    EXPECT_EQ(pages[3].rows[0], mono->data[0]);
    EXPECT_EQ(pages[3].rows[1] & 0x80, mono->data[1] & 0x80) << "ninth pixel, white";
    EXPECT_EQ(pages[3].rows[3] & 0x80, 0) << "ninth pixel of row 2, black";
  }
}

TEST(TiffExport, JpegCompositesAlphaAndRefusesOneBit) {
  TempFolder dir;
  cv::Mat bgraMat(16, 16, CV_8UC4, cv::Scalar(0, 0, 0, 0));  // transparent black
  ImagePtr bgra(folica::wrapImage(bgraMat, FOLICA_PIXEL_BGRA));
  const folica_image* one[] = {bgra.get()};
  const std::string path = dir.file("j.tif");
  ASSERT_EQ(folica_export_multipage_tiff(one, 1, path.c_str(), FOLICA_TIFF_JPEG), 0);
  auto pages = readTiff(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].compression, COMPRESSION_JPEG);
  EXPECT_EQ(pages[0].samples, 3);
  EXPECT_EQ(pages[0].extraCount, 0);
  EXPECT_GT(pages[0].rows[0], 240) << "composited over white";

  ImagePtr mono = monoFromText({"#.#.", ".#.#"});
  const folica_image* mixed[] = {bgra.get(), mono.get()};
  const std::string refused = dir.file("r.tif");
  EXPECT_EQ(folica_export_multipage_tiff(mixed, 2, refused.c_str(), FOLICA_TIFF_JPEG), -401);
  EXPECT_FALSE(exists(refused));
}

TEST(TiffExport, RefusalsAndStrips) {
  TempFolder dir;
  ImagePtr grey = solid(10, 25, FOLICA_PIXEL_GRAY8, cv::Scalar(9));
  const folica_image* one[] = {grey.get()};
  const std::string path = dir.file("s.tif");
  EXPECT_EQ(folica_export_multipage_tiff(one, 1, path.c_str(), 4), -1);
  EXPECT_EQ(folica_export_multipage_tiff(one, 1, path.c_str(), -1), -1);
  EXPECT_EQ(folica_export_multipage_tiff(one, 0, path.c_str(), 0), -1);
  EXPECT_EQ(folica_export_multipage_tiff(nullptr, 1, path.c_str(), 0), -1);
  EXPECT_EQ(folica_export_multipage_tiff(one, 1, nullptr, 0), -1);
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(folica_export_multipage_tiff(one, 1, dir.file("no/dir/s.tif").c_str(), 0), -206);

  // A page taller than channels x width rows is split into strips of that height.
  ASSERT_EQ(folica_export_multipage_tiff(one, 1, path.c_str(), FOLICA_TIFF_LZW), 0);
  const auto pages = readTiff(path);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].strips, 3u);
}

TEST(PackImage, RowsInFileOrder) {
  std::vector<uint8_t> out;
  int channels = 0;
  // Padded rows (stride beyond the row) must be dropped.
  cv::Mat padded(2, 8, CV_8UC3, cv::Scalar(10, 20, 30));
  ImagePtr bgr(folica::wrapImage(padded.colRange(0, 3), FOLICA_PIXEL_BGR));
  ASSERT_EQ(folica::output::packImage(bgr.get(), false, out, channels), 0);
  EXPECT_EQ(channels, 3);
  EXPECT_EQ(out, std::vector<uint8_t>(2 * 3 * 3, 0).size() == out.size() ? out : std::vector<uint8_t>{});
  for (size_t i = 0; i < out.size(); i += 3) {
    EXPECT_EQ(out[i], 30);
    EXPECT_EQ(out[i + 2], 10);
  }
  // Half-transparent pixel over white: (c*a + (255-a)*255 + 127) / 255.
  cv::Mat half(1, 1, CV_8UC4, cv::Scalar(0, 100, 200, 128));
  ImagePtr bgra(folica::wrapImage(half, FOLICA_PIXEL_BGRA));
  ASSERT_EQ(folica::output::packImage(bgra.get(), false, out, channels), 0);
  EXPECT_EQ(channels, 3);
  EXPECT_EQ(out, (std::vector<uint8_t>{(200 * 128 + 127 * 255 + 127) / 255, (100 * 128 + 127 * 255 + 127) / 255,
                                       (0 * 128 + 127 * 255 + 127) / 255}));
  ASSERT_EQ(folica::output::packImage(bgra.get(), true, out, channels), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{200, 100, 0, 128}));

  folica_image unset;  // format 0 takes its layout from the channel count
  std::vector<uint8_t> pix = {1, 2, 3, 4, 5, 6};
  unset.data = pix.data();
  unset.width = 2;
  unset.height = 1;
  unset.channels = 3;
  unset.format = 0;
  unset.stride = 0;
  unset.data_size = 0;
  ASSERT_EQ(folica::output::packImage(&unset, false, out, channels), 0);
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  unset.channels = 2;
  EXPECT_EQ(folica::output::packImage(&unset, false, out, channels), -1);
}

}  // namespace
