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

// Lets freed blocks of up to 32 MB stay with the allocator for the next
// request. glibc hands them back to the kernel at once (it maps blocks above
// its small starting threshold one by one, and unmaps a worker thread's heap
// the moment it is empty), so the next block comes back as fresh pages,
// faulted in and cleared one at a time. The line detector's buffers, the
// 1600-px previews and the masks of a capture are made and freed hundreds of
// times in worker threads; in a virtual machine the faults were half of the
// line detector's time. Each heap keeps up to 64 MB spare; the rest still
// goes back. Idempotent and thread-safe; a no-op outside glibc.
void keepFreedBlocksForReuse();

}  // namespace folica
