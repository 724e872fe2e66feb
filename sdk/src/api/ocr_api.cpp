// Plain-text OCR through the flat interface.

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/boundary.h"
#include "common/image.h"
#include "common/log.h"
#include "folica/folica_ocr.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_image_ops.h"
#include "output/text_writer.h"

namespace {

constexpr const char* kTag = "ocr";

using Lock = std::lock_guard<std::recursive_mutex>;

const char* languageOf(const folica_ocr_config* config) {
  return config && config->language ? config->language : "eng";
}

char* copyText(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

folica::IOCREngine* availableEngine() {
  folica::IOCREngine* engine = folica::getOCREngine();
  return engine && engine->isAvailable() ? engine : nullptr;
}

}  // namespace

extern "C" {

FOLICA_API folica_ocr_config folica_create_default_ocr_config(void) {
  folica_ocr_config config{};
  config.language = "eng";
  config.output_format = FOLICA_OCR_OUTPUT_TXT;
  return config;
}

FOLICA_API int folica_is_ocr_available(void) {
  return folica::guarded("folica_is_ocr_available", kTag, 0, [&]() -> int {
    Lock lock(folica::ocrOperationMutex());
    const int available = availableEngine() ? 1 : 0;
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_is_ocr_available] %d", available);
    return available;
  });
}

FOLICA_API char** folica_get_ocr_languages(int* count) {
  return folica::guarded("folica_get_ocr_languages", kTag, static_cast<char**>(nullptr), [&]() -> char** {
    Lock lock(folica::ocrOperationMutex());
    if (!count) return nullptr;
    *count = 0;
    folica::IOCREngine* engine = availableEngine();
    if (!engine) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[folica_get_ocr_languages] engine not available");
      return nullptr;
    }
    const auto names = engine->getSupportedLanguages();
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_get_ocr_languages] count=%d", static_cast<int>(names.size()));
    if (names.empty()) return nullptr;
    auto** list = static_cast<char**>(std::malloc(names.size() * sizeof(char*)));
    if (!list) return nullptr;
    for (size_t i = 0; i < names.size(); ++i) list[i] = copyText(names[i]);
    *count = static_cast<int>(names.size());
    return list;
  });
}

FOLICA_API void folica_free_ocr_languages(char** list, int count) {
  if (!list) return;
  for (int i = 0; i < count; ++i) std::free(list[i]);
  std::free(list);
}

FOLICA_API folica_ocr_result* folica_ocr_image(const folica_image* image, const folica_ocr_config* config) {
  return folica::guarded("folica_ocr_image", kTag, static_cast<folica_ocr_result*>(nullptr),
                         [&]() -> folica_ocr_result* {
    folica_image borrowed;
    if (!folica::borrowImage(image, borrowed)) return nullptr;
    Lock lock(folica::ocrOperationMutex());
    if (!config) return nullptr;
    folica::IOCREngine* engine = availableEngine();
    if (!engine) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[folica_ocr_image] engine not available");
      return nullptr;
    }
    const char* language = languageOf(config);
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_ocr_image] %dx%d lang=%s", borrowed.width, borrowed.height,
                    language);
    auto* result = static_cast<folica_ocr_result*>(std::calloc(1, sizeof(folica_ocr_result)));
    if (!result) return nullptr;
    try {
      const std::string text = engine->recognizeText(&borrowed, language);
      result->text = copyText(text);
      result->success = text.empty() ? 0 : 1;
    } catch (...) {
      std::free(result);
      throw;
    }
    return result;
  });
}

FOLICA_API void folica_free_ocr_result(folica_ocr_result* result) {
  if (!result) return;
  std::free(result->text);
  std::free(result->extra);
  std::free(result);
}

