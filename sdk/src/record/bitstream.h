#pragma once

// Pure helpers for encoded media: start-code splitting, length-prefixed
// samples and the AAC AudioSpecificConfig.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace folica {

// NAL units of a start-code byte stream (00 00 00 01 or 00 00 01); bytes
// before the first start code are ignored and empty units skipped. Each
// pair is (offset, length) into the data.
std::vector<std::pair<size_t, size_t>> splitNalUnits(const uint8_t* data, size_t size);

// Rewrites a start-code packet as 4-byte big-endian length-prefixed units.
// For H.264 the SPS and PPS units (types 7 and 8) are left out; for HEVC
// every unit is kept.
std::vector<uint8_t> toLengthPrefixed(const uint8_t* data, size_t size, bool h264);

// ISO/IEC 14496-3 AudioSpecificConfig of AAC-LC with 1024-sample frames:
// 2 bytes for a rate in the frequency table, 5 with an explicit rate.
std::vector<uint8_t> aacAudioSpecificConfig(int sampleRate, int channels);

}  // namespace folica
