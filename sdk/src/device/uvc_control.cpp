/*
 * Reads, describes, writes and resets camera properties by turning property ids into USB Video
 * Class control requests sent through a replaceable transport. Two tables map an id to a selector
 * on the camera terminal or the processing unit, whose entity ids open() takes from the
 * configuration descriptors. The property calls refuse to work until open() has succeeded, and
 * their device traffic passes through sendRequest, which also counts failed transfers for
 * resetProperties. Values travel as doubles in the interface and as little-endian integers on the
 * wire. One vendor/product pair gets extra handling that rewrites its gain after opening, after
 * exposure mode changes and at reset.
 */
#include "device/uvc_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "common/log.h"
#include "device/profile_manager.h"
#include "folica/folica_core.h"

namespace folica {

namespace {

constexpr const char* kTag = "device";

// The value is used as a truth test on table rows: nonzero selects ctId_, zero selects puId_.
// Changing the numbering would swap the entity of each row.
enum Entity : uint8_t { kProcessingUnit = 0, kCameraTerminal = 1 };

// One value property: where its control lives, how it is presented and how many bytes a transfer
// moves. Pan and tilt are the exception on size: each is a 4-byte half of one shared 8-byte
// control, so they are read and written through their own path.
struct PropRow {
  int32_t id;
  uint8_t selector;
  uint8_t cameraTerminal;
  int32_t type;
  int32_t size;
};

constexpr PropRow kUvcProps[] = {
    {FOLICA_PROP_BRIGHTNESS, 2, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_CONTRAST, 3, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_SATURATION, 7, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_SHARPNESS, 8, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_HUE, 6, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_GAMMA, 9, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_GAIN, 4, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_WHITE_BALANCE_TEMPERATURE, 10, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_BACKLIGHT_COMPENSATION, 1, kProcessingUnit, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_POWER_LINE_FREQUENCY, 5, kProcessingUnit, FOLICA_PROPERTY_MENU, 1},
    {FOLICA_PROP_EXPOSURE_TIME, 4, kCameraTerminal, FOLICA_PROPERTY_RANGE, 4},
    {FOLICA_PROP_FOCUS_DISTANCE, 6, kCameraTerminal, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_ZOOM, 11, kCameraTerminal, FOLICA_PROPERTY_RANGE, 2},
    {FOLICA_PROP_PAN, 13, kCameraTerminal, FOLICA_PROPERTY_RANGE, 4},
    {FOLICA_PROP_TILT, 13, kCameraTerminal, FOLICA_PROPERTY_RANGE, 4},
    {FOLICA_PROP_ROLL, 15, kCameraTerminal, FOLICA_PROPERTY_RANGE, 2},
};

// One automatic/manual switch. governs names the value property that the automatic mode drives;
// resetProperties leaves that property alone when the switch is writable.
struct ModeRow {
  int32_t id;
  uint8_t cameraTerminal;
  uint8_t selector;
  int32_t governs;
};
constexpr ModeRow kModeProps[] = {
    {FOLICA_PROP_EXPOSURE_MODE, kCameraTerminal, 2, FOLICA_PROP_EXPOSURE_TIME},
    {FOLICA_PROP_FOCUS_MODE, kCameraTerminal, 8, FOLICA_PROP_FOCUS_DISTANCE},
    {FOLICA_PROP_WHITE_BALANCE_MODE, kProcessingUnit, 11, FOLICA_PROP_WHITE_BALANCE_TEMPERATURE},
};

// Exposure modes are single bits, so the same constants serve both as the current mode and as
// masks on the bitmap of supported modes.
constexpr uint8_t kAeManual = 1, kAeAuto = 2, kAeShutter = 4, kAeAperture = 8;

const PropRow* findRow(int id) {
  for (const auto& r : kUvcProps)
    if (r.id == id) return &r;
  return nullptr;
}

const ModeRow* findMode(int id) {
  for (const auto& r : kModeProps)
    if (r.id == id) return &r;
  return nullptr;
}

// Builds the number from the highest byte down, so the least significant byte comes first in the
// buffer: {0x34, 0x12} gives 0x1234. Bytes beyond size stay zero in the result, so no sign
// extension happens here; decode() does that.
uint64_t readLe(const uint8_t* b, int size) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

void writeLe(uint8_t* b, int size, uint64_t v) {
  for (int i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Values outside the 64-bit range are clamped before truncation toward zero.
int64_t toInt64(double v) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it is
  // handled first.
  if (std::isnan(v)) return 0;
  // The constant is 2^63 as a double, one more than the largest int64_t, so >= is needed: casting
  // 2^63 itself would be undefined.
  if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

int32_t toInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// v & (v - 1) clears the lowest set bit, so nothing remains when only one was set: 4 & 3 is 0,
// while 6 & 5 is 4. Zero is excluded separately.
bool singleBit(uint8_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

// Tells whether a unique id contains a USB location in hexadecimal. The text must already be lower
// case, because %x prints lower-case digits. A zero location means unknown and matches nothing.
bool uniqueIdNamesLocation(const std::string& lowerUniqueId, uint32_t location) {
  if (location == 0) return false;
  char text[16];
  std::snprintf(text, sizeof text, "%08x", location);
  if (lowerUniqueId.find(text) != std::string::npos) return true;
  std::snprintf(text, sizeof text, "%x", location);
  if (lowerUniqueId.find(text) != std::string::npos) return true;
  // Last attempt without the trailing zero digits: 0x14230000 becomes "1423". At least four digits
  // must remain, so 0x14200000, which shrinks to "142", is not tried in this form; so short a text
  // could turn up in an unrelated id by chance.
  uint32_t trimmed = location;
  while (trimmed != 0 && (trimmed & 0xF) == 0) trimmed >>= 4;
  std::snprintf(text, sizeof text, "%x", trimmed);
  return trimmed >= 0x100 && std::strlen(text) >= 4 && lowerUniqueId.find(text) != std::string::npos;
}

// Walks the raw descriptors and reports the entity ids found under the given VideoControl
// interface. Either output pointer may be null, and an id that was not found is written as 0. If
// several descriptors qualify, the last one wins.
bool findVcEntityIds(const std::vector<uint8_t>& configuration, uint8_t interfaceNumber, uint8_t* cameraTerminal,
                     uint8_t* processingUnit) {
  uint8_t ct = 0, pu = 0;
  bool inside = false;
  size_t offset = 0;
  while (offset + 2 <= configuration.size()) {
    const uint8_t len = configuration[offset];
    // A length below 2 could stall the walk or hide the type byte, and one running past the end
    // would read outside the buffer, so the walk stops there and keeps what it has found.
    if (len < 2 || offset + len > configuration.size()) break;
    const uint8_t* d = configuration.data() + offset;
    // Each interface descriptor switches the state anew, so class-specific descriptors of a
    // following streaming interface are not taken for control entities.
    if (d[1] == 4) inside = len > 8 && d[2] == interfaceNumber && d[5] == 14 && d[6] == 1;
    if (inside && d[1] == 0x24 && len > 2) {
      // An input terminal whose little-endian type is 0x0201, a camera. Byte 14 gives the size of
      // the control bitmap, which must fit in the bytes after it.
      if (d[2] == 0x02 && len > 14 && d[4] == 0x01 && d[5] == 0x02 && d[14] <= len - 15) ct = d[3];
      if (d[2] == 0x05 && len > 8 && d[7] <= len - 9) pu = d[3];
    }
    offset += len;
  }
  if (cameraTerminal) *cameraTerminal = ct;
  if (processingUnit) *processingUnit = pu;
  return ct != 0 || pu != 0;
}

// An empty factory falls back to the V4L2 transport; passing another one lets the class run on a
// different backend.
UvcControl::UvcControl(TransportFactory factory) : factory_(std::move(factory)) {
  if (!factory_) factory_ = &createV4l2UvcTransport;
}

UvcControl::~UvcControl() { close(); }

// Returns to the closed state and may be called repeatedly or on a half-opened object; open() uses
// it on its failure paths. The transport is closed before it is released. failures_ is left
// running, since resetProperties only looks at how much it grows.
void UvcControl::resetState() {
  if (transport_) transport_->close();
  transport_.reset();
  vendorId_ = productId_ = 0;
  interfaceNumber_ = ctId_ = puId_ = 0;
  ctControls_.clear();
  puControls_.clear();
  open_ = false;
  claimed_ = false;
}

void UvcControl::close() { resetState(); }

// Drops any earlier device first, then finds the device, opens its VideoControl interface and
// reads the entity ids. Each later step depends on the one before, and a failure undoes
// everything, so no partly opened state remains.
bool UvcControl::open(const std::string& uniqueId) {
  resetState();
  if (uniqueId.empty()) return false;
  transport_ = factory_ ? factory_() : nullptr;
  if (!transport_ || !transport_->findDevice(uniqueId)) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] USB device not found for uniqueId=%s", uniqueId.c_str());
    resetState();
    return false;
  }
  vendorId_ = transport_->vendorId();
  productId_ = transport_->productId();
  if (!openVcInterface()) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] VC interface open failed");
    resetState();
    return false;
  }
  // The bounded parse of the interface's own descriptors goes first; the scan over all
  // configurations runs only when that yields no entity id.
  if (!parseEntityIdsFromVcInterface() && !parseEntityIds()) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] entity id parse failed; UVC controls unavailable");
    resetState();
    return false;
  }
  // Must be set before the gain restore, because describeProperty and getProperty return
  // FOLICA_ERR_DEVICE_NOT_OPEN without it. A failed restore is only logged, and the device stays
  // open.
  open_ = true;
  const int restored = restoreModelGain(false);
  if (restored != 0)
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] initial model gain restore failed result=%d", restored);
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[UvcControl] opened CT=%u PU=%u intf=%u", ctId_, puId_, interfaceNumber_);
  return true;
}

