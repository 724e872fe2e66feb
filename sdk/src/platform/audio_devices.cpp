#include "platform/audio_devices.h"

#include <cstring>

namespace folica {

void AudioDeviceHandleEntry::updateDeviceName(const std::string& name) {
  if (currentName && *currentName == name) return;
  for (const auto& stored : names) {
    if (*stored == name) {
      currentName = stored.get();
      return;
    }
  }
  names.push_back(std::make_unique<std::string>(name));
  currentName = names.back().get();
}

AudioDeviceManager& AudioDeviceManager::getInstance() {
  static AudioDeviceManager instance(createAudioDeviceEnumerator());
  return instance;
}

AudioDeviceManager::AudioDeviceManager(std::unique_ptr<AudioDeviceEnumerator> enumerator)
    : enumerator_(std::move(enumerator)) {
  std::lock_guard<std::mutex> lock(mutex_);
  refreshDevicesLocked();
}

void AudioDeviceManager::replaceEnumerator(std::unique_ptr<AudioDeviceEnumerator> enumerator) {
  std::lock_guard<std::mutex> lock(mutex_);
  enumerator_ = std::move(enumerator);
  refreshDevicesLocked();
}

void AudioDeviceManager::refreshDevicesLocked() {
  if (!enumerator_) return;
  enumerator_->refresh();
  devices_ = enumerator_->getDevices();
  indexByUid_.clear();
  for (size_t i = 0; i < devices_.size(); ++i) {
    const auto& d = devices_[i];
    if (d.uid.empty()) continue;
    if (!indexByUid_.emplace(d.uid, i).second) continue;
    auto it = handlesByUid_.find(d.uid);
    if (it != handlesByUid_.end()) it->second->updateDeviceName(d.name);
  }
}

void AudioDeviceManager::refreshDevices() {
  std::lock_guard<std::mutex> lock(mutex_);
  refreshDevicesLocked();
}

int AudioDeviceManager::refreshAndGetDeviceCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  refreshDevicesLocked();
  return static_cast<int>(devices_.size());
}

int AudioDeviceManager::getDeviceCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(devices_.size());
}

AudioDeviceHandleEntry* AudioDeviceManager::getOrCreateHandleLocked(const AudioDeviceInternal& d) {
  if (d.uid.empty()) return nullptr;
  auto it = handlesByUid_.find(d.uid);
  if (it != handlesByUid_.end()) return it->second.get();
  auto entry = std::make_unique<AudioDeviceHandleEntry>();
  entry->uid = d.uid;
  entry->updateDeviceName(d.name);
  AudioDeviceHandleEntry* raw = entry.get();
  handlesByUid_.emplace(d.uid, std::move(entry));
  return raw;
}

AudioDeviceHandleEntry* AudioDeviceManager::resolveHandleLocked(folica_audio_device_internal* h) {
  if (!h) return nullptr;
  // Compared by address before anything is read through the handle.
  for (const auto& [uid, entry] : handlesByUid_)
    if (static_cast<folica_audio_device_internal*>(entry.get()) == h) return entry.get();
  return nullptr;
}

const AudioDeviceInternal* AudioDeviceManager::findCurrentDeviceLocked(
    const AudioDeviceHandleEntry& entry) {
  auto it = indexByUid_.find(entry.uid);
  if (it == indexByUid_.end()) return nullptr;
  return &devices_[it->second];
}

folica_audio_device_internal* AudioDeviceManager::getDevice(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= devices_.size()) return nullptr;
  return getOrCreateHandleLocked(devices_[static_cast<size_t>(index)]);
}

const char* AudioDeviceManager::getDeviceName(folica_audio_device_internal* handle) {
  const std::string* name = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    AudioDeviceHandleEntry* entry = resolveHandleLocked(handle);
    if (!entry || !findCurrentDeviceLocked(*entry)) return nullptr;
    name = entry->currentName;
  }
  return name ? name->c_str() : nullptr;
}

int AudioDeviceManager::getDeviceInfo(folica_audio_device_internal* handle,
                                      folica_audio_device_info* info) {
  if (!info) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  AudioDeviceHandleEntry* entry = resolveHandleLocked(handle);
  if (!entry) return -1;
  const AudioDeviceInternal* device = findCurrentDeviceLocked(*entry);
  if (!device) return -1;
  std::memset(info, 0, sizeof(*info));
  std::strncpy(info->name, device->name.c_str(), sizeof(info->name) - 1);
  info->channels = device->channels;
  info->sample_rate = device->sample_rate;
  info->bits_per_sample = device->bits_per_sample;
  return 0;
}

bool AudioDeviceManager::getDeviceSnapshot(folica_audio_device_internal* handle,
                                           AudioDeviceInternal* out) {
  if (!handle || !out) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  AudioDeviceHandleEntry* entry = resolveHandleLocked(handle);
  if (!entry) return false;
  const AudioDeviceInternal* device = findCurrentDeviceLocked(*entry);
  if (!device) return false;
  *out = *device;
  return true;
}

folica_audio_device_internal* AudioDeviceManager::getDefaultDevice() {
  refreshDevices();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!enumerator_) return nullptr;
  const int index = enumerator_->getDefaultDeviceIndex();
  const auto& list = enumerator_->getDevices();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return getOrCreateHandleLocked(list[static_cast<size_t>(index)]);
}

}  // namespace folica
