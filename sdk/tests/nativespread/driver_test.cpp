#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <unistd.h>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/driver/native_driver.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/control/processing.h"
#include "spread_fixture.h"
#include "support/thread_count.h"

using namespace varnel::bookscan;
using namespace varnel::bookscan::native_spread;

namespace {

const cv::Size kPhoto(2400, 1800);

struct SpreadCase {
  book_spread::Spread spread;
  DetectionResult geometry;
  detail::PictureOptions options;
  NativeSpread result;
  bool wroteFiles = true;
  // Stage names the run reported, each with the thread that reported it.
  std::vector<std::pair<std::string, std::thread::id>> stages;
};

// A stage callback for runs whose pages report from two threads at once.
struct StageLog {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::thread::id>> seen;
  unsigned char* cancelAt = nullptr;
  std::string cancelStage;
  static void record(const char* name, void* user) {
    auto* log = static_cast<StageLog*>(user);
    std::lock_guard<std::mutex> lock(log->mutex);
    log->seen.emplace_back(name, std::this_thread::get_id());
    if (log->cancelAt != nullptr && log->cancelStage == name) *log->cancelAt = 1;
  }
  bool saw(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.first == name; });
  }
};

// processNative with the drawn geometry given as the manual one.
NativeSpread runNative(const SpreadCase& run, const std::filesystem::path& processDirectory = {},
                       const std::string& recognizer = spread_fixture::recognizerModel(), bool intermediate = true,
                       const std::string& sealModel = std::string()) {
  return processNative(run.spread.image, std::filesystem::path(TEST_MODEL_DIR) / "no-models", recognizer, 2, {},
                       processDirectory, intermediate, StageTimings(), sealModel, &run.options, nullptr,
                       std::string());
}

// A seal detector that finds nothing: the stamp search runs on its own
// thread and leaves the pages as they are.
std::string emptySealModel() { return (std::filesystem::path(STAMP_MODEL_DIR) / "nothing.onnx").string(); }

std::filesystem::path freshFolder(const std::string& name) {
  const std::filesystem::path p =
      std::filesystem::temp_directory_path() / ("nativespread_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(p);
  return p;
}

SpreadCase drawn(const spread_fixture::PrintOptions& print) {
  SpreadCase run;
  run.spread = spread_fixture::hanziSpread(kPhoto, print);
  run.geometry = surface_fixture::spreadDetection(run.spread);
  run.options.geometry = &run.geometry;
  run.options.regionsGiven = true;
  return run;
}

const SpreadCase& textRun() {
  static const SpreadCase run = [] {
    SpreadCase r = drawn({});
    // Intermediate files asked for without a process directory: nothing
    // may appear in the working directory.
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::filesystem::path scratch = freshFolder("cwd");
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    StageLog log;
    Control control;
    control.stage = &StageLog::record;
    control.user = &log;
    {
      ScopedControl scope(control);
      r.result = runNative(r, {}, spread_fixture::recognizerModel(), true, emptySealModel());
    }
    r.stages = log.seen;
    std::filesystem::current_path(cwd);
    r.wroteFiles = !std::filesystem::is_empty(scratch);
    std::filesystem::remove_all(scratch);
    return r;
  }();
  return run;
}

std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> keys(const cv::FileNode& node) {
  std::vector<std::string> out;
  for (const cv::FileNode& child : node) out.push_back(child.name());
  return out;
}


}  // namespace

TEST(NativeDriver, BothPagesComeOutFlatWithStraightRows) {
  const SpreadCase& run = textRun();
  const NativeSpread& s = run.result;
  ASSERT_EQ(s.detection.pages.size(), 2u);
  for (int p = 0; p < 2; ++p) {
    const NativePage& page = s.pages[static_cast<size_t>(p)];
    SCOPED_TRACE("page " + std::to_string(p + 1));
    ASSERT_FALSE(page.page.empty()) << page.message;
    EXPECT_EQ(page.message, "");
    EXPECT_GT(page.minimumJacobian, 0.0);
    EXPECT_GT(page.textRows, 10);
    EXPECT_EQ(page.tone.size(), page.page.size());
    EXPECT_EQ(page.coverage.size(), page.page.size());
    EXPECT_EQ(page.binary.rows, 2 * page.page.rows);
    EXPECT_TRUE(page.pictureSupport.empty());
    EXPECT_TRUE(page.outerPaperCells.empty());
    const spread_fixture::RowStraightness rows = spread_fixture::measureRows(page.tone, page.coverage);
    EXPECT_GT(rows.rows, 10);
    EXPECT_LE(rows.worstBow, 0.15 * rows.em) << "em " << rows.em;
  }
  EXPECT_EQ(s.fingerStatus, "no-candidate");
  EXPECT_FALSE(run.wroteFiles);
}

