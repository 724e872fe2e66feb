#include "record/hw_caps.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace folica {

namespace {

std::string findRenderNode() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 && ::access(entry.path().c_str(), R_OK | W_OK) == 0)
      return entry.path().string();
  }
  return {};
}

}  // namespace

folica_hw_accel_caps HwCapsDetector::makeReport(bool vaapi, const std::string& node) {
  folica_hw_accel_caps caps{};
  if (vaapi) {
    caps.hardware_available = 1;
    caps.hardware_available2 = 1;
    caps.preferred_type = FOLICA_HW_VAAPI;
    caps.max_width = 4096;
    caps.max_height = 2160;
    std::snprintf(caps.name, sizeof(caps.name), "VAAPI (%s)", node.c_str());
  } else {
    caps.preferred_type = FOLICA_HW_NONE;
    std::snprintf(caps.name, sizeof(caps.name), "Software encoding (no hardware encoder)");
  }
  return caps;
}

const folica_hw_accel_caps& HwCapsDetector::caps() {
  // A function-local static makes the one-time fill safe across threads.
  static const folica_hw_accel_caps report = [] {
    const std::string node = findRenderNode();
    const bool vaapi = !node.empty() && avcodec_find_encoder_by_name("h264_vaapi") != nullptr;
    return makeReport(vaapi, node);
  }();
  return report;
}

void HwCapsDetector::detect(folica_hw_accel_caps* out) {
  if (!out) return;
  *out = caps();
}

bool HwCapsDetector::isAvailableIn(const folica_hw_accel_caps& caps, folica_hw_accel_type type) {
  switch (type) {
    case 1:
      return caps.hardware_available != 0 || caps.hardware_available2 != 0;
    case 2:
      // VideoToolbox is a macOS framework.
      return false;
    case 3:
      return avcodec_find_encoder_by_name("h264_nvenc") != nullptr;
    case 4:
      return avcodec_find_encoder_by_name("h264_qsv") != nullptr;
    case 5:
      return avcodec_find_encoder_by_name("h264_amf") != nullptr;
    case 6:
      return avcodec_find_encoder_by_name("h264_vaapi") != nullptr;
    case 7:
      return avcodec_find_encoder_by_name("h264_mf") != nullptr;
    case 8:
      return caps.preferred_type == 8;
    default:
      return true;
  }
}

bool HwCapsDetector::isAvailable(folica_hw_accel_type type) { return isAvailableIn(caps(), type); }

}  // namespace folica
