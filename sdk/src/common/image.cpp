/*
 * Creates, checks, copies and borrows image records. A record either owns a malloc'ed buffer, made
 * by the allocate functions and copyImage, or shares a matrix through its owner field, as
 * wrapImage sets up; the borrow functions instead fill a caller's descriptor that points at
 * foreign pixels. Records and views pass through the same layout check before their sizes are
 * narrowed to 32 bits. Failures are mostly reported as null or false, so callers must test the
 * result before using it.
 */
#include "common/image.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <opencv2/imgproc.hpp>

namespace folica {

namespace {

// Records keep stride and size in int32_t fields, so this is the ceiling for a whole image even
// though the arithmetic here runs in int64_t.
constexpr int64_t kMaxBytes = INT32_MAX;

// Rules 1-7 of image validity, shared by records and views.
bool validLayout(const void* data, int32_t width, int32_t height, int32_t format, int64_t stride,
                 int64_t size, bool allowMono) {
  if (!data || width == 0 || height == 0) return false;
  if (format < FOLICA_PIXEL_BGRA || format > FOLICA_PIXEL_MONO1) return false;
  if (format == FOLICA_PIXEL_MONO1 && !allowMono) return false;
  // Cast to unsigned, a negative width becomes larger than INT32_MAX, so the one comparison with
  // maxWidth rejects negative and oversized widths alike. BGRA stops at 536,870,911 pixels per
  // row.
  const uint32_t uwidth = static_cast<uint32_t>(width);
  const int bpp = bytesPerPixel(format);
  const uint32_t maxWidth = format == FOLICA_PIXEL_MONO1 ? INT32_MAX : INT32_MAX / bpp;
  if (uwidth > maxWidth) return false;
  if (height < 0 || stride < 0) return false;
  const int64_t row = rowBytes(format, width);
  if (row <= 0 || stride < row) return false;
  // The last row may lack padding, so the pixels span stride * (height - 1) + row bytes. Dividing
  // first tests that span against the ceiling before the product is formed. A 4x3 BGR image with
  // stride 16 has row 12 and needs 16 * 2 + 12 = 44 bytes.
  if ((kMaxBytes - row) / stride < static_cast<int64_t>(height) - 1) return false;
  if (size < stride * (height - 1) + row) return false;
  return true;
}

}  // namespace

int bytesPerPixel(int32_t format) {
  switch (format) {
    case FOLICA_PIXEL_BGRA: return 4;
    case FOLICA_PIXEL_BGR:
    case FOLICA_PIXEL_RGB: return 3;
    case FOLICA_PIXEL_GRAY8: return 1;
    default: return 0;
  }
}

// One-bit rows round up to whole bytes: 10 pixels give (10 + 7) / 8 = 2.
int64_t rowBytes(int32_t format, int64_t width) {
  if (format == FOLICA_PIXEL_MONO1) return (width + 7) / 8;
  const int bpp = bytesPerPixel(format);
  return bpp ? width * bpp : -1;
}

// Rows are packed without padding and the pixels are left uninitialized. Three channels are
// labelled BGR, so a caller that stores RGB must set the format itself, as copyImage does.
folica_image* allocateImage(int width, int height, int channels) {
  if (width <= 0 || height <= 0) return nullptr;
  if (channels != 1 && channels != 3 && channels != 4) return nullptr;
  const int64_t stride = static_cast<int64_t>(width) * channels;
  if (stride > kMaxBytes || stride * height > kMaxBytes) return nullptr;
  auto* image = new (std::nothrow) folica_image;
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  image->channels = channels;
  image->stride = static_cast<int32_t>(stride);
  image->data_size = static_cast<int32_t>(stride * height);
  image->format = channels == 4 ? FOLICA_PIXEL_BGRA : channels == 3 ? FOLICA_PIXEL_BGR : FOLICA_PIXEL_GRAY8;
  image->data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(image->data_size)));
  if (!image->data) {
    delete image;
    return nullptr;
  }
  return image;
}

