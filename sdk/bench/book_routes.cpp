#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/native_driver.h"
#include "varnel/bookscan/book_pipeline.h"

// The native and the classical Book route side by side on real photographs
// of books (LEAFWRIGHT_BOOK_PHOTOS, else sdk/tests/data/real/book): pages
// found, bow of the text lines left on the flattened pages, tesseract's mean
// word confidence on them and the time, per photo on standard output and as
// means in the counters. OpenCV on two threads, as a capture runs.

namespace fs = std::filesystem;
namespace bs = varnel::bookscan;

namespace {

fs::path modelCache() {
  if (const char* dir = std::getenv("LEAFWRIGHT_MODEL_CACHE")) return dir;
  if (const char* dir = std::getenv("XDG_CACHE_HOME")) return fs::path(dir) / "leafwright";
  return fs::path(std::getenv("HOME") ? std::getenv("HOME") : "/") / ".cache" / "leafwright";
}

std::vector<fs::path> photos() {
  const char* given = std::getenv("LEAFWRIGHT_BOOK_PHOTOS");
  const fs::path folder = given ? fs::path(given) : fs::path(LEAFWRIGHT_SOURCE_DIR) / "sdk/tests/data/real/book";
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".png") out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Median over the long text lines of a page of how far each bows from the
// straight line through it, in thousandths of its length. Characters are
// merged into line blobs; each blob's ink centre is taken in 16 strips.
double lineBow(const cv::Mat& page) {
  cv::Mat grey, ink;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 15);
  cv::Mat lines;
  cv::morphologyEx(ink, lines, cv::MORPH_CLOSE,
                   cv::getStructuringElement(cv::MORPH_RECT, {std::max(3, page.cols / 60), 1}));
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(lines, labels, stats, centroids);
  std::vector<double> bows;
  for (int k = 1; k < count; ++k) {
    const int w = stats.at<int>(k, cv::CC_STAT_WIDTH), h = stats.at<int>(k, cv::CC_STAT_HEIGHT);
    if (w < page.cols / 4 || h > page.rows / 15 || h < 4) continue;
    const int x0 = stats.at<int>(k, cv::CC_STAT_LEFT), y0 = stats.at<int>(k, cv::CC_STAT_TOP);
    std::vector<cv::Point2d> centres;
    for (int s = 0; s < 16; ++s) {
      const int a = x0 + w * s / 16, b = x0 + w * (s + 1) / 16;
      double sum = 0, n = 0;
      for (int y = y0; y < y0 + h; ++y)
        for (int x = a; x < b; ++x)
          if (labels.at<int>(y, x) == k) {
            sum += y;
            ++n;
          }
      if (n > 0) centres.emplace_back((a + b) / 2.0, sum / n);
    }
    if (centres.size() < 8) continue;
    cv::Vec4d fit;
    cv::fitLine(centres, fit, cv::DIST_L2, 0, 0.01, 0.01);
    double worst = 0;
    for (const auto& c : centres)
      worst = std::max(worst, std::abs((c.x - fit[2]) * fit[1] - (c.y - fit[3]) * fit[0]));
    bows.push_back(1000.0 * worst / w);
  }
  if (bows.empty()) return -1;
  std::nth_element(bows.begin(), bows.begin() + bows.size() / 2, bows.end());
  return bows[bows.size() / 2];
}

// Mean word confidence tesseract (eng) gives a page; -1 without words.
double tesseractConfidence(const cv::Mat& page) {
  const fs::path image = fs::temp_directory_path() / "leafwright_route_page.png";
  cv::imwrite(image.string(), page);
  const std::string command = "tesseract '" + image.string() + "' stdout -l eng --psm 3 tsv 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(text);
  std::string line;
  double sum = 0;
  int words = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 12 || cells[0] != "5") continue;
    const double conf = std::atof(cells[10].c_str());
    if (conf < 0 || cells[11].find_first_not_of(' ') == std::string::npos) continue;
    sum += conf;
    ++words;
  }
  return words ? sum / words : -1;
}

struct Measure {
  int pages = 0;
  double bow = 0, confidence = 0, seconds = 0;
  int measured = 0;
};

