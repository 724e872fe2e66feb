#pragma once

// The image record behind the opaque folica_image handle, and the internal
// helpers every image-producing or image-consuming part of the library uses.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "folica/folica_image.h"

struct folica_image {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;   // bytes per pixel; 0 for 1-bit images
  int32_t data_size = 0;  // bytes the pixels occupy
  int32_t stride = 0;
  int32_t format = 0;
  std::atomic<int64_t> refcount{1};
  // Set when `data` points into a matrix whose pixels this record shares;
  // empty when the record owns a malloc'ed buffer.
  std::shared_ptr<cv::Mat> owner;

  folica_image() = default;
  folica_image(const folica_image&) = delete;
  folica_image& operator=(const folica_image&) = delete;
  // A record held by value never owns a heap buffer: only the matrix owner
  // is dropped here. Heap records are freed by folica_image_release.
  ~folica_image() = default;
};

namespace folica {

// Bytes per pixel of a format (0 for 1-bit and for invalid formats).
int bytesPerPixel(int32_t format);
// Bytes one row of pixels occupies; -1 for invalid formats.
int64_t rowBytes(int32_t format, int64_t width);

folica_image* allocateImage(int width, int height, int channels);
folica_image* allocateMonoImage(int width, int height);
folica_image* copyImage(const folica_image& source);
bool validImage(const folica_image* image, bool allowMono);
bool validView(const folica_image_view* view, bool allowMono);
folica_image* wrapImage(const cv::Mat& matrix, folica_pixel_format format, int width = 0);
bool borrowImage(const folica_image* source, folica_image& descriptor);
bool borrowImage(const folica_image_view* source, folica_image& descriptor);
folica_image_view imageView(const folica_image& record);

// A cv::Mat header over a record's pixels (no copy): CV_8UC1/3/4 by
// channels, CV_8UC1 of row bytes for 1-bit images.
cv::Mat matView(const folica_image& record);

// Owns one reference to an image; releases it when destroyed.
struct ImageRelease {
  void operator()(folica_image* image) const;
};
using ImagePtr = std::unique_ptr<folica_image, ImageRelease>;

// Checks an array of caller images without taking references.
class ImageInputs {
 public:
  explicit ImageInputs(int count);
  bool borrow(const folica_image* const* images, bool allowMono);
  const std::vector<const folica_image*>& images() const { return images_; }
  size_t size() const { return images_.size(); }
  const folica_image* operator[](size_t i) const { return images_[i]; }

 private:
  std::vector<const folica_image*> images_;
};

}  // namespace folica
