// Microphone handles: stable across refreshes, reordering, renaming and
// unplugging; the flat functions over the process-wide manager.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio_devices.h"

using folica::AudioDeviceInternal;
using folica::AudioDeviceManager;

namespace {

class ScriptedEnumerator : public folica::AudioDeviceEnumerator {
 public:
  std::vector<std::vector<AudioDeviceInternal>> script;  // one list per refresh
  std::vector<int> defaults;
  size_t refreshes = 0;

  void refresh() override {
    const size_t i = std::min(refreshes, script.size() - 1);
    current_ = script[i];
    default_ = i < defaults.size() ? defaults[i] : -1;
    ++refreshes;
  }
  const std::vector<AudioDeviceInternal>& getDevices() const override { return current_; }
  int getDefaultDeviceIndex() const override { return default_; }

 private:
  std::vector<AudioDeviceInternal> current_;
  int default_ = -1;
};

AudioDeviceInternal device(const std::string& uid, const std::string& name, int channels = 2,
                           int rate = 48000) {
  AudioDeviceInternal d;
  d.uid = uid;
  d.name = name;
  d.channels = channels;
  d.sample_rate = rate;
  return d;
}

TEST(AudioDeviceManager, HandlesFollowTheUidAcrossReorderRenameAndUnplug) {
  auto script = std::make_unique<ScriptedEnumerator>();
  script->script = {
      {device("a", "Mic A"), device("b", "Mic B", 1, 44100)},  // construction
      {device("b", "Mic B", 1, 44100), device("a", "Mic A")},  // reordered
      {device("b", "Mic B renamed", 1, 44100)},                // a unplugged, b renamed
      {device("a", "Mic A"), device("b", "Mic B", 1, 44100)},  // a back, b's old name back
  };
  AudioDeviceManager manager(std::move(script));
  // Before any count call the list of the construction serves.
  folica_audio_device_internal* a = manager.getDevice(0);
  folica_audio_device_internal* b = manager.getDevice(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(manager.getDevice(2), nullptr);
  EXPECT_EQ(manager.getDevice(-1), nullptr);
  const char* oldName = manager.getDeviceName(b);
  EXPECT_STREQ(oldName, "Mic B");

  EXPECT_EQ(manager.refreshAndGetDeviceCount(), 2);
  EXPECT_EQ(manager.getDevice(0), b);
  EXPECT_EQ(manager.getDevice(1), a);

  EXPECT_EQ(manager.refreshAndGetDeviceCount(), 1);
  EXPECT_EQ(manager.getDeviceName(a), nullptr);
  folica_audio_device_info info;
  std::memset(&info, 0x33, sizeof(info));
  EXPECT_EQ(manager.getDeviceInfo(a, &info), -1);
  EXPECT_EQ(info.channels, 0x33333333);  // untouched
  folica::AudioDeviceInternal snapshot;
  EXPECT_FALSE(manager.getDeviceSnapshot(a, &snapshot));
  EXPECT_STREQ(manager.getDeviceName(b), "Mic B renamed");
  EXPECT_STREQ(oldName, "Mic B");  // earlier texts stay valid

  EXPECT_EQ(manager.refreshAndGetDeviceCount(), 2);
  EXPECT_EQ(manager.getDevice(0), a);
  EXPECT_STREQ(manager.getDeviceName(b), "Mic B");
  EXPECT_EQ(manager.getDeviceName(b), oldName);  // the stored text is reused
  ASSERT_EQ(manager.getDeviceInfo(b, &info), 0);
  EXPECT_STREQ(info.name, "Mic B");
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.sample_rate, 44100);
  EXPECT_EQ(info.bits_per_sample, 16);
  EXPECT_EQ(info.name[sizeof(info.name) - 1], 0);
  ASSERT_TRUE(manager.getDeviceSnapshot(b, &snapshot));
  EXPECT_EQ(snapshot.uid, "b");
  EXPECT_EQ(manager.getDeviceInfo(b, nullptr), -1);
}

TEST(AudioDeviceManager, UnknownHandlesDuplicatesAndDefaults) {
  auto script = std::make_unique<ScriptedEnumerator>();
  script->script = {{device("dup", "First"), device("dup", "Second"), device("", "No uid")},
                    {device("x", "X"), device("y", "Y")}};
  script->defaults = {-1, 1};
  auto* raw = script.get();
  AudioDeviceManager manager(std::move(script));
  folica_audio_device_internal* first = manager.getDevice(0);
  EXPECT_EQ(manager.getDevice(1), first);  // same uid, same handle
  EXPECT_STREQ(manager.getDeviceName(first), "First");
  EXPECT_EQ(manager.getDevice(2), nullptr);  // empty uid
  int unrelated = 0;
  auto* unknown = reinterpret_cast<folica_audio_device_internal*>(&unrelated);
  EXPECT_EQ(manager.getDeviceName(unknown), nullptr);
  folica_audio_device_info info{};
  EXPECT_EQ(manager.getDeviceInfo(unknown, &info), -1);
  EXPECT_EQ(manager.getDeviceName(nullptr), nullptr);
  folica::AudioDeviceInternal snapshot;
  EXPECT_FALSE(manager.getDeviceSnapshot(unknown, &snapshot));
  EXPECT_FALSE(manager.getDeviceSnapshot(first, nullptr));
  // The default query refreshes first; the second list names y.
  folica_audio_device_internal* def = manager.getDefaultDevice();
  ASSERT_NE(def, nullptr);
  EXPECT_STREQ(manager.getDeviceName(def), "Y");
  EXPECT_EQ(raw->refreshes, 2u);  // construction and the default query
  raw->defaults = {-1, -1, -1};
  EXPECT_EQ(manager.getDefaultDevice(), nullptr);  // a list, but no default
}

TEST(AudioDeviceFlat, ListFromThisMachineIsWellFormed) {
  const int count = folica_get_audio_device_count();
  EXPECT_GE(count, 0);
  for (int i = 0; i < count; ++i) {
    folica_audio_device_internal* d = folica_get_audio_device(i);
    ASSERT_NE(d, nullptr);
    const char* name = folica_audio_device_get_name(d);
    ASSERT_NE(name, nullptr);
    EXPECT_GT(std::strlen(name), 0u);
    folica_audio_device_info info{};
    ASSERT_EQ(folica_audio_device_get_info(d, &info), 0);
    EXPECT_GT(info.channels, 0);
    EXPECT_GT(info.sample_rate, 0);
    EXPECT_EQ(info.bits_per_sample, 16);
  }
  EXPECT_EQ(folica_get_audio_device(count), nullptr);
  EXPECT_EQ(folica_get_audio_device(-1), nullptr);
  EXPECT_EQ(folica_audio_device_get_name(nullptr), nullptr);
  EXPECT_EQ(folica_audio_device_get_info(nullptr, nullptr), -1);
  folica_audio_device_internal* def = folica_get_default_audio_device();
  if (def) {
    EXPECT_NE(folica_audio_device_get_name(def), nullptr);
  }
}

}  // namespace