bool UvcControl::openVcInterface() {
  // The first VideoControl interface (class 14, subclass 1) of the first
  // configuration.
  const std::vector<uint8_t> config = transport_->configurationDescriptor(0);
  bool found = false;
  for (size_t offset = 0; offset + 2 <= config.size();) {
    const uint8_t len = config[offset];
    if (len < 2 || offset + len > config.size()) break;
    const uint8_t* d = config.data() + offset;
    if (d[1] == 4 && len > 8 && d[5] == 14 && d[6] == 1) {
      interfaceNumber_ = d[2];
      found = true;
      break;
    }
    offset += len;
  }
  if (!found) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] no UVC VC interface found");
    return false;
  }
  uint32_t code = 0;
  // Shared counts as success too: the interface number is known and requests can be tried while
  // the system driver holds the interface. claimed_ records the difference.
  switch (transport_->openInterface(interfaceNumber_, &code)) {
    case UvcTransport::InterfaceOpen::Claimed:
      claimed_ = true;
      return true;
    case UvcTransport::InterfaceOpen::Shared:
      folica_log_emit(FOLICA_LOG_INFO, kTag, "[UvcControl] VC interface shared with system driver");
      claimed_ = false;
      return true;
    case UvcTransport::InterfaceOpen::Failed:
      break;
  }
  folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] interface open failed: 0x%08x", code);
  return false;
}

