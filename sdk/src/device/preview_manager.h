#pragma once

// The registry of opened cameras: one camera per device id plus the
// virtual-size context a preview was started under. One mutex serialises
// every open, close, start, stop and capture.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device/platform_camera.h"

namespace folica {

struct VirtualResContext {
  bool enabled = false;
  int32_t virtualWidth = 0;
  int32_t virtualHeight = 0;
  int32_t realWidth = 0;
  int32_t realHeight = 0;
};

class PreviewManager {
 public:
  using CameraFactory = std::function<std::unique_ptr<PlatformCamera>()>;

  static PreviewManager& instance();

  explicit PreviewManager(CameraFactory factory = {});
  ~PreviewManager();

  int openDevice(const char* id);
  int closeDevice(const char* id);
  void closeAllDevices();
  int startPreview(const char* id, int width, int height, folica_frame_callback callback, void* user);
  int stopPreview(const char* id);
  folica_image* captureFrame(const char* id);
  // The camera stays alive for as long as the caller holds the result.
  std::shared_ptr<PlatformCamera> getCamera(const char* id);
  void setVirtualResContext(const char* id, const VirtualResContext& context);
  void clearVirtualResContext(const char* id);
  bool getVirtualResContext(const char* id, VirtualResContext* out);
  bool isPreviewing(const char* id);
  int64_t getPreviewFrameIdleMs(const char*) { return -1; }
  bool wifiPreviewHasReceivedFrame(const char*) { return false; }
  bool initialize() { return true; }
  bool uninitialize();
  std::unique_ptr<PlatformCamera> createPlatformCamera();

  // Replaces how cameras are made (tests); an empty factory restores the
  // platform's cameras.
  void setCameraFactory(CameraFactory factory);

 private:
  CameraFactory factory_;
  std::map<std::string, std::shared_ptr<PlatformCamera>> cameras_;
  std::map<std::string, VirtualResContext> virtualContexts_;
  std::mutex mutex_;
};

}  // namespace folica
