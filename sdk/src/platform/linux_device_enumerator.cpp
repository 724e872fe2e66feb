#include "device/device_provider.h"
#include "platform/simulated_camera.h"
#include "platform/sysfs_enumerator.h"

namespace folica {

namespace {

class LinuxDeviceEnumerator : public PlatformDeviceEnumerator {
 public:
  int enumerateDevices(std::vector<folica_device_info_internal>& out) override {
    const int result = sysfs_.enumerateDevices(out);
    if (result < 0) return result;
    if (auto simulated = simulatedCameraRecord()) out.push_back(*simulated);
    return 0;
  }

 private:
  SysfsDeviceEnumerator sysfs_;
};

}  // namespace

std::unique_ptr<PlatformDeviceEnumerator> createPlatformDeviceEnumerator() {
  return std::make_unique<LinuxDeviceEnumerator>();
}

}  // namespace folica
