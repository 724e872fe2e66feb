#pragma once

// Platform-independent steps of camera enumeration: cleaning texts, reading
// the structured unique id "0x" + location(8) + vendor(4) + product(4), and
// matching a camera to the devices of the USB registry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/device_records.h"

namespace folica {

struct ParsedUvcUniqueId {
  uint32_t location_id = 0;
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
};

bool parseStructuredUvcUniqueId(const char* text, ParsedUvcUniqueId* out);

// Copies well-formed UTF-8 sequences whole and replaces every other byte by
// U+FFFD; stops before a piece that would not fit in capacity - 1 bytes.
// Returns true when the text had to be cut. Always NUL-terminates.
bool copySanitizedUtf8(char* destination, size_t capacity, const char* source, size_t length);

// One device of the USB registry.
struct UsbCameraCandidate {
  int32_t vendor_id = 0;
  int32_t product_id = 0;
  uint32_t location_id = 0;
  std::optional<std::string> serial;
  std::optional<std::string> product;
};

enum class UsbMatch { None, Exact, Location, TentativeId, TentativeName };

// Scores the candidates against the camera's unique id (`uniqueId` may be
// null) and name, writes the ids, flags and match kind into the record and
// logs the decision. Only Exact and Location set usb_matched.
UsbMatch matchUsbCamera(const char* uniqueId, const std::vector<UsbCameraCandidate>& candidates,
                        folica_device_info_internal& record);

// Keeps the first 64 distinct sizes met, then orders them by area, larger
// width first on equal areas.
void fillCaptureSizes(const std::vector<folica_resolution>& sizes, folica_device_info_internal& record);

}  // namespace folica
