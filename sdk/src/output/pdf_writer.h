#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "common/image.h"
#include "folica/folica_save.h"
#include "output/target_file.h"

namespace folica::output {

// One PDF document written page by page. Each page's image stream is encoded
// when the page is added (JPEG bytes as they are, 1-bit pages as CCITT G4,
// other lossless pages deflated) and moved to an unlinked spool file beside
// the target, so memory holds one page however long the document; libharu
// reads the streams back from the spool when it writes the file.
class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  int begin(const char* path, const folica_pdf_config* config, const char* title, const char* creator);
  int addPage(const folica_page& page);
  // Writes the document to a temporary file, checks it is whole and moves it
  // onto the target.
  int finish();

  struct SpoolRegion {
    int fd;
    uint64_t offset;
    uint64_t length;
    uint64_t position;
  };

 private:
  struct Doc;
  int placePage(void* pdfImage, int width, int height, const folica_page& page);
  int loadJpeg(const uint8_t* data, uint64_t size, void** image);
  int fail(int code);

  std::unique_ptr<Doc> doc_;
  folica_pdf_config config_{};
  TargetFile target_;
  int spool_ = -1;
  uint64_t spoolSize_ = 0;
  std::deque<SpoolRegion> regions_;
  int pages_ = 0;
  int failed_ = 0;
};

// Validity of a page for either writer: pixels that pass the page image test,
// or non-empty JPEG bytes, never both.
bool pageValid(const folica_page* page);

class PdfWriter {
 public:
  static int exportSingle(const folica_image* image, const char* path, const folica_pdf_config* config);
  static int exportMultipage(const folica_image** images, int count, const char* path,
                             const folica_pdf_config* config);
};

}  // namespace folica::output
