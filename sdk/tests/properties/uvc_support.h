#pragma once

// A simulated document camera on the UVC seam, with the controls most
// cameras have, for the property tests.

#include <memory>

#include "device/uvc_control.h"
#include "platform/simulated_uvc_device.h"

namespace folica_test {

inline int64_t packPanTilt(int32_t pan, int32_t tilt) {
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(pan)) |
                              (static_cast<uint64_t>(static_cast<uint32_t>(tilt)) << 32));
}

inline std::shared_ptr<folica::testing::SimulatedUvcState> documentCamera() {
  auto s = std::make_shared<folica::testing::SimulatedUvcState>();
  auto range = [](folica::testing::SimulatedUvcControl& c, int size, int64_t min, int64_t max, int64_t def) {
    c.size = size;
    c.min = min;
    c.max = max;
    c.def = def;
    c.cur = def;
    c.res = 1;
  };
  range(s->pu(2), 2, -64, 64, 0);       // brightness
  range(s->pu(3), 2, 0, 100, 50);       // contrast
  range(s->pu(4), 2, 0, 255, 32);       // gain
  range(s->pu(1), 2, 0, 1, 1);          // backlight compensation
  range(s->pu(5), 1, 0, 2, 1);          // power line frequency
  range(s->pu(10), 2, 2800, 6500, 4600); // white balance temperature
  range(s->pu(11), 1, 0, 1, 1);         // white balance, auto
  range(s->ct(2), 1, 0, 0, 2);          // auto-exposure mode
  s->ct(2).res = 1 | 2;                 // manual and automatic
  range(s->ct(4), 4, 1, 10000, 156);    // exposure time
  range(s->ct(8), 1, 0, 1, 1);          // focus, auto
  range(s->ct(6), 2, 0, 250, 0);        // focus
  range(s->ct(11), 2, 100, 500, 100);   // zoom
  auto& pt = s->ct(13);                 // pan and tilt
  pt.size = 8;
  pt.min = packPanTilt(-36000, -18000);
  pt.max = packPanTilt(36000, 18000);
  pt.res = packPanTilt(3600, 3600);
  pt.def = packPanTilt(0, 0);
  pt.cur = packPanTilt(0, 0);
  return s;
}

inline std::unique_ptr<folica::UvcControl> openUvc(const std::shared_ptr<folica::testing::SimulatedUvcState>& s,
                                                   bool expectOpen = true) {
  auto uvc = std::make_unique<folica::UvcControl>(
      [s] { return std::make_unique<folica::testing::SimulatedUvcDevice>(s); });
  const bool opened = uvc->open("0x14200000046d0825");
  if (opened != expectOpen) return nullptr;
  s->log.clear();
  return uvc;
}

}  // namespace folica_test
