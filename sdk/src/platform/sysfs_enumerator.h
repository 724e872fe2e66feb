#pragma once

// Cameras from /sys/class/video4linux: one record per capture node, walked up
// to its USB device for the ids, serial, product, bus and ports. USB cameras
// get the structured unique id "0x%08x%04x%04x" (location, vendor, product);
// the location packs the bus number into the top byte and one port per
// following nibble.

#include <memory>
#include <string>
#include <vector>

#include "device/device_records.h"

namespace folica {

// Questions only the device node itself can answer.
class VideoNodeProber {
 public:
  virtual ~VideoNodeProber() = default;
  // True for a node that captures video (also when it cannot be opened, so
  // that a permission problem shows when the camera is opened).
  virtual bool isCaptureNode(const std::string& devnode) = 0;
  // Capture sizes in the node's format order (formats the library converts).
  virtual std::vector<folica_resolution> captureSizes(const std::string& devnode) = 0;
};

std::unique_ptr<VideoNodeProber> createV4l2NodeProber();

struct EnumeratedCamera {
  folica_device_info_internal info;
  std::string devnode;
};

class SysfsDeviceEnumerator : public PlatformDeviceEnumerator {
 public:
  SysfsDeviceEnumerator(std::string sysRoot = "/sys", std::string devRoot = "/dev",
                        std::unique_ptr<VideoNodeProber> prober = nullptr);
  int enumerateDevices(std::vector<folica_device_info_internal>& out) override;
  // The same walk, keeping each camera's device node.
  int enumerateCameras(std::vector<EnumeratedCamera>& out);
  // The device node of the first camera with this id; empty when none.
  std::string findDeviceNode(const std::string& id);

 private:
  std::string sysRoot_;
  std::string devRoot_;
  std::unique_ptr<VideoNodeProber> prober_;
};

// Location id of a USB device from its bus number and port path ("2.3.1").
uint32_t usbLocationId(int bus, const std::string& devpath);

}  // namespace folica