// Stores the id and control bitmap of a camera terminal or processing unit and ignores other
// descriptors. The length given must equal the descriptor's own length byte, and the bitmap is
// copied only if it fits: for a processing unit of length 11, d[7] may be at most 2.
void UvcControl::parseVcEntityDescriptor(const uint8_t* d, size_t length) {
  if (!d || length <= 2 || d[0] != length || d[1] != 0x24) return;
  if (d[2] == 0x02 && length > 14 && d[4] == 0x01 && d[5] == 0x02 && d[14] <= length - 15) {
    ctId_ = d[3];
    ctControls_.assign(d + 15, d + 15 + d[14]);
  } else if (d[2] == 0x05 && length > 8 && d[7] <= length - 9) {
    puId_ = d[3];
    puControls_.assign(d + 8, d + 8 + d[7]);
  }
}

// Needs interfaceNumber_ from openVcInterface. The first associated descriptor must be the
// VideoControl header, whose total length limits how many of the following descriptors are read.
bool UvcControl::parseEntityIdsFromVcInterface() {
  // The class-specific descriptors that belong to the VideoControl interface:
  // those between its interface descriptor and the next interface descriptor.
  const std::vector<uint8_t> config = transport_->configurationDescriptor(0);
  std::vector<std::pair<size_t, uint8_t>> associated;
  bool inside = false;
  for (size_t offset = 0; offset + 2 <= config.size();) {
    const uint8_t len = config[offset];
    if (len < 2 || offset + len > config.size()) break;
    const uint8_t* d = config.data() + offset;
    if (d[1] == 4) inside = len > 8 && d[2] == interfaceNumber_ && d[5] == 14 && d[6] == 1;
    else if (inside && d[1] == 0x24) associated.emplace_back(offset, len);
    offset += len;
  }
  if (associated.empty()) return false;
  const uint8_t* header = config.data() + associated[0].first;
  const uint8_t headerLength = associated[0].second;
  if (headerLength <= 11 || header[2] != 0x01) return false;
  const size_t totalLength = header[5] | (header[6] << 8);
  if (totalLength < headerLength) return false;
  size_t total = headerLength;
  // total starts with the header, which is why the loop begins at 1. With a 13-byte header and a
  // declared total of 42, an 18-byte and an 11-byte descriptor are parsed and the loop ends at 42.
  // A descriptor crossing the declared end stops it.
  for (size_t i = 1; i < associated.size() && total < totalLength; ++i) {
    const uint8_t len = associated[i].second;
    if (len < 3 || total + len > totalLength) break;
    parseVcEntityDescriptor(config.data() + associated[i].first, len);
    total += len;
  }
  return ctId_ != 0 || puId_ != 0;
}