void report(benchmark::State& state, const char* route, const fs::path& photo, const std::vector<cv::Mat>& pages,
            double seconds, Measure& total) {
  double bow = 0, conf = 0;
  int n = 0;
  for (const cv::Mat& page : pages) {
    const double b = lineBow(page), c = tesseractConfidence(page);
    if (b >= 0) bow += b;
    if (c >= 0) conf += c;
    n += b >= 0 && c >= 0;
  }
  std::printf("%-9s %-44s pages %d  bow %.1f permille  conf %.1f  %.1f s\n", route, photo.filename().c_str(),
              static_cast<int>(pages.size()), n ? bow / n : -1.0, n ? conf / n : -1.0, seconds);
  total.pages += static_cast<int>(pages.size());
  total.seconds += seconds;
  if (n) {
    total.bow += bow / n;
    total.confidence += conf / n;
    ++total.measured;
  }
  (void)state;
}

void counters(benchmark::State& state, const Measure& m, std::size_t photoCount) {
  state.counters["photos"] = static_cast<double>(photoCount);
  state.counters["pages"] = m.pages;
  state.counters["bow_permille"] = m.measured ? m.bow / m.measured : -1;
  state.counters["tesseract_conf"] = m.measured ? m.confidence / m.measured : -1;
  state.counters["seconds_per_photo"] = photoCount ? m.seconds / static_cast<double>(photoCount) : 0;
}

}  // namespace

static void BM_BookRoute_Classical_RealPhotos(benchmark::State& state) {
  const auto list = photos();
  if (list.empty()) {
    state.SkipWithError("no book photos (LEAFWRIGHT_BOOK_PHOTOS or sdk/tests/data/real/book)");
    return;
  }
  const int threads = cv::getNumThreads();
  cv::setNumThreads(2);
  bs::PipelineConfig config;
  config.threads = 2;
  config.analysisSize = 960;
  config.pixelBudget = 12000000;
  config.glyphWarmup = true;
  config.automatic = true;
  bs::BookPipeline pipeline(config);
  for (auto _ : state) {
    Measure total;
    for (const fs::path& photo : list) {
      const cv::Mat image = cv::imread(photo.string(), cv::IMREAD_COLOR);
      const auto start = std::chrono::steady_clock::now();
      const bs::ProcessResult result = pipeline.process(image, bs::Layout::Automatic, nullptr);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::vector<cv::Mat> pages;
      for (const auto& page : result.pages)
        if (page.ok && !page.image.empty()) pages.push_back(page.image);
      report(state, "classical", photo, pages, seconds, total);
    }
    counters(state, total, list.size());
  }
  cv::setNumThreads(threads);
}
BENCHMARK(BM_BookRoute_Classical_RealPhotos)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_BookRoute_Native_RealPhotos(benchmark::State& state) {
  const auto list = photos();
  const fs::path model = modelCache() / "bookscan-models" / "bookscan_ctc.onnx";
  if (list.empty() || !fs::is_regular_file(model)) {
    state.SkipWithError("no book photos, or the text-row recogniser is not installed (scripts/setup)");
    return;
  }
  const int threads = cv::getNumThreads();
  cv::setNumThreads(2);
  for (auto _ : state) {
    Measure total;
    for (const fs::path& photo : list) {
      const cv::Mat image = cv::imread(photo.string(), cv::IMREAD_COLOR);
      const auto start = std::chrono::steady_clock::now();
      std::vector<cv::Mat> pages;
      try {
        const auto result = bs::native_spread::processNative(image, model.parent_path(), model, 0, {}, {}, false,
                                                             bs::native_spread::StageTimings(), std::string(),
                                                             nullptr, nullptr, std::string());
        for (const auto& page : result.pages)
          if (!page.page.empty()) pages.push_back(page.page);
      } catch (const std::exception& e) {
        std::printf("native    %-44s failed: %s\n", photo.filename().c_str(), e.what());
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      report(state, "native", photo, pages, seconds, total);
    }
    counters(state, total, list.size());
  }
  cv::setNumThreads(threads);
}
BENCHMARK(BM_BookRoute_Native_RealPhotos)->Unit(benchmark::kSecond)->Iterations(1);
