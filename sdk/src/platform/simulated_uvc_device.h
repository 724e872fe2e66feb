#pragma once

// A byte-exact stand-in for a UVC camera's VideoControl interface, for tests:
// configuration descriptors with a camera terminal and a processing unit, and
// controls that answer class requests with their little-endian bytes. Faults
// (short transfers, stalls, errors, writes that do not stick) are injected
// per control and request.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uvc_transport.h"

namespace folica::testing {

struct SimulatedUvcControl {
  int size = 2;
  uint8_t info = 3;  // GET and SET
  int64_t min = 0, max = 255, res = 1, def = 0, cur = 0;
  bool writesIgnored = false;             // SET_CUR succeeds but the value does not change
  std::map<uint8_t, UvcTransfer::Result> fail;  // request -> failure to answer with
  std::map<uint8_t, int> shortBy;         // request -> bytes missing from the answer
};

struct UvcRequestRecord {
  uint8_t requestType, request, selector, entity, interfaceNumber;
  std::vector<uint8_t> data;
};

struct SimulatedUvcState {
  uint16_t vendor = 0x046D, product = 0x0825;
  uint8_t interfaceNumber = 0;
  uint8_t cameraTerminal = 1, processingUnit = 2;
  // Auto-exposure mode and exposure time; zoom (bit 9), pan-tilt (bit 11), roll (bit 13).
  std::vector<uint8_t> ctControls = {0x0A, 0x2A, 0x00};
  std::vector<uint8_t> puControls = {0xFF, 0x07};
  bool findDevice = true;
  UvcTransport::InterfaceOpen open = UvcTransport::InterfaceOpen::Claimed;
  bool omitHeader = false;  // the interface walk then fails and the configuration walk must be used
  std::map<std::pair<uint8_t, uint8_t>, SimulatedUvcControl> controls;  // (entity, selector)
  std::vector<UvcRequestRecord> log;

  SimulatedUvcControl& control(uint8_t entity, uint8_t selector) { return controls[{entity, selector}]; }
  SimulatedUvcControl& ct(uint8_t selector) { return control(cameraTerminal, selector); }
  SimulatedUvcControl& pu(uint8_t selector) { return control(processingUnit, selector); }

  std::vector<UvcRequestRecord> requests(uint8_t request) const {
    std::vector<UvcRequestRecord> out;
    for (const auto& r : log)
      if (r.request == request) out.push_back(r);
    return out;
  }

