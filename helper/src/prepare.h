#pragma once

#include <cstdint>
#include <string>

#include "options.h"

namespace helper {

// SHA-256 of a file's content, read 256 KiB at a time; 32 zero bytes when the
// file cannot be read.
void sha256_file(const std::string& path, uint8_t digest[32]);
// The same over an open file, from its start, without moving its offset;
// false (and 32 zero bytes) when it cannot be read.
bool sha256_fd(int fd, uint8_t digest[32]);
std::string toHex(const uint8_t digest[32]);
// Parses the first 64 characters as 32 hex pairs (either case); false for a
// shorter text or a non-hex pair.
bool parseHexDigest(const std::string& text, uint8_t digest[32]);

// VCDIFF decode of `patch` against `source` into `output` through the xdelta3
// program. 0 on success, -1 for a failure of its own, else xdelta3's exit code.
int apply_delta_patch(const std::string& source, const std::string& patch, const std::string& output,
                      uint8_t* digest);

// Streams a zstd package into `output`. 0 on success, -1 on any failure,
// including an input that ends inside a frame.
int decompress_zstd(const std::string& input, const std::string& output, uint8_t* digest);

// The prepare phase: exit code of the run.
int runPrepare(const Options& opts);

}  // namespace helper
