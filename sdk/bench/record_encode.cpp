#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "common/image.h"
#include "folica/folica.h"

extern "C" {
#include <libavutil/log.h>
}

// Encoding throughput of a 1080p recording: BGRA frames pushed through the
// recorder into an H.264 MP4 with the software encoder's settings. The
// pushes are paced so the 30-frame queue never overflows, so the rate
// measured is what the encoder sustains.
static void BM_Record1080pH264Mp4(benchmark::State& state) {
  av_log_set_level(AV_LOG_ERROR);
  const int w = 1920, h = 1080, frames = 90;
  folica::ImagePtr image(folica::allocateImage(w, h, 4));
  const std::string path = "/tmp/folica-bench-" + std::to_string(::getpid()) + ".mp4";
  folica_record_config config{};
  config.output_path = path.c_str();
  config.container = FOLICA_CONTAINER_MP4;
  config.backend = 0;
  config.video = {FOLICA_VIDEO_H264, w, h, 30, 8000, 12000, 1, 2, 2, 80, FOLICA_HW_NONE};
  int64_t total = 0;
  for (auto _ : state) {
    folica_recorder_internal* recorder = folica_recorder_create(&config);
    if (!recorder || folica_recorder_start(recorder) != 0) {
      state.SkipWithError("recorder did not start");
      break;
    }
    for (int i = 0; i < frames; ++i) {
      state.PauseTiming();
      // A page under a document camera: smooth paper shading, dark lines
      // of "text", the whole scene drifting a little every frame.
      for (int y = 0; y < h; ++y) {
        uint8_t* row = image->data + static_cast<size_t>(y) * image->stride;
        const bool textRow = ((y + i) / 12) % 3 == 0 && y > 100 && y < h - 100;
        for (int x = 0; x < w; ++x) {
          const bool ink = textRow && ((x + 2 * i) / 9) % 5 != 0 && x > 200 && x < w - 200;
          const uint8_t paper = static_cast<uint8_t>(200 + ((x + y + i) >> 6) % 40);
          row[4 * x] = ink ? 30 : paper;
          row[4 * x + 1] = ink ? 30 : static_cast<uint8_t>(paper + 5);
          row[4 * x + 2] = ink ? 40 : static_cast<uint8_t>(paper + 10);
          row[4 * x + 3] = 255;
        }
      }
      state.ResumeTiming();
      folica_record_stats stats{};
      do {
        folica_recorder_get_stats(recorder, &stats);
        if (i - stats.frames_encoded < 25) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      } while (true);
      folica_recorder_push_video_frame(recorder, image.get(), 1 + i * 1000 / 30);
    }
    folica_recorder_stop(recorder);
    folica_record_stats stats{};
    folica_recorder_get_stats(recorder, &stats);
    if (stats.frames_dropped != 0) state.SkipWithError("frames were dropped");
    total += stats.frames_encoded;
    folica_recorder_destroy(recorder);
  }
  std::remove(path.c_str());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Record1080pH264Mp4)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
