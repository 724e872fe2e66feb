#include "ocr/ocr_engine.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>

#include "common/log.h"
#include "output/text_writer.h"

namespace folica {

namespace {

constexpr const char* kTag = "ocr";
constexpr const char* kSuffix = ".traineddata";

std::unique_ptr<IOCREngine> g_ocrEngine;

bool codeCharactersValid(const std::string& code) {
  if (code.empty()) return false;
  for (unsigned char ch : code) {
    const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                    ch == '_' || ch == '-';
    if (!ok) return false;
  }
  return true;
}

std::string parentFolder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string trimBlanks(const std::string& s) {
  const char* blanks = " \t\r\n";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const auto last = s.find_last_not_of(blanks);
  return s.substr(first, last - first + 1);
}

}  // namespace

std::recursive_mutex& ocrOperationMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

TesseractThreadScope::TesseractThreadScope() : previousLevels_(omp_get_max_active_levels()) {
  // No active parallel level: every parallel region of tesseract runs on the
  // calling thread alone.
  omp_set_max_active_levels(0);
}

TesseractThreadScope::~TesseractThreadScope() { omp_set_max_active_levels(previousLevels_); }

IOCREngine* getOCREngine() {
  std::lock_guard<std::recursive_mutex> lock(ocrOperationMutex());
  if (!g_ocrEngine) {
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[factory] using TesseractEngine");
    g_ocrEngine.reset();
    g_ocrEngine = std::make_unique<TesseractEngine>();
    const bool initialized = g_ocrEngine->initialize();
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[factory] initialize=%d available=%d", initialized ? 1 : 0,
                    g_ocrEngine->isAvailable() ? 1 : 0);
  } else if (!g_ocrEngine->isAvailable()) {
    const bool initialized = g_ocrEngine->initialize();
    folica_log_emit(FOLICA_LOG_INFO, kTag, "[factory] retry initialize=%d", initialized ? 1 : 0);
  }
  return g_ocrEngine.get();
}

void shutdownOCREngine() {
  std::lock_guard<std::recursive_mutex> lock(ocrOperationMutex());
  if (!g_ocrEngine) return;
  g_ocrEngine->shutdown();
  g_ocrEngine.reset();
}

bool readableModel(const std::string& folder, const std::string& code) {
  std::ifstream in(folder + "/" + code + kSuffix, std::ios::binary);
  if (!in) return false;
  char byte = 0;
  return static_cast<bool>(in.read(&byte, 1));
}

std::vector<std::string> availableModelCodes(const std::string& folder) {
  std::vector<std::string> codes;
  if (folder.empty()) return codes;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return codes;
  const std::string suffix = kSuffix;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= suffix.size()) continue;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string code = name.substr(0, name.size() - suffix.size());
    if (code == "osd" || !codeCharactersValid(code)) continue;
    if (readableModel(folder, code)) codes.push_back(code);
  }
  closedir(dir);
  std::sort(codes.begin(), codes.end());
  return codes;
}

std::string getModuleDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&getModuleDir), &info) != 0 && info.dli_fname) {
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) return parentFolder(resolved);
  }
  char buffer[1024];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  buffer[n] = '\0';
  return parentFolder(buffer);
}

bool imageLayout(const folica_image* image, ImageLayout& layout) {
  if (!image || !image->data || image->width <= 0 || image->height <= 0) return false;
  if (image->stride < 0 || image->channels < 0 || image->data_size < 0) return false;
  int format = image->format;
  int bpp = 0;
  switch (format) {
    case 0:
      if (image->channels == 4) {
        format = FOLICA_PIXEL_BGRA;
        bpp = 4;
      } else if (image->channels == 0 || image->channels == 3) {
        format = FOLICA_PIXEL_BGR;
        bpp = 3;
      } else if (image->channels == 1) {
        format = FOLICA_PIXEL_GRAY8;
        bpp = 1;
      } else {
        return false;
      }
      break;
    case FOLICA_PIXEL_BGRA: bpp = 4; break;
    case FOLICA_PIXEL_BGR:
    case FOLICA_PIXEL_RGB: bpp = 3; break;
    case FOLICA_PIXEL_GRAY8: bpp = 1; break;
    default: return false;
  }
  if (image->channels != 0 && image->channels != bpp) return false;
  const int64_t row = static_cast<int64_t>(image->width) * bpp;
  if (row > INT32_MAX) return false;
  const int64_t stride = image->stride == 0 ? row : image->stride;
  if (stride < row) return false;
  const int64_t span = row + stride * (static_cast<int64_t>(image->height) - 1);
  if (span >= (int64_t{1} << 31)) return false;
  if (image->data_size != 0 && image->data_size < span) return false;
  layout.format = format;
  layout.bytesPerPixel = bpp;
  layout.stride = static_cast<int32_t>(stride);
  return true;
}

