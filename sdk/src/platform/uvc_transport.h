#pragma once

// The USB end of a camera's UVC controls: finds the camera's USB device,
// hands out its raw configuration descriptors, opens its VideoControl
// interface and carries class requests (GET_INFO, GET_MIN, GET_MAX, GET_RES,
// GET_DEF, GET_CUR, SET_CUR) byte for byte.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace folica {

struct UvcTransfer {
  enum Result { Ok, Unsupported, Stalled, Failed };
  Result result = Failed;
  uint32_t code = 0;      // platform error code for the log (0 on success)
  int transferred = 0;    // bytes moved
};

class UvcTransport {
 public:
  enum class InterfaceOpen { Claimed, Shared, Failed };

  virtual ~UvcTransport() = default;
  // The USB device whose location id the camera's unique id names.
  virtual bool findDevice(const std::string& uniqueId) = 0;
  virtual uint16_t vendorId() const = 0;
  virtual uint16_t productId() const = 0;
  // Number of configurations and the raw bytes of one (empty on failure).
  virtual int configurationCount() = 0;
  virtual std::vector<uint8_t> configurationDescriptor(int index) = 0;
  virtual InterfaceOpen openInterface(uint8_t interfaceNumber, uint32_t* code) = 0;
  // wValue = selector << 8, wIndex = entity << 8 | interface; `data` holds
  // wLength bytes (read for SET_CUR, written for the GET requests).
  virtual UvcTransfer controlRequest(uint8_t requestType, uint8_t request, uint16_t wValue, uint16_t wIndex,
                                     uint8_t* data, uint16_t wLength) = 0;
  virtual void close() = 0;
};

// The camera's UVC controls answered over its V4L2 controls.
std::unique_ptr<UvcTransport> createV4l2UvcTransport();

// The three automatic modes over V4L2's auto-exposure, auto-focus and
// auto-white-balance controls, numbered as the capture framework numbers
// them: exposure 0 locked, 1 automatic once, 2 continuous automatic,
// 3 custom; focus and white balance 0 locked, 1 once, 2 continuous.
class AutoModeDevice {
 public:
  enum Property { Exposure = 10, Focus = 20, WhiteBalance = 30 };
  virtual ~AutoModeDevice() = default;
  virtual bool isModeSupported(int property, int mode) = 0;
  virtual int currentMode(int property) = 0;  // -1 when unknown
  // False when the device refuses the change.
  virtual bool setMode(int property, int mode) = 0;
};

std::unique_ptr<AutoModeDevice> createV4l2AutoModeDevice(const std::string& uniqueId);

}  // namespace folica
