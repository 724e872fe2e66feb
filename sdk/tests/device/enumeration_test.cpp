#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "device/usb_matching.h"
#include "device_test_support.h"
#include "platform/sysfs_enumerator.h"
#include "support/log_capture.h"

using folica::copySanitizedUtf8;
using folica::matchUsbCamera;
using folica::ParsedUvcUniqueId;
using folica::parseStructuredUvcUniqueId;
using folica::UsbCameraCandidate;
using folica::UsbMatch;
namespace fs = std::filesystem;

TEST(UniqueId, StructuredParse) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t location;
    uint16_t vid, pid;
  };
  const Case cases[] = {
      {"0x14200000046d0825", true, 0x14200000, 0x046d, 0x0825},
      {"0X14200000046D0825", true, 0x14200000, 0x046d, 0x0825},
      {"0x1046d0825", true, 0x1, 0x046d, 0x0825},            // 9 digits, padded on the left
      {"0x046d0825", false, 0, 0, 0},                        // 8 digits
      {"0x00000000046d0825", false, 0, 0, 0},                // location 0
      {"0x14200000046d08250", false, 0, 0, 0},               // 17 digits
      {"0x1420000g046d0825", false, 0, 0, 0},
      {"14200000046d0825", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ParsedUvcUniqueId out;
    out.location_id = 77;
    EXPECT_EQ(parseStructuredUvcUniqueId(c.text, &out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out.location_id, c.location) << c.text;
      EXPECT_EQ(out.vendor_id, c.vid) << c.text;
      EXPECT_EQ(out.product_id, c.pid) << c.text;
    } else {
      EXPECT_EQ(out.location_id, 77u) << "left untouched: " << c.text;
    }
  }
  EXPECT_FALSE(parseStructuredUvcUniqueId(nullptr, nullptr));
}

TEST(UniqueId, SanitisedUtf8) {
  struct Case {
    std::string in;
    size_t capacity;
    std::string out;
    bool cut;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", 16, "plain", false},
      {"\xC3\x28", 16, fffd + "(", false},
      {"caf\xC3\xA9", 16, "caf\xC3\xA9", false},
      {"\xE0\x80\x80", 16, fffd + fffd + fffd, false},      // overlong three-byte form
      {"\xED\xA0\x80", 16, fffd + fffd + fffd, false},      // surrogate
      {"\xF4\x90\x80\x80", 32, fffd + fffd + fffd + fffd, false},
      {"\xF0\x9F\x98\x80!", 16, "\xF0\x9F\x98\x80!", false},
      {"ab\xF0\x9F\x98\x80", 6, "ab", true},                // a sequence is never split
      {"\xFF", 3, "", true},                                // replacement does not fit in 2 bytes
      {std::string(300, 'n'), 256, std::string(255, 'n'), true},
  };
  for (const auto& c : cases) {
    std::vector<char> buffer(c.capacity, 'Z');
    EXPECT_EQ(copySanitizedUtf8(buffer.data(), c.capacity, c.in.data(), c.in.size()), c.cut) << c.in;
    EXPECT_EQ(std::string(buffer.data()), c.out) << c.in;
  }
}

