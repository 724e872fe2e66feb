#pragma once

// Camera connect and disconnect notifications of the system.

#include <functional>
#include <memory>

namespace folica {

class HotplugMonitor {
 public:
  virtual ~HotplugMonitor() = default;
  // Calls `onChange` on a thread of the monitor for every camera node added
  // or removed, until stop; false when the system offers no notifications.
  virtual bool start(std::function<void()> onChange) = 0;
  // Returns after the last call of `onChange` has returned.
  virtual void stop() = 0;
};

// libudev's "video4linux" add and remove events.
std::unique_ptr<HotplugMonitor> createUdevHotplugMonitor();

}  // namespace folica