TesseractEngine::TesseractEngine() = default;

TesseractEngine::~TesseractEngine() { shutdown(); }

bool TesseractEngine::initialize() {
  if (isAvailable()) return true;
  shutdown();
  const std::string data = dataDirectory();
  if (!data.empty()) {
    const std::string candidate = data + "/fo_data/tessdata";
    if (!availableModelCodes(candidate).empty()) dataPath_ = candidate;
  } else {
    const std::string module = getModuleDir();
    if (!module.empty()) {
      const std::string candidate = module + "/Resources/tessdata";
      if (!availableModelCodes(candidate).empty()) dataPath_ = candidate;
    }
    if (dataPath_.empty()) {
      const char* prefix = std::getenv("TESSDATA_PREFIX");
      if (prefix && !availableModelCodes(prefix).empty()) dataPath_ = prefix;
    }
    if (dataPath_.empty() && !availableModelCodes(kPlatformTessdata).empty()) dataPath_ = kPlatformTessdata;
  }
  resourcesAvailable_ = !dataPath_.empty() && !availableModelCodes(dataPath_).empty();
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[tesseract_initialize] resources=%d datapath=%s (models load on demand)",
                  resourcesAvailable_ ? 1 : 0, dataPath_.c_str());
  return resourcesAvailable_;
}

void TesseractEngine::shutdown() {
  if (api_) {
    api_->End();
    api_.reset();
  }
  if (osdApi_) {
    osdApi_->End();
    osdApi_.reset();
  }
  if (alphabeticApi_) {
    alphabeticApi_->End();
    alphabeticApi_.reset();
  }
  alphabeticLanguage_.clear();
  resourcesAvailable_ = false;
  currentLanguage_.clear();
  dataPath_.clear();
}

bool TesseractEngine::isAvailable() const {
  return resourcesAvailable_ && !availableModelCodes(dataPath_).empty();
}

std::vector<std::string> TesseractEngine::getSupportedLanguages() const {
  std::vector<std::string> names;
  const auto& map = getTessToDisplayNameMap();
  for (const auto& code : availableModelCodes(dataPath_)) {
    auto it = map.find(code);
    names.push_back(it == map.end() ? code : it->second);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int TesseractEngine::pageSegMode() const {
  return api_ ? static_cast<int>(api_->GetPageSegMode()) : -1;
}

bool TesseractEngine::ensureLanguage(const std::string& language) {
  if (!resourcesAvailable_ || language.empty()) return false;
  std::vector<std::string> codes;
  std::string joined;
  size_t start = 0;
  while (true) {
    const size_t sep = language.find_first_of("+,", start);
    const std::string piece = trimBlanks(language.substr(start, sep == std::string::npos ? std::string::npos
                                                                                          : sep - start));
    if (piece.empty()) return false;
    const std::string code = displayNameToTessCode(piece);
    if (!codeCharactersValid(code) || code == "osd" || !readableModel(dataPath_, code)) return false;
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
      if (!joined.empty()) joined += "+";
      joined += code;
      codes.push_back(code);
    }
    if (sep == std::string::npos) break;
    if (sep == language.size() - 1) return false;
    start = sep + 1;
  }
  if (api_ && currentLanguage_ == joined) return true;
  if (api_) {
    api_->End();
  } else {
    api_ = std::make_unique<tesseract::TessBaseAPI>();
  }
  currentLanguage_.clear();
  ++languageLoads_;
  if (api_->Init(dataPath_.c_str(), joined.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr, nullptr,
                 false) != 0) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[tesseract] init for lang '%s' failed", joined.c_str());
    api_.reset();
    return false;
  }
  std::vector<std::string> loaded;
  api_->GetLoadedLanguagesAsVector(&loaded);
  for (const auto& code : codes) {
    if (std::find(loaded.begin(), loaded.end(), code) == loaded.end()) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[tesseract] requested model '%s' was not loaded", code.c_str());
      api_.reset();
      return false;
    }
  }
  api_->SetPageSegMode(tesseract::PSM_AUTO);
  currentLanguage_ = joined;
  return true;
}