// Fallback that tries each configuration in turn, without needing a header descriptor, and stops
// at the first one that yields an entity id.
bool UvcControl::parseEntityIds() {
  const int count = transport_->configurationCount();
  if (count <= 0) return false;
  for (int index = 0; index < count; ++index) {
    const std::vector<uint8_t> config = transport_->configurationDescriptor(index);
    if (config.size() < 4) continue;
    // Cleared for each configuration, so an id or bitmap from one cannot be combined with those of
    // another.
    ctId_ = puId_ = 0;
    ctControls_.clear();
    puControls_.clear();
    // The declared total is capped at the bytes really received, which keeps the walk inside the
    // buffer.
    const size_t totalLength = std::min<size_t>(config[2] | (config[3] << 8), config.size());
    if (config[0] <= 8 || totalLength < config[0]) continue;
    bool inside = false;
    size_t offset = 0;
    while (offset + 1 < totalLength) {
      const uint8_t len = config[offset];
      if (len <= 1 || offset + len > totalLength) break;
      const uint8_t* d = config.data() + offset;
      if (d[1] == 4)
        inside = len > 8 && d[2] == interfaceNumber_ && d[5] == 14 && d[6] == 1;
      else if (d[1] == 0x24 && len > 2 && inside)
        parseVcEntityDescriptor(d, len);
      offset += len;
    }
    if (ctId_ != 0 || puId_ != 0) return true;
  }
  return false;
}

// Class requests carry the selector in the high byte of wValue, and the entity id and interface
// number in the high and low bytes of wIndex: selector 4 on entity 2 of interface 0 gives 0x0400
// and 0x0200. Succeeds only if exactly length bytes moved.
bool UvcControl::sendRequest(uint8_t requestType, uint8_t request, uint8_t selector, uint8_t entity, void* data,
                             uint16_t length) {
  if (!transport_) return false;
  const UvcTransfer t = transport_->controlRequest(
      requestType, request, static_cast<uint16_t>(selector << 8), static_cast<uint16_t>((entity << 8) | interfaceNumber_),
      static_cast<uint8_t*>(data), length);
  if (t.result == UvcTransfer::Ok) {
    if (t.transferred == length) return true;
    ++failures_;  // a short (or long) transfer: counted, not logged
    return false;
  }
  // Results other than Ok and Failed are logged but not counted, so they do not by themselves turn
  // a reset into a failure.
  if (t.result == UvcTransfer::Failed) ++failures_;
  folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] request failed entity=%u selector=%u request=0x%x result=0x%x",
                  entity, selector, request, t.code);
  return false;
}

bool UvcControl::getInfo(uint8_t selector, uint8_t entity, uint8_t* info) {
  if (!info) return false;
  return sendRequest(uvc::kRequestTypeGet, uvc::GET_INFO, selector, entity, info, 1);
}

// Asks the device through GET_INFO, where bit 0 means readable and bit 1 writable. Readability is
// required even for writers. Callers rule out entity 0 beforehand.
bool UvcControl::isControlSupported(uint8_t selector, uint8_t entity, bool requireWrite) {
  // Zoom, pan/tilt and roll are checked against the terminal's control bitmap first, which saves a
  // request when the bit is clear. Zoom is bit 9, so byte 1, mask 0x02. An empty bitmap says
  // nothing, and the device is asked directly.
  if (entity == ctId_ && (selector == 11 || selector == 13 || selector == 15) && !ctControls_.empty()) {
    const int bit = selector == 11 ? 9 : selector == 13 ? 11 : 13;
    const size_t byte = static_cast<size_t>(bit / 8);
    if (byte >= ctControls_.size() || !(ctControls_[byte] & (1u << (bit % 8)))) return false;
  }
  uint8_t info = 0;
  if (!getInfo(selector, entity, &info) || !(info & 1)) return false;
  return (info & 2) || !requireWrite;
}

// Signed controls are pan/tilt and roll on the camera terminal, brightness and hue on the
// processing unit. Sizes above 7 are treated as unsigned, which also keeps decode() from shifting
// a 64-bit value by 64.
bool UvcControl::isSigned(uint8_t selector, uint8_t entity, int size) const {
  if (size > 7) return false;
  if (entity == ctId_) return selector == 13 || selector == 15;
  return selector == 2 || selector == 6;
}

double UvcControl::decode(const uint8_t* bytes, uint8_t selector, uint8_t entity, int size) const {
  const uint64_t raw = readLe(bytes, size);
  // Sign extension by hand: two bytes reading 0xFFF6 are 65526, the top bit is set, and 65526 -
  // 65536 gives -10.
  if (isSigned(selector, entity, size) && (raw >> (8 * size - 1)) & 1)
    return static_cast<double>(static_cast<int64_t>(raw) - (int64_t{1} << (8 * size)));
  return static_cast<double>(raw);
}

int UvcControl::getControlValue(uint8_t selector, uint8_t entity, int size, double* value) {
  if (!value) return FOLICA_ERR_INVALID_ARGUMENT;
  if (size < 1 || size > 8) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  uint8_t buffer[8] = {};
  if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_CUR, selector, entity, buffer, static_cast<uint16_t>(size)))
    return FOLICA_ERR_PROPERTY_READ_FAILED;
  *value = decode(buffer, selector, entity, size);
  return 0;
}

