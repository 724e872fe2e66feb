#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/boundary.h"
#include "device/device_manager.h"
#include "device/preview_manager.h"
#include "folica/folica_core.h"
#include "folica/folica_property.h"

namespace {

constexpr const char* kTag = "device";

// The open camera behind a handle, held for the length of the call.
std::shared_ptr<folica::PlatformCamera> openCamera(folica_device_handle device) {
  auto& devices = folica::DeviceManager::instance();
  if (!devices.getDeviceId(device)) return nullptr;
  const std::string id = devices.deviceIdString(device);
  return folica::PreviewManager::instance().getCamera(id.c_str());
}

}  // namespace

extern "C" {

FOLICA_API int folica_get_property(folica_device_handle device, folica_property_id id, double* value) {
  return folica::guarded("folica_get_property", kTag, int{FOLICA_ERR_PROPERTY_READ_FAILED}, [&]() -> int {
    if (!value) return FOLICA_ERR_INVALID_ARGUMENT;
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    return camera->getProperty(id, value);
  });
}

FOLICA_API int folica_set_property(folica_device_handle device, folica_property_id id, double value) {
  return folica::guarded("folica_set_property", kTag, int{FOLICA_ERR_PROPERTY_WRITE_FAILED}, [&]() -> int {
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    if (!std::isfinite(value)) return FOLICA_ERR_INVALID_ARGUMENT;
    return camera->setProperty(id, value);
  });
}

FOLICA_API int folica_get_property_info(folica_device_handle device, folica_property_id id,
                                        folica_property_info* info) {
  return folica::guarded("folica_get_property_info", kTag, int{FOLICA_ERR_PROPERTY_UNSUPPORTED}, [&]() -> int {
    if (!info) return FOLICA_ERR_INVALID_ARGUMENT;
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    std::memset(info, 0, sizeof *info);
    info->id = id;
    return camera->describeProperty(id, info);
  });
}

FOLICA_API int folica_list_properties(folica_device_handle device, folica_property_info* infos, int* count) {
  return folica::guarded("folica_list_properties", kTag, int{FOLICA_ERR_PROPERTY_UNSUPPORTED}, [&]() -> int {
    if (!count) return FOLICA_ERR_INVALID_ARGUMENT;
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    const int capacity = *count;
    int described = 0;
    for (int32_t id : camera->listSupportedProperties()) {
      folica_property_info info{};
      info.id = id;
      if (camera->describeProperty(id, &info) != 0) continue;
      if (infos && described < capacity) infos[described] = info;
      ++described;
    }
    *count = described;
    return infos && described > capacity ? FOLICA_ERR_BUFFER_TOO_SMALL : FOLICA_OK;
  });
}

FOLICA_API int folica_reset_properties(folica_device_handle device) {
  return folica::guarded("folica_reset_properties", kTag, int{FOLICA_ERR_PROPERTY_WRITE_FAILED}, [&]() -> int {
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    return camera->resetProperties();
  });
}

FOLICA_API int folica_set_flip(folica_device_handle device, folica_flip_mode flip) {
  return folica::guarded("folica_set_flip", kTag, int{FOLICA_ERR_DEVICE_NOT_OPEN}, [&]() -> int {
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    return camera->setFlip(flip);
  });
}

FOLICA_API int folica_get_flip(folica_device_handle device, folica_flip_mode* flip) {
  return folica::guarded("folica_get_flip", kTag, int{FOLICA_ERR_DEVICE_NOT_OPEN}, [&]() -> int {
    if (!flip) return FOLICA_ERR_INVALID_ARGUMENT;
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    return camera->getFlip(flip);
  });
}

FOLICA_API int folica_set_rotation(folica_device_handle device, folica_rotation_mode rotation) {
  return folica::guarded("folica_set_rotation", kTag, int{FOLICA_ERR_DEVICE_NOT_OPEN}, [&]() -> int {
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    return camera->setRotation(rotation);
  });
}

FOLICA_API int folica_get_rotation(folica_device_handle device, folica_rotation_mode* rotation) {
  return folica::guarded("folica_get_rotation", kTag, int{FOLICA_ERR_DEVICE_NOT_OPEN}, [&]() -> int {
    if (!rotation) return FOLICA_ERR_INVALID_ARGUMENT;
    auto camera = openCamera(device);
    if (!camera) return FOLICA_ERR_DEVICE_NOT_OPEN;
    return camera->getRotation(rotation);
  });
}

}  // extern "C"
