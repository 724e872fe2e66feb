/*
 * Declares the state behind a MediaMuxer: one libavformat context, up to one video and one audio
 * stream in it, and the latest timestamps of each.
 */
#pragma once

// Container writer over libavformat for MP4, MOV, MKV, AVI and FLV.

#include <atomic>
#include <mutex>
#include <string>

#include "record/components.h"

// Forward declarations are enough for pointers, so code that includes this header does not pull in
// the FFmpeg headers.
struct AVFormatContext;
struct AVStream;

namespace folica {

class FFmpegMuxer : public MediaMuxer {
 public:
  FFmpegMuxer();
  ~FFmpegMuxer() override;

  int initialize(const std::string& path, folica_container_format container) override;
  void uninitialize() override;
  int addVideoStream(const StreamInfo& info) override;
  int addAudioStream(const StreamInfo& info) override;
  int start() override;
  int writePacket(const EncodedPacket& packet, int streamIndex) override;
  int finish() override;
  int64_t getFileSize() override;
  int64_t getDuration() override;

  static const char* getFormatName(folica_container_format container);

 private:
  AVStream* createVideoStream(const StreamInfo& info);
  AVStream* createAudioStream(const StreamInfo& info);
  void closeLocked();

  AVFormatContext* context_ = nullptr;
  AVStream* videoStream_ = nullptr;
  AVStream* audioStream_ = nullptr;
  std::string path_;
  folica_container_format container_ = 0;
  // libavformat numbers streams from 0, so -1 can mark a stream that does not exist.
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  bool started_ = false;
  bool outputOpened_ = false;
  // Being atomic, these two can be read without mutex_; the plain fields around them cannot while
  // another thread writes.
  std::atomic<int64_t> lastVideoPts_{0};
  std::atomic<int64_t> lastAudioPts_{0};
  int64_t lastVideoDts_ = 0;
  int64_t lastAudioDts_ = 0;
  std::mutex mutex_;
};

}  // namespace folica