// Minimum, maximum and default must be readable, or the property counts as unsupported. On failure
// some outputs may already have been written.
int UvcControl::getControlRange(uint8_t selector, uint8_t entity, int size, double* min, double* max,
                                double* resolution, double* defaultValue) {
  if (!min || !max || !resolution || !defaultValue) return FOLICA_ERR_INVALID_ARGUMENT;
  if (size < 1 || size > 8) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  const auto len = static_cast<uint16_t>(size);
  uint8_t b[8] = {};
  if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_MIN, selector, entity, b, len)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  *min = decode(b, selector, entity, size);
  std::memset(b, 0, sizeof b);
  if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_MAX, selector, entity, b, len)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  *max = decode(b, selector, entity, size);
  std::memset(b, 0, sizeof b);
  // The step is optional: a failed request or a step of 0 becomes 1, so later checks and clients
  // get a positive step. It is read as unsigned even for signed controls.
  const bool res = sendRequest(uvc::kRequestTypeGet, uvc::GET_RES, selector, entity, b, len);
  const uint64_t r = res ? readLe(b, size) : 0;
  *resolution = r == 0 ? 1.0 : static_cast<double>(r);
  std::memset(b, 0, sizeof b);
  if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_DEF, selector, entity, b, len)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  *defaultValue = decode(b, selector, entity, size);
  return 0;
}

int UvcControl::setControlValue(uint8_t selector, uint8_t entity, int size, double value) {
  if (size < 1 || size > 8) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  if (!std::isfinite(value)) return FOLICA_ERR_INVALID_ARGUMENT;
  uint8_t b[8] = {};
  // Going through int64_t keeps negative values in two's complement, so -10 in two bytes is sent
  // as F6 FF. Fractions are cut toward zero.
  writeLe(b, size, static_cast<uint64_t>(toInt64(value)));
  if (!sendRequest(uvc::kRequestTypeSet, uvc::SET_CUR, selector, entity, b, static_cast<uint16_t>(size)))
    return FOLICA_ERR_PROPERTY_WRITE_FAILED;
  return 0;
}

// Filters out ranges that are empty, have no positive step or are implausibly wide. The negated
// comparisons also reject NaN.
bool UvcControl::isPracticalRange(int id, double min, double max, double step) {
  if (!(min < max) || !(step > 0)) return false;
  const double span = max - min;
  if (id == FOLICA_PROP_PAN || id == FOLICA_PROP_TILT || id == FOLICA_PROP_ROLL)
    return span <= 360000 && std::fabs(min) <= 360000 && std::fabs(max) <= 360000;
  if (id == FOLICA_PROP_ZOOM) return span <= 10000;
  return span <= 2000000;
}

bool UvcControl::hasModelGainDefault() const {
  return vendorId_ == uvc::kGainRestoreVendorId && productId_ == uvc::kGainRestoreProductId;
}

// Reads one half of the shared 8-byte control: pan in bytes 0 to 3, tilt in bytes 4 to 7. Returns
// -1 on failure, which callers turn into a property error. The step is read as unsigned, positions
// and limits as signed.
int UvcControl::readPanTiltHalf(uint8_t request, bool tilt, double* value, bool unsignedValue) {
  uint8_t b[8] = {};
  if (!sendRequest(uvc::kRequestTypeGet, request, 13, ctId_, b, 8)) return -1;
  const uint32_t half = static_cast<uint32_t>(readLe(b + (tilt ? 4 : 0), 4));
  *value = unsignedValue ? static_cast<double>(half) : static_cast<double>(static_cast<int32_t>(half));
  return 0;
}

