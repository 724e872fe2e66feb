/*
 * Builds the inputs that recording tests share: a temporary folder, a small video configuration, a
 * record configuration and a one-colour image. recordConfig combines a path, such as one from
 * TempDir, with a video configuration.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/image.h"
#include "folica/folica_record.h"

namespace folica_test {

// A folder of its own for each test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char pattern[] = "/tmp/folica-record-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload does not throw for file system errors, which matters in a
    // destructor.
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline folica_video_config smallVideo(int width = 64, int height = 48, int fps = 30) {
  folica_video_config v{};
  v.codec = FOLICA_VIDEO_H264;
  v.width = width;
  v.height = height;
  v.frame_rate = fps;
  v.bitrate = 500;
  v.max_bitrate = 0;
  v.reserved1 = 1;
  v.profile = 2;
  v.keyframe_interval = 1;
  v.reserved2 = 80;
  v.hw_accel = FOLICA_HW_NONE;
  return v;
}

inline folica_record_config recordConfig(const std::string& path, folica_container_format container,
                                         const folica_video_config& video) {
  folica_record_config c{};
  // Stores only a pointer into path, so the string must outlive the configuration; do not pass a
  // temporary.
  c.output_path = path.c_str();
  c.container = container;
  c.backend = 0;
  c.video = video;
  return c;
}

// A solid-colour image of one format; bytes in memory order.
inline folica::ImagePtr solidImage(int width, int height, int channels, folica_pixel_format format,
                                   uint8_t b0, uint8_t b1, uint8_t b2) {
  folica::ImagePtr image(folica::allocateImage(width, height, channels));
  image->format = format;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Steps by stride, since rows may be longer than width * channels.
      uint8_t* p = image->data + static_cast<size_t>(y) * image->stride + x * channels;
      p[0] = b0;
      // One-channel images use b0 alone; four-channel ones get an opaque alpha.
      if (channels >= 3) {
        p[1] = b1;
        p[2] = b2;
      }
      if (channels == 4) p[3] = 255;
    }
  return image;
}

}  // namespace folica_test
