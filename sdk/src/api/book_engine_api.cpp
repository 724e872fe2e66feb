// zv_book_*: the classical book pipeline behind plain records and opaque
// handles.

#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include <opencv2/imgproc.hpp>

#include "api/message_buffer.h"
#include "common/boundary.h"
#include "folica/folica_book.h"
#include "varnel/bookscan/book_binarizer.h"
#include "varnel/bookscan/book_pipeline.h"

using varnel::bookscan::BookPipeline;
using varnel::bookscan::DewarpResult;
using varnel::bookscan::ProcessResult;

struct zv_book_engine {
  explicit zv_book_engine(const varnel::bookscan::PipelineConfig& config) : pipeline(config) {}
  std::mutex lock;
  BookPipeline pipeline;
};

struct zv_book_result {
  ProcessResult result;
};

struct zv_book_binary_result {
  cv::Mat binary;
};

namespace {

constexpr const char* kTag = "bookscan";

const DewarpResult* pageOf(const zv_book_result* r, int32_t page) {
  if (r == nullptr || page < 0 || static_cast<size_t>(page) >= r->result.pages.size()) return nullptr;
  return &r->result.pages[static_cast<size_t>(page)];
}

// rows x stride without 64-bit overflow, and size covers the last row.
bool bufferCovers(size_t size, int32_t height, size_t stride, size_t rowBytes) {
  if (stride < rowBytes) return false;
  if (stride != 0 && static_cast<uint64_t>(height) > std::numeric_limits<uint64_t>::max() / stride) return false;
  const uint64_t need = static_cast<uint64_t>(height - 1) * stride + rowBytes;
  return size >= need;
}

bool grayValid(const zv_book_gray_image* g) {
  return g != nullptr && g->data != nullptr && g->width >= 1 && g->width <= 32766 && g->height >= 1 &&
         g->height <= 32766 && bufferCovers(g->size, g->height, g->stride, static_cast<size_t>(g->width));
}

}  // namespace

