#include <libudev.h>
#include <poll.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "common/log.h"
#include "platform/hotplug_monitor.h"

namespace folica {

namespace {

class UdevHotplugMonitor : public HotplugMonitor {
 public:
  ~UdevHotplugMonitor() override { stop(); }

  bool start(std::function<void()> onChange) override {
    stop();
    udev_ = udev_new();
    if (!udev_) return false;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "video4linux", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      folica_log_emit(FOLICA_LOG_WARNING, "device", "[UdevHotplugMonitor] no udev events; polling only");
      release();
      return false;
    }
    onChange_ = std::move(onChange);
    stopping_ = false;
    thread_ = std::thread([this] { loop(); });
    return true;
  }

  void stop() override {
    stopping_ = true;
    if (thread_.joinable()) {
      if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
      else
        thread_.join();
    }
    release();
    onChange_ = nullptr;
  }

 private:
  void release() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
    monitor_ = nullptr;
    udev_ = nullptr;
  }

  void loop() {
    const int fd = udev_monitor_get_fd(monitor_);
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      // A short timeout lets stop() be seen promptly.
      const int n = poll(&p, 1, 100);
      if (n <= 0 || !(p.revents & POLLIN)) continue;
      udev_device* device = udev_monitor_receive_device(monitor_);
      if (!device) continue;
      const char* action = udev_device_get_action(device);
      const bool relevant = action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0);
      udev_device_unref(device);
      if (relevant && onChange_ && !stopping_) onChange_();
    }
  }

  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::function<void()> onChange_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<HotplugMonitor> createUdevHotplugMonitor() { return std::make_unique<UdevHotplugMonitor>(); }

}  // namespace folica
