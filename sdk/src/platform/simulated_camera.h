#pragma once

// The simulated camera: when FOLICA_SIMULATED_CAMERA names an image file or a
// folder of images, the device list holds one more camera whose frames are
// those images (a folder plays in name order, one second each), scaled to the
// requested size, at 10 frames a second.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/device_records.h"
#include "platform/video_source.h"

namespace folica {

inline constexpr const char* kSimulatedCameraId = "folica-simulated-camera";
inline constexpr const char* kSimulatedCameraName = "Simulated Camera";

// The images the variable names, in play order; empty when it is unset or
// names nothing usable.
std::vector<std::string> simulatedCameraImages();
// The record of the simulated camera, when it is configured.
std::optional<folica_device_info_internal> simulatedCameraRecord();

std::unique_ptr<VideoSource> createSimulatedVideoSource();

}  // namespace folica