folica_image* allocateMonoImage(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const int64_t stride = (static_cast<int64_t>(width) + 7) / 8;
  // Dividing the ceiling by height bounds stride * height, so the narrowing casts below keep their
  // values.
  if (kMaxBytes / height < stride) return nullptr;
  auto* image = new (std::nothrow) folica_image;
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  image->channels = 0;
  image->stride = static_cast<int32_t>(stride);
  image->data_size = static_cast<int32_t>(stride * height);
  image->format = FOLICA_PIXEL_MONO1;
  image->data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(image->data_size)));
  if (!image->data) {
    delete image;
    return nullptr;
  }
  return image;
}

// The copy has its own packed buffer whatever the source's stride or owner, so row padding is
// dropped and data_size may be smaller than the source's.
folica_image* copyImage(const folica_image& source) {
  if (!source.data || source.width < 1 || source.height < 1) return nullptr;
  folica_image* copy = nullptr;
  if (source.format == FOLICA_PIXEL_MONO1) {
    copy = allocateMonoImage(source.width, source.height);
  } else {
    const int c = source.channels;
    if (c != 1 && c != 3 && c != 4) return nullptr;
    const int64_t row = static_cast<int64_t>(source.width) * c;
    if (row > kMaxBytes || row * source.height > kMaxBytes) return nullptr;
    copy = allocateImage(source.width, source.height, c);
  }
  if (!copy) return nullptr;
  copy->format = source.format;
  const size_t row = static_cast<size_t>(copy->stride);
  const size_t sourceStride = static_cast<size_t>(source.stride);
  auto copyRows = [&](int from, int to) {
    for (int y = from; y < to; ++y) std::memcpy(copy->data + row * y, source.data + sourceStride * y, row);
  };
  // A fresh buffer costs a page fault per page on first touch; large copies
  // spread those over the cores instead of paying them one after another.
  constexpr size_t kParallelBytes = size_t{8} << 20;
  // A 1920x1080 BGRA frame is 8,294,400 bytes, just under the 8,388,608 limit, and is copied on
  // this thread; 3840x2160 goes parallel. The stripes write separate rows, so they need no
  // locking.
  if (row * static_cast<size_t>(source.height) >= kParallelBytes) {
    cv::parallel_for_(cv::Range(0, source.height), [&](const cv::Range& r) { copyRows(r.start, r.end); }, 8);
  } else {
    copyRows(0, source.height);
  }
  return copy;
}

bool validImage(const folica_image* image, bool allowMono) {
  if (!image) return false;
  if (!validLayout(image->data, image->width, image->height, image->format, image->stride,
                   image->data_size, allowMono))
    return false;
  return image->channels == bytesPerPixel(image->format);
}

bool validView(const folica_image_view* view, bool allowMono) {
  if (!view) return false;
  // validLayout would accept a single-row view with a huge stride, because height - 1 is 0 there.
  // This cap keeps the later cast of stride to int32_t exact.
  if (view->stride > kMaxBytes) return false;
  return validLayout(view->data, view->width, view->height, view->format, view->stride, view->size,
                     allowMono);
}

// Shares the matrix's pixels by holding another cv::Mat header in owner, so no pixels are copied
// and later writes to the matrix show in the image. For 1-bit images the columns count bytes, so
// width must carry the pixel count; 0 means use the columns.
folica_image* wrapImage(const cv::Mat& matrix, folica_pixel_format format, int width) {
  if (matrix.empty()) return nullptr;
  const int64_t span = static_cast<int64_t>(matrix.rows - 1) * static_cast<int64_t>(matrix.step[0]) +
                       static_cast<int64_t>(matrix.cols) * static_cast<int64_t>(matrix.elemSize());
  if (span >= (int64_t{1} << 31)) return nullptr;
  auto* image = new folica_image;
  image->owner = std::make_shared<cv::Mat>(matrix);
  image->data = image->owner->data;
  image->width = width != 0 ? width : matrix.cols;
  image->height = matrix.rows;
  image->stride = static_cast<int32_t>(matrix.step[0]);
  image->data_size = static_cast<int32_t>(span);
  image->format = format;
  image->channels = format == FOLICA_PIXEL_MONO1 ? 0 : matrix.channels();
  // Catches a format that disagrees with the matrix's channels, or a width too large for its step.
  // Deleting the record also drops its share of the matrix.
  if (!validImage(image, true)) {
    delete image;
    return nullptr;
  }
  return image;
}

