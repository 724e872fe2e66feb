// Encrypts a JSON camera profile with the build's profile key.
// Usage: folica_profile_encrypt <profile.json> <output file>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <openssl/rand.h>

#include "device/profile_manager.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <profile.json> <output>\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unsigned char iv[16];
  if (RAND_bytes(iv, sizeof iv) != 1) {
    std::fprintf(stderr, "no random bytes for the IV\n");
    return 1;
  }
  const auto file = folica::buildProfileFile(json, iv);
  if (file.empty()) {
    std::fprintf(stderr, "encryption failed\n");
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
