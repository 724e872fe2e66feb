/*
 * Turns a UVC class request into V4L2 ioctls and the result back into UVC bytes.
 * answerUvcRequest() splits the request into entity and selector, looks the pair up in kMappings,
 * then reads through valueFor() or writes through set(). Errors travel upwards as errno values
 * until fromErrno() sorts them into transfer results. V4l2AutoModes skips the UVC layer and drives
 * the auto controls directly. Both work on a V4l2ControlSet, whose ioctl implementation owns the
 * device descriptor.
 */
#include "platform/v4l2_controls.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "device/uvc_control.h"

namespace folica {

namespace {

// UVC auto-exposure mode bits against V4L2's auto-exposure menu.
struct AeBit {
  uint8_t bit;
  int32_t menu;
};
// The bits are single flags that can be combined into a mask, while the menu values are plain
// numbers starting at 0, so neither can be computed from the other by a cast.
constexpr AeBit kAeBits[] = {{1, V4L2_EXPOSURE_MANUAL},
                             {2, V4L2_EXPOSURE_AUTO},
                             {4, V4L2_EXPOSURE_SHUTTER_PRIORITY},
                             {8, V4L2_EXPOSURE_APERTURE_PRIORITY}};

// The first match wins, so each pair of entity flag and selector must stay unique. The size is the
// exact length that value requests must carry: exposure time takes 4 bytes, brightness 2. Only
// pan-tilt has a second control, two 4-byte halves in one 8-byte value.
constexpr V4l2UvcMapping kMappings[] = {
    {false, 1, V4L2_CID_BACKLIGHT_COMPENSATION, 0, 2, V4l2UvcMapping::Plain},
    {false, 2, V4L2_CID_BRIGHTNESS, 0, 2, V4l2UvcMapping::Plain},
    {false, 3, V4L2_CID_CONTRAST, 0, 2, V4l2UvcMapping::Plain},
    {false, 4, V4L2_CID_GAIN, 0, 2, V4l2UvcMapping::Plain},
    {false, 5, V4L2_CID_POWER_LINE_FREQUENCY, 0, 1, V4l2UvcMapping::Plain},
    {false, 6, V4L2_CID_HUE, 0, 2, V4l2UvcMapping::Plain},
    {false, 7, V4L2_CID_SATURATION, 0, 2, V4l2UvcMapping::Plain},
    {false, 8, V4L2_CID_SHARPNESS, 0, 2, V4l2UvcMapping::Plain},
    {false, 9, V4L2_CID_GAMMA, 0, 2, V4l2UvcMapping::Plain},
    {false, 10, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 0, 2, V4l2UvcMapping::Plain},
    {false, 11, V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, V4l2UvcMapping::Plain},
    {true, 2, V4L2_CID_EXPOSURE_AUTO, 0, 1, V4l2UvcMapping::ExposureMode},
    {true, 4, V4L2_CID_EXPOSURE_ABSOLUTE, 0, 4, V4l2UvcMapping::Plain},
    {true, 6, V4L2_CID_FOCUS_ABSOLUTE, 0, 2, V4l2UvcMapping::Plain},
    {true, 8, V4L2_CID_FOCUS_AUTO, 0, 1, V4l2UvcMapping::Plain},
    {true, 11, V4L2_CID_ZOOM_ABSOLUTE, 0, 2, V4l2UvcMapping::Plain},
    {true, 13, V4L2_CID_PAN_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE, 8, V4l2UvcMapping::PanTilt},
};

// Separates a control that does not exist (Unsupported) from one that refused this request
// (Stalled); anything else, such as ENODEV after unplugging, is Failed. The errno itself is kept
// in code.
UvcTransfer fromErrno(int error) {
  UvcTransfer t;
  t.code = static_cast<uint32_t>(error);
  switch (error) {
    case EINVAL:
    case ENOTTY:
    case ENOENT:
      t.result = UvcTransfer::Unsupported;
      break;
    case EPIPE:
    case ERANGE:
    case EACCES:
    case EIO:
    case EPROTO:
    case EILSEQ:
    case EBUSY:
      t.result = UvcTransfer::Stalled;
      break;
    default:
      t.result = UvcTransfer::Failed;
  }
  return t;
}

UvcTransfer ok(int bytes) {
  UvcTransfer t;
  t.result = UvcTransfer::Ok;
  t.transferred = bytes;
  return t;
}

UvcTransfer stalled() {
  UvcTransfer t;
  t.result = UvcTransfer::Stalled;
  t.code = EPIPE;
  return t;
}

// The cast to unsigned keeps the two's complement pattern of negative values: -2 in two bytes
// becomes FE FF.
void putLe(uint8_t* data, int size, int64_t v) {
  for (int i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
}

// The reverse of putLe(). FE FF in two bytes is 65534; with sign set, bit 15 is on and 65536 is
// subtracted, giving -2. Eight bytes skip that step, as a shift by 64 would be undefined.
int64_t takeLe(const uint8_t* data, int size, bool sign) {
  uint64_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | data[i];
  if (sign && size < 8 && (v >> (8 * size - 1)) & 1) return static_cast<int64_t>(v) - (int64_t{1} << (8 * size));
  return static_cast<int64_t>(v);
}

// Needed because an unsigned 4-byte UVC value can exceed what V4L2 takes: 4294967295 becomes
// 2147483647 instead of wrapping to -1.
int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Returns 0 for an unknown menu item, which adds nothing when the bits are combined.
uint8_t aeBitOfMenu(int32_t menu) {
  for (const auto& a : kAeBits)
    if (a.menu == menu) return a.bit;
  return 0;
}

// One value of a plain or exposure-mode control for a GET request.
int valueFor(V4l2ControlSet& controls, const V4l2UvcMapping& m, uint32_t cid, uint8_t request, int64_t* out) {
  V4l2ControlInfo info;
  if (int e = controls.query(cid, &info)) return e;
  if (info.disabled) return EINVAL;
  if (m.kind == V4l2UvcMapping::ExposureMode) {
    switch (request) {
      // For the mode bitmap, GET_RES reports which modes are supported. A menu offering manual and
      // aperture priority gives 1 | 8 = 9.
      case uvc::GET_RES: {
        uint8_t bits = 0;
        for (int32_t item : info.menuItems) bits |= aeBitOfMenu(item);
        *out = bits;
        return 0;
      }
      case uvc::GET_DEF:
        *out = aeBitOfMenu(info.defaultValue);
        return 0;
      case uvc::GET_CUR: {
        int32_t v = 0;
        if (int e = controls.get(cid, &v)) return e;
        *out = aeBitOfMenu(v);
        return 0;
      }
      default:
        return EPIPE;  // the mode bitmap has no minimum or maximum
    }
  }
  switch (request) {
    case uvc::GET_MIN: *out = info.minimum; return 0;
    case uvc::GET_MAX: *out = info.maximum; return 0;
    case uvc::GET_RES: *out = info.step; return 0;
    case uvc::GET_DEF: *out = info.defaultValue; return 0;
    case uvc::GET_CUR: {
      // EACCES reaches the caller as a stall, which says that the control exists but cannot be
      // read.
      if (info.writeOnly) return EACCES;
      int32_t v = 0;
      if (int e = controls.get(cid, &v)) return e;
      *out = v;
      return 0;
    }
    default:
      return EPIPE;
  }
}

}  // namespace

const V4l2UvcMapping* findV4l2UvcMapping(bool cameraTerminal, uint8_t selector) {
  for (const auto& m : kMappings)
    if (m.cameraTerminal == cameraTerminal && m.selector == selector) return &m;
  return nullptr;
}

UvcTransfer answerUvcRequest(V4l2ControlSet& controls, uint8_t cameraTerminalId, uint8_t processingUnitId,
                             uint8_t request, uint16_t wValue, uint16_t wIndex, uint8_t* data, uint16_t wLength) {
  // The high bytes carry the selector and the entity: wValue 0x0200 with wIndex 0x0300 means
  // selector 2 on entity 3. The low bytes are ignored.
  const uint8_t selector = static_cast<uint8_t>(wValue >> 8);
  const uint8_t entity = static_cast<uint8_t>(wIndex >> 8);
  const V4l2UvcMapping* m = nullptr;
  // An id of 0 stands for an entity that is not known, so a request for entity 0 must not match
  // it.
  if (entity != 0 && entity == cameraTerminalId)
    m = findV4l2UvcMapping(true, selector);
  else if (entity != 0 && entity == processingUnitId)
    m = findV4l2UvcMapping(false, selector);
  if (!m) return fromErrno(EINVAL);  // roll and everything else V4L2 cannot express
  if (!data) return stalled();

  // Handled before the common length check because this answer is one byte whatever the control's
  // size. Bit 1 means readable, 2 writable and 4 currently inactive, so an ordinary control held
  // by an auto mode gives 7. For pan-tilt, tilt answers when pan is missing.
  if (request == uvc::GET_INFO) {
    if (wLength != 1) return stalled();
    V4l2ControlInfo info;
    int e = controls.query(m->control, &info);
    if (e && m->secondControl) e = controls.query(m->secondControl, &info);
    if (e) return fromErrno(e);
    if (info.disabled) return fromErrno(EINVAL);
    uint8_t bits = 0;
    if (!info.writeOnly) bits |= 1;
    if (!info.readOnly) bits |= 2;
    if (info.inactive) bits |= 4;
    data[0] = bits;
    return ok(1);
  }
  // A request of the wrong length is refused as a device would: a stall.
  if (wLength != m->size) return stalled();

  // A camera may have just one of the two axes. A missing one is skipped on writes and reads as 0,
  // and the request is unsupported only when both are missing. Pan fills the first four bytes,
  // tilt the last four.
  if (m->kind == V4l2UvcMapping::PanTilt) {
    int64_t halves[2] = {0, 0};
    const uint32_t cids[2] = {m->control, m->secondControl};
    if (request == uvc::SET_CUR) {
      bool any = false;
      for (int i = 0; i < 2; ++i) {
        V4l2ControlInfo info;
        if (controls.query(cids[i], &info) != 0) continue;
        any = true;
        if (int e = controls.set(cids[i], clampToInt32(takeLe(data + 4 * i, 4, true)))) return fromErrno(e);
      }
      return any ? ok(8) : fromErrno(EINVAL);
    }
    bool any = false;
    for (int i = 0; i < 2; ++i) {
      const int e = valueFor(controls, *m, cids[i], request, &halves[i]);
      if (e == 0) any = true;
      else if (e != EINVAL && e != ENOTTY) return fromErrno(e);
    }
    if (!any) return fromErrno(EINVAL);
    putLe(data, 4, halves[0]);
    putLe(data + 4, 4, halves[1]);
    return ok(8);
  }

  if (request == uvc::SET_CUR) {
    int32_t value;
    if (m->kind == V4l2UvcMapping::ExposureMode) {
      // -1 marks "no match" because 0 is a real menu value, V4L2_EXPOSURE_AUTO. The byte must
      // equal exactly one bit; a combination such as 3 is stalled.
      value = -1;
      for (const auto& a : kAeBits)
        if (a.bit == data[0]) value = a.menu;
      if (value < 0) return stalled();
    } else {
      // Sign follows the V4L2 range: a control that goes below zero reads its
      // bytes as two's complement.
      V4l2ControlInfo info;
      if (int e = controls.query(m->control, &info)) return fromErrno(e);
      value = clampToInt32(takeLe(data, m->size, info.minimum < 0));
    }
    if (int e = controls.set(m->control, value)) return fromErrno(e);
    return ok(m->size);
  }
  int64_t value = 0;
  if (int e = valueFor(controls, *m, m->control, request, &value)) return fromErrno(e);
  putLe(data, m->size, value);
  return ok(m->size);
}

// Mode 2 is automatic and 0 is fixed. Exposure also knows 3, which shares the manual menu item
// with 0; mode 1 is not offered for any property. A read-only auto control supports no mode, since
// it could not be switched.
bool V4l2AutoModes::isModeSupported(int property, int mode) {
  V4l2ControlInfo info;
  switch (property) {
    case Exposure: {
      if (controls_->query(V4L2_CID_EXPOSURE_AUTO, &info) != 0 || info.disabled || info.readOnly) return false;
      auto has = [&](int32_t item) {
        return std::find(info.menuItems.begin(), info.menuItems.end(), item) != info.menuItems.end();
      };
      if (mode == 2) return has(V4L2_EXPOSURE_AUTO) || has(V4L2_EXPOSURE_APERTURE_PRIORITY);
      if (mode == 0 || mode == 3) return has(V4L2_EXPOSURE_MANUAL);
      return false;
    }
    case Focus:
    case WhiteBalance: {
      const uint32_t cid = property == Focus ? V4L2_CID_FOCUS_AUTO : V4L2_CID_AUTO_WHITE_BALANCE;
      if (controls_->query(cid, &info) != 0 || info.disabled || info.readOnly) return false;
      return mode == 0 || mode == 2;
    }
    default:
      return false;
  }
}

// Returns -1 when the control cannot be read. Exposure reports 2 or 3 but not 0, so after
// setMode(Exposure, 0) this reads back 3.
int V4l2AutoModes::currentMode(int property) {
  int32_t v = 0;
  switch (property) {
    case Exposure:
      if (controls_->get(V4L2_CID_EXPOSURE_AUTO, &v) != 0) return -1;
      return (v == V4L2_EXPOSURE_AUTO || v == V4L2_EXPOSURE_APERTURE_PRIORITY) ? 2 : 3;
    case Focus:
      if (controls_->get(V4L2_CID_FOCUS_AUTO, &v) != 0) return -1;
      return v ? 2 : 0;
    case WhiteBalance:
      if (controls_->get(V4L2_CID_AUTO_WHITE_BALANCE, &v) != 0) return -1;
      return v ? 2 : 0;
    default:
      return -1;
  }
}

bool V4l2AutoModes::setMode(int property, int mode) {
  switch (property) {
    case Exposure: {
      V4l2ControlInfo info;
      if (controls_->query(V4L2_CID_EXPOSURE_AUTO, &info) != 0) return false;
      // Full auto is preferred, with aperture priority as the fallback. Any mode other than 2
      // selects manual, so isModeSupported() is the place to reject unknown modes.
      const bool hasAuto =
          std::find(info.menuItems.begin(), info.menuItems.end(), V4L2_EXPOSURE_AUTO) != info.menuItems.end();
      const int32_t menu = mode == 2 ? (hasAuto ? V4L2_EXPOSURE_AUTO : V4L2_EXPOSURE_APERTURE_PRIORITY)
                                     : V4L2_EXPOSURE_MANUAL;
      return controls_->set(V4L2_CID_EXPOSURE_AUTO, menu) == 0;
    }
    case Focus:
      return controls_->set(V4L2_CID_FOCUS_AUTO, mode == 2 ? 1 : 0) == 0;
    case WhiteBalance:
      return controls_->set(V4L2_CID_AUTO_WHITE_BALANCE, mode == 2 ? 1 : 0) == 0;
    default:
      return false;
  }
}

namespace {

class IoctlControlSet : public V4l2ControlSet {
 public:
  explicit IoctlControlSet(int fd) : fd_(fd) {}
  ~IoctlControlSet() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int query(uint32_t id, V4l2ControlInfo* info) override {
    v4l2_queryctrl q{};
    q.id = id;
    if (ioctl(fd_, VIDIOC_QUERYCTRL, &q) != 0) return errno;
    info->minimum = q.minimum;
    info->maximum = q.maximum;
    info->step = q.step;
    info->defaultValue = q.default_value;
    // A grabbed control is held by another user for the moment; it counts as read-only because
    // writing it would fail with EBUSY.
    info->readOnly = q.flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED);
    info->writeOnly = q.flags & V4L2_CTRL_FLAG_WRITE_ONLY;
    info->inactive = q.flags & V4L2_CTRL_FLAG_INACTIVE;
    info->disabled = q.flags & V4L2_CTRL_FLAG_DISABLED;
    info->menu = q.type == V4L2_CTRL_TYPE_MENU || q.type == V4L2_CTRL_TYPE_INTEGER_MENU;
    info->menuItems.clear();
    if (info->menu) {
      // Menus can have gaps, so each index is asked for: with a range of 0 to 3 where only 1 and 3
      // are accepted, the list is {1, 3}. The cap of 64 bounds the ioctls spent on an oversized
      // range.
      for (int32_t i = q.minimum; i <= q.maximum && i - q.minimum < 64; ++i) {
        v4l2_querymenu m{};
        m.id = id;
        m.index = static_cast<uint32_t>(i);
        if (ioctl(fd_, VIDIOC_QUERYMENU, &m) == 0) info->menuItems.push_back(i);
      }
    }
    return 0;
  }
  int get(uint32_t id, int32_t* value) override {
    v4l2_control c{};
    c.id = id;
    if (ioctl(fd_, VIDIOC_G_CTRL, &c) != 0) return errno;
    *value = c.value;
    return 0;
  }
  int set(uint32_t id, int32_t value) override {
    v4l2_control c{};
    c.id = id;
    c.value = value;
    return ioctl(fd_, VIDIOC_S_CTRL, &c) != 0 ? errno : 0;
  }

 private:
  int fd_;
};

}  // namespace

// Returns null when the node cannot be opened; otherwise the returned set closes the descriptor on
// destruction.
std::unique_ptr<V4l2ControlSet> openV4l2ControlSet(const std::string& devnode) {
  const int fd = ::open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<IoctlControlSet>(fd);
}

}  // namespace folica
