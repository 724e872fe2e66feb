#pragma once

// Caller-supplied message buffers of the book flat interfaces: emptied on
// entry, and a message is cut to fit, never overrun.

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace folica {

inline void clearMessage(char* buffer, size_t size) {
  if (buffer != nullptr && size != 0) buffer[0] = '\0';
}

inline void copyMessage(char* buffer, size_t size, std::string_view text) {
  if (buffer == nullptr || size == 0) return;
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace folica
