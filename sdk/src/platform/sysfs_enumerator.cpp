#include "platform/sysfs_enumerator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "device/usb_matching.h"

namespace folica {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readAttribute(const fs::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string text;
  std::getline(in, text, '\0');
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::optional<long> readNumber(const fs::path& file, int base) {
  auto text = readAttribute(file);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(text->c_str(), &end, base);
  if (end == text->c_str() || *end != '\0') return std::nullopt;
  return v;
}

struct UsbDeviceFacts {
  UsbCameraCandidate candidate;
  bool valid = false;
};

UsbDeviceFacts readUsbDevice(const fs::path& dir) {
  UsbDeviceFacts facts;
  auto vid = readNumber(dir / "idVendor", 16);
  auto pid = readNumber(dir / "idProduct", 16);
  if (!vid || !pid || *vid < 0 || *vid > 0xFFFF || *pid < 0 || *pid > 0xFFFF) return facts;
  facts.candidate.vendor_id = static_cast<int32_t>(*vid);
  facts.candidate.product_id = static_cast<int32_t>(*pid);
  auto bus = readNumber(dir / "busnum", 10);
  auto devpath = readAttribute(dir / "devpath");
  facts.candidate.location_id = bus && devpath ? usbLocationId(static_cast<int>(*bus), *devpath) : 0;
  facts.candidate.serial = readAttribute(dir / "serial");
  facts.candidate.product = readAttribute(dir / "product");
  facts.valid = true;
  return facts;
}

// Natural order of node names: video2 before video10.
bool nodeLess(const std::string& a, const std::string& b) {
  auto number = [](const std::string& s) {
    size_t i = s.find_first_of("0123456789");
    return i == std::string::npos ? -1L : std::strtol(s.c_str() + i, nullptr, 10);
  };
  const long na = number(a), nb = number(b);
  return na != nb ? na < nb : a < b;
}

}  // namespace

uint32_t usbLocationId(int bus, const std::string& devpath) {
  uint32_t location = static_cast<uint32_t>(bus & 0xFF) << 24;
  int shift = 20;
  size_t start = 0;
  while (start <= devpath.size() && shift >= 0) {
    size_t dot = devpath.find('.', start);
    const std::string part = devpath.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const long port = std::strtol(part.c_str(), nullptr, 10);
    if (port > 0) {
      location |= static_cast<uint32_t>(port & 0xF) << shift;
      shift -= 4;
    }
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return location;
}

SysfsDeviceEnumerator::SysfsDeviceEnumerator(std::string sysRoot, std::string devRoot,
                                             std::unique_ptr<VideoNodeProber> prober)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)), prober_(std::move(prober)) {
  if (!prober_) prober_ = createV4l2NodeProber();
}

int SysfsDeviceEnumerator::enumerateDevices(std::vector<folica_device_info_internal>& out) {
  std::vector<EnumeratedCamera> cameras;
  const int result = enumerateCameras(cameras);
  out.clear();
  for (auto& c : cameras) out.push_back(c.info);
  return result;
}

int SysfsDeviceEnumerator::enumerateCameras(std::vector<EnumeratedCamera>& out) {
  out.clear();
  std::error_code ec;
  const fs::path classDir = fs::path(sysRoot_) / "class" / "video4linux";
  if (!fs::exists(classDir, ec)) return 0;  // no video nodes at all
  std::vector<std::string> nodes;
  for (const auto& entry : fs::directory_iterator(classDir, ec)) nodes.push_back(entry.path().filename().string());
  if (ec) return FOLICA_ERR_PROBE_FAILED;
  std::sort(nodes.begin(), nodes.end(), nodeLess);

  // The USB registry, read once for this enumeration.
  std::vector<UsbCameraCandidate> candidates;
  const fs::path usbDir = fs::path(sysRoot_) / "bus" / "usb" / "devices";
  std::vector<fs::path> usbEntries;
  for (const auto& entry : fs::directory_iterator(usbDir, ec)) usbEntries.push_back(entry.path());
  std::sort(usbEntries.begin(), usbEntries.end());
  for (const auto& p : usbEntries) {
    auto facts = readUsbDevice(p);
    if (facts.valid) candidates.push_back(std::move(facts.candidate));
  }

  for (const auto& node : nodes) {
    const fs::path nodeDir = classDir / node;
    if (auto index = readNumber(nodeDir / "index", 10); index && *index != 0) continue;
    const std::string devnode = (fs::path(devRoot_) / node).string();
    if (!prober_->isCaptureNode(devnode)) continue;

    EnumeratedCamera camera{};
    camera.devnode = devnode;
    folica_device_info_internal& info = camera.info;
    const std::string name = readAttribute(nodeDir / "name").value_or(node);
    copySanitizedUtf8(info.name, sizeof info.name, name.data(), name.size());

    // Walk from the node's parent device up to the USB device.
    std::optional<UsbDeviceFacts> usb;
    fs::path dir = fs::canonical(nodeDir / "device", ec);
    const fs::path root = fs::canonical(sysRoot_, ec);
    while (!ec && !dir.empty() && dir != root && dir != dir.root_path()) {
      if (fs::exists(dir / "idVendor")) {
        auto facts = readUsbDevice(dir);
        if (facts.valid) usb = facts;
        break;
      }
      dir = dir.parent_path();
    }
    ec.clear();
    std::string uniqueId;
    if (usb) {
      char text[40];
      std::snprintf(text, sizeof text, "0x%08x%04x%04x", usb->candidate.location_id,
                    static_cast<unsigned>(usb->candidate.vendor_id), static_cast<unsigned>(usb->candidate.product_id));
      uniqueId = text;
    } else {
      uniqueId = "v4l2:" + node;
    }
    if (copySanitizedUtf8(info.id, sizeof info.id, uniqueId.data(), uniqueId.size()))
      info.flags |= kDeviceFlagIdTruncated;

    const UsbMatch match = matchUsbCamera(uniqueId.c_str(), candidates, info);
    if (match == UsbMatch::Exact || match == UsbMatch::Location)
      fillCaptureSizes(prober_->captureSizes(devnode), info);
    out.push_back(std::move(camera));
  }
  return 0;
}

std::string SysfsDeviceEnumerator::findDeviceNode(const std::string& id) {
  std::vector<EnumeratedCamera> cameras;
  if (enumerateCameras(cameras) < 0) return {};
  for (const auto& c : cameras)
    if (id == c.info.id) return c.devnode;
  return {};
}

}  // namespace folica
