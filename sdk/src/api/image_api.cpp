#include <cstdlib>
#include <cstring>

#include "common/boundary.h"
#include "common/image.h"

extern "C" {

FOLICA_API folica_image* folica_image_retain(folica_image* image) {
  if (image) image->refcount.fetch_add(1, std::memory_order_relaxed);
  return image;
}

FOLICA_API void folica_image_release(folica_image* image) {
  if (!image) return;
  if (image->refcount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  if (!image->owner) std::free(image->data);
  image->owner.reset();
  delete image;
}

FOLICA_API int folica_image_acquire_view(const folica_image* image, folica_image_lease* lease) {
  if (!image || !lease || lease->image) return FOLICA_ERR_INVALID_ARGUMENT;
  auto* held = const_cast<folica_image*>(image);
  lease->view = folica::imageView(*held);
  folica_image_retain(held);
  lease->image = held;
  return FOLICA_OK;
}

FOLICA_API void folica_image_release_view(folica_image_lease* lease) {
  if (!lease) return;
  folica_image* held = lease->image;
  std::memset(lease, 0, sizeof *lease);
  folica_image_release(held);
}

FOLICA_API int folica_image_create_copy(const folica_image_view* view, folica_image** out) {
  return folica::guarded("folica_image_create_copy", "core", int{FOLICA_ERR_OUT_OF_MEMORY}, [&]() -> int {
    if (!out || *out || !view) return FOLICA_ERR_INVALID_ARGUMENT;
    if (!folica::validView(view, true)) return FOLICA_ERR_INVALID_ARGUMENT;
    folica_image descriptor;
    descriptor.data = const_cast<uint8_t*>(view->data);
    descriptor.width = view->width;
    descriptor.height = view->height;
    descriptor.channels = folica::bytesPerPixel(view->format);
    descriptor.stride = static_cast<int32_t>(view->stride);
    descriptor.format = view->format;
    descriptor.data_size = static_cast<int32_t>(view->size > INT32_MAX ? INT32_MAX : view->size);
    folica_image* copy = folica::copyImage(descriptor);
    if (!copy) return FOLICA_ERR_OUT_OF_MEMORY;
    *out = copy;
    return FOLICA_OK;
  });
}

}  // extern "C"
