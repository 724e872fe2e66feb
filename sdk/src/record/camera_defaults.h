#pragma once

// What a recorder started for a camera needs to know of that camera. The
// camera records live with the device manager; this is the one seam through
// which recording reads them.

#include <optional>

#include "folica/folica_record.h"

namespace folica {

struct CameraRecordingDefaults {
  // The first listed capture size (the largest after the provider's sort);
  // 0 x 0 when the camera lists none.
  int32_t width = 0;
  int32_t height = 0;
};

// Looks the handle up among the cameras the library owns (by address, before
// anything is read); nothing for an unknown handle.
std::optional<CameraRecordingDefaults> cameraDefaultsFor(folica_device_handle device);

}  // namespace folica
