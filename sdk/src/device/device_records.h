#pragma once

// The records that describe a camera inside the library. A device handle is
// the address of a folica_device_internal; because the record starts with
// its id text, the handle also reads as the id.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "folica/folica_core.h"
#include "folica/folica_device.h"

inline constexpr int kDeviceIdCapacity = 512;
inline constexpr int kDeviceNameCapacity = 256;
inline constexpr int kMaxResolutions = 64;

enum : int32_t {
  kDeviceFlagUsbConfirmed = 1,
  kDeviceFlagIdsValid = 2,
  kDeviceFlagIdTruncated = 8,
};

struct folica_device_info_internal {
  char id[kDeviceIdCapacity];
  char name[kDeviceNameCapacity];
  char vid_text[16];
  char pid_text[16];
  uint16_t vid;
  uint16_t pid;
  int32_t match_kind;
  int32_t flags;
  bool usb_matched;
  folica_resolution resolutions[kMaxResolutions];
  uint8_t virtual_flags[kMaxResolutions];
  int32_t resolution_count;
  int32_t real_resolution_count;
};

struct folica_device_internal {
  char id[kDeviceIdCapacity];
  char name[kDeviceNameCapacity];
  char vid_text[16];
  char pid_text[16];
  uint16_t vid;
  uint16_t pid;
  int32_t match_kind;
  int32_t flags;
  bool usb_matched;
  folica_resolution resolutions[kMaxResolutions];
  uint8_t virtual_flags[kMaxResolutions];
  int32_t resolution_count;
  int32_t real_resolution_count;
  int32_t index;
};

// The handle record must read as the info record it extends.
static_assert(offsetof(folica_device_internal, real_resolution_count) ==
              offsetof(folica_device_info_internal, real_resolution_count));
static_assert(offsetof(folica_device_internal, id) == 0);

namespace folica {

// Lists the cameras present; the platform's layer implements it.
class PlatformDeviceEnumerator {
 public:
  virtual ~PlatformDeviceEnumerator() = default;
  // Clears and fills `out`; 0 on success, negative on failure.
  virtual int enumerateDevices(std::vector<folica_device_info_internal>& out) = 0;
};

}  // namespace folica
