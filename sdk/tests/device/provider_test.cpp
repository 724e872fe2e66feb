#include <gtest/gtest.h>

#include <cstring>

#include "device/device_provider.h"
#include "device/profile_manager.h"
#include "device_test_support.h"
#include "platform/test_doubles.h"

using folica::ProfileManager;
using folica::UsbDeviceProvider;
using folica::testing::FakeCameraList;
using folica::testing::FakeDeviceEnumerator;
using folica_test::camera;

namespace {

class ProviderTest : public ::testing::Test {
 protected:
  void SetUp() override { useProfile(R"({"virtual_resolution_enabled":false})"); }
  void TearDown() override { useProfile(R"({"virtual_resolution_enabled":false})"); }

  // The provider asks the process-wide profile.
  void useProfile(const std::string& json) {
    folica_test::TempDir dir;
    folica_test::writeFile(dir / "profile", folica_test::profileBytes(json));
    ASSERT_TRUE(ProfileManager::instance().load(dir / "profile"));
  }

  std::unique_ptr<UsbDeviceProvider> makeProvider() {
    auto p = std::make_unique<UsbDeviceProvider>([list = list_] { return std::make_unique<FakeDeviceEnumerator>(list); });
    p->initialize();
    return p;
  }

  std::shared_ptr<FakeCameraList> list_ = std::make_shared<FakeCameraList>();
};

std::vector<std::pair<int, int>> sizesOf(const folica_device_internal* r) {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < r->resolution_count; ++i) out.emplace_back(r->resolutions[i].width, r->resolutions[i].height);
  return out;
}

}  // namespace

TEST_F(ProviderTest, RecordsKeepTheirAddressAndAreRewrittenInPlace) {
  list_->set({camera("A", "Cam A", {{640, 480}}), camera("B", "Cam B"), camera("X", "unmatched", {}, false)});
  auto provider = makeProvider();
  ASSERT_EQ(provider->deviceCount(), 2);
  folica_device_internal* a = provider->getDevice(0);
  folica_device_internal* b = provider->getDevice(1);
  EXPECT_STREQ(a->id, "A");
  EXPECT_EQ(b->index, 1);
  EXPECT_EQ(provider->getDevice(2), nullptr);
  EXPECT_EQ(provider->getDevice(-1), nullptr);

  list_->set({camera("B", "Cam B renamed", {{1280, 720}, {3840, 2160}}), camera("A", "Cam A")});
  provider->refresh();
  EXPECT_EQ(provider->getDevice(0), b);
  EXPECT_EQ(provider->getDevice(1), a);
  EXPECT_STREQ(b->name, "Cam B renamed");
  EXPECT_EQ(b->index, 0);
  EXPECT_EQ(sizesOf(b), (std::vector<std::pair<int, int>>{{3840, 2160}, {1280, 720}}));
  EXPECT_TRUE(provider->pendingDeletes().empty());

  // Probe records include cameras that never became devices.
  std::vector<folica_probe_device_info> probes;
  int32_t status = 1;
  EXPECT_EQ(provider->appendProbeDevices(probes, &status), 2);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(probes.size(), 2u);
}

TEST_F(ProviderTest, DuplicateIdsAndVanishedCamerasGoToPending) {
  list_->set({camera("A", "first")});
  auto provider = makeProvider();
  folica_device_internal* a = provider->getDevice(0);
  list_->set({camera("A", "one"), camera("A", "two")});
  provider->refresh();
  ASSERT_EQ(provider->deviceCount(), 2);
  EXPECT_EQ(provider->getDevice(0), a);
  EXPECT_NE(provider->getDevice(1), a);
  EXPECT_STREQ(provider->getDevice(1)->name, "two");

  folica_device_internal* second = provider->getDevice(1);
  list_->set({}, -12);
  provider->refresh();
  EXPECT_EQ(provider->deviceCount(), 0);
  ASSERT_EQ(provider->pendingDeletes().size(), 2u);
  EXPECT_TRUE(provider->ownsDevice(a));
  EXPECT_EQ(provider->getDeviceId(second), second->id);
  std::vector<folica_probe_device_info> probes;
  int32_t status = 0;
  EXPECT_EQ(provider->appendProbeDevices(probes, &status), 3);
  EXPECT_EQ(status, -12);
  EXPECT_TRUE(probes.empty());
  provider->flushPendingDeletes();
  EXPECT_FALSE(provider->ownsDevice(a));
  EXPECT_EQ(provider->getDeviceInfo(a), nullptr);
  EXPECT_EQ(provider->getDeviceId(nullptr), nullptr);
}