  std::vector<uint8_t> configuration() const {
    std::vector<uint8_t> vc;  // class-specific VideoControl descriptors
    std::vector<uint8_t> ct = {0, 0x24, 0x02, cameraTerminal, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0,
                               static_cast<uint8_t>(ctControls.size())};
    ct.insert(ct.end(), ctControls.begin(), ctControls.end());
    ct[0] = static_cast<uint8_t>(ct.size());
    std::vector<uint8_t> pu = {0, 0x24, 0x05, processingUnit, cameraTerminal, 0, 0,
                               static_cast<uint8_t>(puControls.size())};
    pu.insert(pu.end(), puControls.begin(), puControls.end());
    pu.push_back(0);  // iProcessing
    pu[0] = static_cast<uint8_t>(pu.size());
    const size_t total = 13 + ct.size() + pu.size();
    std::vector<uint8_t> header = {13, 0x24, 0x01, 0x00, 0x01, static_cast<uint8_t>(total),
                                   static_cast<uint8_t>(total >> 8), 0x80, 0x8D, 0x5B, 0x00, 1, 1};
    if (!omitHeader) vc.insert(vc.end(), header.begin(), header.end());
    vc.insert(vc.end(), ct.begin(), ct.end());
    vc.insert(vc.end(), pu.begin(), pu.end());
    std::vector<uint8_t> config = {9, 2, 0, 0, 2, 1, 0, 0x80, 250};
    // An audio interface first, so the VideoControl interface is not simply the first one.
    const std::vector<uint8_t> other = {9, 4, 3, 0, 0, 1, 1, 0, 0};
    const std::vector<uint8_t> vcInterface = {9, 4, interfaceNumber, 0, 1, 14, 1, 0, 0};
    const std::vector<uint8_t> vsInterface = {9, 4, static_cast<uint8_t>(interfaceNumber + 1), 0, 0, 14, 2, 0, 0};
    config.insert(config.end(), other.begin(), other.end());
    config.insert(config.end(), vcInterface.begin(), vcInterface.end());
    config.insert(config.end(), vc.begin(), vc.end());
    config.insert(config.end(), vsInterface.begin(), vsInterface.end());
    config.push_back(7);  // an endpoint descriptor
    config.insert(config.end(), {5, 0x81, 3, 16, 0, 6});
    config[2] = static_cast<uint8_t>(config.size());
    config[3] = static_cast<uint8_t>(config.size() >> 8);
    return config;
  }
};

class SimulatedUvcDevice : public UvcTransport {
 public:
  explicit SimulatedUvcDevice(std::shared_ptr<SimulatedUvcState> state) : state_(std::move(state)) {}
  bool findDevice(const std::string&) override { return state_->findDevice; }
  uint16_t vendorId() const override { return state_->vendor; }
  uint16_t productId() const override { return state_->product; }
  int configurationCount() override { return 1; }
  std::vector<uint8_t> configurationDescriptor(int index) override {
    return index == 0 ? state_->configuration() : std::vector<uint8_t>{};
  }
  InterfaceOpen openInterface(uint8_t interfaceNumber, uint32_t* code) override {
    if (code) *code = state_->open == InterfaceOpen::Failed ? 0xE00002BC : 0;
    return interfaceNumber == state_->interfaceNumber ? state_->open : InterfaceOpen::Failed;
  }
  UvcTransfer controlRequest(uint8_t requestType, uint8_t request, uint16_t wValue, uint16_t wIndex, uint8_t* data,
                             uint16_t wLength) override {
    const uint8_t selector = static_cast<uint8_t>(wValue >> 8);
    const uint8_t entity = static_cast<uint8_t>(wIndex >> 8);
    UvcRequestRecord record{requestType, request, selector, entity, static_cast<uint8_t>(wIndex & 0xFF), {}};
    if (request == 0x01 && data) record.data.assign(data, data + wLength);
    state_->log.push_back(record);
    UvcTransfer t;
    auto it = state_->controls.find({entity, selector});
    if (it == state_->controls.end() || (wIndex & 0xFF) != state_->interfaceNumber || (wValue & 0xFF) != 0) {
      t.result = UvcTransfer::Stalled;
      t.code = 0xE000404F;
      return t;
    }
    SimulatedUvcControl& c = it->second;
    if (auto f = c.fail.find(request); f != c.fail.end()) {
      t.result = f->second;
      t.code = f->second == UvcTransfer::Unsupported ? 0xE00002C7 : f->second == UvcTransfer::Stalled ? 0xE000404F : 0xE00002ED;
      return t;
    }
    const int expected = request == 0x86 ? 1 : c.size;
    const bool getRequest = (requestType & 0x80) != 0;
    if (wLength != expected || ((requestType == 0xA1) != getRequest) || (getRequest && requestType != 0xA1) ||
        (!getRequest && requestType != 0x21)) {
      t.result = UvcTransfer::Stalled;
      t.code = 0xE000404F;
      return t;
    }
    int64_t value = 0;
    switch (request) {
      case 0x01: {
        if (!(c.info & 2)) {
          t.result = UvcTransfer::Stalled;
          t.code = 0xE000404F;
          return t;
        }
        uint64_t v = 0;
        for (int i = c.size - 1; i >= 0; --i) v = (v << 8) | data[i];
        if (!c.writesIgnored) c.cur = static_cast<int64_t>(v);
        t.result = UvcTransfer::Ok;
        t.transferred = wLength;
        return t;
      }
      case 0x86: value = c.info; break;
      case 0x81: value = c.cur; break;
      case 0x82: value = c.min; break;
      case 0x83: value = c.max; break;
      case 0x84: value = c.res; break;
      case 0x87: value = c.def; break;
      default:
        t.result = UvcTransfer::Stalled;
        return t;
    }
    for (int i = 0; i < expected; ++i) data[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    t.result = UvcTransfer::Ok;
    t.transferred = expected;
    if (auto s = c.shortBy.find(request); s != c.shortBy.end()) t.transferred = expected - s->second;
    return t;
  }
  void close() override {}

 private:
  std::shared_ptr<SimulatedUvcState> state_;
};

}  // namespace folica::testing
