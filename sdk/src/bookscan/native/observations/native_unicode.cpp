/*
 * Turns UTF-8 into code points and classifies them by binary search in range tables. trimmed
 * decodes first and strips white space afterwards, so a multi-byte space such as U+3000 is removed
 * as a whole, and malformed text throws before anything is trimmed.
 */
#include "bookscan/native/observations/native_unicode.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "bookscan/native/observations/unicode_tables.h"

namespace native_unicode {

namespace {

inline constexpr CodeRange kSpaceRanges[] = {
    {0x9, 0xD},       {0x1C, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// The table must be sorted and free of overlaps. The search finds the first range that ends at or
// after cp, then checks where it starts: U+2025 lands on 0x2028 to 0x2029 and is refused.
template <std::size_t N>
bool member(const CodeRange (&table)[N], std::uint32_t cp) {
  const CodeRange* end = table + N;
  const CodeRange* it =
      std::lower_bound(table, end, cp, [](const CodeRange& r, std::uint32_t v) { return r.last < v; });
  return it != end && it->first <= cp;
}

}  // namespace

std::vector<std::uint32_t> decode(const std::string& utf8) {
  std::vector<std::uint32_t> out;
  out.reserve(utf8.size());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // Bytes 0x80 to 0xBF only continue a character and cannot start one.
    if (lead < 0xC0) throw std::runtime_error("Invalid UTF-8 character");
    int length;
    std::uint32_t value;
    if (lead < 0xE0) {
      length = 2;
      value = lead & 0x1Fu;
    } else if (lead < 0xF0) {
      length = 3;
      value = lead & 0x0Fu;
    } else {
      length = 4;
      value = lead & 0x07u;
    }
    for (int k = 1; k < length; ++k) {
      // Tested before each read, so a sequence cut off by the end of the text throws.
      if (i + static_cast<std::size_t>(k) >= n) throw std::runtime_error("Truncated UTF-8 character");
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if (next < 0x80 || next > 0xBF) throw std::runtime_error("Invalid UTF-8 continuation");
      value = (value << 6) | (next & 0x3Fu);
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) throw std::runtime_error("Invalid Unicode point");
    out.push_back(value);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

bool space(std::uint32_t cp) { return member(kSpaceRanges, cp); }
bool digit(std::uint32_t cp) { return member(kDigitRanges, cp); }
bool alnum(std::uint32_t cp) { return member(kAlnumRanges, cp); }

}  // namespace native_unicode

namespace native_observation {

std::vector<std::uint32_t> trimmed(const std::string& utf8) {
  std::vector<std::uint32_t> cps = native_unicode::decode(utf8);
  while (!cps.empty() && native_unicode::space(cps.back())) cps.pop_back();
  // For text of nothing but white space the list is already empty here, and erasing the empty
  // range is harmless.
  auto first = std::find_if_not(cps.begin(), cps.end(), native_unicode::space);
  cps.erase(cps.begin(), first);
  return cps;
}

}  // namespace native_observation
