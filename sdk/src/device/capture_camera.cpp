/*
 * Drives one capture device: opens it, delivers throttled and optionally rotated or mirrored BGRA
 * frames to a callback, keeps a recent frame for snapshots, and exposes device properties. Frames
 * enter through onFrame, which passes a view to the callback and then refreshes the cached copy
 * that captureFrame duplicates under a mutex. Flip and rotation are atomics read once per frame,
 * so they can change during a preview. Properties go to the UVC channel first and fall back to the
 * capture device's automatic modes. A device must be opened before a preview starts.
 */
#include "device/capture_camera.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <opencv2/core.hpp>

#include "folica/folica_core.h"
#include "platform/system_log.h"

namespace folica {

namespace {

// Counted per thread, so a callback running on the capture thread does not mark other threads as
// being inside one.
thread_local int tFrameCallbackDepth = 0;

// The destructor restores the count even when the callback leaves by an exception.
struct FrameCallbackScope {
  FrameCallbackScope() { ++tFrameCallbackDepth; }
  ~FrameCallbackScope() { --tFrameCallbackDepth; }
};

// Process-wide time of the last raw-frame seam line; only throttles output.
std::atomic<int64_t> gLastRawSeamNs{0};
// Three seconds, measured on frame timestamps and shared by every camera in the process.
constexpr int64_t kRawSeamIntervalNs = 3'000'000'000;

}  // namespace

bool insideFrameCallback() { return tFrameCallbackDepth > 0; }

namespace diag {

// The environment is read once, on first use; later changes have no effect. Unset, empty, or a
// value starting with 0 means off.
bool seamDiagEnabled() {
  static const bool enabled = [] {
    const char* v = std::getenv("VARNEL_SEAM_DIAG");
    return v && *v && *v != '0';
  }();
  return enabled;
}

// Measures how far the column just left of the quarter line stands out from its two neighbours, as
// mean B, G and R brightness over the middle half of the height. The result is positive when that
// column is brighter and 0 when the image is too small to judge. For width 1920, c is 480 and
// column 479 is compared with 478 and 480.
double seamScoreBGRA(const uint8_t* data, int width, int height, int stride, int* seamColumn) {
  if (!data || width < 8 || height < 8) {
    if (seamColumn) *seamColumn = -1;
    return 0.0;
  }
  const int64_t step = stride > 0 ? stride : static_cast<int64_t>(width) * 4;
  const int c = width / 4;
  if (seamColumn) *seamColumn = c - 1;
  if (width < 12) return 0.0;
  const int y0 = height / 4;
  const int y1 = (3 * height) / 4;
  // At least 200 rows are needed so that the row step k is 1 or more; with k at 0 the sampling
  // loop would not advance. Height 1080 gives rows 270 to 809 and k = 2, so 270 rows are sampled.
  if (y1 - y0 < 200) return 0.0;
  const int k = (y1 - y0) / 200;
  auto columnMean = [&](int x) {
    double sum = 0;
    int64_t n = 0;
    for (int y = y0; y < y1; y += k) {
      const uint8_t* p = data + y * step + static_cast<int64_t>(x) * 4;
      sum += p[0] + p[1] + p[2];
      n += 3;
    }
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  return columnMean(c - 1) - (columnMean(c - 2) + columnMean(c)) / 2.0;
}

}  // namespace diag

// Writes a packed BGRA image of width * height * 4 bytes to dst, which must be that large and must
// not overlap src. Bit 1 of flip mirrors left-right and bit 2 top-bottom, both along the output's
// axes. A stride of 0 or less means packed input.
void transformFrame(const uint8_t* src, int width, int height, int64_t stride, int32_t rotation, int32_t flip,
                    uint8_t* dst, int* outWidth, int* outHeight) {
  const size_t step = stride > 0 ? static_cast<size_t>(stride) : static_cast<size_t>(width) * 4;
  const cv::Mat in(height, width, CV_8UC4, const_cast<uint8_t*>(src), step);
  const bool quarter = rotation == 90 || rotation == 270;
  const int ow = quarter ? height : width;
  const int oh = quarter ? width : height;
  // The header already has the final size and type, so the OpenCV calls below write into dst
  // instead of allocating a new matrix.
  cv::Mat out(oh, ow, CV_8UC4, dst);
  if (outWidth) *outWidth = ow;
  if (outHeight) *outHeight = oh;
  // For any other angle the frame is copied unchanged and the flip bits are ignored too.
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) {
    in.copyTo(out);
    return;
  }
  bool leftRight = (flip & 1) != 0;
  bool topBottom = (flip & 2) != 0;
  // A clockwise quarter turn is a transpose followed by a left-right mirror,
  // three quarters a transpose and a top-bottom flip, a half turn both
  // mirrors; the requested mirrors in the output's axes combine with these.
  if (rotation == 90) leftRight = !leftRight;
  if (rotation == 270) topBottom = !topBottom;
  if (rotation == 180) {
    leftRight = !leftRight;
    topBottom = !topBottom;
  }
  // Mirrors can cancel out: 90 degrees with flip 1 leaves a bare transpose, and 180 degrees with
  // flip 3 ends as a plain copy.
  if (quarter) {
    if (!leftRight && !topBottom) {
      cv::transpose(in, out);
      return;
    }
    // Kept per thread so that successive frames of one size reuse the same scratch memory.
    thread_local cv::Mat transposed;
    cv::transpose(in, transposed);
    // cv::flip takes 1 for left-right, 0 for top-bottom and -1 for both.
    cv::flip(transposed, out, leftRight && topBottom ? -1 : leftRight ? 1 : 0);
    return;
  }
  if (!leftRight && !topBottom)
    in.copyTo(out);
  else
    cv::flip(in, out, leftRight && topBottom ? -1 : leftRight ? 1 : 0);
}

// Empty source and mode factories fall back to the real device implementations, so a caller can
// pass its own to run without hardware.
CaptureCamera::CaptureCamera(SourceFactory factory, UvcControl::TransportFactory uvcTransport,
                             AutoModeFactory autoModes)
    : factory_(std::move(factory)), autoModeFactory_(std::move(autoModes)), uvc_(std::move(uvcTransport)) {
  if (!factory_) factory_ = &createVideoSource;
  if (!autoModeFactory_) autoModeFactory_ = &createV4l2AutoModeDevice;
}

// The preview has to end first, because the capture thread writes lastFrame_.
CaptureCamera::~CaptureCamera() {
  close();
  std::lock_guard<std::mutex> lock(lastFrameMutex_);
  folica_image_release(lastFrame_);
  lastFrame_ = nullptr;
}

// The previous device is let go before the new one is tried, so a failed open leaves no source
// behind, not the old one.
bool CaptureCamera::open(const std::string& id) {
  if (running_) stopPreview();
  if (source_) {
    source_->close();
    source_.reset();
  }
  uvc_.close();
  autoModes_.reset();
  std::unique_ptr<VideoSource> source = factory_(id);
  if (!source || !source->open(id)) {
    systemLog("Failed to find capture device with ID: %s", id.c_str());
    return false;
  }
  source_ = std::move(source);
  deviceId_ = id;
  // Without a UVC channel the camera still works; only the automatic modes
  // of the capture device remain as properties.
  uvc_.open(id);
  autoModes_ = autoModeFactory_(id);
  systemLog("Camera device opened successfully: %s (uvc=%s)", id.c_str(), uvc_.isOpen() ? "yes" : "no");
  return true;
}

// Also succeeds when nothing is open. The cached frame is kept, so captureFrame can still return
// the last picture.
bool CaptureCamera::close() {
  if (running_) stopPreview();
  if (source_) {
    source_->close();
    source_.reset();
  }
  framePath_.reset();
  uvc_.close();
  autoModes_.reset();
  deviceId_.clear();
  running_ = false;
  systemLog("Camera device closed successfully");
  return true;
}

// Takes effect at the next startPreview, which copies both values; a running preview keeps the
// pair it started with.
void CaptureCamera::setFrameCallback(folica_frame_callback callback, void* user) {
  frameCallback_ = callback;
  frameUser_ = user;
}

bool CaptureCamera::startPreview(int width, int height) {
  if (!source_) {
    systemLog("Capture session is not initialized");
    return false;
  }
  if (running_) {
    systemLog("Preview is already running");
    return false;
  }
  // Each preview gets its own throttle times, transform buffer and callback. The lambda shares
  // ownership, so this state lives as long as the source holds the handler.
  auto path = std::make_shared<FramePath>();
  path->callback = frameCallback_;
  path->user = frameUser_;
  if (!source_->start(width, height, [this, path](const RawFrame& raw) { onFrame(*path, raw); })) {
    systemLog("Failed to start capture at %dx%d", width, height);
    return false;
  }
  // Recorded after the source has started, so a failed start leaves the camera stopped and ready
  // for another try.
  framePath_ = path;
  running_ = true;
  systemLog("Preview started successfully - %dx%d, callback=%p", width, height,
            reinterpret_cast<void*>(frameCallback_));
  return true;
}

bool CaptureCamera::stopPreview() {
  if (!running_ || !source_) {
    systemLog("Preview is not running or capture session is not initialized");
    return false;
  }
  running_ = false;
  // Joins the capture thread: no frame callback runs once this returns.
  source_->stop();
  framePath_.reset();
  systemLog("Preview stopped successfully");
  return true;
}

// Works on the source's buffer or on path's transform buffer, so the pixels handed to the callback
// are valid during the call and must be copied to be kept.
void CaptureCamera::onFrame(FramePath& path, const RawFrame& raw) {
  const int64_t now = raw.timestampNs;
  // Frames that arrive too soon after the last accepted one are dropped before any pixel work. The
  // first frame passes because lastFrameNs is not yet above 0.
  if (path.lastFrameNs > 0 && now - path.lastFrameNs < kFrameIntervalNs) return;
  path.lastFrameNs = now;
  if (!raw.data || raw.width <= 0 || raw.height <= 0) return;

  // Each setting is loaded once, so a change made meanwhile cannot affect half of a frame.
  const int32_t flip = flip_.load();
  const int32_t rotation = rotation_.load();
  folica_image frame;
  frame.width = raw.width;
  frame.height = raw.height;
  frame.channels = 4;
  frame.format = FOLICA_PIXEL_BGRA;
  bool transformed = false;
  // With nothing to transform, the record points straight at the source's pixels and keeps their
  // stride; no copy is made.
  if ((flip & 3) == 0 && rotation == 0) {
    frame.data = const_cast<uint8_t*>(raw.data);
    frame.stride = static_cast<int32_t>(raw.stride);
    frame.data_size = static_cast<int32_t>(raw.stride * raw.height);
  } else {
    // A quarter turn swaps the sides but not the area, so one size fits every rotation. The buffer
    // grows when needed and is otherwise reused.
    const size_t need = static_cast<size_t>(raw.width) * raw.height * 4;
    if (path.transformBuffer.size() < need) {
      try {
        path.transformBuffer.assign(need, 0);
      } catch (const std::bad_alloc&) {
        // Out of memory costs this one frame: the buffer is given back and the next accepted frame
        // tries again.
        path.transformBuffer.clear();
        path.transformBuffer.shrink_to_fit();
        return;
      }
    }
    int ow = 0, oh = 0;
    transformFrame(raw.data, raw.width, raw.height, raw.stride, rotation, flip, path.transformBuffer.data(), &ow, &oh);
    frame.data = path.transformBuffer.data();
    frame.width = ow;
    frame.height = oh;
    frame.stride = ow * 4;
    frame.data_size = frame.stride * oh;
    transformed = true;
  }

  if (diag::seamDiagEnabled()) {
    const int64_t last = gLastRawSeamNs.load();
    if (last == 0 || now - last >= kRawSeamIntervalNs) {
      int seamCol = -1;
      const double score = diag::seamScoreBGRA(frame.data, frame.width, frame.height, frame.stride, &seamCol);
      const int packed = frame.width * 4;
      const int expected = packed * frame.height;
      systemLog("[SeamDiag][Camera/raw_before_callback] size=%dx%d srcBytesPerRow=%lld frameStride=%d "
                "packedBPL=%d strideMismatch=%d transform=%d seamCol=%d seamScore=%.2f frameSize=%d "
                "expectedPackedSize=%d sizeMismatch=%d",
                frame.width, frame.height, static_cast<long long>(raw.stride), frame.stride, packed,
                frame.stride != packed ? 1 : 0, transformed ? 1 : 0, seamCol, score, frame.data_size, expected,
                frame.data_size != expected ? 1 : 0);
      gLastRawSeamNs.store(now);
    }
  }

  // No lock is held here, so the callback may call captureFrame. It then gets the previously
  // cached picture, since the cache is refreshed after the callback returns.
  if (path.callback) {
    const folica_image_view view = imageView(frame);
    FrameCallbackScope scope;
    path.callback(&view, path.user);
  }
  // The cache is refreshed on its own interval to save a full copy per frame, so a snapshot can be
  // older than the frame last delivered.
  if (path.lastCacheNs == 0 || now - path.lastCacheNs >= kCacheIntervalNs) {
    updateLastFrame(&frame);
    path.lastCacheNs = now;
  }
}

// Stores a packed copy under the mutex, so captureFrame cannot see a half-written picture. When
// allocation fails the cache stays empty until a later refresh succeeds.
void CaptureCamera::updateLastFrame(const folica_image* frame) {
  if (!frame || !frame->data) return;
  std::lock_guard<std::mutex> lock(lastFrameMutex_);
  const int64_t rowBytes = static_cast<int64_t>(frame->width) * frame->channels;
  const int64_t bytes = rowBytes * frame->height;
  // The buffer is reused when byte count and channels match, even if the shape differs: 1920x1080
  // and 1080x1920 BGRA both take 8,294,400 bytes. That is why width, height and stride are
  // rewritten below.
  if (!lastFrame_ || lastFrame_->data_size != bytes || lastFrame_->channels != frame->channels) {
    folica_image_release(lastFrame_);
    lastFrame_ = allocateImage(frame->width, frame->height, frame->channels);
    if (!lastFrame_) return;
  }
  lastFrame_->width = frame->width;
  lastFrame_->height = frame->height;
  lastFrame_->channels = frame->channels;
  lastFrame_->format = frame->format;
  lastFrame_->stride = static_cast<int32_t>(rowBytes);
  lastFrame_->data_size = static_cast<int32_t>(bytes);
  const bool flat = frame->stride <= 0 || frame->stride == rowBytes;
  if (flat) {
    std::memcpy(lastFrame_->data, frame->data, static_cast<size_t>(bytes));
  } else {
    for (int y = 0; y < frame->height; ++y)
      std::memcpy(lastFrame_->data + y * rowBytes, frame->data + static_cast<int64_t>(y) * frame->stride,
                  static_cast<size_t>(rowBytes));
  }
  if (diag::seamDiagEnabled()) {
    int seamCol = -1;
    const double score =
        diag::seamScoreBGRA(lastFrame_->data, lastFrame_->width, lastFrame_->height, lastFrame_->stride, &seamCol);
    systemLog("[SeamDiag][Camera/last_frame_after_copy] size=%dx%d srcStride=%d dstStride=%d seamCol=%d "
              "seamScore=%.2f copyMode=%s",
              frame->width, frame->height, frame->stride, lastFrame_->stride, seamCol, score, flat ? "flat" : "row");
  }
}

// Gives the caller a separate image to release, or null when no frame has been cached or the copy
// fails. Copying under the lock keeps the capture thread from replacing the buffer meanwhile.
folica_image* CaptureCamera::captureFrame() {
  std::lock_guard<std::mutex> lock(lastFrameMutex_);
  if (!lastFrame_ || !lastFrame_->data) {
    if (diag::seamDiagEnabled()) systemLog("[SeamDiag][Camera/captureFrame] last_frame unavailable");
    return nullptr;
  }
  if (diag::seamDiagEnabled()) {
    int seamCol = -1;
    const double score =
        diag::seamScoreBGRA(lastFrame_->data, lastFrame_->width, lastFrame_->height, lastFrame_->stride, &seamCol);
    systemLog("[SeamDiag][Camera/captureFrame_handoff] size=%dx%d stride=%d seamCol=%d seamScore=%.2f",
              lastFrame_->width, lastFrame_->height, lastFrame_->stride, seamCol, score);
  }
  return copyImage(*lastFrame_);
}

// Applies from the next processed frame. Bits other than 1 and 2 are stored but have no effect on
// the picture.
int CaptureCamera::setFlip(int32_t flip) {
  flip_.store(flip);
  return 0;
}

int CaptureCamera::getFlip(int32_t* flip) {
  if (!flip) return FOLICA_ERR_INVALID_ARGUMENT;
  *flip = flip_.load();
  return 0;
}

// The angle is not checked here; one that is not a multiple of 90 from 0 to 270 makes
// transformFrame copy the frame as it is.
int CaptureCamera::setRotation(int32_t rotation) {
  rotation_.store(rotation);
  return 0;
}

int CaptureCamera::getRotation(int32_t* rotation) {
  if (!rotation) return FOLICA_ERR_INVALID_ARGUMENT;
  *rotation = rotation_.load();
  return 0;
}

namespace {

// Converting an out-of-range double to an integer is undefined in C++, so NaN becomes 0 and large
// values are clamped first. 2.9 gives 2 and -0.5 gives 0.
int32_t truncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool isModeId(int id) {
  return id == FOLICA_PROP_EXPOSURE_MODE || id == FOLICA_PROP_FOCUS_MODE || id == FOLICA_PROP_WHITE_BALANCE_MODE;
}

}  // namespace

// A device that offers just mode 1 or 3 for a property does not count as supporting it.
bool CaptureCamera::avfSupportsModeProperty(int id) {
  if (!isModeId(id) || !autoModes_) return false;
  return autoModes_->isModeSupported(id, 2) || autoModes_->isModeSupported(id, 0);
}

// Presents the mode as a switch from 0 to 1, where 0, the default, is automatic.
int CaptureCamera::describeAvfModeProperty(int id, folica_property_info* info) {
  if (!info) return FOLICA_ERR_PROPERTY_INVALID;
  if (!avfSupportsModeProperty(id)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  info->id = id;
  info->type = FOLICA_PROPERTY_TOGGLE;
  info->flags = FOLICA_PROPERTY_READABLE | FOLICA_PROPERTY_WRITABLE;
  info->min = 0;
  info->max = 1;
  info->step = 1;
  info->default_value = 0;
  return 0;
}

// Folds the device's modes into that switch: 1 and 2 read as 0, other non-negative modes as 1.
int CaptureCamera::getAvfModeProperty(int id, double* value) {
  if (!value) return FOLICA_ERR_PROPERTY_INVALID;
  if (!avfSupportsModeProperty(id)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  const int mode = autoModes_->currentMode(id);
  if (mode < 0) return FOLICA_ERR_PROPERTY_READ_FAILED;
  *value = (mode == 2 || mode == 1) ? 0 : 1;
  return 0;
}

// The value is truncated before the test, so 0.5 selects automatic and 1 or 2 manual. Automatic
// prefers mode 2 over 1; manual exposure prefers 3 over 0, while focus and white balance have just
// 0.
int CaptureCamera::setAvfModeProperty(int id, double value) {
  if (!avfSupportsModeProperty(id)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  const bool automatic = truncateToInt32(value) == 0;
  auto supported = [&](int mode) { return autoModes_->isModeSupported(id, mode); };
  int mode;
  if (automatic)
    mode = supported(2) ? 2 : supported(1) ? 1 : -1;
  else if (id == FOLICA_PROP_EXPOSURE_MODE)
    mode = supported(3) ? 3 : supported(0) ? 0 : -1;
  else
    mode = supported(0) ? 0 : -1;
  if (mode < 0) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  if (!autoModes_->setMode(id, mode)) {
    systemLog("Failed to lock device for configuration: mode %d of property %d refused", mode, id);
    return FOLICA_ERR_PROPERTY_WRITE_FAILED;
  }
  return 0;
}

int CaptureCamera::describeProperty(int id, folica_property_info* info) {
  if (!isOpen()) return FOLICA_ERR_DEVICE_NOT_OPEN;
  if (!info) return FOLICA_ERR_PROPERTY_INVALID;
  // Any UVC failure falls through to the mode description here, while getProperty and setProperty
  // fall through on "unsupported" alone.
  if (uvc_.isOpen() && uvc_.describeProperty(id, info) == 0) return 0;
  return describeAvfModeProperty(id, info);
}

int CaptureCamera::getProperty(int id, double* value) {
  if (!isOpen()) return FOLICA_ERR_DEVICE_NOT_OPEN;
  if (!value) return FOLICA_ERR_PROPERTY_INVALID;
  if (uvc_.isOpen()) {
    const int r = uvc_.getProperty(id, value);
    // A real read error is returned as it is, so it is not hidden behind a value from the other
    // channel.
    if (r != FOLICA_ERR_PROPERTY_UNSUPPORTED) return r;
  }
  return getAvfModeProperty(id, value);
}

int CaptureCamera::setProperty(int id, double value) {
  if (!isOpen()) return FOLICA_ERR_DEVICE_NOT_OPEN;
  // Rejects NaN and infinities before either channel sees them.
  if (!std::isfinite(value)) return FOLICA_ERR_INVALID_ARGUMENT;
  if (uvc_.isOpen()) {
    const int r = uvc_.setProperty(id, value);
    if (r != FOLICA_ERR_PROPERTY_UNSUPPORTED) return r;
  }
  return setAvfModeProperty(id, value);
}

std::vector<int32_t> CaptureCamera::listSupportedProperties() {
  std::vector<int32_t> ids;
  if (!isOpen()) return ids;
  if (uvc_.isOpen()) ids = uvc_.listSupportedProperties();
  // Adds modes that the UVC list left out but that either channel can serve. The final sort and
  // unique give callers an ascending list without repeats.
  for (int id : {FOLICA_PROP_EXPOSURE_MODE, FOLICA_PROP_FOCUS_MODE, FOLICA_PROP_WHITE_BALANCE_MODE}) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    folica_property_info info{};
    if ((uvc_.isOpen() && uvc_.describeProperty(id, &info) == 0) || avfSupportsModeProperty(id)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Keeps going after a failure so that one bad property does not stop the others from being reset,
// and returns the first error met.
int CaptureCamera::resetProperties() {
  if (!isOpen()) return FOLICA_ERR_DEVICE_NOT_OPEN;
  int kept = uvc_.isOpen() ? uvc_.resetProperties() : 0;
  for (int id : {FOLICA_PROP_EXPOSURE_MODE, FOLICA_PROP_FOCUS_MODE, FOLICA_PROP_WHITE_BALANCE_MODE}) {
    if (uvc_.isOpen()) {
      folica_property_info info{};
      const int described = uvc_.describeProperty(id, &info);
      if (described == 0) continue;  // the UVC reset already made it automatic
      // An error other than "unsupported" means the UVC channel has this property but could not
      // describe it, so the fallback is skipped and the error remembered.
      if (described != FOLICA_ERR_PROPERTY_UNSUPPORTED) {
        if (kept == 0) kept = described;
        continue;
      }
    }
    // 0 asks for automatic. A mode the device lacks is not counted as a failure.
    const int r = setAvfModeProperty(id, 0);
    if (r != 0 && r != FOLICA_ERR_PROPERTY_UNSUPPORTED && kept == 0) kept = r;
  }
  return kept;
}

}  // namespace folica
