#pragma once

// The platform end of a camera: opens a device by its unique id and delivers
// BGRA frames of the requested size on a capture thread of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace folica {

struct RawFrame {
  const uint8_t* data = nullptr;  // BGRA
  int width = 0;
  int height = 0;
  int64_t stride = 0;
  int64_t timestampNs = 0;  // steady clock; frames of one start are increasing
};

class VideoSource {
 public:
  using FrameSink = std::function<void(const RawFrame&)>;
  virtual ~VideoSource() = default;
  virtual bool open(const std::string& id) = 0;
  virtual void close() = 0;
  // Frames are scaled to width x height when the device delivers another size.
  virtual bool start(int width, int height, FrameSink sink) = 0;
  // Returns after the last sink call has returned (not when called from the
  // sink itself, which only asks the thread to end).
  virtual void stop() = 0;
  virtual bool isCaptureThread() const = 0;
};

// A V4L2 camera (mmap streaming, YUYV or MJPEG), or the simulated camera
// when `id` is the simulated camera's id.
std::unique_ptr<VideoSource> createVideoSource(const std::string& id);

// YUYV 4:2:2 to BGRA; dst holds width x height pixels at dstStride.
void convertYuyvToBgra(const uint8_t* src, int64_t srcStride, int width, int height, uint8_t* dst,
                       int64_t dstStride);

}  // namespace folica
