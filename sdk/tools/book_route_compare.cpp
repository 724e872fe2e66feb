// The two Book routes side by side: the native route (text-row recogniser,
// glyph geometry, page surface fit) and the classical route (boundary and
// text-line flattening without models), each as a two-page capture takes
// it, on the development photographs and on drawn 12 MP spreads of printed
// Chinese and English. Per photo and route: pages given, the 90th-percentile text-line bow
// of the pages (character heights; median over pages), tesseract's mean word
// confidence on them (chi_sim for the photos marked Chinese, else eng) and
// the time, OpenCV on two threads.
// Usage: book_route_compare MODEL_FOLDER [PART OF A PHOTO NAME]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

#include "bookscan/native/driver/native_driver.h"
#include "support/book_spread.h"
#include "support/devset.h"
#include "support/printed_words.h"

namespace fs = std::filesystem;
namespace bs = varnel::bookscan;

namespace {

struct Measured {
  int pages = 0;
  double bow = -1, confidence = -1, seconds = 0;
  std::string note;
};

Measured measure(tesseract::TessBaseAPI& api, const std::vector<cv::Mat>& pages, double seconds) {
  std::fprintf(stderr, "route done in %.1f s, %zu pages; measuring\n", seconds, pages.size());
  Measured m;
  m.seconds = seconds;
  m.pages = static_cast<int>(pages.size());
  std::vector<double> bows;
  double confidence = 0;
  for (const cv::Mat& page : pages) {
    const flatness::PageFlatness f = flatness::measure(page);
    if (f.measured()) bows.push_back(f.p90);
    confidence += devset::meanWordConfidence(api, page);
  }
  if (!bows.empty()) m.bow = flatness::detail::quantile(bows, 0.5);
  if (!pages.empty()) m.confidence = confidence / static_cast<double>(pages.size());
  return m;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Measured classical(tesseract::TessBaseAPI& api, const cv::Mat& image) {
  bs::PipelineConfig config = devset::bookCaptureConfig();
  config.automatic = true;
  bs::BookPipeline pipeline(config);
  const auto start = std::chrono::steady_clock::now();
  const bs::ProcessResult result = pipeline.process(image, bs::Layout::Spread, nullptr);
  const double seconds = since(start);
  std::vector<cv::Mat> pages;
  for (const auto& page : result.pages)
    if (result.success && page.ok && !page.image.empty()) pages.push_back(page.image);
  Measured m = measure(api, pages, seconds);
  if (pages.empty()) m.note = result.message;
  return m;
}

Measured native(tesseract::TessBaseAPI& api, const cv::Mat& image, const fs::path& models) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<cv::Mat> pages;
  std::string note;
  try {
    const auto result = bs::native_spread::processNative(image, models, models / "bookscan_ctc.onnx", 0, {}, {}, false,
                                                         bs::native_spread::StageTimings(), std::string(), nullptr,
                                                         nullptr, std::string());
    // A capture keeps the native pages only when both came out.
    if (result.detection.ok && !result.pages[0].page.empty() && !result.pages[1].page.empty())
      for (const auto& page : result.pages) pages.push_back(page.page);
    else
      note = result.detection.message + " | " + result.pages[0].message + " | " + result.pages[1].message;
  } catch (const std::exception& e) {
    note = e.what();
  }
  Measured m = measure(api, pages, since(start));
  m.note = note;
  return m;
}

void row(const std::string& name, const char* route, const Measured& m) {
  std::printf("| %s | %s | %d | %s | %s | %.1f |\n", name.c_str(), route, m.pages,
              m.bow >= 0 ? cv::format("%.2f", m.bow).c_str() : "-",
              m.confidence >= 0 ? cv::format("%.0f", m.confidence).c_str() : "-", m.seconds);
  if (!m.note.empty()) std::printf("|   | %s: %s | | | | |\n", route, m.note.substr(0, 300).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !fs::is_regular_file(fs::path(argv[1]) / "bookscan_ctc.onnx")) {
    std::fprintf(stderr, "usage: book_route_compare MODEL_FOLDER (holding bookscan_ctc.onnx) [part of a photo name]\n");
    return 2;
  }
  const fs::path models = argv[1];
  tesseract::TessBaseAPI latin, chinese;
  for (auto [api, language] : {std::pair{&latin, "eng"}, std::pair{&chinese, "chi_sim"}}) {
    if (api->Init(nullptr, language) != 0) {
      std::fprintf(stderr, "tesseract could not load %s\n", language);
      return 2;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
  }
  cv::setNumThreads(2);

  struct Photo {
    std::string name;
    cv::Mat image;
    bool chinese = false;
  };
  std::vector<Photo> photos;
  for (const devset::Photo& photo : devset::photos())
    photos.push_back({photo.name, cv::imread(photo.file), photo.kind.find("Chinese") != std::string::npos});
  struct Drawn {
    const char* name;
    uint64_t seed;
    double curl;
    bool chinese;
  };
  for (const Drawn& d : {Drawn{"drawn 12 MP Chinese spread, seed 31", 31, 1.0, true},
                         Drawn{"drawn 12 MP Chinese spread, seed 35", 35, 1.0, true},
                         Drawn{"drawn 12 MP Chinese spread, seed 40, strong curl", 40, 2.0, true},
                         Drawn{"drawn 12 MP English spread, seed 31", 31, 1.0, false},
                         Drawn{"drawn 12 MP English spread, seed 40, strong curl", 40, 2.0, false}}) {
    book_spread::Options o;
    o.size = {4000, 3000};
    o.seed = d.seed;
    o.bow *= d.curl;
    o.dip *= d.curl;
    o.textPainter = d.chinese ? printed_words::hanziPainter() : printed_words::painter();
    photos.push_back({d.name, book_spread::draw(o).image, d.chinese});
  }
  std::printf("| photo | route | pages | bow p90 | confidence | seconds |\n|---|---|---|---|---|---|\n");
  const std::string only = argc > 2 ? argv[2] : "";
  for (const Photo& photo : photos) {
    if (photo.name.find(only) == std::string::npos) continue;
    tesseract::TessBaseAPI& api = photo.chinese ? chinese : latin;
    row(photo.name, "classical", classical(api, photo.image));
    row(photo.name, "native", native(api, photo.image, models));
  }
  latin.End();
  chinese.End();
  return 0;
}
