#pragma once

// UVC control requests answered from V4L2 controls: each (entity, selector)
// the library asks for maps to its V4L2 control, values travel as the UVC
// control's bytes, and V4L2's auto-exposure menu maps to the UVC mode bits.
// The control set is a seam so the mapping runs against a fake set in tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uvc_transport.h"

namespace folica {

struct V4l2ControlInfo {
  int32_t minimum = 0;
  int32_t maximum = 0;
  int32_t step = 0;
  int32_t defaultValue = 0;
  bool readOnly = false;
  bool writeOnly = false;
  bool inactive = false;
  bool disabled = false;
  bool menu = false;
  std::vector<int32_t> menuItems;  // indexes QUERYMENU accepts
};

class V4l2ControlSet {
 public:
  virtual ~V4l2ControlSet() = default;
  // 0 on success, else the errno of the request.
  virtual int query(uint32_t id, V4l2ControlInfo* info) = 0;
  virtual int get(uint32_t id, int32_t* value) = 0;
  virtual int set(uint32_t id, int32_t value) = 0;
};

std::unique_ptr<V4l2ControlSet> openV4l2ControlSet(const std::string& devnode);

struct V4l2UvcMapping {
  bool cameraTerminal;
  uint8_t selector;
  uint32_t control;       // V4L2 control id (pan for pan-tilt)
  uint32_t secondControl; // tilt for pan-tilt, else 0
  int size;               // UVC value size in bytes
  enum Kind { Plain, ExposureMode, PanTilt } kind;
};

// The mapping of one UVC control; null for controls V4L2 cannot express.
const V4l2UvcMapping* findV4l2UvcMapping(bool cameraTerminal, uint8_t selector);

// Answers one UVC class request addressed to `entity` (the camera terminal
// or the processing unit id) from the control set.
UvcTransfer answerUvcRequest(V4l2ControlSet& controls, uint8_t cameraTerminalId, uint8_t processingUnitId,
                             uint8_t request, uint16_t wValue, uint16_t wIndex, uint8_t* data, uint16_t wLength);

// The automatic modes of the capture framework over V4L2's auto controls.
class V4l2AutoModes : public AutoModeDevice {
 public:
  explicit V4l2AutoModes(std::unique_ptr<V4l2ControlSet> controls) : controls_(std::move(controls)) {}
  bool isModeSupported(int property, int mode) override;
  int currentMode(int property) override;
  bool setMode(int property, int mode) override;

 private:
  std::unique_ptr<V4l2ControlSet> controls_;
};

}  // namespace folica
