#pragma once

// The encrypted camera profile: rules that grant cameras extra (virtual)
// capture sizes, served by capturing at the camera's best real size.

#include <cstdint>
#include <string>
#include <vector>

#include "folica/folica_device.h"

namespace folica {

struct VirtualResRule {
  int32_t area_gt = -1;
  int32_t area_lt = -1;
  int32_t area_eq = -1;
  std::vector<std::string> match_pid;
  std::vector<std::string> match_vid;
  std::vector<std::string> exclude_pid;
  std::vector<std::string> exclude_vid;
  std::vector<folica_resolution> resolutions;
};

inline constexpr uint32_t kProfileMagic = 0x464F4446;
inline constexpr uint32_t kProfileVersion = 1;
inline constexpr size_t kProfileHeaderSize = 28;

class ProfileManager {
 public:
  static ProfileManager& instance();

  static std::string resolveProfilePath();
  bool load(const std::string& path);
  bool parseJson(const std::string& text);
  bool isLoaded() const { return loaded_; }
  bool isEnabled() const { return loaded_ && enabled_; }
  uint32_t version() const { return version_; }
  const std::vector<VirtualResRule>& rules() const { return rules_; }

  bool matchRule(const VirtualResRule& rule, const char* pid, const char* vid, int64_t area) const;
  std::vector<folica_resolution> resolveVirtualResolutions(const char* pid, const char* vid, int width,
                                                           int height) const;
  static folica_resolution findBestRealResolution(const folica_resolution* sizes, const uint8_t* virtualFlags,
                                                  int count, int requestedWidth, int requestedHeight);

 private:
  bool loaded_ = false;
  bool enabled_ = false;
  uint32_t version_ = 0;
  std::vector<VirtualResRule> rules_;
};

std::string toLowerStr(const std::string& text);

// Writes the 32 printable characters of the build's profile key.
void get_profile_key(uint8_t* key32);

// AES-128-CBC with the first 16 key bytes; the names keep the file format's
// historical spelling. Decrypt checks and strips PKCS#7 padding; both give an
// empty result on failure.
std::vector<uint8_t> aes256_cbc_decrypt(const uint8_t* data, size_t length, const uint8_t* key,
                                        const uint8_t* iv);
std::vector<uint8_t> aes256_cbc_encrypt(const uint8_t* data, size_t length, const uint8_t* key,
                                        const uint8_t* iv);

// A whole profile file (header, IV, cipher text) for a JSON text, encrypted
// with the build key; the profile tool writes it.
std::vector<uint8_t> buildProfileFile(const std::string& json, const uint8_t* iv16);

}  // namespace folica
