#include "device/profile_manager.h"

#include <dlfcn.h>
#include <libgen.h>

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "common/log.h"

#ifndef FOLICA_PROFILE_KEY
#error "FOLICA_PROFILE_KEY must be defined by the build"
#endif

namespace folica {

namespace {

constexpr const char* kTag = "profile";

static_assert(sizeof(FOLICA_PROFILE_KEY) - 1 == 32, "the profile key has 32 characters");

bool canOpen(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return static_cast<bool>(in);
}

uint32_t readLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void writeLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct TypeError : std::runtime_error {
  TypeError() : std::runtime_error("profile type error") {}
};

// Booleans give 0 or 1, integers keep their low 32 bits, floating-point
// numbers are truncated toward zero; every other type fails the parse.
int32_t readInt(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_number_unsigned()) return static_cast<int32_t>(static_cast<uint32_t>(v.get<uint64_t>()));
  if (v.is_number_integer()) return static_cast<int32_t>(static_cast<uint32_t>(v.get<int64_t>()));
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (!std::isfinite(d)) throw TypeError();
    const double t = std::trunc(d);
    // Out-of-range values keep the low 32 bits of their integer part, as an
    // integer would; beyond 64 bits there is nothing sensible left.
    if (t >= -9.2e18 && t <= 9.2e18) return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(t)));
    throw TypeError();
  }
  throw TypeError();
}

std::vector<std::string> readStrings(const nlohmann::json& v) {
  if (!v.is_array()) throw TypeError();
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) throw TypeError();
    out.push_back(e.get<std::string>());
  }
  return out;
}

bool listHas(const std::vector<std::string>& list, const std::string& lowered) {
  for (const auto& e : list)
    if (toLowerStr(e) == lowered) return true;
  return false;
}

std::vector<uint8_t> aesCbc(bool encrypt, const uint8_t* data, size_t length, const uint8_t* key,
                            const uint8_t* iv) {
  std::vector<uint8_t> out(length + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return {};
  int n1 = 0, n2 = 0;
  bool ok = EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
            EVP_CipherUpdate(ctx, out.data(), &n1, data, static_cast<int>(length)) == 1 &&
            EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return {};
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

}  // namespace

ProfileManager& ProfileManager::instance() {
  static ProfileManager manager;
  return manager;
}

std::string ProfileManager::resolveProfilePath() {
  const std::string data = dataDirectory();
  if (!data.empty()) {
    const std::string candidate = data + "/fo_data/profile";
    return canOpen(candidate) ? candidate : std::string();
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ProfileManager::resolveProfilePath), &info) == 0 || !info.dli_fname)
    return {};
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return {};
  std::string folder = dirname(resolved);
  const std::string own = folder + "/Resources/profile";
  if (canOpen(own)) return own;
  const size_t cut = folder.find_last_of("/\\");
  const std::string parent = cut == std::string::npos ? std::string() : folder.substr(0, cut);
  if (!parent.empty()) {
    const std::string up = parent + "/Resources/profile";
    if (canOpen(up)) return up;
    return up;
  }
  return own;
}

bool ProfileManager::load(const std::string& path) {
  loaded_ = false;
  enabled_ = false;
  rules_.clear();

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[load] file not found: %s", path.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (bytes.size() < kProfileHeaderSize) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[load] file too small: %zu bytes", bytes.size());
    return false;
  }
  const uint32_t magic = readLe32(bytes.data());
  if (magic != kProfileMagic) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[load] bad magic: 0x%08X", magic);
    return false;
  }
  const uint32_t fileVersion = readLe32(bytes.data() + 4);
  if (fileVersion != kProfileVersion) {
    folica_log_emit(FOLICA_LOG_WARNING, kTag, "[load] unsupported version: %u", fileVersion);
    return false;
  }
  version_ = fileVersion;
  const uint32_t plainLength = readLe32(bytes.data() + 8);
  uint8_t key[32];
  get_profile_key(key);
  std::vector<uint8_t> plain = aes256_cbc_decrypt(bytes.data() + kProfileHeaderSize,
                                                  bytes.size() - kProfileHeaderSize, key, bytes.data() + 12);
  std::memset(key, 0, sizeof key);
  if (plain.empty() || plain.size() < plainLength) return false;
  plain.resize(plainLength);
  folica_log_emit(FOLICA_LOG_INFO, kTag, "[load] %s", path.c_str());
  return parseJson(std::string(plain.begin(), plain.end()));
}

