#include "output/pdf_writer.h"

#include <hpdf.h>

#include <cmath>
#include <memory>
#include <vector>

#include "output/pdf_tiff_pages.h"

namespace folica::output {

namespace {

// The page sizes the PDF library accepts; outside them it silently keeps
// its default page instead.
constexpr float kMinPageSide = 3.0f;
constexpr float kMaxPageSide = 14400.0f;

struct PageSize {
  float width;
  float height;
};

PageSize pageSizeFor(const folica_image& image, const folica_pdf_config& config) {
  switch (config.page_size) {
    case 0: return {595.0f, 842.0f};
    case 1: return {612.0f, 792.0f};
    default: {
      const float dpi = static_cast<float>(config.dpi);
      return {static_cast<float>(image.width) * 72.0f / dpi, static_cast<float>(image.height) * 72.0f / dpi};
    }
  }
}

bool usable(const PageSize& size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= kMinPageSide &&
         size.height >= kMinPageSide && size.width <= kMaxPageSide && size.height <= kMaxPageSide;
}

struct DocFree {
  void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using DocPtr = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocFree>;

HPDF_Image loadPage(HPDF_Doc doc, const folica_image& image, const std::vector<uint8_t>& packed, int channels) {
  if (image.format == FOLICA_PIXEL_MONO1) {
    // The 1-bit loader is told the padded row length in bytes, so a width
    // that is not a multiple of 8 keeps every row (and the last column)
    // whole. Our bits are 1 = white.
    const HPDF_UINT rowBytes = static_cast<HPDF_UINT>((static_cast<uint64_t>(image.width) + 7) / 8);
    return HPDF_Image_LoadRaw1BitImageFromMem(doc, packed.data(), static_cast<HPDF_UINT>(image.width),
                                              static_cast<HPDF_UINT>(image.height), rowBytes, HPDF_TRUE, HPDF_TRUE);
  }
  return HPDF_LoadRawImageFromMem(doc, packed.data(), static_cast<HPDF_UINT>(image.width),
                                  static_cast<HPDF_UINT>(image.height),
                                  channels == 1 ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
}

}  // namespace

int PdfWriter::exportSingle(const folica_image* image, const char* path, const folica_pdf_config* config) {
  const folica_image* list[1] = {image};
  return exportMultipage(list, 1, path, config);
}

int PdfWriter::exportMultipage(const folica_image** images, int count, const char* path,
                               const folica_pdf_config* config) {
  if (!images || count < 1 || !path || !config) return FOLICA_ERR_INVALID_ARGUMENT;
  const bool imageSized = config->page_size != 0 && config->page_size != 1;
  if (imageSized && config->dpi <= 0) return FOLICA_ERR_INVALID_ARGUMENT;
  for (int i = 0; i < count; ++i) {
    if (!pageImageValid(images[i])) return FOLICA_ERR_INVALID_ARGUMENT;
    if (!usable(pageSizeFor(*images[i], *config))) return FOLICA_ERR_INVALID_ARGUMENT;
  }

  DocPtr doc(HPDF_New(nullptr, nullptr));
  if (!doc) return FOLICA_SAVE_ERR_CREATE_FAILED;
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);

  for (int i = 0; i < count; ++i) {
    const folica_image& image = *images[i];
    HPDF_Image pdfImage = nullptr;
    {
      std::vector<uint8_t> packed;
      int channels = 0;
      if (packImage(&image, false, packed, channels) != 0) return FOLICA_ERR_INVALID_ARGUMENT;
      // The library copies the rows into its own stream; ours go right away.
      pdfImage = loadPage(doc.get(), image, packed, channels);
    }
    if (!pdfImage) return FOLICA_ERR_INVALID_ARGUMENT;

    const PageSize size = pageSizeFor(image, *config);
    HPDF_Page page = HPDF_AddPage(doc.get());
    HPDF_Page_SetWidth(page, size.width);
    HPDF_Page_SetHeight(page, size.height);
    if (config->fit) {
      const float s = std::min(size.width / static_cast<float>(image.width), size.height / static_cast<float>(image.height));
      const float w = static_cast<float>(image.width) * s;
      const float h = static_cast<float>(image.height) * s;
      HPDF_Page_DrawImage(page, pdfImage, (size.width - w) / 2, (size.height - h) / 2, w, h);
    } else {
      HPDF_Page_DrawImage(page, pdfImage, 0, 0, size.width, size.height);
    }
  }

  if (HPDF_SaveToFile(doc.get(), path) != HPDF_OK) return FOLICA_SAVE_ERR_CREATE_FAILED;
  return FOLICA_OK;
}

}  // namespace folica::output
