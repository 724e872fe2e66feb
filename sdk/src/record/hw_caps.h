#pragma once

// The hardware-acceleration report. It is filled once and tells what this
// machine offers: a VAAPI render node plus FFmpeg's VAAPI encoder count as
// hardware; VideoToolbox never exists on Linux.

#include <string>

#include "folica/folica_record.h"

namespace folica {

class HwCapsDetector {
 public:
  static void detect(folica_hw_accel_caps* out);
  static bool isAvailable(folica_hw_accel_type type);
  // The report for a machine with or without a usable VAAPI node (the
  // node's path names it); used by detect and by the tests.
  static folica_hw_accel_caps makeReport(bool vaapi, const std::string& node);
  static bool isAvailableIn(const folica_hw_accel_caps& caps, folica_hw_accel_type type);

 private:
  static const folica_hw_accel_caps& caps();
};

}  // namespace folica
