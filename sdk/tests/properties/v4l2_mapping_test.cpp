#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <map>

#include "device/uvc_control.h"
#include "platform/v4l2_controls.h"

using folica::UvcTransfer;
using folica::V4l2ControlInfo;
namespace uvc = folica::uvc;

namespace {

class FakeControls : public folica::V4l2ControlSet {
 public:
  struct Control {
    V4l2ControlInfo info;
    int32_t value = 0;
    int setError = 0;
  };
  std::map<uint32_t, Control> controls;

  Control& add(uint32_t id, int32_t min, int32_t max, int32_t step, int32_t def) {
    Control& c = controls[id];
    c.info.minimum = min;
    c.info.maximum = max;
    c.info.step = step;
    c.info.defaultValue = def;
    c.value = def;
    return c;
  }
  int query(uint32_t id, V4l2ControlInfo* info) override {
    auto it = controls.find(id);
    if (it == controls.end()) return EINVAL;
    *info = it->second.info;
    return 0;
  }
  int get(uint32_t id, int32_t* value) override {
    auto it = controls.find(id);
    if (it == controls.end()) return EINVAL;
    *value = it->second.value;
    return 0;
  }
  int set(uint32_t id, int32_t value) override {
    auto it = controls.find(id);
    if (it == controls.end()) return EINVAL;
    if (it->second.setError) return it->second.setError;
    if (value < it->second.info.minimum || value > it->second.info.maximum) return ERANGE;
    it->second.value = value;
    return 0;
  }
};

constexpr uint8_t kCt = 1, kPu = 2;

UvcTransfer ask(FakeControls& f, uint8_t request, uint8_t entity, uint8_t selector, std::vector<uint8_t>& data) {
  return folica::answerUvcRequest(f, kCt, kPu, request, static_cast<uint16_t>(selector << 8),
                                  static_cast<uint16_t>(entity << 8), data.data(), static_cast<uint16_t>(data.size()));
}

}  // namespace

TEST(V4l2Mapping, EveryUvcControlHasItsV4l2Control) {
  struct Row {
    bool ct;
    uint8_t selector;
    uint32_t cid;
    int size;
  };
  const Row table[] = {
      {false, 1, V4L2_CID_BACKLIGHT_COMPENSATION, 2}, {false, 2, V4L2_CID_BRIGHTNESS, 2},
      {false, 3, V4L2_CID_CONTRAST, 2},               {false, 4, V4L2_CID_GAIN, 2},
      {false, 5, V4L2_CID_POWER_LINE_FREQUENCY, 1},   {false, 6, V4L2_CID_HUE, 2},
      {false, 7, V4L2_CID_SATURATION, 2},             {false, 8, V4L2_CID_SHARPNESS, 2},
      {false, 9, V4L2_CID_GAMMA, 2},                  {false, 10, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2},
      {false, 11, V4L2_CID_AUTO_WHITE_BALANCE, 1},    {true, 2, V4L2_CID_EXPOSURE_AUTO, 1},
      {true, 4, V4L2_CID_EXPOSURE_ABSOLUTE, 4},       {true, 6, V4L2_CID_FOCUS_ABSOLUTE, 2},
      {true, 8, V4L2_CID_FOCUS_AUTO, 1},              {true, 11, V4L2_CID_ZOOM_ABSOLUTE, 2},
      {true, 13, V4L2_CID_PAN_ABSOLUTE, 8},
  };
  for (const auto& r : table) {
    const auto* m = folica::findV4l2UvcMapping(r.ct, r.selector);
    ASSERT_NE(m, nullptr) << int(r.selector);
    EXPECT_EQ(m->control, r.cid) << int(r.selector);
    EXPECT_EQ(m->size, r.size) << int(r.selector);
  }
  EXPECT_EQ(folica::findV4l2UvcMapping(true, 15), nullptr);  // roll: nothing in V4L2
}

TEST(V4l2Mapping, RangesValuesAndInfoTravelAsUvcBytes) {
  FakeControls f;
  f.add(V4L2_CID_BRIGHTNESS, -64, 64, 1, 0).value = -1;
  f.add(V4L2_CID_EXPOSURE_ABSOLUTE, 3, 2047, 1, 250).info.inactive = true;
  f.add(V4L2_CID_CONTRAST, 0, 100, 1, 50).info.readOnly = true;
  struct Case {
    uint8_t request, entity, selector;
    size_t length;
    UvcTransfer::Result result;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {uvc::GET_MIN, kPu, 2, 2, UvcTransfer::Ok, {0xC0, 0xFF}},
      {uvc::GET_MAX, kPu, 2, 2, UvcTransfer::Ok, {0x40, 0x00}},
      {uvc::GET_CUR, kPu, 2, 2, UvcTransfer::Ok, {0xFF, 0xFF}},
      {uvc::GET_INFO, kPu, 2, 1, UvcTransfer::Ok, {0x03}},
      {uvc::GET_INFO, kPu, 3, 1, UvcTransfer::Ok, {0x01}},        // read-only: no SET bit
      {uvc::GET_INFO, kCt, 4, 1, UvcTransfer::Ok, {0x07}},        // inactive under automatic exposure
      {uvc::GET_DEF, kCt, 4, 4, UvcTransfer::Ok, {0xFA, 0, 0, 0}},
      {uvc::GET_CUR, kPu, 2, 4, UvcTransfer::Stalled, {}},        // wrong length
      {uvc::GET_INFO, kPu, 9, 1, UvcTransfer::Unsupported, {}},   // gamma absent
      {uvc::GET_INFO, kCt, 15, 1, UvcTransfer::Unsupported, {}},  // roll
      {uvc::GET_INFO, 7, 2, 1, UvcTransfer::Unsupported, {}},     // unknown entity
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data(c.length, 0xAA);
    const UvcTransfer t = ask(f, c.request, c.entity, c.selector, data);
    EXPECT_EQ(t.result, c.result) << int(c.request) << "/" << int(c.selector);
    if (c.result == UvcTransfer::Ok) {
      EXPECT_EQ(t.transferred, static_cast<int>(c.length));
      EXPECT_EQ(data, c.bytes) << int(c.request) << "/" << int(c.selector);
    }
  }
  // SET_CUR: signed bytes for a control whose range goes below zero; the
  // driver's refusal is a stall.
  std::vector<uint8_t> minusTwo = {0xFE, 0xFF};
  EXPECT_EQ(ask(f, uvc::SET_CUR, kPu, 2, minusTwo).result, UvcTransfer::Ok);
  EXPECT_EQ(f.controls[V4L2_CID_BRIGHTNESS].value, -2);
  std::vector<uint8_t> tooBig = {0x00, 0x10};
  EXPECT_EQ(ask(f, uvc::SET_CUR, kPu, 2, tooBig).result, UvcTransfer::Stalled);
}

