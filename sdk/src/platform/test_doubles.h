#pragma once

// Deterministic stand-ins for the platform layers, for tests: an enumerator
// whose camera list the test sets, a hot-plug monitor the test fires, and a
// video source into which the test pushes frames on its own thread.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "platform/hotplug_monitor.h"
#include "platform/video_source.h"

namespace folica::testing {

struct FakeCameraList {
  std::mutex mutex;
  std::vector<folica_device_info_internal> cameras;
  int result = 0;
  int calls = 0;

  void set(std::vector<folica_device_info_internal> list, int status = 0) {
    std::lock_guard<std::mutex> lock(mutex);
    cameras = std::move(list);
    result = status;
  }
};

class FakeDeviceEnumerator : public PlatformDeviceEnumerator {
 public:
  explicit FakeDeviceEnumerator(std::shared_ptr<FakeCameraList> list) : list_(std::move(list)) {}
  int enumerateDevices(std::vector<folica_device_info_internal>& out) override {
    std::lock_guard<std::mutex> lock(list_->mutex);
    ++list_->calls;
    out.clear();
    if (list_->result < 0) return list_->result;
    out = list_->cameras;
    return 0;
  }

 private:
  std::shared_ptr<FakeCameraList> list_;
};

// Shared between the test and every monitor the notifier makes.
struct HotplugSwitch {
  std::mutex mutex;
  std::function<void()> onChange;
  int starts = 0;
  int stops = 0;
  void fire() {
    std::function<void()> f;
    {
      std::lock_guard<std::mutex> lock(mutex);
      f = onChange;
    }
    if (f) f();
  }
};

class ManualHotplugMonitor : public HotplugMonitor {
 public:
  explicit ManualHotplugMonitor(std::shared_ptr<HotplugSwitch> s) : switch_(std::move(s)) {}
  ~ManualHotplugMonitor() override { stop(); }
  bool start(std::function<void()> onChange) override {
    std::lock_guard<std::mutex> lock(switch_->mutex);
    switch_->onChange = std::move(onChange);
    ++switch_->starts;
    started_ = true;
    return true;
  }
  void stop() override {
    if (!started_) return;
    started_ = false;
    std::lock_guard<std::mutex> lock(switch_->mutex);
    switch_->onChange = nullptr;
    ++switch_->stops;
  }

 private:
  std::shared_ptr<HotplugSwitch> switch_;
  bool started_ = false;
};

// What a FakeVideoSource shares with its test.
struct FakeSourceControl {
  std::mutex mutex;
  VideoSource::FrameSink sink;
  bool openResult = true;
  bool startResult = true;
  std::string openedId;
  int startedWidth = 0;
  int startedHeight = 0;
  int starts = 0;
  int stops = 0;
  // Delivers one frame as the capture thread would; false when not started.
  bool push(const RawFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!sink) return false;
    sink(frame);
    return true;
  }
};

class FakeVideoSource : public VideoSource {
 public:
  explicit FakeVideoSource(std::shared_ptr<FakeSourceControl> control) : control_(std::move(control)) {}
  ~FakeVideoSource() override { stop(); }
  bool open(const std::string& id) override {
    std::lock_guard<std::mutex> lock(control_->mutex);
    control_->openedId = id;
    return control_->openResult;
  }
  void close() override { stop(); }
  bool start(int width, int height, FrameSink sink) override {
    std::lock_guard<std::mutex> lock(control_->mutex);
    if (!control_->startResult) return false;
    control_->sink = std::move(sink);
    control_->startedWidth = width;
    control_->startedHeight = height;
    ++control_->starts;
    return true;
  }
  // Waits for a push in progress, like joining a capture thread.
  void stop() override {
    std::lock_guard<std::mutex> lock(control_->mutex);
    if (control_->sink) ++control_->stops;
    control_->sink = nullptr;
  }
  bool isCaptureThread() const override { return false; }

 private:
  std::shared_ptr<FakeSourceControl> control_;
};

}  // namespace folica::testing
