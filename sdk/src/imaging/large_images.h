#pragma once

// Large image buffers backed by huge pages.
//
// A 12 MP page passes through dozens of whole-page images of 12 to 48 MB,
// each freshly mapped by the allocator and touched page by page; in a virtual
// machine every one of those 4 KB first touches is a costly trap (an eighth of
// a Book capture's time was spent there). Asking the kernel for transparent
// huge pages on such buffers cuts the traps some five hundredfold. Pixels
// and layout are untouched: the buffers come from OpenCV's own allocator and
// go back to it.

namespace folica {

// Makes OpenCV's default allocator ask for huge pages on every image of at
// least `kLargeImageBytes`. Idempotent and thread-safe; a no-op where the
// kernel has no transparent huge pages.
void useHugePagesForLargeImages();

constexpr unsigned long kLargeImageBytes = 4ul << 20;

}  // namespace folica
