#include <gtest/gtest.h>

#include "device/uvc_control.h"
#include "support/log_capture.h"
#include "uvc_support.h"

using folica::UvcControl;
using folica::UvcTransfer;
using folica::testing::SimulatedUvcState;
using folica_test::documentCamera;
using folica_test::LogCapture;
using folica_test::openUvc;
namespace uvc = folica::uvc;

TEST(UvcChannel, OpenReadsEntityIdsAndBitmapsFromTheDescriptors) {
  for (bool omitHeader : {false, true}) {
    auto s = documentCamera();
    s->interfaceNumber = 2;
    s->cameraTerminal = 3;
    s->processingUnit = 5;
    s->controls.clear();  // ids changed: no controls needed for this test
    s->omitHeader = omitHeader;  // the configuration walk finds them instead
    LogCapture log;
    auto uvc = openUvc(s);
    ASSERT_TRUE(uvc) << omitHeader;
    EXPECT_EQ(uvc->cameraTerminalId(), 3);
    EXPECT_EQ(uvc->processingUnitId(), 5);
    EXPECT_EQ(uvc->interfaceNumber(), 2);
    EXPECT_TRUE(uvc->interfaceClaimed());
    EXPECT_EQ(uvc->vendorId(), 0x046D);
    EXPECT_TRUE(log.contains("[UvcControl] opened CT=3 PU=5 intf=2"));
  }
}

TEST(UvcChannel, OpenFailuresAndTheSharedInterface) {
  {
    auto s = documentCamera();
    s->open = folica::UvcTransport::InterfaceOpen::Shared;
    LogCapture log;
    auto uvc = openUvc(s);
    ASSERT_TRUE(uvc);
    EXPECT_FALSE(uvc->interfaceClaimed());
    EXPECT_TRUE(log.contains("[UvcControl] VC interface shared with system driver"));
    double v = 0;
    EXPECT_EQ(uvc->getControlValue(2, 2, 2, &v), 0);  // requests still work
  }
  struct Case {
    const char* name;
    void (*spoil)(SimulatedUvcState&);
    const char* logged;
  };
  const Case cases[] = {
      {"no device", [](SimulatedUvcState& s) { s.findDevice = false; }, "USB device not found for uniqueId=0x1420"},
      {"interface refused", [](SimulatedUvcState& s) { s.open = folica::UvcTransport::InterfaceOpen::Failed; },
       "VC interface open failed"},
      {"no entities",
       [](SimulatedUvcState& s) {
         s.cameraTerminal = 0;
         s.processingUnit = 0;
       },
       "entity id parse failed"},
  };
  for (const auto& c : cases) {
    auto s = documentCamera();
    c.spoil(*s);
    LogCapture log;
    auto uvc = openUvc(s, false);
    ASSERT_TRUE(uvc) << c.name;
    EXPECT_FALSE(uvc->isOpen()) << c.name;
    EXPECT_TRUE(log.contains(c.logged)) << c.name;
    folica_property_info info{};
    EXPECT_EQ(uvc->describeProperty(1, &info), -6) << c.name;
    EXPECT_TRUE(uvc->listSupportedProperties().empty());
  }
  UvcControl empty([] { return nullptr; });
  EXPECT_FALSE(empty.open(""));
}

TEST(UvcChannel, SignedAndUnsignedDecoding) {
  auto s = documentCamera();
  auto uvc = openUvc(s);
  ASSERT_TRUE(uvc);
  struct Case {
    uint8_t entity, selector;
    int size;
    int64_t raw;
    double expected;
  };
  const Case cases[] = {
      {2, 2, 2, 0xFFFF, -1},           // brightness is signed
      {2, 3, 2, 0xFFFF, 65535},        // contrast is not
      {2, 6, 2, 0x8000, -32768},       // hue is signed
      {1, 13, 4, 0xFFFFFF9C, -100},    // a pan half
      {1, 4, 4, 0xFFFFFF9C, 4294967196.0},  // exposure time is unsigned
      {1, 13, 8, -1, 18446744073709551615.0},  // 8 bytes are never sign-extended
  };
  for (const auto& c : cases) {
    auto& control = s->control(c.entity, c.selector);
    const int oldSize = control.size;
    control.size = c.size;
    control.cur = c.raw;
    double v = 0;
    EXPECT_EQ(uvc->getControlValue(c.selector, c.entity, c.size, &v), 0);
    EXPECT_EQ(v, c.expected) << int(c.entity) << "/" << int(c.selector);
    control.size = oldSize;
  }
  double v;
  EXPECT_EQ(uvc->getControlValue(2, 2, 9, &v), -100);
  EXPECT_EQ(uvc->getControlValue(2, 2, 2, nullptr), -1);
  // Request layout: wValue selector << 8, wIndex entity << 8 | interface.
  s->log.clear();
  ASSERT_EQ(uvc->setControlValue(2, 2, 2, -2), 0);
  ASSERT_EQ(s->log.size(), 1u);
  EXPECT_EQ(s->log[0].requestType, 0x21);
  EXPECT_EQ(s->log[0].request, uvc::SET_CUR);
  EXPECT_EQ(s->log[0].entity, 2);
  EXPECT_EQ(s->log[0].data, (std::vector<uint8_t>{0xFE, 0xFF}));
}

