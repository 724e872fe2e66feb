/*
 * Runs one page through its stages, from surface fitting to binarization, and gathers what
 * happened in a JSON report. The page number selects the page's slot in the shared run, where
 * timings, messages and the finished report are stored. A stage that throws ends the page's
 * remaining stages and is recorded as a failure, after which the report is still closed, so a
 * failed page leaves a complete document. Two helpers resample masks and convert camera maps.
 */
#include "bookscan/native/page_body/page_body.h"

#include <iostream>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/page_body/page_stages.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan::native_spread {

PageReport::PageReport() : fs_("page.json", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::FORMAT_JSON) {}

void PageReport::openList(const char* key) {
  fs_ << key << "[";
  // The matching bracket is stacked here, so close() ends whichever list or map was opened last.
  open_.push_back(']');
}

void PageReport::openMap() {
  fs_ << "{";
  open_.push_back('}');
}

void PageReport::close() {
  if (open_.empty()) throw std::logic_error("Page report has nothing open");
  fs_ << std::string(1, open_.back());
  open_.pop_back();
}

void PageReport::closeAll() {
  while (!open_.empty()) close();
}

// cv::write stores the value as it is; the stream operator would read a text starting with a
// bracket as the start or end of a structure.
void PageReport::text(const char* key, const std::string& value) { cv::write(fs_, key, value); }

void PageReport::numbers(const char* key, const double* values, int count) {
  fs_ << key << "[";
  for (int i = 0; i < count; ++i) fs_ << values[i];
  fs_ << "]";
}

std::string PageReport::finish() {
  closeAll();
  return strictJson(fs_);
}

cv::Mat remapMask(const cv::Mat& mask, const cv::Mat& map) {
  // With no mask the caller still gets one of the map's size, all zero.
  if (mask.empty()) return cv::Mat::zeros(map.size(), CV_8U);
  cv::Mat out;
  cv::remap(mask, out, map, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, cv::Scalar(0));
  return out;
}

void analysisMapToSource(cv::Mat& map, const cv::Matx33d& a) {
  CV_Assert(map.type() == CV_32FC2);
  cv::parallel_for_(cv::Range(0, map.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      cv::Vec2f* row = map.ptr<cv::Vec2f>(y);
      for (int x = 0; x < map.cols; ++x) {
        const double u = row[x][0];
        const double v = row[x][1];
        // `d` is the homogeneous divisor of the projective transform. With a = diag(2, 2, 1) it is
        // 1 and (10, 20) becomes (20, 40). u and v are read first because the row is overwritten
        // in place.
        const double d = a(2, 0) * u + a(2, 1) * v + a(2, 2);
        row[x] = cv::Vec2f(static_cast<float>((a(0, 0) * u + a(0, 1) * v + a(0, 2)) / d),
                           static_cast<float>((a(1, 0) * u + a(1, 1) * v + a(1, 2)) / d));
      }
    }
  });
}

PageBody::PageBody(SpreadRun& run, int page) : run_(run), page_(page), index_(static_cast<size_t>(page - 1)) {
  // The recogniser is made before the page's own error handler: a model
  // that cannot be loaded fails the whole call, not just this page.
  const Clock::time_point made = Clock::now();
  observer_ = std::make_unique<native_observation::NativeTextObserver>(run.recognizerModel.string());
  run.recognizerSeconds[index_] = secondsSince(made);
  pageStart_ = Clock::now();
  if (!run.processDirectory.empty()) {
    folder_ = run.processDirectory / ("page-" + std::to_string(page));
    std::filesystem::create_directory(folder_);
  }
}

cv::Mat PageBody::outputPictures(const cv::Mat& map) const { return remapMask(run_.pictureMask, map); }

bool PageBody::intermediate() const { return run_.intermediateFiles && !folder_.empty(); }

void PageBody::run() {
  report_.fs() << "page" << page_;
  timings_.start = Clock::now();
  try {
    processingStage("gcs-surface");
    gcsSurface();
    glyphGrid();
    textGeometry();
    finalSampling();
    binarization();
  } catch (const ProcessingStopped&) {
    // A stop is no page failure: it goes on to the caller, and closeReport() is skipped.
    throw;
  } catch (const std::exception& error) {
    fail(error);
  }
  closeReport();
}

void PageBody::fail(const std::exception& error) {
  const std::string text = error.what();
  processingCheckpoint();
  run_.result.pages[index_].message = text;
  // An error raised while an attempt list was being written must not land
  // inside that list.
  report_.closeAll();
  report_.fs() << "success" << 0;
  report_.text("message", text);
  if (!folder_.empty()) std::cerr << "Page " << page_ << ": " << text << "\n";
}

void PageBody::closeReport() {
  // Lists or maps still open are ended first, so that the timings land at the top level of the
  // report.
  report_.closeAll();
  timings_.write(report_.fs(), "breakdown_seconds");
  report_.fs() << "seconds" << secondsSince(pageStart_);
  run_.inferenceSeconds[index_] = observer_->inferenceSeconds();
  run_.reports[index_] = report_.finish();
}

void processPage(SpreadRun& run, int page) {
  PageBody body(run, page);
  body.run();
}

}  // namespace varnel::bookscan::native_spread
