#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "device/profile_manager.h"
#include "device_test_support.h"
#include "support/log_capture.h"

using folica::ProfileManager;
using folica_test::LogCapture;
using folica_test::profileBytes;
using folica_test::TempDir;

namespace {

struct Grant {
  const char* name;
  const char* json;
  const char* pid;
  const char* vid;
  int width, height;
  std::vector<std::pair<int, int>> expected;
};

std::vector<std::pair<int, int>> pairs(const std::vector<folica_resolution>& sizes) {
  std::vector<std::pair<int, int>> out;
  for (const auto& s : sizes) out.emplace_back(s.width, s.height);
  return out;
}

}  // namespace

TEST(ProfileRules, GrantsFollowAreaIdsAndOrder) {
  const std::vector<Grant> cases = {
      {"area_eq grants to 1080p", R"({"virtual_resolution_enabled":true,"rules":[{"area_eq":2073600,"resolutions":[[3840,2160]]}]})",
       "0825", "046D", 1920, 1080, {{3840, 2160}}},
      {"area_eq refuses 720p", R"({"virtual_resolution_enabled":true,"rules":[{"area_eq":2073600,"resolutions":[[3840,2160]]}]})",
       "0825", "046D", 1280, 720, {}},
      {"area_gt is strict", R"({"virtual_resolution_enabled":true,"rules":[{"area_gt":2073600,"resolutions":[[3840,2160]]}]})",
       "0825", "046D", 1920, 1080, {}},
      {"area_eq overrides gt and lt", R"({"virtual_resolution_enabled":true,"rules":[{"area_eq":921600,"area_gt":5000000,"area_lt":10,"resolutions":[[1600,1200]]}]})",
       "0825", "046D", 1280, 720, {{1600, 1200}}},
      {"match_vid ignores case", R"({"virtual_resolution_enabled":true,"rules":[{"match_vid":["ABCD"],"resolutions":[[800,600]]}]})",
       "0825", "abcd", 640, 480, {{800, 600}}},
      {"match_vid other vendor", R"({"virtual_resolution_enabled":true,"rules":[{"match_vid":["ABCD"],"resolutions":[[800,600]]}]})",
       "0825", "046D", 640, 480, {}},
      {"exclude_pid", R"({"virtual_resolution_enabled":true,"rules":[{"exclude_pid":["0825"],"resolutions":[[800,600]]}]})",
       "0825", "046D", 640, 480, {}},
      {"null ids read as empty", R"({"virtual_resolution_enabled":true,"rules":[{"match_pid":[""],"resolutions":[[800,600]]}]})",
       nullptr, nullptr, 640, 480, {{800, 600}}},
      {"two rules give a size once in first place",
       R"({"virtual_resolution_enabled":true,"rules":[{"resolutions":[[2592,1944]]},{"resolutions":[[4000,3000],[2592,1944]]}]})",
       "0825", "046D", 640, 480, {{2592, 1944}, {4000, 3000}}},
      {"empty resolutions grant nothing", R"({"virtual_resolution_enabled":true,"rules":[{"resolutions":[]}]})",
       "0825", "046D", 640, 480, {}},
      {"disabled profile grants nothing", R"({"virtual_resolution_enabled":false,"rules":[{"resolutions":[[800,600]]}]})",
       "0825", "046D", 640, 480, {}},
      {"short pair skipped, long pair cut",
       R"({"virtual_resolution_enabled":true,"rules":[{"resolutions":[[1600],[1600,1200,3],7]}]})", "0825", "046D", 640,
       480, {{1600, 1200}}},
      {"numbers: floats truncate, booleans count",
       R"({"virtual_resolution_enabled":true,"rules":[{"area_eq":307200.9,"resolutions":[[true,2.7]]}]})", "0825",
       "046D", 640, 480, {{1, 2}}},
  };
  for (const auto& c : cases) {
    ProfileManager profile;
    ASSERT_TRUE(profile.parseJson(c.json)) << c.name;
    EXPECT_EQ(pairs(profile.resolveVirtualResolutions(c.pid, c.vid, c.width, c.height)), c.expected) << c.name;
  }
}

