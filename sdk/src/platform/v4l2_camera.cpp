/*
 * Probes V4L2 nodes and streams BGRA frames from one of them. The prober opens a node just long
 * enough to read its capabilities or sizes. A video source is opened, then started: start()
 * negotiates a format, maps driver buffers and launches a thread that dequeues, converts, requeues
 * and passes each usable frame to the sink. That thread reads the mappings without a lock, so they
 * are released only when it has been joined or was not launched.
 */
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/simulated_camera.h"
#include "platform/sysfs_enumerator.h"
#include "platform/system_log.h"
#include "platform/video_source.h"

namespace folica {

namespace {

// Repeats a call that a signal interrupted, so callers don't take EINTR for a failure or for the
// end of an enumeration.
int xioctl(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

bool convertible(uint32_t fourcc) { return fourcc == V4L2_PIX_FMT_YUYV || fourcc == V4L2_PIX_FMT_MJPEG; }

class V4l2NodeProber : public VideoNodeProber {
 public:
  bool isCaptureNode(const std::string& devnode) override {
    const int fd = ::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A node that refuses access still counts as a capture node, without having been queried; any
    // other open error means it does not.
    if (fd < 0) return errno == EACCES || errno == EPERM;
    v4l2_capability cap{};
    bool capture = false;
    if (xioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
      // capabilities covers the whole physical device, device_caps this node alone. A camera's
      // metadata node can show VIDEO_CAPTURE in the first but not in the second, so the node's own
      // set wins when the driver supplies it.
      const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
      capture = (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
    }
    ::close(fd);
    return capture;
  }

  std::vector<folica_resolution> captureSizes(const std::string& devnode) override {
    std::vector<folica_resolution> sizes;
    const int fd = ::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return sizes;
    for (uint32_t i = 0;; ++i) {
      v4l2_fmtdesc desc{};
      desc.index = i;
      desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      if (xioctl(fd, VIDIOC_ENUM_FMT, &desc) != 0) break;
      if (!convertible(desc.pixelformat)) continue;
      for (uint32_t j = 0;; ++j) {
        v4l2_frmsizeenum size{};
        size.index = j;
        size.pixel_format = desc.pixelformat;
        if (xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
          sizes.push_back({static_cast<int32_t>(size.discrete.width), static_cast<int32_t>(size.discrete.height)});
        } else {
          // A stepwise or continuous range is a single entry, so its two extremes stand for it and
          // the loop ends. 160x120 up to 1920x1080 yields 1920x1080, then 160x120.
          sizes.push_back({static_cast<int32_t>(size.stepwise.max_width), static_cast<int32_t>(size.stepwise.max_height)});
          sizes.push_back({static_cast<int32_t>(size.stepwise.min_width), static_cast<int32_t>(size.stepwise.min_height)});
          break;
        }
      }
    }
    ::close(fd);
    return sizes;
  }
};

struct MappedBuffer {
  // MAP_FAILED, not null, marks a slot without a mapping; releaseBuffers() uses it to skip the
  // slots a failed configure() did not reach.
  void* start = MAP_FAILED;
  size_t length = 0;
};

class V4l2VideoSource : public VideoSource {
 public:
  ~V4l2VideoSource() override { close(); }

  bool open(const std::string& id) override {
    close();
    SysfsDeviceEnumerator enumerator;
    std::string node;
    if (id.empty()) {
      std::vector<EnumeratedCamera> cameras;
      enumerator.enumerateCameras(cameras);
      if (!cameras.empty()) node = cameras.front().devnode;
    } else {
      node = enumerator.findDeviceNode(id);
    }
    if (node.empty()) {
      systemLog("Failed to find capture device with ID: %s", id.c_str());
      return false;
    }
    // Non-blocking mode makes VIDIOC_DQBUF return EAGAIN when no frame is ready, so the capture
    // thread waits only in poll(), which has a timeout.
    fd_ = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno == EACCES || errno == EPERM)
        systemLog("Camera access denied. Grant access to %s (for example through the video group)", node.c_str());
      else
        systemLog("Failed to open capture device %s: %s", node.c_str(), std::strerror(errno));
      return false;
    }
    node_ = node;
    return true;
  }

  // stop() comes first because releasing the buffers still needs the open descriptor for STREAMOFF
  // and REQBUFS.
  void close() override {
    stop();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    node_.clear();
  }

  bool start(int width, int height, FrameSink sink) override {
    if (fd_ < 0 || width <= 0 || height <= 0) return false;
    // A joinable thread that was not told to stop makes this call fail. One stopped from inside
    // its own sink could not be joined there, so it is joined and its buffers freed now, before a
    // new format is set. A thread cannot join itself, hence the second test.
    if (thread_.joinable()) {
      if (!stopping_ || isCaptureThread()) return false;
      thread_.join();
      releaseBuffers();
    }
    // A failed configure() may leave some buffers mapped or queued, so the partial setup is undone
    // here.
    if (!configure(width, height)) {
      releaseBuffers();
      return false;
    }
    // stop() leaves the flag true; it must be cleared before the thread exists or run() would
    // leave its loop at once.
    stopping_ = false;
    thread_ = std::thread([this, width, height, sink = std::move(sink)] { run(width, height, sink); });
    return true;
  }

  // Called from another thread, this returns after the loop has ended, which takes about one 100
  // ms poll at most plus the frame in hand. Called from the sink, it only raises the flag and
  // leaves the join and the buffer release to a later stop() or start().
  void stop() override {
    stopping_ = true;
    if (!thread_.joinable()) return;
    if (isCaptureThread()) return;
    thread_.join();
    releaseBuffers();
  }

  bool isCaptureThread() const override {
    return thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
  }

 private:
  // Picks the format (YUYV preferred, then MJPEG) of the size nearest the
  // request, runs the camera at its lowest frame rate and maps four buffers.
  bool configure(int width, int height) {
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool set = false;
    // The first pass wants the exact size in either format. VIDIOC_S_FMT can succeed with adjusted
    // values, hence the comparison. If 1920x1080 comes back as 1280x720 in YUYV but unchanged in
    // MJPEG, MJPEG is taken.
    for (uint32_t fourcc : {static_cast<uint32_t>(V4L2_PIX_FMT_YUYV), static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG)}) {
      fmt = {};
      fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      fmt.fmt.pix.width = static_cast<uint32_t>(width);
      fmt.fmt.pix.height = static_cast<uint32_t>(height);
      fmt.fmt.pix.pixelformat = fourcc;
      fmt.fmt.pix.field = V4L2_FIELD_ANY;
      if (xioctl(fd_, VIDIOC_S_FMT, &fmt) == 0 && fmt.fmt.pix.pixelformat == fourcc &&
          static_cast<int>(fmt.fmt.pix.width) == width && static_cast<int>(fmt.fmt.pix.height) == height) {
        set = true;
        break;
      }
    }
    if (!set) {
      systemLog("Exact format %d x %d not found; using the nearest size", width, height);
      // Now any size the driver adjusts to will do, since run() scales the frames; a replaced
      // pixel format still rejects the attempt.
      for (uint32_t fourcc : {static_cast<uint32_t>(V4L2_PIX_FMT_YUYV), static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG)}) {
        fmt = {};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = static_cast<uint32_t>(width);
        fmt.fmt.pix.height = static_cast<uint32_t>(height);
        fmt.fmt.pix.pixelformat = fourcc;
        if (xioctl(fd_, VIDIOC_S_FMT, &fmt) == 0 && fmt.fmt.pix.pixelformat == fourcc) {
          set = true;
          break;
        }
      }
    }
    if (!set) {
      systemLog("Failed to set a YUYV or MJPEG format on %s", node_.c_str());
      return false;
    }
    pixelFormat_ = fmt.fmt.pix.pixelformat;
    srcWidth_ = static_cast<int>(fmt.fmt.pix.width);
    srcHeight_ = static_cast<int>(fmt.fmt.pix.height);
    // Some drivers leave bytesperline at 0. YUYV takes two bytes per pixel, so a width of 640
    // gives 1280; the MJPEG path does not use the stride.
    srcStride_ = fmt.fmt.pix.bytesperline ? fmt.fmt.pix.bytesperline : fmt.fmt.pix.width * 2;
    systemLog("Active format set to %d x %d, actual: %dx%d", width, height, srcWidth_, srcHeight_);
    setLowestFrameRate();

    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver writes the count it granted back into req, and that count, not the four asked
    // for, sizes everything below.
    if (xioctl(fd_, VIDIOC_REQBUFS, &req) != 0 || req.count < 2) {
      systemLog("Failed to request capture buffers: %s", std::strerror(errno));
      return false;
    }
    buffers_.assign(req.count, {});
    for (uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) != 0) return false;
      buffers_[i].length = buf.length;
      buffers_[i].start = mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
      if (buffers_[i].start == MAP_FAILED) return false;
      if (xioctl(fd_, VIDIOC_QBUF, &buf) != 0) return false;
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
      systemLog("Failed to start streaming: %s", std::strerror(errno));
      return false;
    }
    streaming_ = true;
    return true;
  }

  void setLowestFrameRate() {
    v4l2_fract slowest{0, 1};
    double slowestFps = 1e9;
    for (uint32_t i = 0;; ++i) {
      v4l2_frmivalenum ival{};
      ival.index = i;
      ival.pixel_format = pixelFormat_;
      ival.width = static_cast<uint32_t>(srcWidth_);
      ival.height = static_cast<uint32_t>(srcHeight_);
      if (xioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &ival) != 0) break;
      // An interval is seconds per frame, so the longest one is the slowest rate and a range
      // contributes its max. 1/30 gives 30 fps and 1/5 gives 5 fps, so 1/5 is kept.
      const v4l2_fract f = ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.max;
      if (f.numerator == 0) continue;
      const double fps = static_cast<double>(f.denominator) / f.numerator;
      if (fps < slowestFps) {
        slowestFps = fps;
        slowest = f;
      }
      if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
    }
    if (slowest.numerator == 0) return;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe = slowest;
    if (xioctl(fd_, VIDIOC_S_PARM, &parm) == 0) systemLog("Frame rate set to minimum: %.1f fps", slowestFps);
  }

  // The order matters: streaming stops before the memory is unmapped, and the mappings go before
  // REQBUFS with count 0, which frees the driver's buffers so that a later VIDIOC_S_FMT is not
  // refused as busy.
  void releaseBuffers() {
    if (fd_ >= 0 && streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    streaming_ = false;
    for (auto& b : buffers_)
      if (b.start != MAP_FAILED) munmap(b.start, b.length);
    buffers_.clear();
    if (fd_ >= 0) {
      v4l2_requestbuffers req{};
      req.count = 0;
      req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      req.memory = V4L2_MEMORY_MMAP;
      xioctl(fd_, VIDIOC_REQBUFS, &req);
    }
  }

  void run(int width, int height, const FrameSink& sink) {
    // Allocated up front at the camera's size because convertYuyvToBgra() writes through bgra.data
    // and allocates nothing.
    cv::Mat bgra(srcHeight_, srcWidth_, CV_8UC4);
    cv::Mat scaled;
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (xioctl(fd_, VIDIOC_DQBUF, &buf) != 0) {
        if (errno == EAGAIN) continue;
        systemLog("Capture stopped: %s", std::strerror(errno));
        break;
      }
      const auto* data = static_cast<const uint8_t*>(buffers_[buf.index].start);
      bool ok = true;
      if (pixelFormat_ == V4L2_PIX_FMT_YUYV) {
        // A short buffer is an incomplete picture and is dropped: 640x480 with a stride of 1280
        // needs 614400 bytes.
        if (buf.bytesused >= static_cast<uint32_t>(srcStride_ * srcHeight_))
          convertYuyvToBgra(data, srcStride_, srcWidth_, srcHeight_, bgra.data, static_cast<int64_t>(bgra.step));
        else
          ok = false;
      } else {
        cv::Mat decoded = cv::imdecode(cv::Mat(1, static_cast<int>(buf.bytesused), CV_8UC1, const_cast<uint8_t*>(data)),
                                       cv::IMREAD_COLOR);
        if (decoded.empty() || decoded.cols != srcWidth_ || decoded.rows != srcHeight_)
          ok = false;
        else
          cv::cvtColor(decoded, bgra, cv::COLOR_BGR2BGRA);
      }
      // The buffer goes back only once its pixels are converted, as the driver may then overwrite
      // it, and before the sink runs, so a slow sink does not hold it. Dropped frames are requeued
      // too; otherwise each would cost a buffer until none was left.
      xioctl(fd_, VIDIOC_QBUF, &buf);
      if (!ok) continue;
      const cv::Mat* out = &bgra;
      if (srcWidth_ != width || srcHeight_ != height) {
        cv::resize(bgra, scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        out = &scaled;
      }
      RawFrame raw;
      // The pixels live in bgra or scaled, which later frames overwrite, so the sink must copy
      // whatever it wants to keep after returning.
      raw.data = out->data;
      raw.width = out->cols;
      raw.height = out->rows;
      raw.stride = static_cast<int64_t>(out->step);
      // Monotonic time taken after conversion, not the driver's capture time.
      raw.timestampNs =
          std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      sink(raw);
    }
  }

  int fd_ = -1;
  std::string node_;
  uint32_t pixelFormat_ = 0;
  int srcWidth_ = 0;
  int srcHeight_ = 0;
  int64_t srcStride_ = 0;
  bool streaming_ = false;
  std::vector<MappedBuffer> buffers_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<VideoNodeProber> createV4l2NodeProber() { return std::make_unique<V4l2NodeProber>(); }

std::unique_ptr<VideoSource> createVideoSource(const std::string& id) {
  if (id == kSimulatedCameraId) return createSimulatedVideoSource();
  return std::make_unique<V4l2VideoSource>();
}

// Both Mats are headers over the caller's memory. out already has the size and type cvtColor
// needs, so the result lands in dst without a reallocation. A 640 pixel row is 1280 bytes in and
// 2560 bytes out.
void convertYuyvToBgra(const uint8_t* src, int64_t srcStride, int width, int height, uint8_t* dst,
                       int64_t dstStride) {
  const cv::Mat in(height, width, CV_8UC2, const_cast<uint8_t*>(src), static_cast<size_t>(srcStride));
  cv::Mat out(height, width, CV_8UC4, dst, static_cast<size_t>(dstStride));
  cv::cvtColor(in, out, cv::COLOR_YUV2BGRA_YUYV);
}

}  // namespace folica
