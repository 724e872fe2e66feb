#include "output/tiff_writer.h"

#include <tiffio.h>

#include <cstdarg>
#include <memory>
#include <vector>

#include "output/pdf_tiff_pages.h"

namespace folica::output {

namespace {

// The writer reports failures by code; libtiff's messages would only reach
// standard error, so they are dropped for this handle alone.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openQuietly(const char* path) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
  TIFF* tif = TIFFOpenExt(path, "w", options);
  TIFFOpenOptionsFree(options);
  return tif;
}

struct TiffClose {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

uint16_t compressionTag(folica_tiff_compression compression) {
  switch (compression) {
    case FOLICA_TIFF_LZW: return COMPRESSION_LZW;
    case FOLICA_TIFF_JPEG: return COMPRESSION_JPEG;
    case FOLICA_TIFF_DEFLATE: return COMPRESSION_DEFLATE;
    default: return COMPRESSION_NONE;
  }
}

}  // namespace

int TiffWriter::exportMultipage(const folica_image** images, int count, const char* path,
                                folica_tiff_compression compression) {
  if (!images || count < 1 || !path) return FOLICA_ERR_INVALID_ARGUMENT;
  for (int i = 0; i < count; ++i)
    if (!pageImageValid(images[i])) return FOLICA_ERR_INVALID_ARGUMENT;
  if (compression == FOLICA_TIFF_JPEG) {
    for (int i = 0; i < count; ++i)
      if (images[i]->format == FOLICA_PIXEL_MONO1) return FOLICA_ERR_UNSUPPORTED_FORMAT;
  }
  if (compression < FOLICA_TIFF_NONE || compression > FOLICA_TIFF_DEFLATE) return FOLICA_ERR_INVALID_ARGUMENT;

  std::unique_ptr<TIFF, TiffClose> tif(openQuietly(path));
  if (!tif) return FOLICA_SAVE_ERR_CREATE_FAILED;

  const bool jpeg = compression == FOLICA_TIFF_JPEG;
  for (int i = 0; i < count; ++i) {
    const folica_image& image = *images[i];
    std::vector<uint8_t> packed;
    int channels = 0;
    const int packedCode = packImage(&image, !jpeg, packed, channels);
    if (packedCode != 0) return packedCode;

    const bool mono = image.format == FOLICA_PIXEL_MONO1;
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(channels));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(mono ? 1 : 8));
    if (mono) TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    if (channels == 4) {
      const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
      TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    TIFFSetField(t, TIFFTAG_COMPRESSION, compressionTag(compression));
    if (jpeg) TIFFSetField(t, TIFFTAG_JPEGQUALITY, 85);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
                 TIFFDefaultStripSize(t, static_cast<uint32_t>(channels) * static_cast<uint32_t>(image.width)));

    const size_t rowSize = packed.size() / static_cast<size_t>(image.height);
    for (int y = 0; y < image.height; ++y) {
      if (TIFFWriteScanline(t, packed.data() + rowSize * static_cast<size_t>(y), static_cast<uint32_t>(y), 0) < 0)
        return FOLICA_SAVE_ERR_TIFF_WRITE;
    }
    // Written and checked for the last page too: closing would write it
    // without telling anyone that the disk ran full.
    if (!TIFFWriteDirectory(t)) return FOLICA_SAVE_ERR_TIFF_WRITE;
  }
  return FOLICA_OK;
}

}  // namespace folica::output
