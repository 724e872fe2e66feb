#include "record/camera_defaults.h"

namespace folica {

// Camera records are not part of this library build yet, so no handle is
// known and the start functions answer as for an invalid handle.
std::optional<CameraRecordingDefaults> cameraDefaultsFor(folica_device_handle) {
  return std::nullopt;
}

}  // namespace folica