extern "C" {

zv_book_engine* zv_book_create(const char* modelDirectory, int32_t threads, char* err, size_t errLen) {
  folica::clearMessage(err, errLen);
  return folica::guarded("zv_book_create", kTag, static_cast<zv_book_engine*>(nullptr), [&]() -> zv_book_engine* {
    if (threads < 1 || threads > 64) {
      folica::copyMessage(err, errLen, "threads must be 1..64");
      return nullptr;
    }
    try {
      varnel::bookscan::PipelineConfig config;
      config.modelDirectory = modelDirectory != nullptr ? modelDirectory : "";
      config.threads = threads;
      config.analysisSize = 960;
      config.pixelBudget = 12000000;
      config.glyphWarmup = true;
      config.experimentalPartition = false;
      config.outputSizeLimit = 0;
      config.automatic = false;
      return new zv_book_engine(config);
    } catch (const std::exception& e) {
      folica::copyMessage(err, errLen, e.what());
    } catch (...) {
      folica::copyMessage(err, errLen, "Unknown book engine error");
    }
    return nullptr;
  });
}

void zv_book_destroy(zv_book_engine* engine) {
  folica::guardedVoid("zv_book_destroy", kTag, [&] { delete engine; });
}

int32_t zv_book_process(zv_book_engine* engine, const zv_book_image* image, int32_t layout, zv_book_result** out,
                        char* err, size_t errLen) {
  folica::clearMessage(err, errLen);
  if (out != nullptr) *out = nullptr;
  return folica::guarded("zv_book_process", kTag, int32_t{2}, [&]() -> int32_t {
    if (out == nullptr || engine == nullptr || image == nullptr || image->data == nullptr || image->width < 2 ||
        image->width > 32766 || image->height < 2 || image->height > 32766 ||
        (image->format != 0 && image->format != 1) || layout < 0 || layout > 2) {
      folica::copyMessage(err, errLen, "Invalid image, engine, layout or result argument");
      return 1;
    }
    if (!bufferCovers(image->size, image->height, image->stride, 3u * static_cast<size_t>(image->width))) {
      folica::copyMessage(err, errLen, "Image buffer is too small for dimensions and stride");
      return 1;
    }
    try {
      std::lock_guard<std::mutex> hold(engine->lock);
      const cv::Mat view(image->height, image->width, CV_8UC3, const_cast<uint8_t*>(image->data), image->stride);
      cv::Mat bgr = view;
      if (image->format == 1) cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
      auto* result = new zv_book_result{
          engine->pipeline.process(bgr, static_cast<varnel::bookscan::Layout>(layout), nullptr)};
      *out = result;
      return 0;
    } catch (const std::exception& e) {
      folica::copyMessage(err, errLen, e.what());
    } catch (...) {
      folica::copyMessage(err, errLen, "Unknown processing error");
    }
    return 2;
  });
}

void zv_book_result_destroy(zv_book_result* result) {
  folica::guardedVoid("zv_book_result_destroy", kTag, [&] { delete result; });
}

int32_t zv_book_result_success(const zv_book_result* r) { return r != nullptr && r->result.success ? 1 : 0; }

int32_t zv_book_result_used_fallback(const zv_book_result* r) {
  return r == nullptr || r->result.usedFallback ? 1 : 0;
}

int32_t zv_book_result_needs_review(const zv_book_result* r) {
  return r == nullptr || r->result.detection.needsReview ? 1 : 0;
}

int32_t zv_book_result_is_partial(const zv_book_result* r) {
  return r != nullptr && r->result.detection.partial ? 1 : 0;
}

int32_t zv_book_result_page_count(const zv_book_result* r) {
  return r == nullptr ? 0 : static_cast<int32_t>(r->result.pages.size());
}

int32_t zv_book_result_page_used_model(const zv_book_result* r, int32_t page) {
  const DewarpResult* p = pageOf(r, page);
  return p != nullptr && p->usedModel ? 1 : 0;
}

double zv_book_result_elapsed_ms(const zv_book_result* r) { return r == nullptr ? 0.0 : r->result.elapsedMs; }

const char* zv_book_result_message(const zv_book_result* r) {
  return r == nullptr ? "Invalid result" : r->result.message.c_str();
}

int32_t zv_book_result_page(const zv_book_result* r, int32_t page, zv_book_image* out) {
  if (out == nullptr) return 1;
  *out = zv_book_image{};
  const DewarpResult* p = pageOf(r, page);
  if (p == nullptr || p->image.empty() || p->image.type() != CV_8UC3) return 1;
  out->data = p->image.data;
  out->width = p->image.cols;
  out->height = p->image.rows;
  out->stride = p->image.step[0];
  out->size = static_cast<size_t>(out->height - 1) * out->stride + 3u * static_cast<size_t>(out->width);
  out->format = 0;
  return 0;
}

size_t zv_book_result_outline(const zv_book_result* r, int32_t page, folica_point2f* out, size_t capacity) {
  if (r == nullptr || page < -1) return 0;
  const std::vector<cv::Point2f>* points = nullptr;
  if (page == -1) {
    points = &r->result.detection.spine;
  } else {
    if (static_cast<size_t>(page) >= r->result.detection.pages.size()) return 0;
    points = &r->result.detection.pages[static_cast<size_t>(page)].outline;
  }
  if (out != nullptr && capacity >= points->size()) {
    for (size_t i = 0; i < points->size(); ++i) out[i] = folica_point2f{(*points)[i].x, (*points)[i].y};
  }
  return points->size();
}

int32_t zv_book_result_coverage(const zv_book_result* r, int32_t page, zv_book_float_image* out) {
  if (out == nullptr) return 1;
  *out = zv_book_float_image{};
  const DewarpResult* p = pageOf(r, page);
  if (p == nullptr || p->coverage.empty() || p->coverage.type() != CV_32FC1) return 1;
  out->data = p->coverage.ptr<float>();
  out->width = p->coverage.cols;
  out->height = p->coverage.rows;
  out->step = p->coverage.step[0];
  return 0;
}

int32_t zv_book_result_grid(const zv_book_result* r, int32_t page, const float** data, int32_t* cols,
                            int32_t* rows, size_t* step) {
  if (data == nullptr || cols == nullptr || rows == nullptr || step == nullptr) return 1;
  *data = nullptr;
  *cols = 0;
  *rows = 0;
  *step = 0;
  const DewarpResult* p = pageOf(r, page);
  if (p == nullptr || p->grid.empty() || p->grid.type() != CV_32FC2) return 1;
  *data = p->grid.ptr<float>();
  *cols = p->grid.cols;
  *rows = p->grid.rows;
  *step = p->grid.step[0];
  return 0;
}

int32_t zv_book_result_page_content_risk(const zv_book_result* r, int32_t page) {
  const DewarpResult* p = pageOf(r, page);
  return p == nullptr || p->contentRisk ? 1 : 0;
}

double zv_book_result_page_invalid_fraction(const zv_book_result* r, int32_t page) {
  const DewarpResult* p = pageOf(r, page);
  return p == nullptr ? 1.0 : p->invalidFraction;
}

int32_t zv_book_binarize(const zv_book_gray_image* gray, const zv_book_gray_image* coverage,
                         const zv_book_strengths* strengths, zv_book_binary_result** out, char* err,
                         size_t errLen) {
  folica::clearMessage(err, errLen);
  if (out != nullptr) *out = nullptr;
  return folica::guarded("zv_book_binarize", kTag, int32_t{2}, [&]() -> int32_t {
    if (!grayValid(gray) || out == nullptr ||
        (coverage != nullptr &&
         (!grayValid(coverage) || coverage->width != gray->width || coverage->height != gray->height))) {
      folica::copyMessage(err, errLen, "Invalid grayscale image, coverage or result");
      return 1;
    }
    varnel::bookscan::BinarizationConfig config;
    config.faintInkRetention = 0.55f;
    config.speckleRemoval = 0.65f;
    config.bleedthroughSuppression = 0.65f;
    config.repairStrokes = true;
    if (strengths != nullptr) {
      for (float v : {strengths->faintInkRetention, strengths->speckleRemoval, strengths->bleedthroughSuppression}) {
        if (!std::isfinite(v) || v < 0.f || v > 1.f) {
          folica::copyMessage(err, errLen, "Enhancement strengths must be finite [0,1]");
          return 1;
        }
      }
      config.faintInkRetention = strengths->faintInkRetention;
      config.speckleRemoval = strengths->speckleRemoval;
      config.bleedthroughSuppression = strengths->bleedthroughSuppression;
      config.repairStrokes = strengths->flag != 0;
    }
    config.diagnosticLayers = false;
    try {
      const cv::Mat g(gray->height, gray->width, CV_8UC1, const_cast<uint8_t*>(gray->data), gray->stride);
      cv::Mat c;
      if (coverage != nullptr) {
        c = cv::Mat(coverage->height, coverage->width, CV_8UC1, const_cast<uint8_t*>(coverage->data),
                    coverage->stride);
      }
      auto* result = new zv_book_binary_result{varnel::bookscan::BookBinarizer::binarize(g, c, config)};
      *out = result;
      return 0;
    } catch (const std::exception& e) {
      folica::copyMessage(err, errLen, e.what());
    } catch (...) {
      folica::copyMessage(err, errLen, "Unknown enhancement error");
    }
    return 2;
  });
}

int32_t zv_book_binary_image(const zv_book_binary_result* r, zv_book_gray_image* out) {
  if (out == nullptr) return 1;
  *out = zv_book_gray_image{};
  if (r == nullptr || r->binary.empty()) return 1;
  out->data = r->binary.data;
  out->width = r->binary.cols;
  out->height = r->binary.rows;
  out->stride = r->binary.step[0];
  out->size = out->stride * static_cast<size_t>(out->height - 1) + static_cast<size_t>(out->width);
  return 0;
}

void zv_book_binary_destroy(zv_book_binary_result* r) {
  folica::guardedVoid("zv_book_binary_destroy", kTag, [&] { delete r; });
}

}  // extern "C"
