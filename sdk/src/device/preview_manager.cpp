#include "device/preview_manager.h"

#include "common/log.h"
#include "device/capture_camera.h"
#include "folica/folica_core.h"

namespace folica {

namespace {
std::unique_ptr<PlatformCamera> makeCaptureCamera() { return std::make_unique<CaptureCamera>(); }
}  // namespace

PreviewManager& PreviewManager::instance() {
  static PreviewManager manager;
  return manager;
}

PreviewManager::PreviewManager(CameraFactory factory) : factory_(std::move(factory)) {
  if (!factory_) factory_ = &makeCaptureCamera;
}

PreviewManager::~PreviewManager() { uninitialize(); }

std::unique_ptr<PlatformCamera> PreviewManager::createPlatformCamera() { return factory_(); }

void PreviewManager::setCameraFactory(CameraFactory factory) {
  std::lock_guard<std::mutex> lock(mutex_);
  factory_ = factory ? std::move(factory) : CameraFactory(&makeCaptureCamera);
}

int PreviewManager::openDevice(const char* id) {
  if (!id) return FOLICA_ERR_OPEN_FAILED;
  std::lock_guard<std::mutex> lock(mutex_);
  if (auto it = cameras_.find(id); it != cameras_.end()) {
    it->second->close();
    cameras_.erase(it);
  }
  virtualContexts_.erase(id);
  std::shared_ptr<PlatformCamera> camera = factory_();
  if (!camera || !camera->open(id)) {
    folica_log_emit(FOLICA_LOG_ERROR, "preview", "[openDevice] open camera failed %s", id);
    return FOLICA_ERR_OPEN_FAILED;
  }
  cameras_[id] = std::move(camera);
  return FOLICA_OK;
}

int PreviewManager::closeDevice(const char* id) {
  if (!id) return FOLICA_ERR_DEVICE_NOT_OPEN;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cameras_.find(id);
  if (it == cameras_.end()) return FOLICA_ERR_DEVICE_NOT_OPEN;
  it->second->stopPreview();
  it->second->close();
  cameras_.erase(it);
  virtualContexts_.erase(id);
  return FOLICA_OK;
}

void PreviewManager::closeAllDevices() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [id, camera] : cameras_) {
    camera->stopPreview();
    camera->close();
  }
  cameras_.clear();
  virtualContexts_.clear();
}

int PreviewManager::startPreview(const char* id, int width, int height, folica_frame_callback callback,
                                 void* user) {
  if (!id) return FOLICA_ERR_DEVICE_NOT_OPEN;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cameras_.find(id);
  if (it == cameras_.end()) return FOLICA_ERR_DEVICE_NOT_OPEN;
  int w = width, h = height;
  if (auto ctx = virtualContexts_.find(id); ctx != virtualContexts_.end() && ctx->second.enabled) {
    w = ctx->second.realWidth;
    h = ctx->second.realHeight;
  }
  it->second->setFrameCallback(callback, user);
  if (!it->second->startPreview(w, h)) {
    folica_log_emit(FOLICA_LOG_ERROR, "preview", "[startPreview] failed %s %dx%d", id, w, h);
    return FOLICA_ERR_PREVIEW_START_FAILED;
  }
  return FOLICA_OK;
}

int PreviewManager::stopPreview(const char* id) {
  if (!id) return FOLICA_ERR_DEVICE_NOT_OPEN;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cameras_.find(id);
  if (it == cameras_.end()) return FOLICA_ERR_DEVICE_NOT_OPEN;
  return it->second->stopPreview() ? FOLICA_OK : FOLICA_ERR_PREVIEW_STOP_FAILED;
}

folica_image* PreviewManager::captureFrame(const char* id) {
  if (!id) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cameras_.find(id);
  if (it == cameras_.end()) return nullptr;
  return it->second->captureFrame();
}

std::shared_ptr<PlatformCamera> PreviewManager::getCamera(const char* id) {
  if (!id) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cameras_.find(id);
  return it == cameras_.end() ? nullptr : it->second;
}

void PreviewManager::setVirtualResContext(const char* id, const VirtualResContext& context) {
  if (!id) return;
  std::lock_guard<std::mutex> lock(mutex_);
  virtualContexts_[id] = context;
}

void PreviewManager::clearVirtualResContext(const char* id) {
  if (!id) return;
  std::lock_guard<std::mutex> lock(mutex_);
  virtualContexts_.erase(id);
}

bool PreviewManager::getVirtualResContext(const char* id, VirtualResContext* out) {
  if (!id || !out) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = virtualContexts_.find(id);
  if (it == virtualContexts_.end()) return false;
  *out = it->second;
  return true;
}

bool PreviewManager::isPreviewing(const char* id) {
  if (!id) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = cameras_.find(id);
  return it != cameras_.end() && it->second->isRunning();
}

bool PreviewManager::uninitialize() {
  closeAllDevices();
  return true;
}

}  // namespace folica