// Takes no reference, so the source must outlive the descriptor. The descriptor is filled before
// the last checks and must not be used when the result is false.
bool borrowImage(const folica_image* source, folica_image& descriptor) {
  if (!source || source->format == FOLICA_PIXEL_MONO1) return false;
  if (!source->data || source->width == 0 || source->height == 0) return false;
  if (source->format < FOLICA_PIXEL_BGRA || source->format > FOLICA_PIXEL_GRAY8) return false;
  if (!validLayout(source->data, source->width, source->height, source->format, source->stride,
                   source->data_size, false))
    return false;
  const int bpp = bytesPerPixel(source->format);
  descriptor.data = source->data;
  descriptor.width = source->width;
  descriptor.height = source->height;
  descriptor.channels = bpp;
  descriptor.stride = source->stride;
  descriptor.data_size =
      static_cast<int32_t>(static_cast<int64_t>(source->stride) * (source->height - 1) + source->width * bpp);
  descriptor.format = source->format;
  if (source->channels != bpp) return false;
  // RGB is converted into a matrix the descriptor owns, so a successful borrow yields BGRA, BGR or
  // GRAY8 and leaves the caller's pixels untouched.
  if (source->format != FOLICA_PIXEL_RGB) return true;
  try {
    cv::Mat rgb(source->height, source->width, CV_8UC3, source->data, static_cast<size_t>(source->stride));
    auto bgr = std::make_shared<cv::Mat>();
    cv::cvtColor(rgb, *bgr, cv::COLOR_RGB2BGR);
    descriptor.owner = bgr;
    descriptor.data = bgr->data;
    descriptor.stride = static_cast<int32_t>(bgr->step[0]);
    descriptor.data_size = static_cast<int32_t>(bgr->total() * 3);
    descriptor.format = FOLICA_PIXEL_BGR;
    return true;
  } catch (...) {
    return false;
  }
}

// Unlike the record overload, this accepts 1-bit images and passes RGB through unconverted, so
// callers must look at descriptor.format.
bool borrowImage(const folica_image_view* source, folica_image& descriptor) {
  if (!validView(source, true)) return false;
  const int64_t span = source->stride * (source->height - 1) + rowBytes(source->format, source->width);
  if (source->size < span) return false;
  descriptor.data = const_cast<uint8_t*>(source->data);
  descriptor.width = source->width;
  descriptor.height = source->height;
  descriptor.channels = bytesPerPixel(source->format);
  descriptor.data_size = static_cast<int32_t>(span);
  descriptor.stride = static_cast<int32_t>(source->stride);
  descriptor.format = source->format;
  return true;
}

folica_image_view imageView(const folica_image& record) {
  folica_image_view view{};
  view.data = record.data;
  view.size = record.data_size;
  view.stride = record.stride;
  view.width = record.width;
  view.height = record.height;
  view.format = record.format;
  return view;
}

// For 1-bit images the column count is in bytes: a width of 10 gives 2 columns. The record must
// outlive the returned header.
cv::Mat matView(const folica_image& record) {
  if (record.format == FOLICA_PIXEL_MONO1) {
    return cv::Mat(record.height, static_cast<int>(rowBytes(record.format, record.width)), CV_8UC1,
                   record.data, static_cast<size_t>(record.stride));
  }
  const int c = bytesPerPixel(record.format);
  return cv::Mat(record.height, record.width, CV_8UC(c > 0 ? c : 1), record.data,
                 static_cast<size_t>(record.stride));
}

void ImageRelease::operator()(folica_image* image) const { folica_image_release(image); }

// A negative count turns into the largest size_t, which the vector refuses with std::length_error.
ImageInputs::ImageInputs(int count) : images_(static_cast<size_t>(count >= 0 ? count : -1)) {
  if (count < 0) throw std::length_error("ImageInputs: negative count");
}

// The array must hold at least size() pointers. On false, the slots before the bad image have
// already been replaced.
bool ImageInputs::borrow(const folica_image* const* images, bool allowMono) {
  if (!images) return false;
  for (size_t i = 0; i < images_.size(); ++i) {
    if (!images[i] || !validImage(images[i], allowMono)) return false;
    images_[i] = images[i];
  }
  return true;
}

}  // namespace folica