// Fills info from live device answers. On an error after the open check only info->id has been
// changed; the other fields are written once every check has passed.
int UvcControl::describeProperty(int id, folica_property_info* info) {
  if (!info) return FOLICA_ERR_INVALID_ARGUMENT;
  if (!open_) return FOLICA_ERR_DEVICE_NOT_OPEN;
  info->id = id;
  if (const ModeRow* mode = findMode(id)) {
    const uint8_t entity = mode->cameraTerminal ? ctId_ : puId_;
    if (entity == 0 || !isControlSupported(mode->selector, entity, true)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
    info->type = FOLICA_PROPERTY_TOGGLE;
    info->flags = FOLICA_PROPERTY_READABLE | FOLICA_PROPERTY_WRITABLE;
    // Mode properties have the same shape on each device: 0 is automatic, which is also the
    // default, and 1 is manual.
    info->min = 0;
    info->max = 1;
    info->step = 1;
    info->default_value = 0;
    return 0;
  }
  const PropRow* row = findRow(id);
  if (!row) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  const uint8_t entity = row->cameraTerminal ? ctId_ : puId_;
  if (entity == 0 || !isControlSupported(row->selector, entity, true)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  double min = 0, max = 0, step = 1, def = 0;
  if (id == FOLICA_PROP_PAN || id == FOLICA_PROP_TILT) {
    const bool tilt = id == FOLICA_PROP_TILT;
    if (readPanTiltHalf(uvc::GET_MIN, tilt, &min) != 0 || readPanTiltHalf(uvc::GET_MAX, tilt, &max) != 0)
      return FOLICA_ERR_PROPERTY_UNSUPPORTED;
    if (readPanTiltHalf(uvc::GET_RES, tilt, &step, true) != 0 || step == 0) step = 1;
    if (readPanTiltHalf(uvc::GET_DEF, tilt, &def) != 0) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  } else {
    const int r = getControlRange(row->selector, entity, row->size, &min, &max, &step, &def);
    if (r != 0) return r;
  }
  if (!isPracticalRange(id, min, max, step)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  // For this model the device's own gain default is replaced by a fixed one, which must lie inside
  // the reported range. Reset and gain restore then pick it up through default_value.
  if (id == FOLICA_PROP_GAIN && hasModelGainDefault()) {
    if (min > uvc::kGainRestoreDefault || max < uvc::kGainRestoreDefault) return FOLICA_ERR_PROPERTY_INVALID;
    def = uvc::kGainRestoreDefault;
  }
  // Zoom and roll are accepted only after a trial write, so describing or listing them briefly
  // changes the control on the camera.
  if ((id == FOLICA_PROP_ZOOM || id == FOLICA_PROP_ROLL) && !verifyControlWritable(row->selector, entity, row->size))
    return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  info->type = row->type;
  info->flags = FOLICA_PROPERTY_READABLE | FOLICA_PROPERTY_WRITABLE;
  info->min = min;
  info->max = max;
  info->step = step;
  info->default_value = def;
  if (id == FOLICA_PROP_BACKLIGHT_COMPENSATION && max - min <= 1) {
    info->type = FOLICA_PROPERTY_TOGGLE;
    info->min = 0;
    info->max = 1;
    info->step = 1;
    info->default_value = def >= 0.5 ? 1 : 0;
  }
  return 0;
}

// Writes a neighbouring value, reads it back and restores the old one. It is enough that the
// reading changed; it need not equal the probe, since a device may round.
bool UvcControl::verifyControlWritable(uint8_t selector, uint8_t entity, int size) {
  if (size < 1 || size > 8) return false;
  double current = 0;
  if (getControlValue(selector, entity, size, &current) != 0) return false;
  double min = 0, max = 0, res = 0, def = 0;
  if (getControlRange(selector, entity, size, &min, &max, &res, &def) != 0) return false;
  if (!(min < max) || !(res > 0)) return false;
  double probe = current + res;
  // At the upper end the probe goes down instead: with current 100, maximum 100 and step 1 it is
  // 99. If neither direction fits, the probe stays at current and the test fails without writing.
  if (probe > max) probe = current - res >= min ? current - res : current;
  if (probe == current) return false;
  if (setControlValue(selector, entity, size, probe) != 0) return false;
  double readBack = 0;
  const int r = getControlValue(selector, entity, size, &readBack);
  // Restored before the reading is judged, so the old value is written back even when the read
  // failed.
  setControlValue(selector, entity, size, current);
  return r == 0 && readBack != current;
}

int UvcControl::getProperty(int id, double* value) {
  if (!value) return FOLICA_ERR_INVALID_ARGUMENT;
  if (!open_) return FOLICA_ERR_DEVICE_NOT_OPEN;
  if (const ModeRow* mode = findMode(id)) {
    const uint8_t entity = mode->cameraTerminal ? ctId_ : puId_;
    if (entity == 0 || !isControlSupported(mode->selector, entity, false)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
    double raw = 0;
    const int r = getControlValue(mode->selector, entity, 1, &raw);
    if (r != 0) return r;
    const auto byte = static_cast<uint8_t>(raw);
    if (id == FOLICA_PROP_EXPOSURE_MODE) {
      // Manual and shutter priority both leave the exposure time to the user, so they read as 1;
      // automatic and aperture priority let the camera set it and read as 0. Another byte, such as
      // a mix of bits, is a read error.
      if (byte == kAeManual || byte == kAeShutter) *value = 1;
      else if (byte == kAeAuto || byte == kAeAperture) *value = 0;
      else return FOLICA_ERR_PROPERTY_READ_FAILED;
    } else {
      *value = byte != 0 ? 0 : 1;
    }
    return 0;
  }
  const PropRow* row = findRow(id);
  if (!row) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  const uint8_t entity = row->cameraTerminal ? ctId_ : puId_;
  if (entity == 0 || !isControlSupported(row->selector, entity, false)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  if (id == FOLICA_PROP_PAN || id == FOLICA_PROP_TILT)
    return readPanTiltHalf(uvc::GET_CUR, id == FOLICA_PROP_TILT, value) == 0 ? 0 : FOLICA_ERR_PROPERTY_READ_FAILED;
  return getControlValue(row->selector, entity, row->size, value);
}

// Writes a value or switches a mode. Errors are returned as codes, and a value that is not finite
// is refused before any request.
int UvcControl::setProperty(int id, double value) {
  if (!open_) return FOLICA_ERR_DEVICE_NOT_OPEN;
  if (!std::isfinite(value)) return FOLICA_ERR_INVALID_ARGUMENT;
  if (const ModeRow* mode = findMode(id)) {
    const uint8_t entity = mode->cameraTerminal ? ctId_ : puId_;
    if (entity == 0 || !isControlSupported(mode->selector, entity, true)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
    // The value is truncated first, so 0 and 0.5 both select automatic, while 1 or any other
    // nonzero integer selects manual.
    const bool automatic = toInt32(value) == 0;
    if (id == FOLICA_PROP_EXPOSURE_MODE) {
      uint8_t ae = 0;
      int r = selectExposureMode(automatic, &ae);
      if (r != 0) return r;
      double gain = 0;
      const bool model = hasModelGainDefault();
      // The gain is read before the mode switch and written back after it, so the switch does not
      // leave a different gain behind on this model. If it cannot be read, the mode is not
      // touched.
      if (model && (r = readModelGain(&gain)) != 0) return r;
      if (setControlValue(mode->selector, entity, 1, ae) != 0) return FOLICA_ERR_PROPERTY_WRITE_FAILED;
      if (model) return setControlValue(4, puId_, 2, gain);
      return 0;
    }
    // The device's switch is inverted against the property: 1 on the wire means automatic, 0
    // manual.
    return setControlValue(mode->selector, entity, 1, automatic ? 1 : 0);
  }
  const PropRow* row = findRow(id);
  if (!row) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  const uint8_t entity = row->cameraTerminal ? ctId_ : puId_;
  if (entity == 0 || !isControlSupported(row->selector, entity, true)) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  if (id == FOLICA_PROP_PAN || id == FOLICA_PROP_TILT) {
    uint8_t b[8] = {};
    // Pan and tilt share one control, so the current pair is read and only the wanted 4 bytes are
    // replaced; otherwise setting pan would also move tilt.
    if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_CUR, 13, entity, b, 8)) return FOLICA_ERR_PROPERTY_READ_FAILED;
    writeLe(b + (id == FOLICA_PROP_TILT ? 4 : 0), 4, static_cast<uint32_t>(toInt32(value)));
    if (!sendRequest(uvc::kRequestTypeSet, uvc::SET_CUR, 13, entity, b, 8)) return FOLICA_ERR_PROPERTY_WRITE_FAILED;
    return 0;
  }
  return setControlValue(row->selector, entity, row->size, value);
}

// Picks a mode bit the device supports. The current mode is kept if it already fits, then the
// device default, then a fixed preference. With manual and aperture supported (9), automatic gives
// candidates 10 & 9 = 8, so aperture priority is chosen.
int UvcControl::selectExposureMode(bool automatic, uint8_t* mode) {
  if (!mode) return FOLICA_ERR_INVALID_ARGUMENT;
  uint8_t supported = 0;
  // For this control GET_RES returns a bitmap of supported modes instead of a step.
  if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_RES, 2, ctId_, &supported, 1)) return FOLICA_ERR_PROPERTY_READ_FAILED;
  uint8_t candidates = automatic ? (kAeAuto | kAeAperture) : (kAeManual | kAeShutter);
  candidates &= supported;
  if (!candidates) return FOLICA_ERR_PROPERTY_UNSUPPORTED;
  uint8_t current = 0;
  if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_CUR, 2, ctId_, &current, 1)) return FOLICA_ERR_PROPERTY_READ_FAILED;
  if (singleBit(current) && (current & candidates)) {
    *mode = current;
    return 0;
  }
  uint8_t def = 0;
  if (!sendRequest(uvc::kRequestTypeGet, uvc::GET_DEF, 2, ctId_, &def, 1)) return FOLICA_ERR_PROPERTY_READ_FAILED;
  if (singleBit(def) && (def & candidates)) {
    *mode = def;
    return 0;
  }
  // candidates is not empty here, so if the preferred bit is missing the other one must be
  // supported.
  if (automatic)
    *mode = (supported & kAeAuto) ? kAeAuto : kAeAperture;
  else
    *mode = (supported & kAeManual) ? kAeManual : kAeShutter;
  return 0;
}