TEST(UsbMatching, DecisionsFollowTheScores) {
  auto cand = [](int vid, int pid, uint32_t loc, const char* serial = nullptr, const char* product = nullptr) {
    UsbCameraCandidate c;
    c.vendor_id = vid;
    c.product_id = pid;
    c.location_id = loc;
    if (serial) c.serial = serial;
    if (product) c.product = product;
    return c;
  };
  folica_test::LogCapture log;
  {
    // Exact structured match: 200 + 60 for the id texts + 40 for the product name.
    folica_device_info_internal r = folica_test::camera("", "HD Cam", {}, false, "", "");
    EXPECT_EQ(matchUsbCamera("0x14200000046d0825", {cand(0x1234, 0x1, 0x14100000), cand(0x046d, 0x0825, 0x14200000, nullptr, "HD Cam")}, r),
              UsbMatch::Exact);
    EXPECT_TRUE(r.usb_matched);
    EXPECT_EQ(r.flags & 3, 3);
    EXPECT_EQ(r.match_kind, 1);
    EXPECT_STREQ(r.vid_text, "046D");
    EXPECT_STREQ(r.pid_text, "0825");
    EXPECT_TRUE(log.contains("matched score=300"));
  }
  {
    // Two equal exact candidates: no exact decision; the location match takes the first.
    folica_device_info_internal r = folica_test::camera("", "x", {}, false, "", "");
    EXPECT_EQ(matchUsbCamera("0x14200000046d0825", {cand(0x046d, 0x0825, 0x14200000), cand(0x046d, 0x0825, 0x14200000)}, r),
              UsbMatch::Location);
    EXPECT_TRUE(r.usb_matched);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.match_kind, 0);
  }
  {
    // Eight digits: no structured parse, no location in it: ids guessed, not a device.
    folica_device_info_internal r = folica_test::camera("", "x", {}, false, "", "");
    EXPECT_EQ(matchUsbCamera("0xabcd1234", {cand(0x1111, 0x2222, 0x99000000)}, r), UsbMatch::TentativeId);
    EXPECT_FALSE(r.usb_matched);
    EXPECT_EQ(r.vid, 0xabcd);
    EXPECT_EQ(r.pid, 0x1234);
  }
  {
    // Only the product name agrees: 40 points, a tentative name match.
    folica_device_info_internal r = folica_test::camera("", "Doc Cam", {}, false, "", "");
    EXPECT_EQ(matchUsbCamera("v4l2:video0", {cand(0x1111, 0x2222, 0x1000000, nullptr, "doc cam")}, r),
              UsbMatch::TentativeName);
    EXPECT_FALSE(r.usb_matched);
    EXPECT_EQ(r.vid, 0x1111);
  }
  {
    folica_device_info_internal r = folica_test::camera("", "Other", {}, false, "", "");
    EXPECT_EQ(matchUsbCamera(nullptr, {cand(0x1111, 0x2222, 0x1000000)}, r), UsbMatch::None);
    EXPECT_EQ(r.vid_text[0], '\0');
  }
}

TEST(UsbMatching, CaptureSizesKeepFirst64DistinctThenSort) {
  std::vector<folica_resolution> sizes;
  for (int i = 1; i <= 70; ++i) sizes.push_back({i * 10, 10});
  sizes.insert(sizes.begin() + 1, {10, 10});  // repeated size skipped
  folica_device_info_internal r{};
  folica::fillCaptureSizes(sizes, r);
  ASSERT_EQ(r.resolution_count, 64);
  EXPECT_EQ(r.resolutions[0].width, 640);
  EXPECT_EQ(r.resolutions[63].width, 10);
  folica_device_info_internal same{};
  folica::fillCaptureSizes({{100, 400}, {200, 200}, {400, 100}}, same);
  EXPECT_EQ(same.resolutions[0].width, 400);  // equal areas: wider first
  EXPECT_EQ(same.resolutions[2].width, 100);
}

namespace {

// A /sys tree with one USB camera (capture node video0 and its metadata node
// video1), a second USB device that is no camera, and one non-USB node.
struct SysfsFixture {
  folica_test::TempDir dir;
  std::string sys = dir / "sys";

  void attr(const fs::path& d, const char* name, const std::string& value) {
    fs::create_directories(d);
    folica_test::writeText((d / name).string(), value + "\n");
  }
  void link(const fs::path& target, const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::create_directory_symlink(target, at);
  }

