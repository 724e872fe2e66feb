#pragma once

// One opened camera as the preview manager drives it.

#include <cstdint>
#include <string>
#include <vector>

#include "folica/folica_device.h"
#include "folica/folica_image.h"
#include "folica/folica_property.h"

namespace folica {

class PlatformCamera {
 public:
  virtual ~PlatformCamera() = default;
  virtual bool open(const std::string& id) = 0;
  virtual bool close() = 0;
  virtual bool isRunning() = 0;
  virtual bool startPreview(int width, int height) = 0;
  virtual bool stopPreview() = 0;
  virtual void setFrameCallback(folica_frame_callback callback, void* user) = 0;
  virtual folica_image* captureFrame() = 0;
  virtual std::vector<int32_t> listSupportedProperties() = 0;
  virtual int describeProperty(int id, folica_property_info* info) = 0;
  virtual int getProperty(int id, double* value) = 0;
  virtual int setProperty(int id, double value) = 0;
  virtual int resetProperties() = 0;
  // Mirror bits (1 left-right, 2 top-bottom) and clockwise rotation in
  // degrees, applied from the next frame on.
  virtual int setFlip(int32_t flip) = 0;
  virtual int getFlip(int32_t* flip) = 0;
  virtual int setRotation(int32_t rotation) = 0;
  virtual int getRotation(int32_t* rotation) = 0;
};

// True while the calling thread runs a host frame callback.
bool insideFrameCallback();

}  // namespace folica