TEST(ProfileRules, TypeErrorsFailTheWholeProfile) {
  for (const char* json : {R"({"rules":[{"match_pid":[1234]}]})", R"({"rules":[{"area_eq":"12"}]})",
                           R"({"rules":[5]})", R"([1,2])", R"({"virtual_resolution_enabled":1})",
                           R"({"rules":[]} // comment)", "{not json"}) {
    ProfileManager profile;
    EXPECT_FALSE(profile.parseJson(json)) << json;
    EXPECT_FALSE(profile.isLoaded()) << json;
  }
  ProfileManager profile;
  EXPECT_TRUE(profile.parseJson(R"({"rules":{"not":"an array"}})"));
  EXPECT_TRUE(profile.rules().empty());
  EXPECT_FALSE(profile.isEnabled());
}

TEST(ProfileRules, BestRealSizeIgnoresVirtualSizes) {
  const folica_resolution sizes[] = {{1920, 1080}, {3840, 2160}, {2592, 1944}, {2592, 1944}};
  const uint8_t flags[] = {0, 1, 0, 0};
  auto best = ProfileManager::findBestRealResolution(sizes, flags, 4, 3840, 2160);
  EXPECT_EQ(best.width, 2592);
  EXPECT_EQ(best.height, 1944);
  best = ProfileManager::findBestRealResolution(sizes, nullptr, 4, 0, 0);
  EXPECT_EQ(best.width, 3840);
  const uint8_t allVirtual[] = {1, 1, 1, 1};
  best = ProfileManager::findBestRealResolution(sizes, allVirtual, 4, 0, 0);
  EXPECT_EQ(best.width, 0);
  EXPECT_EQ(best.height, 0);
  EXPECT_EQ(ProfileManager::findBestRealResolution(sizes, flags, 0, 1, 1).width, 0);
}

TEST(ProfileCipher, DecryptChecksPadding) {
  uint8_t key[32];
  folica::get_profile_key(key);
  const uint8_t iv[16] = {};
  const std::string text = "sixteen byte msg";  // exactly one block: a full block of padding follows
  auto cipher = folica::aes256_cbc_encrypt(reinterpret_cast<const uint8_t*>(text.data()), text.size(), key, iv);
  ASSERT_EQ(cipher.size(), 32u);
  auto plain = folica::aes256_cbc_decrypt(cipher.data(), cipher.size(), key, iv);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
  // Only the first 16 key bytes count.
  uint8_t otherTail[32];
  std::memcpy(otherTail, key, 16);
  std::memset(otherTail + 16, 'x', 16);
  EXPECT_EQ(folica::aes256_cbc_decrypt(cipher.data(), cipher.size(), otherTail, iv), plain);
  // A wrong key leaves garbage padding: refused.
  uint8_t wrong[32];
  std::memset(wrong, 'k', sizeof wrong);
  EXPECT_TRUE(folica::aes256_cbc_decrypt(cipher.data(), cipher.size(), wrong, iv).empty());
  EXPECT_TRUE(folica::aes256_cbc_decrypt(cipher.data(), 31, key, iv).empty());
  EXPECT_TRUE(folica::aes256_cbc_decrypt(nullptr, 32, key, iv).empty());
}