TEST(V4l2Mapping, ExposureMenuAndPanTilt) {
  FakeControls f;
  auto& ae = f.add(V4L2_CID_EXPOSURE_AUTO, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY);
  ae.info.menu = true;
  ae.info.menuItems = {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY};
  std::vector<uint8_t> one(1);
  ASSERT_EQ(ask(f, uvc::GET_RES, kCt, 2, one).result, UvcTransfer::Ok);
  EXPECT_EQ(one[0], 1 | 8);
  ASSERT_EQ(ask(f, uvc::GET_DEF, kCt, 2, one).result, UvcTransfer::Ok);
  EXPECT_EQ(one[0], 8);
  one[0] = 1;
  ASSERT_EQ(ask(f, uvc::SET_CUR, kCt, 2, one).result, UvcTransfer::Ok);
  EXPECT_EQ(f.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_MANUAL);
  one[0] = 3;  // not a single mode bit
  EXPECT_EQ(ask(f, uvc::SET_CUR, kCt, 2, one).result, UvcTransfer::Stalled);
  EXPECT_EQ(ask(f, uvc::GET_MIN, kCt, 2, one).result, UvcTransfer::Stalled);

  f.add(V4L2_CID_PAN_ABSOLUTE, -36000, 36000, 3600, 0).value = -100;
  f.add(V4L2_CID_TILT_ABSOLUTE, -18000, 18000, 3600, 0).value = 7200;
  std::vector<uint8_t> eight(8);
  ASSERT_EQ(ask(f, uvc::GET_CUR, kCt, 13, eight).result, UvcTransfer::Ok);
  EXPECT_EQ(eight, (std::vector<uint8_t>{0x9C, 0xFF, 0xFF, 0xFF, 0x20, 0x1C, 0, 0}));
  ASSERT_EQ(ask(f, uvc::GET_MIN, kCt, 13, eight).result, UvcTransfer::Ok);
  EXPECT_EQ(eight, (std::vector<uint8_t>{0x60, 0x73, 0xFF, 0xFF, 0xB0, 0xB9, 0xFF, 0xFF}));
  eight = {0x10, 0x0E, 0, 0, 0xF0, 0xF1, 0xFF, 0xFF};  // pan 3600, tilt -3600
  ASSERT_EQ(ask(f, uvc::SET_CUR, kCt, 13, eight).result, UvcTransfer::Ok);
  EXPECT_EQ(f.controls[V4L2_CID_PAN_ABSOLUTE].value, 3600);
  EXPECT_EQ(f.controls[V4L2_CID_TILT_ABSOLUTE].value, -3600);
}

TEST(V4l2Mapping, AutomaticModesOverTheAutoControls) {
  auto controls = std::make_unique<FakeControls>();
  FakeControls& f = *controls;
  auto& ae = f.add(V4L2_CID_EXPOSURE_AUTO, 0, 3, 1, V4L2_EXPOSURE_MANUAL);
  ae.info.menu = true;
  ae.info.menuItems = {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY};
  f.add(V4L2_CID_FOCUS_AUTO, 0, 1, 1, 1);
  folica::V4l2AutoModes modes(std::move(controls));
  EXPECT_TRUE(modes.isModeSupported(10, 2));
  EXPECT_TRUE(modes.isModeSupported(10, 3));
  EXPECT_FALSE(modes.isModeSupported(10, 1));
  EXPECT_EQ(modes.currentMode(10), 3);
  ASSERT_TRUE(modes.setMode(10, 2));
  EXPECT_EQ(f.controls[V4L2_CID_EXPOSURE_AUTO].value, V4L2_EXPOSURE_APERTURE_PRIORITY);  // no plain automatic
  EXPECT_EQ(modes.currentMode(10), 2);
  EXPECT_EQ(modes.currentMode(20), 2);
  ASSERT_TRUE(modes.setMode(20, 0));
  EXPECT_EQ(f.controls[V4L2_CID_FOCUS_AUTO].value, 0);
  EXPECT_FALSE(modes.isModeSupported(30, 2));  // no white-balance control
  EXPECT_EQ(modes.currentMode(30), -1);
  f.controls[V4L2_CID_FOCUS_AUTO].setError = EBUSY;
  EXPECT_FALSE(modes.setMode(20, 2));
}
