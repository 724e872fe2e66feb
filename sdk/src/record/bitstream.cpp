/*
 * Turns encoder output into the forms a container file stores. Start codes are located first, and
 * each unit between them is either reported as an offset and length or copied out behind a length
 * field. The functions keep no state, and null or empty input gives an empty result.
 */
#include "record/bitstream.h"

namespace folica {

namespace {

// Length of a start code beginning at i, or 0.
size_t startCodeAt(const uint8_t* d, size_t size, size_t i) {
  if (i + 4 <= size && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 0 && d[i + 3] == 1) return 4;
  if (i + 3 <= size && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return 3;
  return 0;
}

}  // namespace

// i rests on a start code or at the end, so each pass advances at least 3 bytes. The bytes 00 00
// 00 01 67 AA 00 00 01 65 give (4, 2) and (9, 1).
std::vector<std::pair<size_t, size_t>> splitNalUnits(const uint8_t* data, size_t size) {
  std::vector<std::pair<size_t, size_t>> units;
  if (!data) return units;
  size_t i = 0;
  // Skip to the first start code.
  while (i < size && startCodeAt(data, size, i) == 0) ++i;
  while (i < size) {
    const size_t sc = startCodeAt(data, size, i);
    const size_t begin = i + sc;
    size_t end = begin;
    while (end < size && startCodeAt(data, size, end) == 0) ++end;
    if (end > begin) units.emplace_back(begin, end - begin);
    i = end;
  }
  return units;
}

std::vector<uint8_t> toLengthPrefixed(const uint8_t* data, size_t size, bool h264) {
  std::vector<uint8_t> out;
  for (const auto& [offset, length] : splitNalUnits(data, size)) {
    if (h264) {
      // Units are never empty, so this byte exists. 0x67 & 0x1F is 7 and is dropped; 0x65 gives 5
      // and is kept.
      const int type = data[offset] & 0x1F;
      if (type == 7 || type == 8) continue;
    }
    const auto n = static_cast<uint32_t>(length);
    out.push_back(static_cast<uint8_t>(n >> 24));
    out.push_back(static_cast<uint8_t>(n >> 16));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), data + offset, data + offset + length);
  }
  return out;
}

std::vector<uint8_t> aacAudioSpecificConfig(int sampleRate, int channels) {
  static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                               24000, 22050, 16000, 12000, 11025, 8000};
  // 15 is the escape index: the rate then follows as 24 explicit bits.
  int index = 15;
  for (int i = 0; i < 12; ++i)
    if (kRates[i] == sampleRate) index = i;
  // Collect the fields into one big-endian bit string.
  uint64_t bits = 0;
  int count = 0;
  auto put = [&](uint64_t value, int n) {
    bits = (bits << n) | (value & ((uint64_t{1} << n) - 1));
    count += n;
  };
  // For 48000 Hz stereo the fields 00010 0011 0010 000 make the bytes 11 90.
  put(2, 5);  // AAC LC
  put(static_cast<uint64_t>(index), 4);
  if (index == 15) put(static_cast<uint64_t>(static_cast<uint32_t>(sampleRate)), 24);
  put(static_cast<uint64_t>(channels), 4);
  put(0, 3);  // frame length, core coder, extension
  const int bytes = (count + 7) / 8;
  bits <<= (bytes * 8 - count);
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * (bytes - 1 - i)));
  return out;
}

}  // namespace folica
