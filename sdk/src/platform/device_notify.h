#pragma once

// Turns camera connect and disconnect notifications into a callback run
// 300 ms later on the serial queue "com.varnel.folica.device-notify". Every
// notification schedules its own run; stop waits for runs in progress except
// from the queue itself.

#include <functional>
#include <memory>

#include "platform/hotplug_monitor.h"

namespace folica {

struct DeviceNotifyState;

class DeviceNotify {
 public:
  using MonitorFactory = std::function<std::unique_ptr<HotplugMonitor>()>;

  explicit DeviceNotify(MonitorFactory factory = {});
  ~DeviceNotify();
  DeviceNotify(const DeviceNotify&) = delete;
  DeviceNotify& operator=(const DeviceNotify&) = delete;

  void start(std::function<void()> callback);
  void stop();
  void fireCallback();
  bool started() const { return started_; }

 private:
  struct Registration;
  // Waits for the callbacks of a registration stopped from its own queue
  // (which could not wait for itself then).
  void drain();

  MonitorFactory factory_;
  std::shared_ptr<DeviceNotifyState> draining_;
  std::unique_ptr<Registration> registration_;
  std::function<void()> callback_;
  bool started_ = false;
};

// Schedules one callback run 300 ms from now when the state is active.
void scheduleRefresh(const std::shared_ptr<DeviceNotifyState>& state);

}  // namespace folica
