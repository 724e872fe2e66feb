#include <alsa/asoundlib.h>

#include "platform/alsa_log.h"

#include <cerrno>

#include "platform/audio_capture.h"

namespace folica {

namespace {

class AlsaPcmSource : public PcmSource {
 public:
  ~AlsaPcmSource() override { close(); }

  int open(const std::string& device, int sampleRate, int channels, int* framesPerRead) override {
    close();
    channels_ = channels;
    routeAlsaMessagesToLog();
    int err = snd_pcm_open(&pcm_, device.c_str(), SND_PCM_STREAM_CAPTURE, 0);
    if (err < 0) {
      pcm_ = nullptr;
      return err;
    }
    // ALSA's plug layer converts the device's own rate and layout to this.
    err = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED,
                             static_cast<unsigned>(channels), static_cast<unsigned>(sampleRate), 1,
                             100000);
    if (err < 0) {
      close();
      return err;
    }
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    if (framesPerRead)
      *framesPerRead = snd_pcm_get_params(pcm_, &buffer, &period) == 0
                           ? static_cast<int>(period)
                           : -1;
    err = snd_pcm_start(pcm_);
    if (err < 0 && snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) {
      close();
      return err;
    }
    return 0;
  }

  int read(uint8_t* buffer, int frames) override {
    if (!pcm_) return -ENODEV;
    const int ready = snd_pcm_wait(pcm_, 100);
    if (ready == 0) return 0;
    if (ready < 0) return recover(ready);
    const snd_pcm_sframes_t n = snd_pcm_readi(pcm_, buffer, static_cast<snd_pcm_uframes_t>(frames));
    if (n == -EAGAIN) return 0;
    if (n < 0) return recover(static_cast<int>(n));
    return static_cast<int>(n);
  }

  bool isAlive() override {
    return pcm_ && snd_pcm_state(pcm_) != SND_PCM_STATE_DISCONNECTED;
  }

  void close() override {
    if (pcm_) snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

 private:
  // An overrun is survivable: restart and report no data this time.
  int recover(int err) {
    if (err == -EPIPE || err == -ESTRPIPE) {
      if (snd_pcm_recover(pcm_, err, 1) == 0) {
        snd_pcm_start(pcm_);
        return 0;
      }
    }
    return err;
  }

  snd_pcm_t* pcm_ = nullptr;
  int channels_ = 2;
};

}  // namespace

std::unique_ptr<PcmSource> createAlsaPcmSource() { return std::make_unique<AlsaPcmSource>(); }

}  // namespace folica
