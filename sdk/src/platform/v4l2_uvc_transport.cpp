/*
 * Serves UVC descriptors and control requests without claiming the USB interface. findDevice()
 * must come first: it caches the descriptors from sysfs and opens the camera's V4L2 controls.
 * openInterface() then looks up the entity ids that controlRequest() needs to route a request to
 * answerUvcRequest().
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "device/profile_manager.h"
#include "device/uvc_control.h"
#include "platform/sysfs_enumerator.h"
#include "platform/v4l2_controls.h"

namespace folica {

namespace fs = std::filesystem;

namespace {

// A missing file gives an empty string, which is how findDevice() skips interface entries that
// have no busnum.
std::string readLine(const fs::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

// The camera's USB device in sysfs; its raw descriptors file holds the
// device descriptor followed by every configuration descriptor.
class V4l2UvcTransport : public UvcTransport {
 public:
  bool findDevice(const std::string& uniqueId) override {
    const std::string lower = toLowerStr(uniqueId);
    std::error_code ec;
    std::vector<fs::path> entries;
    // With ec, a missing directory yields no entries instead of throwing. Directory order is
    // unspecified, so sorting keeps the search order stable.
    for (const auto& e : fs::directory_iterator("/sys/bus/usb/devices", ec)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    for (const auto& dir : entries) {
      const std::string bus = readLine(dir / "busnum");
      const std::string devpath = readLine(dir / "devpath");
      if (bus.empty() || devpath.empty()) continue;
      const uint32_t location = usbLocationId(std::atoi(bus.c_str()), devpath);
      if (!uniqueIdNamesLocation(lower, location)) continue;
      std::ifstream in(dir / "descriptors", std::ios::binary);
      descriptors_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      vendor_ = static_cast<uint16_t>(std::strtoul(readLine(dir / "idVendor").c_str(), nullptr, 16));
      product_ = static_cast<uint16_t>(std::strtoul(readLine(dir / "idProduct").c_str(), nullptr, 16));
      const std::string node = SysfsDeviceEnumerator().findDeviceNode(uniqueId);
      controls_ = node.empty() ? nullptr : openV4l2ControlSet(node);
      // The first device at the location decides the result; without usable controls the search
      // fails rather than moving on.
      return controls_ != nullptr;
    }
    return false;
  }

  uint16_t vendorId() const override { return vendor_; }
  uint16_t productId() const override { return product_; }

  int configurationCount() override {
    // Byte 17 of the 18-byte device descriptor is the configuration count; type 1 in byte 1
    // confirms what it is.
    return descriptors_.size() >= 18 && descriptors_[1] == 1 ? descriptors_[17] : 0;
  }

  // Walks the configurations by their little-endian total length. Bytes 09 02 give 0x0209 = 521,
  // so after an 18-byte device descriptor the next one starts at 539. A total below 4 or past the
  // end stops the walk, and an index not found returns an empty vector.
  std::vector<uint8_t> configurationDescriptor(int index) override {
    size_t offset = descriptors_.size() >= 18 ? descriptors_[0] : descriptors_.size();
    for (int i = 0; offset + 4 <= descriptors_.size(); ++i) {
      const size_t total = descriptors_[offset + 2] | (descriptors_[offset + 3] << 8);
      if (descriptors_[offset + 1] != 2 || total < 4 || offset + total > descriptors_.size()) break;
      if (i == index) return {descriptors_.begin() + static_cast<long>(offset),
                              descriptors_.begin() + static_cast<long>(offset + total)};
      offset += total;
    }
    return {};
  }

  InterfaceOpen openInterface(uint8_t interfaceNumber, uint32_t* code) override {
    if (code) *code = 0;
    if (!controls_) return InterfaceOpen::Failed;
    findVcEntityIds(configurationDescriptor(0), interfaceNumber, &ct_, &pu_);
    // uvcvideo owns the interface; requests go through its controls.
    return InterfaceOpen::Shared;
  }

  UvcTransfer controlRequest(uint8_t, uint8_t request, uint16_t wValue, uint16_t wIndex, uint8_t* data,
                             uint16_t wLength) override {
    if (!controls_) return {};
    return answerUvcRequest(*controls_, ct_, pu_, request, wValue, wIndex, data, wLength);
  }

  // The vendor and product ids stay readable after this, while configurationCount() drops to 0.
  void close() override {
    controls_.reset();
    descriptors_.clear();
  }

 private:
  std::vector<uint8_t> descriptors_;
  uint16_t vendor_ = 0;
  uint16_t product_ = 0;
  uint8_t ct_ = 0;
  uint8_t pu_ = 0;
  std::unique_ptr<V4l2ControlSet> controls_;
};

}  // namespace

std::unique_ptr<UvcTransport> createV4l2UvcTransport() { return std::make_unique<V4l2UvcTransport>(); }

// Opens a control set of its own, so its lifetime does not depend on a transport. Null means no
// node was found or it could not be opened.
std::unique_ptr<AutoModeDevice> createV4l2AutoModeDevice(const std::string& uniqueId) {
  const std::string node = SysfsDeviceEnumerator().findDeviceNode(uniqueId);
  if (node.empty()) return nullptr;
  auto controls = openV4l2ControlSet(node);
  if (!controls) return nullptr;
  return std::make_unique<V4l2AutoModes>(std::move(controls));
}

}  // namespace folica