TEST_F(ProviderTest, ProbeRecordsCutTextsAndMaskFlags) {
  auto r = camera(std::string(600, 'i'), std::string(300, 'n'), {}, false);
  // The enumerator's record holds at most 511 id bytes; fill it completely.
  std::memset(r.id, 'i', sizeof r.id);
  std::memset(r.name, 'n', sizeof r.name);
  r.flags = 1 | 2 | 4 | 8 | 64;
  r.match_kind = 5;
  r.vid = 0x046D;
  list_->set({r});
  auto provider = makeProvider();
  std::vector<folica_probe_device_info> probes;
  provider->appendProbeDevices(probes, nullptr);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].transport, 1);
  EXPECT_EQ(probes[0].flags, 1 | 2 | 8);
  EXPECT_EQ(probes[0].match_kind, 0);
  EXPECT_EQ(probes[0].vid, 0x046D);
  EXPECT_EQ(std::strlen(probes[0].id), 511u);
  EXPECT_EQ(std::strlen(probes[0].name), 255u);
}

TEST_F(ProviderTest, VirtualSizesAreFlaggedSortedAndCapped) {
  // Disabled profile: every size real.
  list_->set({camera("A", "A", {{640, 480}, {1920, 1080}})});
  auto provider = makeProvider();
  folica_device_internal* a = provider->getDevice(0);
  EXPECT_EQ(a->real_resolution_count, a->resolution_count);
  EXPECT_EQ(sizesOf(a), (std::vector<std::pair<int, int>>{{1920, 1080}, {640, 480}}));

  useProfile(R"({"virtual_resolution_enabled":true,"rules":[
      {"area_eq":2073600,"resolutions":[[3840,2160],[1920,1080]]},
      {"area_eq":0,"resolutions":[[800,600]]},
      {"area_eq":62,"resolutions":[[9,9],[8,8],[7,7]]}]})");
  provider->refresh();
  EXPECT_EQ(a->real_resolution_count, 2);
  ASSERT_EQ(a->resolution_count, 4);
  // A virtual size equal to a real one is listed twice.
  EXPECT_EQ(sizesOf(a), (std::vector<std::pair<int, int>>{{3840, 2160}, {1920, 1080}, {1920, 1080}, {640, 480}}));
  EXPECT_EQ(a->virtual_flags[0], 1);
  EXPECT_EQ(a->virtual_flags[3], 0);
  EXPECT_EQ(a->virtual_flags[1] + a->virtual_flags[2], 1);

  // No sizes at all: the grant for area 0.
  list_->set({camera("E", "empty", {})});
  provider->refresh();
  EXPECT_EQ(sizesOf(provider->getDevice(0)), (std::vector<std::pair<int, int>>{{800, 600}}));

  // 62 real sizes of area 1 .. 62 (largest area 62): three granted, one dropped.
  std::vector<folica_resolution> many;
  for (int i = 1; i <= 62; ++i) many.push_back({i, 1});
  list_->set({camera("M", "many", many)});
  provider->refresh();
  folica_device_internal* m = provider->getDevice(0);
  EXPECT_EQ(m->real_resolution_count, 62);
  ASSERT_EQ(m->resolution_count, 64);
  EXPECT_EQ(m->resolutions[0].width, 9);
  EXPECT_EQ(m->resolutions[1].width, 8);
  EXPECT_EQ(m->virtual_flags[0] + m->virtual_flags[1], 2);
  for (int i = 2; i < 64; ++i) EXPECT_EQ(m->virtual_flags[i], 0) << i;
}
