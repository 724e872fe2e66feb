#include "common/boundary.h"
#include "folica/folica_audio.h"
#include "platform/audio_devices.h"

namespace {
constexpr const char* kTag = "audio";
}

extern "C" {

FOLICA_API int folica_get_audio_device_count(void) {
  return folica::guarded("get_audio_device_count", kTag, 0, [] {
    return folica::AudioDeviceManager::getInstance().refreshAndGetDeviceCount();
  });
}

FOLICA_API folica_audio_device_internal* folica_get_audio_device(int index) {
  return folica::guarded("get_audio_device", kTag,
                         static_cast<folica_audio_device_internal*>(nullptr),
                         [&] { return folica::AudioDeviceManager::getInstance().getDevice(index); });
}

FOLICA_API const char* folica_audio_device_get_name(folica_audio_device_internal* device) {
  return folica::guarded("audio_device_get_name", kTag, static_cast<const char*>(nullptr), [&] {
    return folica::AudioDeviceManager::getInstance().getDeviceName(device);
  });
}

FOLICA_API int folica_audio_device_get_info(folica_audio_device_internal* device,
                                            folica_audio_device_info* info) {
  return folica::guarded("audio_device_get_info", kTag, -1, [&] {
    return folica::AudioDeviceManager::getInstance().getDeviceInfo(device, info);
  });
}

FOLICA_API folica_audio_device_internal* folica_get_default_audio_device(void) {
  return folica::guarded("get_default_audio_device", kTag,
                         static_cast<folica_audio_device_internal*>(nullptr),
                         [] { return folica::AudioDeviceManager::getInstance().getDefaultDevice(); });
}

}  // extern "C"
