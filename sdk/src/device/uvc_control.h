#pragma once

// A camera's UVC controls: the request channel to its VideoControl interface
// (entity ids and control bitmaps from the class-specific descriptors, GET
// and SET requests with failure accounting) and the property layer above it
// (the property table, describe, read, write, reset, the exposure-mode choice
// and the gain-restore model).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folica/folica_property.h"
#include "platform/uvc_transport.h"

namespace folica {

namespace uvc {
inline constexpr uint8_t SET_CUR = 0x01;
inline constexpr uint8_t GET_CUR = 0x81;
inline constexpr uint8_t GET_MIN = 0x82;
inline constexpr uint8_t GET_MAX = 0x83;
inline constexpr uint8_t GET_RES = 0x84;
inline constexpr uint8_t GET_INFO = 0x86;
inline constexpr uint8_t GET_DEF = 0x87;
inline constexpr uint8_t kRequestTypeGet = 0xA1;
inline constexpr uint8_t kRequestTypeSet = 0x21;
// The camera model whose gain is written back after exposure-mode changes.
inline constexpr uint16_t kGainRestoreVendorId = 0x0C45;
inline constexpr uint16_t kGainRestoreProductId = 0x636B;
inline constexpr double kGainRestoreDefault = 16;
}  // namespace uvc

// Camera terminal and processing unit ids of the VideoControl interface
// `interfaceNumber` in one configuration descriptor, by the class-specific
// descriptors that follow the interface; false when neither is named.
bool findVcEntityIds(const std::vector<uint8_t>& configuration, uint8_t interfaceNumber, uint8_t* cameraTerminal,
                     uint8_t* processingUnit);

// True when the unique id names this USB location id ("%08x" or "%x", or the
// location without its trailing zero digits when that is at least 0x100 and
// four hex digits long).
bool uniqueIdNamesLocation(const std::string& lowerUniqueId, uint32_t location);

class UvcControl {
 public:
  using TransportFactory = std::function<std::unique_ptr<UvcTransport>()>;

  explicit UvcControl(TransportFactory factory = {});
  ~UvcControl();
  UvcControl(const UvcControl&) = delete;
  UvcControl& operator=(const UvcControl&) = delete;

  bool open(const std::string& uniqueId);
  void close();
  bool isOpen() const { return open_; }
  bool interfaceClaimed() const { return claimed_; }
  uint64_t failureCount() const { return failures_; }
  uint8_t cameraTerminalId() const { return ctId_; }
  uint8_t processingUnitId() const { return puId_; }
  uint8_t interfaceNumber() const { return interfaceNumber_; }
  uint16_t vendorId() const { return vendorId_; }
  uint16_t productId() const { return productId_; }

  bool sendRequest(uint8_t requestType, uint8_t request, uint8_t selector, uint8_t entity, void* data,
                   uint16_t length);
  bool getInfo(uint8_t selector, uint8_t entity, uint8_t* info);
  bool isControlSupported(uint8_t selector, uint8_t entity, bool requireWrite);
  int getControlValue(uint8_t selector, uint8_t entity, int size, double* value);
  int getControlRange(uint8_t selector, uint8_t entity, int size, double* min, double* max, double* resolution,
                      double* defaultValue);
  int setControlValue(uint8_t selector, uint8_t entity, int size, double value);

  std::vector<int32_t> listSupportedProperties();
  int describeProperty(int id, folica_property_info* info);
  int getProperty(int id, double* value);
  int setProperty(int id, double value);
  int resetProperties();
  int selectExposureMode(bool automatic, uint8_t* mode);
  bool verifyControlWritable(uint8_t selector, uint8_t entity, int size);
  int readModelGain(double* gain);
  int restoreModelGain(bool useDefault);
  bool hasModelGainDefault() const;
  static bool isPracticalRange(int id, double min, double max, double step);

 private:
  bool openVcInterface();
  bool parseEntityIdsFromVcInterface();
  bool parseEntityIds();
  void parseVcEntityDescriptor(const uint8_t* data, size_t length);
  bool isSigned(uint8_t selector, uint8_t entity, int size) const;
  double decode(const uint8_t* bytes, uint8_t selector, uint8_t entity, int size) const;
  int readPanTiltHalf(uint8_t request, bool tilt, double* value, bool unsignedValue = false);
  void resetState();

  TransportFactory factory_;
  std::unique_ptr<UvcTransport> transport_;
  uint16_t vendorId_ = 0;
  uint16_t productId_ = 0;
  uint8_t interfaceNumber_ = 0;
  uint8_t ctId_ = 0;
  uint8_t puId_ = 0;
  std::vector<uint8_t> ctControls_;
  std::vector<uint8_t> puControls_;
  bool open_ = false;
  bool claimed_ = false;
  uint64_t failures_ = 0;
};

}  // namespace folica