TEST(NativeDriver, BothPagesReportTheirStagesOnTheInstallingThread) {
  const SpreadCase& run = textRun();
  const std::thread::id caller = std::this_thread::get_id();
  // Page 2 and the stamp search run on threads of their own, yet each of
  // their stages reaches the caller's callback on the caller's thread, once
  // per page and once for the stamps.
  const auto count = [&](const char* stage) {
    return std::count_if(run.stages.begin(), run.stages.end(), [&](const auto& s) { return s.first == stage; });
  };
  for (const char* stage : {"gcs-surface", "text-geometry", "final-sampling", "book-binarization"})
    EXPECT_EQ(count(stage), 2) << stage;
  EXPECT_EQ(count("book-stamp-detection"), 1);
  for (const auto& [name, thread] : run.stages) EXPECT_EQ(thread, caller) << name;
  EXPECT_EQ(run.stages.front().first, "book-detection");
}

TEST(NativeDriver, ProcessDirectoryHoldsTheRunAndThePagesStayEmpty) {
  SpreadCase run = drawn({});
  const std::filesystem::path folder = freshFolder("process");
  std::stringstream log;
  std::streambuf* const saved = std::clog.rdbuf(log.rdbuf());
  ::setenv("VARNEL_BOOKSCAN_PROFILE", "1", 1);
  const NativeSpread s = runNative(run, folder);
  ::unsetenv("VARNEL_BOOKSCAN_PROFILE");
  std::clog.rdbuf(saved);
  // One profile line carrying the same report as the file.
  std::string line;
  for (std::string l; std::getline(log, l);) {
    if (l.rfind("BOOKSCAN_PROFILE ", 0) == 0) line = l;
  }
  ASSERT_EQ(line.rfind("BOOKSCAN_PROFILE {", 0), 0u);
  ASSERT_EQ(line.back(), '}');  // the whole report on its one line
  const cv::FileStorage profiled = openStrictJson(line.substr(17));
  EXPECT_EQ(static_cast<double>(profiled["seconds"]),
            static_cast<double>(openStrictJson(readFile(folder / "process.json"))["seconds"]));
  for (const NativePage& page : s.pages) {
    EXPECT_TRUE(page.page.empty() && page.tone.empty() && page.binary.empty() && page.coverage.empty());
  }
  for (const char* file : {"process.json", "prepared/detection.json", "page-1/gcs.json", "page-1/gcs-map.f32",
                           "page-1/gcs/page.png", "page-1/fields.json", "page-1/surface.json",
                           "page-1/observations.json", "page-1/final-map.f32", "page-1/final/page.png",
                           "page-1/final/reading-native.png", "page-1/enhanced/tone.png",
                           "page-1/enhanced/binary.png", "page-2/enhanced/tone.png"}) {
    EXPECT_TRUE(std::filesystem::exists(folder / file)) << file;
  }
  const cv::FileStorage report = openStrictJson(readFile(folder / "process.json"));
  const std::vector<std::string> expected = {"engine",
                                             "python_runtime",
                                             "source",
                                             "original_decode_count",
                                             "intermediate_image_map_files",
                                             "preparation_seconds",
                                             "preparation_breakdown_seconds",
                                             "verified_sampling_crease_pixels",
                                             "stamp_detection_seconds",
                                             "finger_repair_seconds",
                                             "recognizer_initialization_seconds",
                                             "pages",
                                             "success_count",
                                             "seconds",
                                             "inference_seconds"};
  EXPECT_EQ(keys(report.root()), expected);
  EXPECT_EQ(static_cast<std::string>(report["engine"]), "native-gcs-v5-v3");
  EXPECT_EQ(static_cast<int>(report["success_count"]), 2);
  EXPECT_EQ(static_cast<int>(report["intermediate_image_map_files"]), 1);
  EXPECT_GT(static_cast<double>(report["inference_seconds"]), 0.0);
  ASSERT_EQ(report["pages"].size(), 2u);
  const cv::FileNode page = report["pages"][1];
  EXPECT_EQ(static_cast<int>(page["page"]), 2);
  const std::vector<std::string> pageKeys = keys(page);
  const auto at = [&](const std::string& k) {
    return std::find(pageKeys.begin(), pageKeys.end(), k) - pageKeys.begin();
  };
  EXPECT_EQ(at("page"), 0);
  EXPECT_LT(at("gcs_seconds"), at("v5_seconds"));
  EXPECT_LT(at("v5_y_applied"), at("v3_and_render_seconds"));
  EXPECT_LT(at("success"), at("breakdown_seconds"));
  EXPECT_EQ(pageKeys.back(), "seconds");
  EXPECT_TRUE(page["breakdown_seconds"]["gcs_predict"].isReal());
  EXPECT_TRUE(page["breakdown_seconds"]["tone_and_bilevel"].isReal());
  EXPECT_EQ(static_cast<std::string>(page["gray"]), (folder / "page-2" / "enhanced/tone.png").string());
  EXPECT_TRUE(report["preparation_breakdown_seconds"]["page_2_analysis"].isReal());
  // A second run into the same folder is refused before anything is done.
  EXPECT_EQ(surface_fixture::thrown([&] { runNative(run, folder); }), "Use a new process directory");
  std::filesystem::remove_all(folder);
}