  SysfsFixture() {
    const fs::path devices = fs::path(sys) / "devices/pci0000:00/0000:00:14.0/usb1";
    const fs::path cam = devices / "1-4/1-4.2";
    attr(cam, "idVendor", "046d");
    attr(cam, "idProduct", "0825");
    attr(cam, "busnum", "1");
    attr(cam, "devpath", "4.2");
    attr(cam, "serial", "ABC123");
    attr(cam, "product", "Doc Camera");
    const fs::path iface = cam / "1-4.2:1.0";
    for (int n : {0, 1}) {
      const fs::path node = iface / "video4linux" / ("video" + std::to_string(n));
      attr(node, "name", n == 0 ? "Doc Camera: \xC3\x28 Lens" : "Doc Camera: meta");
      attr(node, "index", std::to_string(n));
      link(iface, node / "device");
      link(node, fs::path(sys) / "class/video4linux" / ("video" + std::to_string(n)));
    }
    const fs::path hub = devices / "1-4";
    attr(hub, "idVendor", "05e3");
    attr(hub, "idProduct", "0610");
    attr(hub, "busnum", "1");
    attr(hub, "devpath", "4");
    link(cam, fs::path(sys) / "bus/usb/devices/1-4.2");
    link(hub, fs::path(sys) / "bus/usb/devices/1-4");
    link(iface, fs::path(sys) / "bus/usb/devices/1-4.2:1.0");
    const fs::path platformNode = fs::path(sys) / "devices/platform/vivid.0/video4linux/video12";
    attr(platformNode, "name", "vivid");
    link(platformNode.parent_path().parent_path(), platformNode / "device");
    link(platformNode, fs::path(sys) / "class/video4linux/video12");
  }
};

class FakeProber : public folica::VideoNodeProber {
 public:
  bool isCaptureNode(const std::string&) override { return true; }
  std::vector<folica_resolution> captureSizes(const std::string& devnode) override {
    asked.push_back(devnode);
    return {{640, 480}, {1920, 1080}, {640, 480}, {1280, 720}};
  }
  std::vector<std::string> asked;
};

}  // namespace

TEST(SysfsEnumeration, FindsTheUsbCameraWithItsStructuredId) {
  SysfsFixture fx;
  auto prober = std::make_unique<FakeProber>();
  FakeProber* probe = prober.get();
  folica::SysfsDeviceEnumerator enumerator(fx.sys, "/dev", std::move(prober));
  std::vector<folica::EnumeratedCamera> cameras;
  ASSERT_EQ(enumerator.enumerateCameras(cameras), 0);
  ASSERT_EQ(cameras.size(), 2u);  // the metadata node is not a camera

  const auto& usb = cameras[0];
  EXPECT_EQ(usb.devnode, "/dev/video0");
  // Bus 1, ports 4 and 2: location 0x01420000.
  EXPECT_STREQ(usb.info.id, "0x01420000046d0825");
  EXPECT_STREQ(usb.info.name, "Doc Camera: \xEF\xBF\xBD( Lens");
  EXPECT_TRUE(usb.info.usb_matched);
  EXPECT_EQ(usb.info.match_kind, 1);
  EXPECT_EQ(usb.info.flags, 3);
  EXPECT_EQ(usb.info.vid, 0x046d);
  EXPECT_STREQ(usb.info.pid_text, "0825");
  ASSERT_EQ(usb.info.resolution_count, 3);
  EXPECT_EQ(usb.info.resolutions[0].width, 1920);
  EXPECT_EQ(usb.info.resolutions[2].width, 640);

  const auto& other = cameras[1];
  EXPECT_STREQ(other.info.id, "v4l2:video12");
  EXPECT_FALSE(other.info.usb_matched);
  EXPECT_EQ(other.info.resolution_count, 0);
  EXPECT_EQ(probe->asked, std::vector<std::string>{"/dev/video0"});  // sizes only for matched cameras

  EXPECT_EQ(enumerator.findDeviceNode("0x01420000046d0825"), "/dev/video0");
  EXPECT_EQ(enumerator.findDeviceNode("0x99"), "");
}

TEST(SysfsEnumeration, LocationIdPacksBusAndPorts) {
  EXPECT_EQ(folica::usbLocationId(1, "4.2"), 0x01420000u);
  EXPECT_EQ(folica::usbLocationId(3, "1"), 0x03100000u);
  EXPECT_EQ(folica::usbLocationId(2, "0"), 0x02000000u);
  EXPECT_EQ(folica::usbLocationId(20, "1.2.3.4.5.6"), 0x14123456u);
}

TEST(SysfsEnumeration, NoVideoClassMeansNoCameras) {
  folica_test::TempDir dir;
  folica::SysfsDeviceEnumerator enumerator(dir.path(), "/dev", std::make_unique<FakeProber>());
  std::vector<folica_device_info_internal> out(3);
  EXPECT_EQ(enumerator.enumerateDevices(out), 0);
  EXPECT_TRUE(out.empty());
}
