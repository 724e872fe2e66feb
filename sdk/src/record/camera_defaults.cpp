#include "record/camera_defaults.h"

#include "device/device_manager.h"

namespace folica {

std::optional<CameraRecordingDefaults> cameraDefaultsFor(folica_device_handle device) {
  // The manager resolves the handle by address among its own records and
  // hands back a copy, so nothing is read through an unknown pointer.
  auto record = DeviceManager::instance().lookupDevice(device);
  if (!record) return std::nullopt;
  CameraRecordingDefaults defaults;
  if (record->resolution_count > 0) {
    defaults.width = record->resolutions[0].width;
    defaults.height = record->resolutions[0].height;
  }
  return defaults;
}

}  // namespace folica
