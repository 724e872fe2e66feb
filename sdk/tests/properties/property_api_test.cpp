// The property functions end to end: a camera opened through the flat
// functions, whose UVC controls are the simulated device's.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "device/capture_camera.h"
#include "device/device_manager.h"
#include "device/preview_manager.h"
#include "folica/folica.h"
#include "platform/test_doubles.h"
#include "uvc_support.h"

using folica_test::documentCamera;

namespace {

struct FakeModes : folica::AutoModeDevice {
  std::map<int, std::set<int>> supported;
  std::map<int, int> current;
  bool refuse = false;
  bool isModeSupported(int property, int mode) override { return supported[property].count(mode) > 0; }
  int currentMode(int property) override { return current.count(property) ? current[property] : -1; }
  bool setMode(int property, int mode) override {
    if (refuse) return false;
    current[property] = mode;
    return true;
  }
};

folica_device_info_internal record(const char* id) {
  folica_device_info_internal r{};
  std::strncpy(r.id, id, sizeof r.id - 1);
  std::strncpy(r.name, "Doc Cam", sizeof r.name - 1);
  r.usb_matched = true;
  r.resolution_count = 1;
  r.resolutions[0] = {640, 480};
  return r;
}

class PropertyApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto list = std::make_shared<folica::testing::FakeCameraList>();
    list->set({record("0x14200000046d0825")});
    auto* provider =
        new folica::UsbDeviceProvider([list] { return std::make_unique<folica::testing::FakeDeviceEnumerator>(list); });
    provider->initialize();
    folica::DeviceManager::instance().registerProvider(provider);
    device_ = folica_get_device(0);
    folica::PreviewManager::instance().setCameraFactory([this] {
      auto modes = std::make_unique<FakeModes>();
      modes_ = modes.get();
      modes->supported = modeSupport_;
      modes->current = {{10, 3}, {20, 2}, {30, 2}};
      auto sharedModes = std::shared_ptr<FakeModes>(modes.release());
      return std::make_unique<folica::CaptureCamera>(
          [c = source_](const std::string&) { return std::make_unique<folica::testing::FakeVideoSource>(c); },
          [s = uvc_]() -> std::unique_ptr<folica::UvcTransport> {
            if (!s) return nullptr;
            return std::make_unique<folica::testing::SimulatedUvcDevice>(s);
          },
          [sharedModes](const std::string&) -> std::unique_ptr<folica::AutoModeDevice> {
            struct Forward : folica::AutoModeDevice {
              std::shared_ptr<FakeModes> m;
              bool isModeSupported(int p, int mode) override { return m->isModeSupported(p, mode); }
              int currentMode(int p) override { return m->currentMode(p); }
              bool setMode(int p, int mode) override { return m->setMode(p, mode); }
            };
            auto f = std::make_unique<Forward>();
            f->m = sharedModes;
            return f;
          });
    });
  }
  void TearDown() override {
    folica_close_all_devices();
    folica::PreviewManager::instance().setCameraFactory({});
    folica::DeviceManager::instance().uninitialize();
  }

  folica_device_handle device_ = nullptr;
  std::shared_ptr<folica::testing::FakeSourceControl> source_ = std::make_shared<folica::testing::FakeSourceControl>();
  std::shared_ptr<folica::testing::SimulatedUvcState> uvc_ = documentCamera();
  std::map<int, std::set<int>> modeSupport_ = {{10, {0, 1, 2, 3}}, {20, {0, 2}}, {30, {0, 2}}};
  FakeModes* modes_ = nullptr;
};

}  // namespace

TEST_F(PropertyApiTest, NotOpenGivesMinusSixAndNullPointersMinusOne) {
  ASSERT_NE(device_, nullptr);
  double v;
  folica_property_info info;
  int count = 0;
  folica_flip_mode flip;
  folica_rotation_mode rotation;
  EXPECT_EQ(folica_get_property(device_, 1, &v), -6);
  EXPECT_EQ(folica_set_property(device_, 1, 1), -6);
  EXPECT_EQ(folica_get_property_info(device_, 1, &info), -6);
  EXPECT_EQ(folica_list_properties(device_, nullptr, &count), -6);
  EXPECT_EQ(folica_reset_properties(device_), -6);
  EXPECT_EQ(folica_set_flip(device_, 1), -6);
  EXPECT_EQ(folica_get_rotation(device_, &rotation), -6);
  EXPECT_EQ(uvc_->log.size(), 0u);  // no USB traffic for a camera never opened
  int bogus;
  EXPECT_EQ(folica_get_property(reinterpret_cast<folica_device_handle>(&bogus), 1, &v), -6);
  EXPECT_EQ(folica_get_property(device_, 1, nullptr), -1);
  EXPECT_EQ(folica_get_property_info(device_, 1, nullptr), -1);
  EXPECT_EQ(folica_list_properties(device_, &info, nullptr), -1);
  EXPECT_EQ(folica_get_flip(device_, nullptr), -1);
  EXPECT_EQ(folica_get_rotation(device_, nullptr), -1);
  (void)flip;
}

