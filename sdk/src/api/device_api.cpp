#include <cstring>
#include <mutex>

#include "common/boundary.h"
#include "device/device_manager.h"
#include "folica/folica_core.h"
#include "folica/folica_device.h"

namespace {

constexpr const char* kTag = "device";

struct ListenerRegistration {
  std::mutex mutex;
  folica_device_listener_callback callback = nullptr;
  void* user = nullptr;
  uint64_t generation = 0;
};

ListenerRegistration& listener() {
  static ListenerRegistration registration;
  return registration;
}

// Forwards one event to the callback registered under `generation`, unless a
// later registration or unregistration has overtaken it.
void forward(uint64_t generation, int event, folica_device_internal* device) {
  auto& reg = listener();
  folica_device_listener_callback callback;
  void* user;
  {
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.generation != generation || !reg.callback) return;
    callback = reg.callback;
    user = reg.user;
  }
  folica::DeviceListenerScope scope;
  callback(event, device, user);
}

}  // namespace

extern "C" {

FOLICA_API int folica_get_device_count(void) {
  return folica::guarded("folica_get_device_count", kTag, 0,
                         [] { return folica::DeviceManager::instance().getDeviceCount(); });
}

FOLICA_API folica_device_handle folica_get_device(int index) {
  return folica::guarded("folica_get_device", kTag, static_cast<folica_device_handle>(nullptr),
                         [&] { return folica::DeviceManager::instance().getDevice(index); });
}

FOLICA_API const char* folica_device_get_id(folica_device_handle device) {
  return folica::guarded("folica_device_get_id", kTag, static_cast<const char*>(nullptr),
                         [&] { return folica::DeviceManager::instance().getDeviceId(device); });
}

FOLICA_API const char* folica_device_get_name(folica_device_handle device) {
  return folica::guarded("folica_device_get_name", kTag, static_cast<const char*>(nullptr), [&]() -> const char* {
    folica_device_info_internal* info = folica::DeviceManager::instance().getDeviceInfoInternal(device);
    return info ? info->name : nullptr;
  });
}

FOLICA_API int folica_device_get_transport(folica_device_handle device) {
  return folica::guarded("folica_device_get_transport", kTag, 0,
                         [&] { return folica::DeviceManager::instance().getTransport(device); });
}

FOLICA_API int folica_device_has_capability(folica_device_handle device, int bits) {
  return folica::guarded("folica_device_has_capability", kTag, 0, [&] {
    return (folica::DeviceManager::instance().getCapabilities(device) & bits) != 0 ? 1 : 0;
  });
}

FOLICA_API int folica_device_get_resolution_count(folica_device_handle device) {
  return folica::guarded("folica_device_get_resolution_count", kTag, -1, [&] {
    auto record = folica::DeviceManager::instance().lookupDevice(device);
    return record ? record->resolution_count : -1;
  });
}

FOLICA_API int folica_device_get_resolution(folica_device_handle device, int index, int* width, int* height) {
  return folica::guarded("folica_device_get_resolution", kTag, -1, [&] {
    if (!width || !height) return -1;
    auto record = folica::DeviceManager::instance().lookupDevice(device);
    if (!record || index < 0 || index >= record->resolution_count || index >= kMaxResolutions) return -1;
    *width = record->resolutions[index].width;
    *height = record->resolutions[index].height;
    return 0;
  });
}

FOLICA_API void folica_register_device_listener(folica_device_listener_callback callback, void* user) {
  folica::guardedVoid("folica_register_device_listener", kTag, [&] {
    auto& reg = listener();
    uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(reg.mutex);
      reg.callback = callback;
      reg.user = user;
      generation = ++reg.generation;
    }
    folica::DeviceManager::ChangeCallback forwarder;
    if (callback)
      forwarder = [generation](int event, folica_device_internal* device) { forward(generation, event, device); };
    auto check = [callback, user, generation] {
      auto& r = listener();
      std::lock_guard<std::mutex> lock(r.mutex);
      return r.callback == callback && r.user == user && r.generation == generation;
    };
    folica::DeviceManager::instance().setChangeCallbackAndReplay(forwarder, forwarder, check, callback != nullptr);
  });
}

FOLICA_API void folica_unregister_device_listener(void) {
  folica::guardedVoid("folica_unregister_device_listener", kTag, [&] {
    auto& reg = listener();
    uint64_t generation;
    {
      std::lock_guard<std::mutex> lock(reg.mutex);
      reg.callback = nullptr;
      reg.user = nullptr;
      generation = ++reg.generation;
    }
    auto check = [generation] {
      auto& r = listener();
      std::lock_guard<std::mutex> lock(r.mutex);
      return r.callback == nullptr && r.user == nullptr && r.generation == generation;
    };
    folica::DeviceManager::instance().setChangeCallbackAndReplay({}, {}, check, false);
  });
}

FOLICA_API int folica_diagnose_devices(folica_probe_device_info* records, int capacity) {
  return folica::guarded("folica_diagnose_devices", kTag, -1, [&] {
    if (capacity < 0 || (!records && capacity != 0)) return -1;
    std::vector<folica_probe_device_info> probes;
    const int status = folica::DeviceManager::instance().getProbeDevices(probes);
    if (status < 0) return status;
    const size_t n = std::min(probes.size(), static_cast<size_t>(capacity));
    if (n) std::memcpy(records, probes.data(), n * sizeof(folica_probe_device_info));
    return static_cast<int>(probes.size());
  });
}

}  // extern "C"
