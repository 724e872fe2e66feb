#include <alsa/asoundlib.h>

#include "platform/alsa_log.h"

#include <cstdlib>
#include <cstring>

#include "platform/audio_devices.h"

namespace folica {

namespace {

constexpr size_t kMaxName = 255;
constexpr size_t kMaxUid = 511;

// Channels and nominal rate of a capture PCM, read without blocking. False
// when the PCM cannot be opened for capture now.
bool probeCapture(const std::string& uid, AudioDeviceInternal& device) {
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, uid.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return false;
  snd_pcm_hw_params_t* params = nullptr;
  snd_pcm_hw_params_alloca(&params);
  bool ok = snd_pcm_hw_params_any(pcm, params) >= 0;
  if (ok) {
    unsigned int minChannels = 0;
    unsigned int maxChannels = 0;
    snd_pcm_hw_params_get_channels_min(params, &minChannels);
    snd_pcm_hw_params_get_channels_max(params, &maxChannels);
    // Plug devices claim any count; such a device is reported as stereo.
    unsigned int channels = maxChannels;
    if (channels == 0) channels = minChannels;
    if (channels > 32) channels = minChannels <= 2 ? 2 : minChannels;
    device.channels = static_cast<int32_t>(channels);
    unsigned int rate = 0;
    if (snd_pcm_hw_params_test_rate(pcm, params, 48000, 0) == 0)
      rate = 48000;
    else if (snd_pcm_hw_params_get_rate_max(params, &rate, nullptr) < 0)
      rate = 0;
    device.sample_rate = rate > 0 ? static_cast<int32_t>(rate) : 48000;
  }
  snd_pcm_close(pcm);
  return ok && device.channels > 0;
}

class AlsaAudioEnumerator : public AudioDeviceEnumerator {
 public:
  void refresh() override {
    devices_.clear();
    defaultIndex_ = -1;
    routeAlsaMessagesToLog();
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || !hints) return;
    for (void** h = hints; *h; ++h) {
      char* name = snd_device_name_get_hint(*h, "NAME");
      char* desc = snd_device_name_get_hint(*h, "DESC");
      char* ioid = snd_device_name_get_hint(*h, "IOID");
      const bool outputOnly = ioid && std::strcmp(ioid, "Output") == 0;
      if (name && !outputOnly && std::strcmp(name, "null") != 0) {
        AudioDeviceInternal device;
        device.uid = name;
        std::string label = desc ? desc : name;
        // ALSA descriptions hold the card and the device on two lines.
        for (char& c : label)
          if (c == '\n') c = ',';
        device.name = label;
        device.bits_per_sample = 16;
        if (!device.uid.empty() && device.uid.size() <= kMaxUid && !device.name.empty() &&
            device.name.size() <= kMaxName && probeCapture(device.uid, device)) {
          device.is_default = device.uid == "default";
          if (device.is_default) defaultIndex_ = static_cast<int>(devices_.size());
          devices_.push_back(device);
        }
      }
      std::free(name);
      std::free(desc);
      std::free(ioid);
    }
    snd_device_name_free_hint(hints);
  }
  const std::vector<AudioDeviceInternal>& getDevices() const override { return devices_; }
  int getDefaultDeviceIndex() const override { return defaultIndex_; }

 private:
  std::vector<AudioDeviceInternal> devices_;
  int defaultIndex_ = -1;
};

}  // namespace

std::unique_ptr<AudioDeviceEnumerator> createAudioDeviceEnumerator() {
  return std::make_unique<AlsaAudioEnumerator>();
}

}  // namespace folica
