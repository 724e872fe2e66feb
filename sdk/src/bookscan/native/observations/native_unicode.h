#pragma once

// Exact Unicode rules of the text observation: a strict UTF-8 decoder and the
// code-point classes (Unicode 14.0) the recogniser's text is judged by.

#include <cstdint>
#include <string>
#include <vector>

namespace native_unicode {

// Throws std::runtime_error on malformed input, surrogates and values past
// U+10FFFF; over-long forms decode as they stand.
std::vector<std::uint32_t> decode(const std::string& utf8);

bool space(std::uint32_t cp);
bool digit(std::uint32_t cp);
bool alnum(std::uint32_t cp);

}  // namespace native_unicode

namespace native_observation {

// Decoded code points without white space at either end.
std::vector<std::uint32_t> trimmed(const std::string& utf8);

}  // namespace native_observation
