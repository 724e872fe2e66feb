#include "device/usb_matching.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/log.h"
#include "device/profile_manager.h"

namespace folica {

namespace {

constexpr int kTentativeNameScore = 40;

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

uint32_t hexValue(const std::string& digits) { return static_cast<uint32_t>(std::stoul(digits, nullptr, 16)); }

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::string format(const char* fmt, uint32_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, fmt, value);
  return buffer;
}

// Length of the well-formed UTF-8 sequence at p (n bytes left), 0 when none.
size_t sequenceLength(const unsigned char* p, size_t n) {
  const unsigned char b0 = p[0];
  auto cont = [&](size_t i) { return i < n && p[i] >= 0x80 && p[i] <= 0xBF; };
  if (b0 < 0x80) return 1;
  if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (n < 2) return 0;
    const unsigned char b1 = p[1];
    bool ok;
    if (b0 == 0xE0)
      ok = b1 >= 0xA0 && b1 <= 0xBF;
    else if (b0 == 0xED)
      ok = b1 >= 0x80 && b1 <= 0x9F;
    else
      ok = b1 >= 0x80 && b1 <= 0xBF;
    return ok && cont(2) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (n < 2) return 0;
    const unsigned char b1 = p[1];
    bool ok;
    if (b0 == 0xF0)
      ok = b1 >= 0x90 && b1 <= 0xBF;
    else if (b0 == 0xF4)
      ok = b1 >= 0x80 && b1 <= 0x8F;
    else
      ok = b1 >= 0x80 && b1 <= 0xBF;
    return ok && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

void takeIds(folica_device_info_internal& record, uint32_t vid, uint32_t pid) {
  record.vid = static_cast<uint16_t>(vid);
  record.pid = static_cast<uint16_t>(pid);
  std::snprintf(record.vid_text, sizeof record.vid_text, "%04X", vid & 0xFFFFu);
  std::snprintf(record.pid_text, sizeof record.pid_text, "%04X", pid & 0xFFFFu);
}

}  // namespace

bool parseStructuredUvcUniqueId(const char* text, ParsedUvcUniqueId* out) {
  if (!text || !out) return false;
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  const std::string digits(text + 2);
  if (digits.size() < 9 || digits.size() > 16) return false;
  for (char c : digits)
    if (!isHex(c)) return false;
  const std::string padded = std::string(16 - digits.size(), '0') + digits;
  const uint32_t location = hexValue(padded.substr(0, 8));
  if (location == 0) return false;
  out->location_id = location;
  out->vendor_id = static_cast<uint16_t>(hexValue(padded.substr(8, 4)));
  out->product_id = static_cast<uint16_t>(hexValue(padded.substr(12, 4)));
  return true;
}

bool copySanitizedUtf8(char* destination, size_t capacity, const char* source, size_t length) {
  if (!destination || capacity == 0) return source && length > 0;
  static const char kReplacement[3] = {'\xEF', '\xBF', '\xBD'};
  size_t written = 0;
  bool cut = false;
  const auto* src = reinterpret_cast<const unsigned char*>(source);
  size_t i = 0;
  while (src && i < length) {
    const size_t seq = sequenceLength(src + i, length - i);
    const char* piece = seq ? reinterpret_cast<const char*>(src + i) : kReplacement;
    const size_t pieceLength = seq ? seq : 3;
    if (written + pieceLength > capacity - 1) {
      cut = true;
      break;
    }
    std::memcpy(destination + written, piece, pieceLength);
    written += pieceLength;
    i += seq ? seq : 1;
  }
  destination[written] = '\0';
  return cut;
}

UsbMatch matchUsbCamera(const char* uniqueId, const std::vector<UsbCameraCandidate>& candidates,
                        folica_device_info_internal& record) {
  const bool haveId = uniqueId != nullptr;
  const std::string u = toLowerStr(haveId ? uniqueId : "");
  const std::string name = record.name;
  ParsedUvcUniqueId parsed;
  const bool structured = haveId && parseStructuredUvcUniqueId(uniqueId, &parsed);

  int bestScore = 0;
  const UsbCameraCandidate* best = nullptr;
  int exactScore = 0;
  int exactTies = 0;
  const UsbCameraCandidate* exact = nullptr;
  int locationScore = 0;
  const UsbCameraCandidate* location = nullptr;

  for (const auto& c : candidates) {
    const uint32_t l = c.location_id;
    const bool isExact = structured && parsed.location_id == l &&
                         parsed.vendor_id == static_cast<uint32_t>(c.vendor_id) &&
                         parsed.product_id == static_cast<uint32_t>(c.product_id);
    int score = 0;
    if (isExact) {
      score = 200;
    } else if (haveId && l != 0 && (contains(u, format("%08x", l)) || contains(u, format("%x", l)))) {
      score = 100;
    } else {
      uint32_t trimmed = l;
      while (trimmed != 0 && (trimmed & 0xF) == 0) trimmed >>= 4;
      const std::string text = format("%x", trimmed);
      if (haveId && trimmed > 0xff && text.size() > 3 && contains(u, text)) score = 100;
    }
    const std::string serial = c.serial ? toLowerStr(*c.serial) : std::string();
    if (haveId && serial.size() >= 4 && u == serial)
      score += 160;
    else if (!serial.empty() && haveId && !u.empty() && (contains(u, serial) || contains(serial, u)))
      score += 80;
    if (haveId && contains(u, format("%04x", static_cast<uint32_t>(c.vendor_id))) &&
        contains(u, format("%04x", static_cast<uint32_t>(c.product_id))))
      score += 60;
    if (c.product && !c.product->empty() && !name.empty() && toLowerStr(*c.product) == toLowerStr(name))
      score += 40;

    if (score > bestScore) {
      bestScore = score;
      best = &c;
    }
    if (isExact) {
      if (!exact || score > exactScore) {
        exact = &c;
        exactScore = score;
        exactTies = 1;
      } else if (score == exactScore) {
        ++exactTies;
      }
    }
    if (l != 0 && haveId && contains(u, format("%x", l)) && (!location || score > locationScore)) {
      location = &c;
      locationScore = score;
    }
  }

  const char* shownId = haveId ? uniqueId : "";
  if (exact && exactTies == 1) {
    takeIds(record, static_cast<uint32_t>(exact->vendor_id), static_cast<uint32_t>(exact->product_id));
    record.flags |= kDeviceFlagUsbConfirmed | kDeviceFlagIdsValid;
    record.match_kind = 1;
    record.usb_matched = true;
    folica_log_emit(FOLICA_LOG_INFO, "device", "[enumerateDevices] VID/PID matched score=%d: %s/%s (%s)",
                    exactScore, record.vid_text, record.pid_text, shownId);
    return UsbMatch::Exact;
  }
  if (location) {
    takeIds(record, static_cast<uint32_t>(location->vendor_id), static_cast<uint32_t>(location->product_id));
    record.usb_matched = true;
    folica_log_emit(FOLICA_LOG_INFO, "device",
                    "[enumerateDevices] VID/PID legacy location match score=%d: %s/%s (%s)", locationScore,
                    record.vid_text, record.pid_text, shownId);
    return UsbMatch::Location;
  }
  if (haveId && u.size() >= 2 && u.compare(0, 2, "0x") == 0) {
    const std::string digits = u.substr(2);
    bool allHex = digits.size() >= 8;
    for (char c : digits) allHex = allHex && isHex(c);
    if (allHex) {
      const size_t n = digits.size();
      takeIds(record, hexValue(digits.substr(n - 8, 4)), hexValue(digits.substr(n - 4, 4)));
      folica_log_emit(FOLICA_LOG_INFO, "device", "[enumerateDevices] tentative VID/PID from uniqueID: %s/%s (%s)",
                      record.vid_text, record.pid_text, shownId);
      return UsbMatch::TentativeId;
    }
  }
  if (best && bestScore >= kTentativeNameScore) {
    takeIds(record, static_cast<uint32_t>(best->vendor_id), static_cast<uint32_t>(best->product_id));
    folica_log_emit(FOLICA_LOG_INFO, "device",
                    "[enumerateDevices] VID/PID tentative name match score=%d: %s/%s (%s)", bestScore,
                    record.vid_text, record.pid_text, shownId);
    return UsbMatch::TentativeName;
  }
  return UsbMatch::None;
}

void fillCaptureSizes(const std::vector<folica_resolution>& sizes, folica_device_info_internal& record) {
  int count = 0;
  for (const auto& s : sizes) {
    bool seen = false;
    for (int i = 0; i < count; ++i)
      if (record.resolutions[i].width == s.width && record.resolutions[i].height == s.height) seen = true;
    if (seen || count >= kMaxResolutions) continue;
    record.resolutions[count++] = s;
  }
  for (int i = 0; i < count - 1; ++i) {
    for (int j = i + 1; j < count; ++j) {
      const int64_t ai = static_cast<int64_t>(record.resolutions[i].width) * record.resolutions[i].height;
      const int64_t aj = static_cast<int64_t>(record.resolutions[j].width) * record.resolutions[j].height;
      if (ai < aj || (ai == aj && record.resolutions[i].width < record.resolutions[j].width))
        std::swap(record.resolutions[i], record.resolutions[j]);
    }
  }
  record.resolution_count = count;
}

}  // namespace folica
