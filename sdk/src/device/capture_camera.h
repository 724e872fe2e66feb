#pragma once

// The camera above the platform line: it drives a VideoSource and runs the
// frame path on the source's capture thread (at most 10 frames a second,
// rotation and mirroring, the host's callback, the still-capture cache at
// most every 0.5 s, the seam diagnostic).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/image.h"
#include "device/platform_camera.h"
#include "device/uvc_control.h"
#include "platform/uvc_transport.h"
#include "platform/video_source.h"

namespace folica {

class CaptureCamera : public PlatformCamera {
 public:
  using SourceFactory = std::function<std::unique_ptr<VideoSource>(const std::string& id)>;
  using AutoModeFactory = std::function<std::unique_ptr<AutoModeDevice>(const std::string& id)>;

  explicit CaptureCamera(SourceFactory factory = {}, UvcControl::TransportFactory uvcTransport = {},
                         AutoModeFactory autoModes = {});
  ~CaptureCamera() override;

  bool open(const std::string& id) override;
  bool close() override;
  bool isRunning() override { return running_.load(); }
  bool startPreview(int width, int height) override;
  bool stopPreview() override;
  void setFrameCallback(folica_frame_callback callback, void* user) override;
  folica_image* captureFrame() override;
  int setFlip(int32_t flip) override;
  int getFlip(int32_t* flip) override;
  int setRotation(int32_t rotation) override;
  int getRotation(int32_t* rotation) override;
  std::vector<int32_t> listSupportedProperties() override;
  int describeProperty(int id, folica_property_info* info) override;
  int getProperty(int id, double* value) override;
  int setProperty(int id, double value) override;
  int resetProperties() override;

  // The automatic-mode properties (10, 20, 30) of the capture device itself.
  bool avfSupportsModeProperty(int id);
  int describeAvfModeProperty(int id, folica_property_info* info);
  int getAvfModeProperty(int id, double* value);
  int setAvfModeProperty(int id, double value);
  UvcControl& uvc() { return uvc_; }

  void updateLastFrame(const folica_image* frame);
  const std::string& deviceId() const { return deviceId_; }

  static constexpr int64_t kFrameIntervalNs = 100'000'000;  // 10 frames a second
  static constexpr int64_t kCacheIntervalNs = 500'000'000;

 private:
  // Per-preview state of the frame path, used only on the capture thread.
  struct FramePath {
    folica_frame_callback callback = nullptr;
    void* user = nullptr;
    int64_t lastFrameNs = 0;
    int64_t lastCacheNs = 0;
    std::vector<uint8_t> transformBuffer;
  };
  void onFrame(FramePath& path, const RawFrame& raw);

  bool isOpen() const { return source_ != nullptr; }

  SourceFactory factory_;
  AutoModeFactory autoModeFactory_;
  UvcControl uvc_;
  std::unique_ptr<AutoModeDevice> autoModes_;
  std::string deviceId_;
  std::atomic<bool> running_{false};
  std::atomic<int32_t> flip_{0};
  std::atomic<int32_t> rotation_{0};
  std::unique_ptr<VideoSource> source_;
  std::shared_ptr<FramePath> framePath_;
  folica_frame_callback frameCallback_ = nullptr;
  void* frameUser_ = nullptr;
  std::mutex lastFrameMutex_;
  folica_image* lastFrame_ = nullptr;
};

// Rotates a BGRA frame clockwise by `rotation` (0, 90, 180, 270), then
// mirrors it in its own axes (bit 0 left-right, bit 1 top-bottom); any other
// rotation copies the frame unchanged. `dst` must hold the output, which is
// tightly packed; returns the output size.
void transformFrame(const uint8_t* src, int width, int height, int64_t stride, int32_t rotation, int32_t flip,
                    uint8_t* dst, int* outWidth, int* outHeight);

namespace diag {
bool seamDiagEnabled();
double seamScoreBGRA(const uint8_t* data, int width, int height, int stride, int* seamColumn);
}  // namespace diag

}  // namespace folica