TEST(NativeDriver, GivenPicturesKeepTheirSupportAndAnchorThePage) {
  SpreadCase run = drawn({true, true, true});
  run.options.regions = spread_fixture::pictureRegions(run.spread);
  ASSERT_EQ(run.options.regions.size(), 1u);
  std::stringstream log;
  std::streambuf* const saved = std::clog.rdbuf(log.rdbuf());
  ::setenv("VARNEL_BOOKSCAN_PROFILE", "1", 1);
  const NativeSpread s = runNative(run);
  ::unsetenv("VARNEL_BOOKSCAN_PROFILE");
  std::clog.rdbuf(saved);
  ASSERT_EQ(s.pictures.size(), 1u);
  // The run report says which text refinement each page of a picture spread
  // took: the page without pictures its full-page text surface, the page
  // with the picture the mixed text lines around it.
  std::string line;
  for (std::string l; std::getline(log, l);)
    if (l.rfind("BOOKSCAN_PROFILE ", 0) == 0) line = l;
  ASSERT_FALSE(line.empty());
  const cv::FileStorage report = openStrictJson(line.substr(17));
  const cv::FileNode plain = report["pages"][0], pictured = report["pages"][1];
  EXPECT_TRUE(plain["full_page_text_surface_rejected"].empty());
  const cv::FileNode attempts = plain["full_page_text_surface_attempts"];
  ASSERT_GE(attempts.size(), 1u);
  const double fullPage = static_cast<double>(plain["full_page_text_surface_strength"]);
  EXPECT_GT(fullPage, 0.0);
  EXPECT_EQ(static_cast<double>(attempts[static_cast<int>(attempts.size()) - 1]["strength"]), fullPage);
  EXPECT_EQ(static_cast<int>(plain["v5_y_applied"]), 1);
  EXPECT_TRUE(pictured["full_page_text_surface_attempts"].empty());
  EXPECT_TRUE(pictured["full_page_text_surface_rejected"].empty());
  const cv::FileNode mixed = pictured["mixed_line_attempts"];
  ASSERT_GE(mixed.size(), 1u);
  const double mixedStrength = static_cast<double>(pictured["mixed_line_strength"]);
  EXPECT_GT(mixedStrength, 0.0);
  EXPECT_EQ(static_cast<int>(mixed[static_cast<int>(mixed.size()) - 1]["shape_accepted"]), 1);
  EXPECT_EQ(static_cast<double>(mixed[static_cast<int>(mixed.size()) - 1]["strength"]), mixedStrength);
  EXPECT_GT(static_cast<int>(pictured["mixed_line_rows"]), 0);
  const NativePage& right = s.pages[1];
  ASSERT_FALSE(right.page.empty()) << right.message;
  EXPECT_EQ(right.message.rfind("gcs-picture-boundary-v2: physical page anchored; GCS weight=", 0), 0u)
      << right.message;
  ASSERT_EQ(right.pictureSupport.size(), right.page.size());
  EXPECT_GT(cv::countNonZero(right.pictureSupport), right.page.total() / 20);
  // The picture keeps its own colours in the tone page.
  cv::Mat gray;
  cv::cvtColor(right.page, gray, cv::COLOR_BGR2GRAY);
  EXPECT_LT(cv::norm(gray, right.tone, cv::NORM_L1, right.pictureSupport), 1.0);
  // The left page shows no picture but lies on a picture spread.
  EXPECT_TRUE(s.pages[0].pictureSupport.empty());
  EXPECT_FALSE(s.pages[0].page.empty()) << s.pages[0].message;
}

TEST(NativeDriver, APageWithoutTextFailsAlone) {
  SpreadCase run = drawn({false, true, false});
  const NativeSpread s = runNative(run);
  EXPECT_TRUE(s.pages[0].page.empty());
  EXPECT_FALSE(s.pages[0].message.empty());
  ASSERT_FALSE(s.pages[1].page.empty()) << s.pages[1].message;
  EXPECT_GT(s.pages[1].minimumJacobian, 0.0);
}

TEST(NativeDriver, CancelDuringPageOneStopsOnlyAfterPageTwoEnded) {
  SpreadCase run = drawn({});
  runNative(run);  // the model sessions and thread pools exist from here on
  devset::startEveryPoolWorker();
  const int before = devset::threadCount();
  unsigned char cancel = 0;
  StageLog stages;
  stages.cancelAt = &cancel;
  stages.cancelStage = "text-geometry";
  Control control;
  control.cancelFlag = &cancel;
  control.user = &stages;
  control.stage = &StageLog::record;
  {
    ScopedControl scope(control);
    EXPECT_THROW(runNative(run), ProcessingStopped);
  }
  EXPECT_TRUE(stages.saw("text-geometry"));
  EXPECT_FALSE(stages.saw("final-sampling"));
  // Every thread the call started (page 2 and its recogniser) has ended.
  EXPECT_EQ(devset::threadCount(), before);
}

TEST(NativeDriver, WithoutTheRecogniserTheCallFails) {
  SpreadCase run = drawn({});
  EXPECT_THROW(runNative(run, {}, "/nonexistent/bookscan_ctc.onnx"), std::exception);
}
