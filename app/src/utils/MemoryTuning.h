#pragma once

// Allocator settings for a program that handles many full-size pictures.

namespace MemoryTuning {

// glibc raises its threshold for serving a block from the system (mmap) to
// the size of each large block freed, so after the first few captures every
// 10-30 MB picture comes from a heap arena instead, and the thread pool's
// arenas keep the freed space: the process grew by a picture's worth per
// capture and never shrank. A fixed threshold keeps pictures of about 2 MP
// and more in blocks of their own that go back to the system when freed.
// It also holds the allocator to two heaps shared by all threads: with one
// heap per worker (up to eight per core), each kept its free top and the
// pieces freed in it, and a session grew by hundreds of MB it no longer used.
// Call once at start, before other threads run.
void returnLargeBlocksToTheSystem();

// Hands the free space of every heap arena back to the system. A capture
// frees its pictures, engine buffers and masks on the pool thread that made
// them, in pieces below the threshold above (a grey 6 MP page is one), and
// those arenas otherwise keep the space: the process grew with each capture.
// Cheap enough to call when a module's captures have all finished.
void releaseFreedMemory();

} // namespace MemoryTuning
