#pragma once

// Audio inputs and the process-wide owner of their handles. A handle stands
// for a device's unique identifier, not for a position in the list, so it
// survives refreshes, reordering, renaming and unplugging.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "folica/folica_audio.h"

struct folica_audio_device_internal {};

namespace folica {

struct AudioDeviceInternal {
  std::string uid;
  std::string name;
  int32_t channels = 0;
  int32_t sample_rate = 48000;
  int32_t bits_per_sample = 16;
  bool is_default = false;
};

// What a folica_audio_device_internal handle points to.
struct AudioDeviceHandleEntry : folica_audio_device_internal {
  std::string uid;
  std::vector<std::unique_ptr<std::string>> names;  // never shrinks
  const std::string* currentName = nullptr;

  void updateDeviceName(const std::string& name);
};

class AudioDeviceEnumerator {
 public:
  virtual ~AudioDeviceEnumerator() = default;
  virtual void refresh() = 0;
  virtual const std::vector<AudioDeviceInternal>& getDevices() const = 0;
  virtual int getDefaultDeviceIndex() const = 0;
};

// ALSA's PCM name hints: every capture-capable PCM, the "default" PCM as the
// default input.
std::unique_ptr<AudioDeviceEnumerator> createAudioDeviceEnumerator();

class AudioDeviceManager {
 public:
  static AudioDeviceManager& getInstance();
  explicit AudioDeviceManager(std::unique_ptr<AudioDeviceEnumerator> enumerator);

  void refreshDevices();
  int refreshAndGetDeviceCount();
  int getDeviceCount();
  folica_audio_device_internal* getDevice(int index);
  const char* getDeviceName(folica_audio_device_internal* handle);
  int getDeviceInfo(folica_audio_device_internal* handle, folica_audio_device_info* info);
  bool getDeviceSnapshot(folica_audio_device_internal* handle, AudioDeviceInternal* out);
  folica_audio_device_internal* getDefaultDevice();

  // Swaps the enumerator (the tests use a scripted one) and refreshes.
  void replaceEnumerator(std::unique_ptr<AudioDeviceEnumerator> enumerator);

 private:
  void refreshDevicesLocked();
  AudioDeviceHandleEntry* getOrCreateHandleLocked(const AudioDeviceInternal& device);
  AudioDeviceHandleEntry* resolveHandleLocked(folica_audio_device_internal* handle);
  const AudioDeviceInternal* findCurrentDeviceLocked(const AudioDeviceHandleEntry& entry);

  std::unique_ptr<AudioDeviceEnumerator> enumerator_;
  std::vector<AudioDeviceInternal> devices_;
  std::unordered_map<std::string, size_t> indexByUid_;
  std::unordered_map<std::string, std::unique_ptr<AudioDeviceHandleEntry>> handlesByUid_;
  std::mutex mutex_;
};

}  // namespace folica