bool ProfileManager::parseJson(const std::string& text) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text, nullptr, true, /*ignore_comments=*/false);
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  try {
    if (!root.is_object()) throw TypeError();
    enabled_ = false;
    if (auto it = root.find("virtual_resolution_enabled"); it != root.end()) {
      if (!it->is_boolean()) throw TypeError();
      enabled_ = it->get<bool>();
    }
    auto rulesIt = root.find("rules");
    if (rulesIt != root.end() && rulesIt->is_array()) {
      for (const auto& r : *rulesIt) {
        if (!r.is_object()) throw TypeError();
        VirtualResRule rule;
        if (auto it = r.find("area_gt"); it != r.end()) rule.area_gt = readInt(*it);
        if (auto it = r.find("area_lt"); it != r.end()) rule.area_lt = readInt(*it);
        if (auto it = r.find("area_eq"); it != r.end()) rule.area_eq = readInt(*it);
        if (auto it = r.find("match_pid"); it != r.end()) rule.match_pid = readStrings(*it);
        if (auto it = r.find("match_vid"); it != r.end()) rule.match_vid = readStrings(*it);
        if (auto it = r.find("exclude_pid"); it != r.end()) rule.exclude_pid = readStrings(*it);
        if (auto it = r.find("exclude_vid"); it != r.end()) rule.exclude_vid = readStrings(*it);
        if (auto it = r.find("resolutions"); it != r.end()) {
          if (!it->is_array()) throw TypeError();
          for (const auto& pair : *it) {
            if (!pair.is_array() || pair.size() < 2) continue;
            rule.resolutions.push_back({readInt(pair[0]), readInt(pair[1])});
          }
        }
        rules_.push_back(std::move(rule));
      }
    }
  } catch (const TypeError&) {
    return false;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  loaded_ = true;
  return true;
}

bool ProfileManager::matchRule(const VirtualResRule& rule, const char* pid, const char* vid,
                               int64_t area) const {
  if (rule.area_eq >= 0) {
    if (area != rule.area_eq) return false;
  } else {
    if (rule.area_gt >= 0 && !(area > rule.area_gt)) return false;
    if (rule.area_lt >= 0 && !(area < rule.area_lt)) return false;
  }
  const std::string p = toLowerStr(pid ? pid : "");
  const std::string v = toLowerStr(vid ? vid : "");
  if (!rule.match_pid.empty() && !listHas(rule.match_pid, p)) return false;
  if (!rule.match_vid.empty() && !listHas(rule.match_vid, v)) return false;
  if (listHas(rule.exclude_pid, p)) return false;
  if (listHas(rule.exclude_vid, v)) return false;
  return true;
}

std::vector<folica_resolution> ProfileManager::resolveVirtualResolutions(const char* pid, const char* vid,
                                                                         int width, int height) const {
  std::vector<folica_resolution> out;
  if (!isEnabled()) return out;
  const int64_t area = static_cast<int64_t>(width) * height;
  std::set<int64_t> seen;
  for (const auto& rule : rules_) {
    if (!matchRule(rule, pid, vid, area)) continue;
    for (const auto& r : rule.resolutions) {
      const int64_t key = static_cast<int64_t>(r.width) * 100000 + r.height;
      if (seen.insert(key).second) out.push_back(r);
    }
  }
  return out;
}

folica_resolution ProfileManager::findBestRealResolution(const folica_resolution* sizes,
                                                         const uint8_t* virtualFlags, int count, int, int) {
  folica_resolution best{0, 0};
  if (!sizes || count <= 0) return best;
  int64_t bestArea = -1;
  for (int i = 0; i < count; ++i) {
    if (virtualFlags && virtualFlags[i]) continue;
    const int64_t area = static_cast<int64_t>(sizes[i].width) * sizes[i].height;
    if (area > bestArea) {
      bestArea = area;
      best = sizes[i];
    }
  }
  return best;
}

std::string toLowerStr(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void get_profile_key(uint8_t* key32) {
  if (!key32) return;
  std::memcpy(key32, FOLICA_PROFILE_KEY, 32);
}

std::vector<uint8_t> aes256_cbc_decrypt(const uint8_t* data, size_t length, const uint8_t* key,
                                        const uint8_t* iv) {
  if (!data || !key || !iv || length == 0 || length % 16 != 0 || length > INT_MAX - 16) return {};
  std::vector<uint8_t> plain = aesCbc(false, data, length, key, iv);
  if (plain.size() != length) return {};
  const uint8_t p = plain.back();
  if (p < 1 || p > 16) return {};
  for (size_t i = 0; i < p; ++i)
    if (plain[plain.size() - 1 - i] != p) return {};
  plain.resize(plain.size() - p);
  return plain;
}

std::vector<uint8_t> aes256_cbc_encrypt(const uint8_t* data, size_t length, const uint8_t* key,
                                        const uint8_t* iv) {
  if ((!data && length) || !key || !iv || length > static_cast<size_t>(INT_MAX - 32)) return {};
  const size_t pad = 16 - length % 16;
  std::vector<uint8_t> padded(length + pad, static_cast<uint8_t>(pad));
  if (length) std::memcpy(padded.data(), data, length);
  return aesCbc(true, padded.data(), padded.size(), key, iv);
}

std::vector<uint8_t> buildProfileFile(const std::string& json, const uint8_t* iv16) {
  uint8_t key[32];
  get_profile_key(key);
  std::vector<uint8_t> cipher =
      aes256_cbc_encrypt(reinterpret_cast<const uint8_t*>(json.data()), json.size(), key, iv16);
  std::memset(key, 0, sizeof key);
  if (cipher.empty()) return {};
  std::vector<uint8_t> out;
  writeLe32(out, kProfileMagic);
  writeLe32(out, kProfileVersion);
  writeLe32(out, static_cast<uint32_t>(json.size()));
  out.insert(out.end(), iv16, iv16 + 16);
  out.insert(out.end(), cipher.begin(), cipher.end());
  return out;
}

}  // namespace folica