FOLICA_API int folica_ocr_to_file(const folica_image* image, const char* path, const folica_ocr_config* config) {
  return folica::guarded("folica_ocr_to_file", kTag, -1, [&]() -> int {
    folica_image borrowed;
    if (!folica::borrowImage(image, borrowed)) return -1;
    Lock lock(folica::ocrOperationMutex());
    if (!path || !config) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[folica_ocr_to_file] invalid args image=%p path=%p config=%p",
                      static_cast<const void*>(image), static_cast<const void*>(path),
                      static_cast<const void*>(config));
      return -1;
    }
    folica::IOCREngine* engine = availableEngine();
    if (!engine) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[folica_ocr_to_file] engine not available");
      return -1;
    }
    const char* language = languageOf(config);
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_ocr_to_file] %dx%d lang=%s format=%d path=%s", borrowed.width,
                    borrowed.height, language, config->output_format, path);
    const bool ok = engine->recognizeToFile(&borrowed, language, path, config->output_format);
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_ocr_to_file] success=%d", ok ? 1 : 0);
    return ok ? 0 : -1;
  });
}

FOLICA_API int folica_ocr_batch_to_file(const folica_image* const* images, int count, const char* path,
                                        const folica_ocr_config* config) {
  return folica::guarded("folica_ocr_batch_to_file", kTag, -1, [&]() -> int {
    Lock lock(folica::ocrOperationMutex());
    if (!images || count <= 0 || !path || !config) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag,
                      "[folica_ocr_batch_to_file] invalid args images=%p count=%d path=%p config=%p",
                      static_cast<const void*>(images), count, static_cast<const void*>(path),
                      static_cast<const void*>(config));
      return -1;
    }
    folica::IOCREngine* engine = availableEngine();
    if (!engine) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[folica_ocr_batch_to_file] engine not available");
      return -1;
    }
    const char* language = languageOf(config);
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_ocr_batch_to_file] count=%d lang=%s format=%d path=%s", count,
                    language, config->output_format, path);
    try {
      folica::ImageInputs inputs(count);
      if (!inputs.borrow(images, false)) return -1;
      const bool ok = engine->recognizeBatchToFile(inputs.images(), language, path, config->output_format);
      folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_ocr_batch_to_file] success=%d", ok ? 1 : 0);
      return ok ? 0 : -1;
    } catch (const std::bad_alloc&) {
      return FOLICA_ERR_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
      return -1;
    }
  });
}

FOLICA_API int folica_ocr_text_to_file(const char* const* texts, int count, const char* path, int format) {
  return folica::guarded("folica_ocr_text_to_file", kTag, -1, [&]() -> int {
    if (!texts || count <= 0 || !path) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[folica_ocr_text_to_file] invalid args texts=%p count=%d path=%p",
                      static_cast<const void*>(texts), count, static_cast<const void*>(path));
      return -1;
    }
    std::vector<std::string> pages;
    pages.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pages.emplace_back(texts[i] ? texts[i] : "");
    const bool ok = folica::output::OcrTextWriter::write(pages, path, format);
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[folica_ocr_text_to_file] count=%d format=%d success=%d path=%s", count,
                    format, ok ? 1 : 0, path);
    return ok ? 0 : -1;
  });
}

FOLICA_API int folica_ocr_detect_orientation(const folica_image* image, int* degrees, float* confidence) {
  return folica::guarded("folica_ocr_detect_orientation", kTag, -1, [&]() -> int {
    folica_image borrowed;
    if (!folica::borrowImage(image, borrowed)) return -1;
    Lock lock(folica::ocrOperationMutex());
    if (!degrees || !confidence) return -1;
    folica::IOCREngine* engine = availableEngine();
    if (!engine) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[folica_ocr_detect_orientation] engine not available");
      return -1;
    }
    // Camera frames are large; half size is usually enough and much faster.
    if (std::min(borrowed.width, borrowed.height) >= 1500) {
      folica::ImagePtr half = folica::ocr::scaledCopy(borrowed, 0.5);
      if (half) {
        half->format = borrowed.format;
        if (engine->detectOrientation(half.get(), degrees, confidence) && *confidence >= 2.0f) return 0;
      }
    }
    return engine->detectOrientation(&borrowed, degrees, confidence) ? 0 : -1;
  });
}

}  // extern "C"