// Gives the gain to write back on the special model. An unsupported gain is reported as a read
// failure, so a caller changing the exposure mode does not take it for an unsupported mode.
int UvcControl::readModelGain(double* gain) {
  if (!gain) return FOLICA_ERR_INVALID_ARGUMENT;
  folica_property_info info{};
  int r = describeProperty(FOLICA_PROP_GAIN, &info);
  if (r != 0) return r == FOLICA_ERR_PROPERTY_UNSUPPORTED ? FOLICA_ERR_PROPERTY_READ_FAILED : r;
  double value = 0;
  r = getProperty(FOLICA_PROP_GAIN, &value);
  if (r != 0) return r == FOLICA_ERR_PROPERTY_UNSUPPORTED ? FOLICA_ERR_PROPERTY_READ_FAILED : r;
  // A reading of 0 is replaced by the model's default before the range check, so 0 is never handed
  // back unless that default is 0.
  if (value == 0) value = info.default_value;
  if (value < info.min || value > info.max) return FOLICA_ERR_PROPERTY_INVALID;
  *gain = value;
  return 0;
}

// Does nothing and succeeds on other devices. With useDefault the model's default is written,
// otherwise the present gain is written again. puId_ is nonzero at the write, because describing
// the gain has succeeded by then.
int UvcControl::restoreModelGain(bool useDefault) {
  if (!hasModelGainDefault()) return 0;
  double gain = 0;
  if (useDefault) {
    folica_property_info info{};
    const int r = describeProperty(FOLICA_PROP_GAIN, &info);
    if (r != 0) return r == FOLICA_ERR_PROPERTY_UNSUPPORTED ? FOLICA_ERR_PROPERTY_READ_FAILED : r;
    gain = info.default_value;
  } else {
    const int r = readModelGain(&gain);
    if (r != 0) return r;
  }
  return setControlValue(4, puId_, 2, gain) == 0 ? 0 : FOLICA_ERR_PROPERTY_WRITE_FAILED;
}