tesseract::TessBaseAPI* TesseractEngine::alphabeticEngine(const std::string& codes) {
  if (alphabeticApi_ && alphabeticLanguage_ == codes) return alphabeticApi_.get();
  if (alphabeticApi_) alphabeticApi_->End();
  alphabeticApi_ = std::make_unique<tesseract::TessBaseAPI>();
  alphabeticLanguage_.clear();
  if (alphabeticApi_->Init(dataPath_.c_str(), codes.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr, nullptr,
                           false) != 0) {
    folica_log_emit(FOLICA_LOG_ERROR, kTag, "[tesseract] init of the alphabetic reader '%s' failed", codes.c_str());
    alphabeticApi_.reset();
    return nullptr;
  }
  alphabeticLanguage_ = codes;
  return alphabeticApi_.get();
}

bool TesseractEngine::setImage(tesseract::TessBaseAPI& api, const folica_image* image) {
  ImageLayout layout;
  if (!imageLayout(image, layout)) return false;
  if (layout.format == FOLICA_PIXEL_RGB || layout.format == FOLICA_PIXEL_GRAY8) {
    api.SetImage(image->data, image->width, image->height, layout.bytesPerPixel, layout.stride);
    return true;
  }
  // Blue-first pixels go to tesseract as the 32-bit image it keeps a copy
  // of anyway: one pass and no buffer of ours held between pages.
  Pix* pix = pixCreateNoInit(image->width, image->height, 32);
  if (!pix) return false;
  const int bpp = layout.bytesPerPixel;
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < image->height; ++y) {
    const uint8_t* src = image->data + static_cast<size_t>(y) * static_cast<size_t>(layout.stride);
    l_uint32* dst = pixGetData(pix) + static_cast<size_t>(y) * static_cast<size_t>(wpl);
    for (int x = 0; x < image->width; ++x, src += bpp)
      dst[x] = (l_uint32{src[2]} << L_RED_SHIFT) | (l_uint32{src[1]} << L_GREEN_SHIFT) |
               (l_uint32{src[0]} << L_BLUE_SHIFT);
  }
  api.SetImage(pix);
  pixDestroy(&pix);
  return true;
}

bool TesseractEngine::orientationAvailable() const {
  return resourcesAvailable_ && readableModel(dataPath_, "osd");
}

bool TesseractEngine::detectOrientation(const folica_image* image, int* degrees, float* confidence) {
  ImageLayout layout;
  if (!resourcesAvailable_ || !imageLayout(image, layout) || !degrees || !confidence) return false;
  if (!readableModel(dataPath_, "osd")) return false;
  if (!osdApi_) {
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(dataPath_.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0) {
      folica_log_emit(FOLICA_LOG_ERROR, kTag, "[tesseract_osd] Init osd failed, datapath=%s",
                      dataPath_.empty() ? "(null)" : dataPath_.c_str());
      return false;
    }
    api->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    osdApi_ = std::move(api);
  }
  if (!setImage(*osdApi_, image)) return false;
  int orientation = 0;
  float orientationConfidence = 0;
  const char* script = nullptr;
  float scriptConfidence = 0;
  const TesseractThreadScope oneThread;
  const bool found = osdApi_->DetectOrientationScript(&orientation, &orientationConfidence, &script,
                                                      &scriptConfidence);
  osdApi_->Clear();
  if (!found) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[tesseract_osd] %dx%d no result", image->width, image->height);
    return false;
  }
  *degrees = ((360 - orientation) % 360 + 360) % 360;
  *confidence = orientationConfidence;
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[tesseract_osd] %dx%d rotate=%d conf=%.2f", image->width, image->height,
                  *degrees, static_cast<double>(*confidence));
  return true;
}

std::string TesseractEngine::recognizeText(const folica_image* image, const std::string& language) {
  ocr::Page page;
  if (analyze(image, language, false, page) != 0) return std::string();
  return page.text;
}

bool TesseractEngine::recognizeToFile(const folica_image* image, const std::string& language,
                                      const std::string& path, folica_ocr_output_format format) {
  return output::OcrTextWriter::write({recognizeText(image, language)}, path, format);
}

bool TesseractEngine::recognizeBatchToFile(const std::vector<const folica_image*>& images,
                                           const std::string& language, const std::string& path,
                                           folica_ocr_output_format format) {
  std::vector<std::string> pages;
  pages.reserve(images.size());
  for (const folica_image* image : images) pages.push_back(recognizeText(image, language));
  return output::OcrTextWriter::write(pages, path, format);
}

}  // namespace folica
