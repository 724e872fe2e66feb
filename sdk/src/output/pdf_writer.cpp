#include "output/pdf_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <hpdf.h>
// libharu's own object and stream records: the page streams are handed to it
// as callback streams over the spool file, which its public calls cannot do.
#include <hpdf_error.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <vector>

#include "output/pdf_tiff_pages.h"

namespace folica::output {

namespace {

// The page sizes the PDF library accepts; outside them it silently keeps
// its default page instead.
constexpr float kMinPageSide = 3.0f;
constexpr float kMaxPageSide = 14400.0f;
// libharu measures streams in 32 bits.
constexpr uint64_t kMaxStreamBytes = 0xFFFFFFF0ull;

struct PageSize {
  float width;
  float height;
};

PageSize pageSizeFor(int width, int height, const folica_pdf_config& config, const folica_page* page) {
  if (page && page->width_pt > 0 && page->height_pt > 0) return {page->width_pt, page->height_pt};
  switch (config.page_size) {
    case 0: return {595.0f, 842.0f};
    case 1: return {612.0f, 792.0f};
    default: {
      const float dpi = static_cast<float>(config.dpi);
      return {static_cast<float>(width) * 72.0f / dpi, static_cast<float>(height) * 72.0f / dpi};
    }
  }
}

bool usable(const PageSize& size) {
  return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= kMinPageSide &&
         size.height >= kMinPageSide && size.width <= kMaxPageSide && size.height <= kMaxPageSide;
}

bool imageSized(const folica_pdf_config& config) { return config.page_size != 0 && config.page_size != 1; }

// Callback stream over one region of the spool file.
HPDF_STATUS regionRead(HPDF_Stream stream, HPDF_BYTE* ptr, HPDF_UINT* size) {
  auto* r = static_cast<PdfDocument::SpoolRegion*>(stream->attr);
  const uint64_t left = r->length - r->position;
  size_t want = static_cast<size_t>(std::min<uint64_t>(*size, left));
  size_t got = 0;
  while (got < want) {
    const ssize_t n = ::pread(r->fd, ptr + got, want - got, static_cast<off_t>(r->offset + r->position + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return HPDF_SetError(stream->error, HPDF_FILE_IO_ERROR, n < 0 ? errno : 0);
    got += static_cast<size_t>(n);
  }
  r->position += got;
  *size = static_cast<HPDF_UINT>(got);
  return r->position >= r->length ? HPDF_STREAM_EOF : HPDF_OK;
}

HPDF_STATUS regionSeek(HPDF_Stream stream, HPDF_INT pos, HPDF_WhenceMode mode) {
  auto* r = static_cast<PdfDocument::SpoolRegion*>(stream->attr);
  const int64_t base = mode == HPDF_SEEK_SET ? 0 : mode == HPDF_SEEK_CUR ? static_cast<int64_t>(r->position)
                                                                          : static_cast<int64_t>(r->length);
  const int64_t target = base + pos;
  if (target < 0 || static_cast<uint64_t>(target) > r->length) return HPDF_SetError(stream->error, HPDF_STREAM_EOF, 0);
  r->position = static_cast<uint64_t>(target);
  return HPDF_OK;
}

HPDF_INT32 regionTell(HPDF_Stream stream) {
  return static_cast<HPDF_INT32>(static_cast<PdfDocument::SpoolRegion*>(stream->attr)->position);
}

HPDF_UINT32 regionSize(HPDF_Stream stream) {
  return static_cast<HPDF_UINT32>(static_cast<PdfDocument::SpoolRegion*>(stream->attr)->length);
}

// The stream of a lossless page is deflated before it is spooled; libharu
// would deflate it again for a Flate filter, so the filter is named here and
// the stream is written as it is.
HPDF_STATUS nameFlateFilter(HPDF_Dict, HPDF_Stream out) { return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012"); }

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

struct PdfDocument::Doc {
  HPDF_Doc handle = nullptr;
  ~Doc() {
    if (handle) HPDF_Free(handle);
  }
};

bool pageValid(const folica_page* page) {
  if (!page) return false;
  const bool hasJpeg = page->jpeg_data != nullptr;
  if ((page->image != nullptr) == hasJpeg) return false;
  if (hasJpeg) return page->jpeg_size > 0 && static_cast<uint64_t>(page->jpeg_size) <= kMaxStreamBytes;
  return pageImageValid(page->image);
}

PdfDocument::PdfDocument() = default;

PdfDocument::~PdfDocument() {
  doc_.reset();
  if (spool_ >= 0) ::close(spool_);
}

int PdfDocument::fail(int code) {
  if (!failed_) failed_ = code;
  return code;
}

int PdfDocument::begin(const char* path, const folica_pdf_config* config, const char* title, const char* creator) {
  if (!path || !*path || !config) return FOLICA_ERR_INVALID_ARGUMENT;
  if (imageSized(*config) && config->dpi <= 0) return FOLICA_ERR_INVALID_ARGUMENT;
  config_ = *config;
  if (!target_.create(path)) return FOLICA_SAVE_ERR_CREATE_FAILED;
  // Unnamed, so nothing is left behind however the process ends.
  spool_ = ::open(folderOf(path).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (spool_ < 0) {
    // File systems without unnamed files: a named one, unlinked at once.
    std::string pattern = target_.tempPath() + ".spool.XXXXXX";
    spool_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (spool_ >= 0) ::unlink(pattern.c_str());
  }
  if (spool_ < 0) return FOLICA_SAVE_ERR_CREATE_FAILED;
  doc_ = std::make_unique<Doc>();
  doc_->handle = HPDF_New(nullptr, nullptr);
  if (!doc_->handle) return FOLICA_SAVE_ERR_CREATE_FAILED;
  // Page content streams are deflated; the CCITT filter of 1-bit pages also
  // depends on the image mode.
  HPDF_SetCompressionMode(doc_->handle, HPDF_COMP_ALL);
  if (title) HPDF_SetInfoAttr(doc_->handle, HPDF_INFO_TITLE, title);
  if (creator) HPDF_SetInfoAttr(doc_->handle, HPDF_INFO_CREATOR, creator);
  return FOLICA_OK;
}

int PdfDocument::loadJpeg(const uint8_t* data, uint64_t size, void** image) {
  // libharu reads the JPEG header (size, components) from the bytes; its copy
  // of them is replaced by the spool right away.
  HPDF_Image loaded = HPDF_LoadJpegImageFromMem(doc_->handle, data, static_cast<HPDF_UINT>(size));
  if (!loaded) {
    HPDF_ResetError(doc_->handle);
    return FOLICA_ERR_INVALID_ARGUMENT;
  }
  *image = loaded;
  return FOLICA_OK;
}

int PdfDocument::addPage(const folica_page& page) {
  if (!doc_ || failed_) return failed_ ? failed_ : FOLICA_ERR_INVALID_ARGUMENT;
  if (!pageValid(&page)) return fail(FOLICA_ERR_INVALID_ARGUMENT);
  const folica_image* image = page.image;

  HPDF_Image pdfImage = nullptr;
  std::vector<uint8_t> encoded;  // the bytes that go to the spool
  bool preDeflated = false;
  const uint8_t* bytes = nullptr;
  uint64_t byteCount = 0;

  if (page.jpeg_data || (image->format != FOLICA_PIXEL_MONO1 && page.encoding == FOLICA_PAGE_JPEG)) {
    if (!page.jpeg_data) {
      const int code = encodePageJpeg(image, page.quality, encoded);
      if (code != 0) return fail(code);
      bytes = encoded.data();
      byteCount = encoded.size();
    } else {
      bytes = page.jpeg_data;
      byteCount = static_cast<uint64_t>(page.jpeg_size);
    }
    void* loaded = nullptr;
    const int code = loadJpeg(bytes, byteCount, &loaded);
    if (code != 0) return fail(code);
    pdfImage = static_cast<HPDF_Image>(loaded);
  } else if (image->format == FOLICA_PIXEL_MONO1) {
    // libharu encodes the rows as CCITT G4 while loading; its stream then
    // holds only the small encoded page, which moves to the spool.
    const HPDF_UINT rowBytes = static_cast<HPDF_UINT>((static_cast<uint64_t>(image->width) + 7) / 8);
    std::vector<uint8_t> packed;
    int channels = 0;
    if (packImage(image, false, packed, channels) != 0) return fail(FOLICA_ERR_INVALID_ARGUMENT);
    // Our bits are 1 = white.
    pdfImage = HPDF_Image_LoadRaw1BitImageFromMem(doc_->handle, packed.data(), static_cast<HPDF_UINT>(image->width),
                                                  static_cast<HPDF_UINT>(image->height), rowBytes, HPDF_TRUE,
                                                  HPDF_TRUE);
    if (!pdfImage) {
      HPDF_ResetError(doc_->handle);
      return fail(FOLICA_ERR_INVALID_ARGUMENT);
    }
    const HPDF_Stream held = static_cast<HPDF_Dict>(pdfImage)->stream;
    encoded.reserve(HPDF_Stream_Size(held));
    for (HPDF_UINT i = 0; i < HPDF_MemStream_GetBufCount(held); ++i) {
      HPDF_UINT length = 0;
      const HPDF_BYTE* part = HPDF_MemStream_GetBufPtr(held, i, &length);
      encoded.insert(encoded.end(), part, part + length);
    }
    encoded.resize(std::min<size_t>(encoded.size(), HPDF_Stream_Size(held)));
    bytes = encoded.data();
    byteCount = encoded.size();
  } else {
    std::vector<uint8_t> packed;
    int channels = 0;
    const int packCode = packImage(image, false, packed, channels);
    if (packCode != 0) return fail(FOLICA_ERR_INVALID_ARGUMENT);
    if (packed.size() > kMaxStreamBytes) return fail(FOLICA_ERR_INVALID_ARGUMENT);
    // Deflated at zlib's default level, as libharu itself would.
    uLongf bound = compressBound(static_cast<uLong>(packed.size()));
    encoded.resize(bound);
    if (compress2(encoded.data(), &bound, packed.data(), static_cast<uLong>(packed.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
      return fail(FOLICA_ERR_OUT_OF_MEMORY);
    encoded.resize(bound);
    // The loader builds the image dictionary (size, colour space, depth);
    // its stream is the one copy of the raw rows and is dropped right away.
    pdfImage = HPDF_LoadRawImageFromMem(doc_->handle, packed.data(), static_cast<HPDF_UINT>(image->width),
                                        static_cast<HPDF_UINT>(image->height),
                                        channels == 1 ? HPDF_CS_DEVICE_GRAY : HPDF_CS_DEVICE_RGB, 8);
    if (!pdfImage) {
      HPDF_ResetError(doc_->handle);
      return fail(FOLICA_ERR_INVALID_ARGUMENT);
    }
    preDeflated = true;
    bytes = encoded.data();
    byteCount = encoded.size();
  }

  if (byteCount > kMaxStreamBytes) return fail(FOLICA_ERR_INVALID_ARGUMENT);
  if (!writeAll(spool_, bytes, static_cast<size_t>(byteCount))) return fail(FOLICA_SAVE_ERR_CREATE_FAILED);
  regions_.push_back(SpoolRegion{spool_, spoolSize_, byteCount, 0});
  spoolSize_ += byteCount;

  HPDF_Dict dict = static_cast<HPDF_Dict>(pdfImage);
  HPDF_Stream spooled = HPDF_CallbackReader_New(dict->mmgr, regionRead, regionSeek, regionTell, regionSize,
                                                &regions_.back());
  if (!spooled) return fail(FOLICA_ERR_OUT_OF_MEMORY);
  HPDF_Stream_Free(dict->stream);
  dict->stream = spooled;
  if (preDeflated) {
    dict->filter = HPDF_STREAM_FILTER_NONE;
    dict->write_fn = nameFlateFilter;
  }
  const int width = static_cast<int>(HPDF_Image_GetWidth(pdfImage));
  const int height = static_cast<int>(HPDF_Image_GetHeight(pdfImage));
  return placePage(pdfImage, width, height, page);
}

int PdfDocument::placePage(void* pdfImageHandle, int width, int height, const folica_page& page) {
  auto pdfImage = static_cast<HPDF_Image>(pdfImageHandle);
  if (width < 1 || height < 1) return fail(FOLICA_ERR_INVALID_ARGUMENT);
  const PageSize size = pageSizeFor(width, height, config_, &page);
  if (!usable(size)) return fail(FOLICA_ERR_INVALID_ARGUMENT);
  HPDF_Page pdfPage = HPDF_AddPage(doc_->handle);
  if (!pdfPage) return fail(FOLICA_SAVE_ERR_CREATE_FAILED);
  HPDF_Page_SetWidth(pdfPage, size.width);
  HPDF_Page_SetHeight(pdfPage, size.height);
  if (config_.fit) {
    const float s = std::min(size.width / static_cast<float>(width), size.height / static_cast<float>(height));
    const float w = static_cast<float>(width) * s;
    const float h = static_cast<float>(height) * s;
    HPDF_Page_DrawImage(pdfPage, pdfImage, (size.width - w) / 2, (size.height - h) / 2, w, h);
  } else {
    HPDF_Page_DrawImage(pdfPage, pdfImage, 0, 0, size.width, size.height);
  }
  ++pages_;
  return FOLICA_OK;
}

int PdfDocument::finish() {
  if (!doc_) return FOLICA_ERR_INVALID_ARGUMENT;
  if (failed_) return failed_;
  if (pages_ == 0) return fail(FOLICA_ERR_INVALID_ARGUMENT);
  const std::string temp = target_.tempPath();
  // libharu checks each write but not the close that flushes the last
  // buffer; a document cut short there lacks its end-of-file marker.
  if (HPDF_SaveToFile(doc_->handle, temp.c_str()) != HPDF_OK || !fileEndsWith(temp, "%%EOF\n", 1))
    return fail(FOLICA_SAVE_ERR_CREATE_FAILED);
  doc_.reset();
  if (!target_.commit()) return fail(FOLICA_SAVE_ERR_CREATE_FAILED);
  return FOLICA_OK;
}

int PdfWriter::exportSingle(const folica_image* image, const char* path, const folica_pdf_config* config) {
  const folica_image* list[1] = {image};
  return exportMultipage(list, 1, path, config);
}

int PdfWriter::exportMultipage(const folica_image** images, int count, const char* path,
                               const folica_pdf_config* config) {
  if (!images || count < 1 || !path || !config) return FOLICA_ERR_INVALID_ARGUMENT;
  if (imageSized(*config) && config->dpi <= 0) return FOLICA_ERR_INVALID_ARGUMENT;
  // Every input is checked before the file is touched.
  for (int i = 0; i < count; ++i) {
    if (!pageImageValid(images[i])) return FOLICA_ERR_INVALID_ARGUMENT;
    if (!usable(pageSizeFor(images[i]->width, images[i]->height, *config, nullptr))) return FOLICA_ERR_INVALID_ARGUMENT;
  }
  PdfDocument document;
  int code = document.begin(path, config, nullptr, nullptr);
  for (int i = 0; i < count && code == FOLICA_OK; ++i) {
    folica_page page{};
    page.image = images[i];
    page.encoding = FOLICA_PAGE_LOSSLESS;
    code = document.addPage(page);
  }
  return code == FOLICA_OK ? document.finish() : code;
}

}  // namespace folica::output