// Lists writable properties by describing each one, so it costs many requests and includes the
// trial writes for zoom and roll. The result is sorted and free of duplicates.
std::vector<int32_t> UvcControl::listSupportedProperties() {
  std::vector<int32_t> ids;
  if (!open_) return ids;
  for (const auto& row : kUvcProps) {
    folica_property_info info{};
    if (describeProperty(row.id, &info) == 0) ids.push_back(row.id);
  }
  for (const auto& mode : kModeProps) {
    const uint8_t entity = mode.cameraTerminal ? ctId_ : puId_;
    if (entity != 0 && isControlSupported(mode.selector, entity, true)) ids.push_back(mode.id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Resets in a fixed order: value properties first, then the modes to automatic, then the model
// gain. One failure does not stop the rest; each is logged and the first code is returned.
int UvcControl::resetProperties() {
  if (!open_) return FOLICA_ERR_DEVICE_NOT_OPEN;
  const uint64_t failuresBefore = failures_;
  int kept = 0;
  auto keep = [&](int id, int result) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[UvcControl] reset failed prop=%d result=%d", id, result);
    if (kept == 0) kept = result;
  };
  std::vector<const ModeRow*> automatic;
  for (const auto& mode : kModeProps) {
    const uint8_t entity = mode.cameraTerminal ? ctId_ : puId_;
    if (entity != 0 && isControlSupported(mode.selector, entity, true)) automatic.push_back(&mode);
  }
  for (const auto& row : kUvcProps) {
    // A value under a writable mode is skipped, since the mode is set to automatic below and the
    // camera then controls it. White balance temperature, for example, is written only if its mode
    // cannot be.
    if (std::any_of(automatic.begin(), automatic.end(), [&](const ModeRow* m) { return m->governs == row.id; }))
      continue;
    const uint8_t entity = row.cameraTerminal ? ctId_ : puId_;
    if (entity == 0 || !isControlSupported(row.selector, entity, true)) continue;
    folica_property_info info{};
    const int described = describeProperty(row.id, &info);
    // An unsupported property is not a reset failure and is passed over silently; other errors are
    // kept.
    if (described == FOLICA_ERR_PROPERTY_UNSUPPORTED) continue;
    if (described != 0) {
      keep(row.id, described);
      continue;
    }
    if (info.default_value < info.min || info.default_value > info.max) {
      keep(row.id, FOLICA_ERR_PROPERTY_INVALID);
      continue;
    }
    const int written = setProperty(row.id, info.default_value);
    if (written != 0) keep(row.id, written);
  }
  for (const ModeRow* mode : automatic) {
    const int written = setProperty(mode->id, 0);
    if (written != 0) keep(mode->id, written);
  }
  // Comes last because the exposure mode switch above writes back the gain it found before
  // switching.
  const int restored = restoreModelGain(true);
  if (restored != 0) keep(FOLICA_PROP_GAIN, restored);
  if (kept != 0) return kept;
  // Catches transfer failures that no call returned as an error, such as a failed GET_RES that
  // getControlRange replaced by a step of 1.
  return failures_ != failuresBefore ? FOLICA_ERR_PROPERTY_WRITE_FAILED : 0;
}

}  // namespace folica
