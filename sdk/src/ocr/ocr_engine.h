#pragma once

// The process-wide OCR engine over tesseract. Every use of the engine is
// serialised by ocrOperationMutex(); callers hold it while they use the
// engine and read its results.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "common/image.h"
#include "folica/folica_ocr.h"
#include "ocr/ocr_page.h"

namespace tesseract {
class TessBaseAPI;
}

namespace folica {

class IOCREngine {
 public:
  virtual ~IOCREngine() = default;
  virtual bool initialize() = 0;
  virtual void shutdown() = 0;
  virtual bool isAvailable() const = 0;
  virtual std::vector<std::string> getSupportedLanguages() const = 0;
  virtual std::string recognizeText(const folica_image* image, const std::string& language) = 0;
  virtual int analyze(const folica_image* image, const std::string& language, bool tableMode,
                      ocr::Page& page) = 0;
  virtual bool recognizeToFile(const folica_image* image, const std::string& language, const std::string& path,
                               folica_ocr_output_format format) = 0;
  virtual bool recognizeBatchToFile(const std::vector<const folica_image*>& images, const std::string& language,
                                    const std::string& path, folica_ocr_output_format format) = 0;
  virtual bool detectOrientation(const folica_image* image, int* degrees, float* confidence) = 0;
  // Whether detectOrientation can run at all (its model is installed).
  virtual bool orientationAvailable() const = 0;
};

struct ImageLayout {
  int32_t format = 0;
  int32_t bytesPerPixel = 0;
  int32_t stride = 0;
};

class TesseractEngine final : public IOCREngine {
 public:
  TesseractEngine();
  ~TesseractEngine() override;
  TesseractEngine(const TesseractEngine&) = delete;
  TesseractEngine& operator=(const TesseractEngine&) = delete;

  bool initialize() override;
  void shutdown() override;
  bool isAvailable() const override;
  std::vector<std::string> getSupportedLanguages() const override;
  std::string recognizeText(const folica_image* image, const std::string& language) override;
  int analyze(const folica_image* image, const std::string& language, bool tableMode, ocr::Page& page) override;
  bool recognizeToFile(const folica_image* image, const std::string& language, const std::string& path,
                       folica_ocr_output_format format) override;
  bool recognizeBatchToFile(const std::vector<const folica_image*>& images, const std::string& language,
                            const std::string& path, folica_ocr_output_format format) override;
  bool detectOrientation(const folica_image* image, int* degrees, float* confidence) override;
  bool orientationAvailable() const override;

  // Makes the recognition instance hold the requested language set.
  bool ensureLanguage(const std::string& language);
  const std::string& currentLanguage() const { return currentLanguage_; }
  const std::string& dataPath() const { return dataPath_; }
  // Page segmentation mode of the recognition instance; -1 without one.
  int pageSegMode() const;
  // How many times a language set was handed to tesseract's Init.
  int languageLoads() const { return languageLoads_; }

 private:
  bool setImage(tesseract::TessBaseAPI& api, const folica_image* image);
  // A second instance holding only `codes` (models of alphabetic scripts),
  // made when first asked for; null when they do not load.
  tesseract::TessBaseAPI* alphabeticEngine(const std::string& codes);

  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::unique_ptr<tesseract::TessBaseAPI> osdApi_;
  std::unique_ptr<tesseract::TessBaseAPI> alphabeticApi_;
  std::string alphabeticLanguage_;
  bool resourcesAvailable_ = false;
  std::string currentLanguage_;
  std::string dataPath_;
  int languageLoads_ = 0;
};

std::recursive_mutex& ocrOperationMutex();

// Holds tesseract to one thread per recognition on the calling thread while
// it lives. tesseract's OpenMP loops ask for several threads each; on a busy
// machine every loop then waits for its slowest, descheduled worker, so a
// page takes hundreds of times longer. Callers run pages in parallel instead.
// (The OpenMP runtime reads OMP_THREAD_LIMIT and OMP_WAIT_POLICY once, when
// it is loaded, before this library's code can run; the per-thread limit on
// active parallel levels is what can still be set, and with no worker threads
// there is nothing left to wait actively.)
class TesseractThreadScope {
 public:
  TesseractThreadScope();
  ~TesseractThreadScope();
  TesseractThreadScope(const TesseractThreadScope&) = delete;
  TesseractThreadScope& operator=(const TesseractThreadScope&) = delete;

 private:
  int previousLevels_;
};
IOCREngine* getOCREngine();
void shutdownOCREngine();

const std::map<std::string, std::string>& getTessToDisplayNameMap();
std::string displayNameToTessCode(const std::string& name);

std::vector<std::string> availableModelCodes(const std::string& folder);
bool readableModel(const std::string& folder, const std::string& code);
std::string getModuleDir();
bool imageLayout(const folica_image* image, ImageLayout& layout);

// Where Debian installs tesseract's language data.
inline constexpr const char* kPlatformTessdata = "/usr/share/tesseract-ocr/5/tessdata";

namespace ocr {
// A grey copy with verified ruled lines painted in the ground around them
// (paper where they were printed on paper), or an empty matrix when the
// page does not look ruled.
cv::Mat textWithoutVerifiedRules(const folica_image* image, const ImageLayout& layout);
}  // namespace ocr

}  // namespace folica
