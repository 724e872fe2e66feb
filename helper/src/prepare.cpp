#include "prepare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <zstd.h>

#include "log.h"
#include "process.h"

namespace helper {

namespace {

void stage(const char* name) {
  std::printf("[STAGE] %s\n", name);
  std::fflush(stdout);
  log_msg("Stage: %s", name);
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool writeAll(FILE* out, const uint8_t* data, size_t size) {
  while (size > 0) {
    size_t n = std::fwrite(data, 1, size, out);
    if (n == 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void sha256_file(const std::string& path, uint8_t digest[32]) {
  std::memset(digest, 0, 32);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  sha256_fd(fd, digest);
  ::close(fd);
}

bool sha256_fd(int fd, uint8_t digest[32]) {
  std::memset(digest, 0, 32);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
  std::vector<uint8_t> buffer(262144);
  off_t offset = 0;
  while (true) {
    ssize_t n = ::pread(fd, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) != 1) return false;
    offset += n;
  }
  unsigned int len = 0;
  uint8_t out[EVP_MAX_MD_SIZE];
  if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1 || len != 32) return false;
  std::memcpy(digest, out, 32);
  return true;
}

std::string toHex(const uint8_t digest[32]) {
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 32; ++i) {
    s += kHex[digest[i] >> 4];
    s += kHex[digest[i] & 15];
  }
  return s;
}

bool parseHexDigest(const std::string& text, uint8_t digest[32]) {
  if (text.size() < 64) return false;
  for (int i = 0; i < 32; ++i) {
    int hi = hexValue(text[2 * i]), lo = hexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    digest[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

int apply_delta_patch(const std::string& source, const std::string& patch, const std::string& output,
                      uint8_t* digest) {
  {
    // Open all three first: when one cannot be opened nothing is decoded.
    FilePtr src(std::fopen(source.c_str(), "rb"));
    FilePtr delta(std::fopen(patch.c_str(), "rb"));
    FilePtr out(src && delta ? std::fopen(output.c_str(), "wb") : nullptr);
    if (!src || !delta || !out) {
      std::fprintf(stderr, "[Patcher] Cannot open files: src=%p delta=%p out=%p\n", static_cast<void*>(src.get()),
                   static_cast<void*>(delta.get()), static_cast<void*>(out.get()));
      return -1;
    }
  }
  const std::string xdelta = systemTool("xdelta3");
  if (xdelta.empty()) {
    std::fprintf(stderr, "[Patcher] xdelta3 not found\n");
    return -1;
  }
  // -D/-R: never start external (de)compressors named by the patch;
  // XDELTA would inject options from the environment.
  int status = runProgram(xdelta, {"-d", "-f", "-D", "-R", "-s", source, patch, output}, {"XDELTA"});
  if (status < 0) {
    std::fprintf(stderr, "[Patcher] cannot start xdelta3\n");
    return -1;
  }
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "[Patcher] xdelta3 decode error: signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return -1;
  }
  if (WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "[Patcher] xdelta3 decode error: %d\n", WEXITSTATUS(status));
    return WEXITSTATUS(status);
  }
  if (digest) sha256_file(output, digest);
  return 0;
}

int decompress_zstd(const std::string& input, const std::string& output, uint8_t* digest) {
  FilePtr in(std::fopen(input.c_str(), "rb"));
  if (!in) {
    std::fprintf(stderr, "[Patcher] Cannot open %s\n", input.c_str());
    return -1;
  }
  FilePtr out(std::fopen(output.c_str(), "wb"));
  if (!out) {
    std::fprintf(stderr, "[Patcher] Cannot create %s\n", output.c_str());
    return -1;
  }
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
  if (!ctx) return -1;
  std::vector<uint8_t> inBuf, outBuf;
  try {
    inBuf.resize(ZSTD_DStreamInSize());
    outBuf.resize(ZSTD_DStreamOutSize());
  } catch (...) {
    std::fprintf(stderr, "[Patcher] OOM allocating zstd buffers\n");
    return -1;
  }
  size_t total = 0;
  size_t last = 0;
  while (true) {
    size_t n = std::fread(inBuf.data(), 1, inBuf.size(), in.get());
    if (n == 0) {
      if (std::ferror(in.get())) {
        std::fprintf(stderr, "[Patcher] zstd read error\n");
        return -1;
      }
      if (std::feof(in.get())) break;
      continue;
    }
    ZSTD_inBuffer ib{inBuf.data(), n, 0};
    while (ib.pos < ib.size) {
      ZSTD_outBuffer ob{outBuf.data(), outBuf.size(), 0};
      size_t r = ZSTD_decompressStream(ctx.get(), &ob, &ib);
      if (ZSTD_isError(r)) {
        std::fprintf(stderr, "[Patcher] zstd error: %s\n", ZSTD_getErrorName(r));
        return -1;
      }
      if (ob.pos > 0 && !writeAll(out.get(), outBuf.data(), ob.pos)) {
        std::fprintf(stderr, "[Patcher] zstd write failed\n");
        return -1;
      }
      total += ob.pos;
      last = r;
    }
  }
  while (last != 0) {
    ZSTD_inBuffer ib{nullptr, 0, 0};
    ZSTD_outBuffer ob{outBuf.data(), outBuf.size(), 0};
    size_t r = ZSTD_decompressStream(ctx.get(), &ob, &ib);
    if (ZSTD_isError(r)) {
      std::fprintf(stderr, "[Patcher] zstd finish error: %s\n", ZSTD_getErrorName(r));
      return -1;
    }
    if (ob.pos == 0) {
      // The input ended inside a frame: the package is truncated.
      std::fprintf(stderr, "[Patcher] zstd input truncated\n");
      return -1;
    }
    if (!writeAll(out.get(), outBuf.data(), ob.pos)) {
      std::fprintf(stderr, "[Patcher] zstd write failed\n");
      return -1;
    }
    total += ob.pos;
    last = r;
  }
  if (std::fflush(out.get()) != 0 || std::fclose(out.release()) != 0) {
    std::fprintf(stderr, "[Patcher] zstd write failed\n");
    return -1;
  }
  if (total == 0) {
    // An empty package (or one of empty frames) holds no archive.
    std::fprintf(stderr, "[Patcher] zstd package holds no data\n");
    return -1;
  }
  std::fprintf(stderr, "[Patcher] zstd decompressed -> %zu bytes\n", total);
  if (digest) sha256_file(output, digest);
  return 0;
}

namespace {

// Same file by identity, so that another spelling of the path or a link
// to it counts too.
bool sameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

int runPrepare(const Options& opts) {
  log_msg("=== Prepare mode: %s ===", opts.mode.c_str());
  stage("loading");
  // Writing the output would truncate the input before it is read.
  const bool delta = opts.mode == "prepare-delta";
  if (sameFile(opts.output, opts.patch) || (delta && sameFile(opts.output, opts.oldArchive))) {
    log_msg("ERROR: --output names an input file: %s", opts.output.c_str());
    return 1;
  }
  uint8_t digest[32] = {};
  int rc;
  if (delta) {
    stage("patching");
    log_msg("xdelta3: old=%s patch=%s out=%s", opts.oldArchive.c_str(), opts.patch.c_str(), opts.output.c_str());
    rc = apply_delta_patch(opts.oldArchive, opts.patch, opts.output, digest);
  } else {
    stage("decompressing");
    log_msg("zstd: %s -> %s", opts.patch.c_str(), opts.output.c_str());
    rc = decompress_zstd(opts.patch, opts.output, digest);
  }
  if (rc != 0) {
    log_msg("ERROR: Patch/decompress failed (code %d)", rc);
    return 1;
  }
  stage("verifying");
  if (!opts.resultSha256.empty()) {
    uint8_t expected[32] = {};
    bool parsed = parseHexDigest(opts.resultSha256, expected);
    log_msg("Expected: %s", opts.resultSha256.c_str());
    log_msg("Actual:   %s", toHex(digest).c_str());
    if (!parsed || std::memcmp(expected, digest, 32) != 0) {
      log_msg("ERROR: SHA-256 mismatch!");
      return 1;
    }
    log_msg("SHA-256 OK");
  }
  stage("done");
  log_msg("=== Prepare finished ===");
  return 0;
}

}  // namespace helper