TEST_F(PropertyApiTest, ListProtocolAndValues) {
  ASSERT_EQ(folica_open_device(device_), 0);
  int count = 0;
  ASSERT_EQ(folica_list_properties(device_, nullptr, &count), 0);
  ASSERT_EQ(count, 14);  // the document camera's controls
  folica_property_info three[3] = {};
  int capacity = 3;
  EXPECT_EQ(folica_list_properties(device_, three, &capacity), -2);
  EXPECT_EQ(capacity, 14);
  EXPECT_EQ(three[0].id, 1);
  EXPECT_EQ(three[2].id, 7);
  int negative = -1;
  EXPECT_EQ(folica_list_properties(device_, three, &negative), -2);
  std::vector<folica_property_info> all(14);
  int n = 14;
  ASSERT_EQ(folica_list_properties(device_, all.data(), &n), 0);
  EXPECT_EQ(all[13].id, 45);

  folica_property_info info;
  std::memset(&info, 0x5A, sizeof info);
  ASSERT_EQ(folica_get_property_info(device_, FOLICA_PROP_BRIGHTNESS, &info), 0);
  EXPECT_EQ(info.min, -64);
  EXPECT_EQ(folica_get_property_info(device_, 43, &info), -100);
  EXPECT_EQ(info.id, 43);

  ASSERT_EQ(folica_set_property(device_, FOLICA_PROP_BRIGHTNESS, -7), 0);
  double v = 0;
  ASSERT_EQ(folica_get_property(device_, FOLICA_PROP_BRIGHTNESS, &v), 0);
  EXPECT_EQ(v, -7);
  EXPECT_EQ(folica_set_property(device_, FOLICA_PROP_BRIGHTNESS, INFINITY), -1);
  EXPECT_EQ(folica_set_property(device_, FOLICA_PROP_BRIGHTNESS, NAN), -1);
  EXPECT_EQ(folica_get_property(device_, 43, &v), -100);
  EXPECT_EQ(folica_reset_properties(device_), 0);
  ASSERT_EQ(folica_get_property(device_, FOLICA_PROP_BRIGHTNESS, &v), 0);
  EXPECT_EQ(v, 0);

  // Flip and rotation are stored as given and survive a preview restart.
  ASSERT_EQ(folica_set_flip(device_, 7), 0);
  ASSERT_EQ(folica_set_rotation(device_, 45), 0);
  folica_flip_mode flip = 0;
  folica_rotation_mode rotation = 0;
  ASSERT_EQ(folica_get_flip(device_, &flip), 0);
  ASSERT_EQ(folica_get_rotation(device_, &rotation), 0);
  EXPECT_EQ(flip, 7);
  EXPECT_EQ(rotation, 45);
  // After closing: -6 again.
  ASSERT_EQ(folica_close_device(device_), 0);
  EXPECT_EQ(folica_get_flip(device_, &flip), -6);
}

TEST_F(PropertyApiTest, WithoutUvcOnlyTheAutomaticModesRemain) {
  uvc_ = nullptr;  // the channel cannot open
  ASSERT_EQ(folica_open_device(device_), 0);
  int count = 0;
  ASSERT_EQ(folica_list_properties(device_, nullptr, &count), 0);
  ASSERT_EQ(count, 3);
  folica_property_info infos[3];
  ASSERT_EQ(folica_list_properties(device_, infos, &count), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(infos[i].id, (i + 1) * 10);
    EXPECT_EQ(infos[i].type, FOLICA_PROPERTY_TOGGLE);
    EXPECT_EQ(infos[i].max, 1);
    EXPECT_EQ(infos[i].default_value, 0);
  }
  double v = 0;
  ASSERT_EQ(folica_get_property(device_, FOLICA_PROP_EXPOSURE_MODE, &v), 0);
  EXPECT_EQ(v, 1);  // custom exposure reads as manual
  ASSERT_EQ(folica_set_property(device_, FOLICA_PROP_EXPOSURE_MODE, 0.9), 0);
  EXPECT_EQ(modes_->current[10], 2);
  ASSERT_EQ(folica_set_property(device_, FOLICA_PROP_EXPOSURE_MODE, -1), 0);
  EXPECT_EQ(modes_->current[10], 3);
  ASSERT_EQ(folica_set_property(device_, FOLICA_PROP_FOCUS_MODE, 1), 0);
  EXPECT_EQ(modes_->current[20], 0);
  EXPECT_EQ(folica_get_property(device_, FOLICA_PROP_BRIGHTNESS, &v), -100);
  modes_->refuse = true;
  EXPECT_EQ(folica_set_property(device_, FOLICA_PROP_FOCUS_MODE, 0), -104);
  modes_->refuse = false;
  EXPECT_EQ(folica_reset_properties(device_), 0);
  EXPECT_EQ(modes_->current[10], 2);
  EXPECT_EQ(modes_->current[20], 2);
}

TEST_F(PropertyApiTest, UvcErrorsOtherThanUnsupportedAreNotMaskedByTheFallback) {
  ASSERT_EQ(folica_open_device(device_), 0);
  uvc_->ct(2).cur = 3;  // meaningless exposure mode byte
  double v = 0;
  EXPECT_EQ(folica_get_property(device_, FOLICA_PROP_EXPOSURE_MODE, &v), -103);
  // A control the UVC device lacks falls back to the capture device.
  uvc_->controls.erase({2, 11});
  uvc_->pu(11).info = 0;  // re-added without GET or SET
  ASSERT_EQ(folica_get_property(device_, FOLICA_PROP_WHITE_BALANCE_MODE, &v), 0);
  EXPECT_EQ(v, 0);  // the fake capture device is in continuous automatic
}
