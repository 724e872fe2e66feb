// Stages "final-sampling" and "book-binarization": the flat page sampled
// through the text map from the (possibly repaired) photograph, the gutter
// crease, picture, stamp and outer-paper handling, and the tone and bilevel
// pages with the values the page leaves in its NativePage and report.

#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "bookscan/tone/book_tone_images.h"
#include "bookscan/native/page_body/outer_paper.h"
#include "bookscan/native/page_body/page_stages.h"
#include "bookscan/native/process_documents.h"
#include "bookscan/control/pipeline_stages.h"
#include "bookscan/control/processing.h"
#include "imaging/color_document_tone.h"

namespace varnel::bookscan::native_spread {

namespace {

// Pixels where any channel of two BGR images differs.
cv::Mat changedPixels(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat difference;
  cv::absdiff(a, b, difference);
  cv::Mat channels[3];
  cv::split(difference, channels);
  cv::Mat any = channels[0] | channels[1] | channels[2];
  return any > 0;
}

std::string fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

}  // namespace

void PageBody::finalSampling() {
  processingStage("final-sampling");
  if (page_ == 1) run_.runFingerRepair();

  const cv::Mat* source = &run_.image;
  const cv::Mat* repairMask = nullptr;
  if (run_.fingerDone.valid()) run_.fingerDone.get();
  if (run_.fingerDone.valid() && !run_.result.fingerRepairedSource.empty()) {
    source = &run_.result.fingerRepairedSource;
    repairMask = &run_.result.fingerRepairMask;
  } else if (run_.finalSamplingSource != nullptr) {
    source = &run_.finalSamplingSource->source;
    repairMask = &run_.finalSamplingSource->repairMask;
  }

  NativePage& out = run_.result.pages[index_];
  rasters_ = render(*source, sampleMask_, textMap_);
  cv::Mat coverage = rasters_.coverage;

  if (!run_.creaseMask.empty()) {
    DewarpResult carrier;
    carrier.ok = true;
    carrier.image = rasters_.page;
    coverage.convertTo(carrier.coverage, CV_32F, 1.0 / 255.0);
    const cv::Size photo = run_.image.size();
    carrier.grid.create(textMap_.size(), CV_32FC2);
    const float sx = 2.0f / static_cast<float>(photo.width - 1);
    const float sy = 2.0f / static_cast<float>(photo.height - 1);
    for (int y = 0; y < textMap_.rows; ++y) {
      const cv::Vec2f* m = textMap_.ptr<cv::Vec2f>(y);
      cv::Vec2f* g = carrier.grid.ptr<cv::Vec2f>(y);
      for (int x = 0; x < textMap_.cols; ++x) g[x] = cv::Vec2f(m[x][0] * sx - 1.0f, m[x][1] * sy - 1.0f);
    }
    cv::Mat mask = run_.creaseMask.clone();
    if (!run_.pictureMask.empty()) mask.setTo(0, run_.pictureMask);
    run_.waitForStamps();
    if (!run_.stamps.support.empty()) mask.setTo(0, run_.stamps.support);
    const cv::Mat before = rasters_.page.clone();
    pipelineStages().excludeVerifiedSamplingCrease(run_.image, mask, run_.result.detection.pages.at(index_), carrier,
                                                   nullptr);
    if (carrier.image.data != rasters_.page.data) rasters_.page = carrier.image;
    carrier.coverage.convertTo(coverage, CV_8U, 255.0);
    rasters_.coverage = coverage;
    const cv::Mat changed = changedPixels(rasters_.page, before);
    if (cv::countNonZero(changed) > 0) {
      cv::Mat gray;
      cv::cvtColor(rasters_.page, gray, cv::COLOR_BGR2GRAY);
      gray.copyTo(rasters_.gray, changed);
    }
    report_.text("gutter_sampling_cleanup", carrier.geometryNote);
  }

  // A repaired source writes its tones only where the repair changed the
  // page; elsewhere the photograph's own rendering stays authoritative.
  cv::Mat toneWriteSupport;
  cv::Mat photographToneGray;
  if (repairMask != nullptr && !repairMask->empty() && cv::countNonZero(*repairMask) > 0) {
    const PageRasters plain = render(run_.image, sampleMask_, textMap_);
    toneWriteSupport = changedPixels(plain.page, rasters_.page);
    if (cv::countNonZero(toneWriteSupport) > 0) {
      photographToneGray = folica::document_tone::normalizePaper(plain.gray, plain.coverage);
      if (intermediate()) saveImage(folder_ / "tone-write-support.png", toneWriteSupport);
    }
  }

  if (hasPictures_) {
    out.pictureSupport = remapMask(run_.pictureMask, textMap_);
    out.pictureSupport.setTo(0, coverage < 128);
    const bool regionsGiven = run_.pictures != nullptr && run_.pictures->regionsGiven;
    out.pictureSupport = pictureToneSupport(rasters_.page, coverage, out.pictureSupport, regionsGiven);
  }

  run_.waitForStamps();
  if (!run_.stampLabels.empty()) {
    cv::Mat labels = remapMask(run_.stampLabels, textMap_);
    labels.setTo(0, coverage < 128);
    out.stamps.support = labels > 0;
    out.stamps.elapsedMs = run_.stamps.elapsedMs;
    out.stamps.regions.clear();
    for (size_t k = 0; k < run_.stamps.regions.size(); ++k) {
      const cv::Rect rect = cv::boundingRect(labels == static_cast<int>(std::min<size_t>(k + 1, 255)));
      if (rect.width > 0 && rect.height > 0) {
        detail::StampRegion region = run_.stamps.regions[k];
        region.box = rect;
        out.stamps.regions.push_back(region);
      }
    }
    if (intermediate()) {
      saveImage(folder_ / "stamp-support.png", out.stamps.support);
      report_.fs() << "stamp_count" << static_cast<int>(out.stamps.regions.size());
    }
  }

  const DetectionResult& detection = run_.result.detection;
  if (pictureSpread_ && detection.pages.size() == 2 && !detection.partial) {
    const Clock::time_point planned = Clock::now();
    plan_ = planOuterPaperCleanup(run_.image, textMap_, coverage, run_.pictureMask, run_.stamps.support, page_ == 2);
    cleanupSeconds_ = secondsSince(planned);
  }

  if (!folder_.empty()) {
    const std::filesystem::path final = folder_ / "final";
    std::filesystem::create_directories(final);
    if (intermediate()) {
      saveMap(folder_ / "final-map.f32", textMap_);
      saveImage(folder_ / "source-mask.png", sampleMask_);
      saveRasters(final, rasters_);
    } else {
      saveImage(final / "page.png", rasters_.page);
      saveImage(final / "coverage.png", rasters_.coverage);
    }
  }
  textSize_ = textMap_.size();
  textMap_.release();
  sampleMask_.release();
  timings_.lap("final_sample_and_write");

  reading_ = folica::document_tone::normalizePaper(rasters_.gray, coverage);
  rasters_.gray.release();
  if (intermediate()) saveImage(folder_ / "final" / "reading-native.png", reading_);
  timings_.lap("final_reading_gray");
  report_.fs() << "v3_and_render_seconds" << secondsSince(textGeometryStart_);
  toneWriteSupport_ = toneWriteSupport;
  photographToneGray_ = photographToneGray;
}

void PageBody::binarization() {
  const Clock::time_point stageStart = Clock::now();
  processingStage("book-binarization");
  NativePage& out = run_.result.pages[index_];
  const cv::Mat& coverage = rasters_.coverage;
  BookToneImages tone = photographToneGray_.empty()
                            ? makeBookToneImages(reading_, coverage, run_.binaryScale)
                            : makeLocalBookToneImages(photographToneGray_, reading_, coverage, toneWriteSupport_,
                                                      run_.binaryScale);
  reading_.release();
  photographToneGray_.release();
  toneWriteSupport_.release();
  if (hasPictures_ && !out.pictureSupport.empty()) {
    // Pictures keep their own tones, without paper normalisation.
    cv::Mat gray;
    cv::cvtColor(rasters_.page, gray, cv::COLOR_BGR2GRAY);
    gray.copyTo(tone.tone, out.pictureSupport);
  }

  processingCheckpoint();
  if (plan_.pixelCount > 0) {
    const Clock::time_point applied = Clock::now();
    applyOuterPaperCleanup(plan_, page_ == 2, tone, run_.binaryScale);
    applyOuterPaperColor(plan_, page_ == 2, rasters_.page);
    out.outerPaperOffset = plan_.band.x;
    out.outerPaperCells = plan_.edgeMask;
    cleanupSeconds_ += secondsSince(applied);
    if (intermediate()) saveImage(folder_ / "outer-paper-edge-mask.png", plan_.edgeMask);
  }
  report_.fs() << "outer_edge_cleanup_pixels" << plan_.pixelCount;
  report_.fs() << "outer_edge_cleanup_seconds" << cleanupSeconds_;

  if (!folder_.empty()) {
    saveBookToneImages(tone, folder_ / "enhanced", run_.binaryScale);
  } else {
    out.page = std::move(rasters_.page);
    out.coverage = std::move(rasters_.coverage);
    out.tone = std::move(tone.tone);
    out.binary = std::move(tone.binary);
  }
  rasters_ = PageRasters();

  out.minimumJacobian = minimumJacobian_;
  if (pictureSpread_) {
    out.textRows = (v5x_ || v5y_) ? textRows_ : 0;
  } else {
    out.textRows = static_cast<int>(surface_["layout"]["text_rows"]);
  }
  std::string message;
  if (hasPictures_) {
    message = uvdocApplied_ ? "uvdoc-picture-candidate-v1: physical page anchored; UVDoc weight=" +
                                  fixed(uvdocWeight_) + "; GCS weight="
                            : "gcs-picture-boundary-v2: physical page anchored; GCS weight=";
    message += fixed(gcsWeight_) + "; picture coverage=" + fixed(mixedAudit_.pictureCoverage);
    message += (v5x_ || v5y_) ? "; protected text refinement applied" : "; protected text refinement not applied";
  }
  if (edgeApplied_) message += "; verified local illustration-edge residual applied";
  out.message = message;

  timings_.lap("tone_and_bilevel");
  cv::FileStorage& fs = report_.fs();
  fs << "enhance_seconds" << secondsSince(stageStart);
  fs << "success" << 1;
  fs << "width" << textSize_.width << "height" << textSize_.height;
  fs << "minimum_jacobian" << minimumJacobian_;
  fs << "prepared_source_ink_loss_fraction" << inkLossFraction_;
  report_.text("gray", folder_.empty() ? std::string("enhanced/tone.png") : (folder_ / "enhanced/tone.png").string());
  report_.text("binary", run_.binaryScale == 0
                             ? std::string()
                             : (folder_.empty() ? std::string("enhanced/binary.png")
                                                : (folder_ / "enhanced/binary.png").string()));
  run_.success[index_] = true;
}

}  // namespace varnel::bookscan::native_spread