TEST(ProfileLoad, EncryptedProfileLoadsAndBadFilesDoNot) {
  TempDir dir;
  const std::string json = R"({"virtual_resolution_enabled":true,"rules":[{"area_eq":2073600,"resolutions":[[3840,2160]]}]})";
  folica_test::writeFile(dir / "good", profileBytes(json));

  auto header = [](uint32_t magic, uint32_t version, uint32_t plainLength) {
    std::vector<uint8_t> b;
    for (uint32_t v : {magic, version, plainLength})
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    b.resize(28, 0);
    return b;
  };
  std::vector<uint8_t> longer = profileBytes(json);
  longer[8] = static_cast<uint8_t>(json.size() + 1);  // announces more than the cipher holds
  longer[9] = static_cast<uint8_t>((json.size() + 1) >> 8);
  std::vector<uint8_t> badPadding = profileBytes(json);
  badPadding.back() ^= 0x55;
  std::vector<uint8_t> notBlock = profileBytes(json);
  notBlock.pop_back();
  folica_test::writeFile(dir / "tiny", std::vector<uint8_t>(27, 0));
  folica_test::writeFile(dir / "magic", header(0x12345678, 1, 0));
  folica_test::writeFile(dir / "version", header(folica::kProfileMagic, 2, 0));
  folica_test::writeFile(dir / "empty-cipher", header(folica::kProfileMagic, 1, 0));
  folica_test::writeFile(dir / "longer", longer);
  folica_test::writeFile(dir / "padding", badPadding);
  folica_test::writeFile(dir / "block", notBlock);
  folica_test::writeFile(dir / "type-error", profileBytes(R"({"rules":[{"match_pid":[7]}]})"));

  struct Case {
    const char* file;
    bool loaded;
    const char* logged;  // nullptr: nothing after the header checks
  };
  const Case cases[] = {
      {"good", true, "[load] "},
      {"missing", false, "[load] file not found: "},
      {"tiny", false, "[load] file too small: 27 bytes"},
      {"magic", false, "[load] bad magic: 0x12345678"},
      {"version", false, "[load] unsupported version: 2"},
      {"empty-cipher", false, nullptr},
      {"longer", false, nullptr},
      {"padding", false, nullptr},
      {"block", false, nullptr},
      {"type-error", false, "[load] "},
  };
  for (const auto& c : cases) {
    LogCapture log;
    ProfileManager profile;
    EXPECT_EQ(profile.load(dir / c.file), c.loaded) << c.file;
    EXPECT_EQ(profile.isLoaded(), c.loaded) << c.file;
    const auto lines = log.lines();
    if (c.logged) {
      ASSERT_EQ(lines.size(), 1u) << c.file;
      EXPECT_NE(lines[0].message.find(c.logged), std::string::npos) << c.file << ": " << lines[0].message;
      EXPECT_EQ(lines[0].tag, "profile");
    } else {
      EXPECT_TRUE(lines.empty()) << c.file;
    }
  }
  ProfileManager profile;
  ASSERT_TRUE(profile.load(dir / "good"));
  EXPECT_EQ(profile.version(), 1u);
  EXPECT_EQ(pairs(profile.resolveVirtualResolutions("0825", "046D", 1920, 1080)),
            (std::vector<std::pair<int, int>>{{3840, 2160}}));
  // A later failed load clears the earlier profile.
  EXPECT_FALSE(profile.load(dir / "missing"));
  EXPECT_TRUE(profile.resolveVirtualResolutions("0825", "046D", 1920, 1080).empty());
}

TEST(ProfileLoad, ToolWritesProfilesTheLibraryReads) {
  const std::string tool = std::string(LEAFWRIGHT_BINARY_DIR) + "/sdk/folica_profile_encrypt";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "profile tool not built: " << tool;
  TempDir dir;
  folica_test::writeText(dir / "in.json", R"({"virtual_resolution_enabled":true,"rules":[{"resolutions":[[640,480]]}]})");
  const std::string command = tool + " " + (dir / "in.json") + " " + (dir / "out");
  ASSERT_EQ(std::system(command.c_str()), 0);
  ProfileManager profile;
  ASSERT_TRUE(profile.load(dir / "out"));
  EXPECT_EQ(pairs(profile.resolveVirtualResolutions("1", "2", 10, 10)), (std::vector<std::pair<int, int>>{{640, 480}}));
}

TEST(ProfileLoad, DataFolderIsTheOnlyPlaceSearchedWhenSet) {
  TempDir dir;
  folica::setDataDirectory(dir.path());
  EXPECT_EQ(ProfileManager::resolveProfilePath(), "");
  folica_test::writeFile(dir / "fo_data/profile", profileBytes("{}"));
  EXPECT_EQ(ProfileManager::resolveProfilePath(), dir / "fo_data/profile");
  folica::setDataDirectory("");
  // Without a data folder the library's own folder is used.
  const std::string path = ProfileManager::resolveProfilePath();
  EXPECT_NE(path.find("/Resources/profile"), std::string::npos) << path;
}