TEST(UvcChannel, FailuresAreCountedOrLoggedByKind) {
  auto s = documentCamera();
  auto uvc = openUvc(s);
  ASSERT_TRUE(uvc);
  uint8_t buffer[2];
  LogCapture log;
  s->pu(3).shortBy[uvc::GET_CUR] = 1;  // one byte where two were asked
  EXPECT_FALSE(uvc->sendRequest(0xA1, uvc::GET_CUR, 3, 2, buffer, 2));
  EXPECT_EQ(uvc->failureCount(), 1u);
  EXPECT_TRUE(log.lines().empty());

  s->pu(3).fail[uvc::GET_MIN] = UvcTransfer::Stalled;
  s->pu(3).fail[uvc::GET_MAX] = UvcTransfer::Unsupported;
  EXPECT_FALSE(uvc->sendRequest(0xA1, uvc::GET_MIN, 3, 2, buffer, 2));
  EXPECT_FALSE(uvc->sendRequest(0xA1, uvc::GET_MAX, 3, 2, buffer, 2));
  EXPECT_EQ(uvc->failureCount(), 1u);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.contains("[UvcControl] request failed entity=2 selector=3 request=0x82 result=0xe000404f"));

  s->pu(3).fail[uvc::GET_DEF] = UvcTransfer::Failed;
  EXPECT_FALSE(uvc->sendRequest(0xA1, uvc::GET_DEF, 3, 2, buffer, 2));
  EXPECT_EQ(uvc->failureCount(), 2u);
  // Closed: nothing is sent, counted or logged; the count survives.
  uvc->close();
  EXPECT_FALSE(uvc->sendRequest(0xA1, uvc::GET_CUR, 2, 2, buffer, 2));
  EXPECT_EQ(uvc->failureCount(), 2u);
}

TEST(UvcChannel, SupportTestUsesTheTerminalBitmapThenGetInfo) {
  auto s = documentCamera();
  s->ctControls = {0x0A, 0x02};  // zoom only: no pan-tilt or roll bit
  s->ct(15).size = 2;
  auto uvc = openUvc(s);
  ASSERT_TRUE(uvc);
  EXPECT_TRUE(uvc->isControlSupported(11, 1, true));
  EXPECT_FALSE(uvc->isControlSupported(13, 1, false));
  EXPECT_FALSE(uvc->isControlSupported(15, 1, false));  // its byte lies in the bitmap but the bit is clear
  s->pu(3).info = 1;  // GET only
  EXPECT_TRUE(uvc->isControlSupported(3, 2, false));
  EXPECT_FALSE(uvc->isControlSupported(3, 2, true));
  s->pu(3).info = 2;  // no GET
  EXPECT_FALSE(uvc->isControlSupported(3, 2, false));
  EXPECT_FALSE(uvc->isControlSupported(99, 2, false));  // GET_INFO stalls
}

TEST(UvcChannel, UniqueIdNamesALocation) {
  struct Case {
    const char* id;
    uint32_t location;
    bool match;
  };
  const Case cases[] = {
      {"0x14200000046d0825", 0x14200000, true},   // "%08x"
      {"0x01420000046d0825", 0x01420000, true},
      {"camera-1420000", 0x01420000, true},        // "%x"
      {"cam 1423", 0x14230000, true},              // shortened to 0x1423
      {"cam 142", 0x01420000, false},              // 0x142 has only three digits
      {"0x0010000000aa0bbb", 0x00100000, true},    // "%08x" is there
      {"id 1 only", 0x00100000, false},            // shortened 0x1 is below 0x100
      {"x12", 0x12000000, false},                  // shortened 0x12 is too short
      {"anything", 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(folica::uniqueIdNamesLocation(c.id, c.location), c.match) << c.id;
}
