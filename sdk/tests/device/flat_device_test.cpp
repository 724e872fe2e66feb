// The device, preview and lifecycle functions end to end, on the simulated
// camera.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "device/device_manager.h"
#include "device/preview_manager.h"
#include "device_test_support.h"
#include "folica/folica.h"
#include "platform/simulated_camera.h"
#include "platform/test_doubles.h"
#include "support/log_capture.h"

using namespace std::chrono_literals;
using folica_test::LogCapture;

namespace {

struct FrameLog {
  std::mutex mutex;
  std::vector<folica_image_view> views;  // data pointers are only compared, never read after the call
  std::vector<uint8_t> firstPixel;
  std::atomic<int> count{0};
  std::atomic<int> stopResult{1};
  folica_device_handle device = nullptr;
};

void recordFrame(const folica_image_view* view, void* user) {
  auto* log = static_cast<FrameLog*>(user);
  std::lock_guard<std::mutex> lock(log->mutex);
  log->views.push_back(*view);
  log->firstPixel.assign(view->data, view->data + 4);
  ++log->count;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

class SimulatedCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cv::Mat image(480, 640, CV_8UC3);
    for (int y = 0; y < image.rows; ++y)
      for (int x = 0; x < image.cols; ++x) image.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y % 256, 90);
    ASSERT_TRUE(cv::imwrite(dir_ / "frame.png", image));
    setenv("FOLICA_SIMULATED_CAMERA", (dir_ / "frame.png").c_str(), 1);
    folica_set_data_directory(dir_.path().c_str());
  }
  void TearDown() override {
    folica_close_all_devices();
    folica_unregister_device_listener();
    folica_uninitialize();
    unsetenv("FOLICA_SIMULATED_CAMERA");
    folica_set_data_directory(nullptr);
  }

  folica_device_handle simulated() {
    for (int i = 0; i < folica_get_device_count(); ++i) {
      folica_device_handle h = folica_get_device(i);
      if (std::strcmp(folica_device_get_id(h), folica::kSimulatedCameraId) == 0) return h;
    }
    return nullptr;
  }

  folica_test::TempDir dir_;
};

}  // namespace

TEST_F(SimulatedCameraTest, OpenPreviewRotateCaptureStopCloseReopen) {
  LogCapture log;
  ASSERT_EQ(folica_initialize(), 0);
  EXPECT_TRUE(log.contains("[folica_initialize] profile path not resolved"));
  folica_device_handle cam = simulated();
  ASSERT_NE(cam, nullptr);
  EXPECT_STREQ(folica_device_get_name(cam), "Simulated Camera");
  EXPECT_EQ(folica_device_get_transport(cam), 1);
  EXPECT_EQ(folica_device_has_capability(cam, ~0), 0);

  ASSERT_EQ(folica_open_device(cam), 0);
  FrameLog frames;
  ASSERT_EQ(folica_start_preview(cam, 1280, 720, &recordFrame, &frames), 0);
  ASSERT_TRUE(waitFor([&] { return frames.count >= 2; }));
  {
    std::lock_guard<std::mutex> lock(frames.mutex);
    const folica_image_view& v = frames.views.front();
    EXPECT_EQ(v.width, 1280);
    EXPECT_EQ(v.height, 720);
    EXPECT_EQ(v.format, FOLICA_PIXEL_BGRA);
    EXPECT_GE(v.stride, 1280 * 4);
    EXPECT_EQ(frames.firstPixel[3], 255);
  }

  folica_image* still = nullptr;
  ASSERT_TRUE(waitFor([&] { return (still = folica_capture_frame(cam)) != nullptr; }));
  folica_image_lease lease{};
  ASSERT_EQ(folica_image_acquire_view(still, &lease), 0);
  EXPECT_EQ(lease.view.width, 1280);
  EXPECT_EQ(lease.view.height, 720);
  {
    std::lock_guard<std::mutex> lock(frames.mutex);
    for (const auto& v : frames.views) EXPECT_NE(v.data, lease.view.data);  // a copy, not a frame buffer
  }
  folica_image_release_view(&lease);
  folica_image_release(still);

  // Rotation 90 swaps the frame size from the next frame on.
  auto camera = folica::PreviewManager::instance().getCamera(folica::kSimulatedCameraId);
  ASSERT_TRUE(camera);
  camera->setRotation(90);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(frames.mutex);
    return frames.views.back().width == 720 && frames.views.back().height == 1280;
  }));
  camera->setRotation(0);

  ASSERT_EQ(folica_stop_preview(cam), 0);
  const int afterStop = frames.count;
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(frames.count, afterStop);  // no callback after stop returned
  EXPECT_EQ(folica_stop_preview(cam), -10);
  folica_image* last = folica_capture_frame(cam);  // the cache survives a stop
  EXPECT_NE(last, nullptr);
  folica_image_release(last);

  EXPECT_EQ(folica_close_device(cam), 0);
  EXPECT_EQ(folica_close_device(cam), -6);
  EXPECT_EQ(folica_capture_frame(cam), nullptr);
  EXPECT_EQ(folica_start_preview(cam, 640, 480, &recordFrame, &frames), -6);

  ASSERT_EQ(folica_open_device(cam), 0);
  frames.count = 0;
  ASSERT_EQ(folica_start_preview(cam, 640, 480, &recordFrame, &frames), 0);
  ASSERT_TRUE(waitFor([&] { return frames.count >= 1; }));
  // Closing with the preview running stops it first; no frame follows.
  ASSERT_EQ(folica_close_device(cam), 0);
  const int afterClose = frames.count;
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(frames.count, afterClose);
}

TEST_F(SimulatedCameraTest, PreviewErrorsAndSecondStart) {
  ASSERT_EQ(folica_initialize(), 0);
  folica_device_handle cam = simulated();
  ASSERT_NE(cam, nullptr);
  int bogus = 0;
  auto* stale = reinterpret_cast<folica_device_handle>(&bogus);
  EXPECT_EQ(folica_open_device(stale), -1);
  EXPECT_EQ(folica_open_device(nullptr), -1);
  EXPECT_EQ(folica_close_device(stale), -1);
  EXPECT_EQ(folica_stop_preview(stale), -1);
  EXPECT_EQ(folica_capture_frame(stale), nullptr);
  {
    LogCapture log;
    EXPECT_EQ(folica_start_preview(cam, 640, 480, &recordFrame, nullptr), -6);
    EXPECT_TRUE(log.contains("[folica_start_preview] folica-simulated-camera 640x480"));
  }
  EXPECT_EQ(folica_stop_preview(cam), -6);

  ASSERT_EQ(folica_open_device(cam), 0);
  EXPECT_EQ(folica_capture_frame(cam), nullptr);  // nothing cached yet
  FrameLog first, second;
  ASSERT_EQ(folica_start_preview(cam, 640, 480, &recordFrame, &first), 0);
  EXPECT_EQ(folica_start_preview(cam, 640, 480, &recordFrame, &second), -9);
  ASSERT_TRUE(waitFor([&] { return first.count >= 2; }));
  EXPECT_EQ(second.count, 0);  // frames keep going to the first callback

  // Opening again re-opens: the old preview ends.
  ASSERT_EQ(folica_open_device(cam), 0);
  EXPECT_FALSE(folica::PreviewManager::instance().isPreviewing(folica::kSimulatedCameraId));
  EXPECT_EQ(folica_stop_preview(cam), -10);
}

namespace {
void stopFromCallback(const folica_image_view*, void* user) {
  auto* frames = static_cast<FrameLog*>(user);
  if (frames->count++ == 0) frames->stopResult = folica_stop_preview(frames->device);
}
}  // namespace

TEST_F(SimulatedCameraTest, PreviewCallsFromAFrameCallbackAreRefused) {
  ASSERT_EQ(folica_initialize(), 0);
  folica_device_handle cam = simulated();
  ASSERT_NE(cam, nullptr);
  ASSERT_EQ(folica_open_device(cam), 0);
  LogCapture log;
  FrameLog frames;
  frames.device = cam;
  ASSERT_EQ(folica_start_preview(cam, 320, 240, &stopFromCallback, &frames), 0);
  ASSERT_TRUE(waitFor([&] { return frames.count >= 2; }));
  EXPECT_EQ(frames.stopResult, -1);
  EXPECT_TRUE(log.contains("[folica_stop_preview] not allowed inside a frame callback"));
  EXPECT_EQ(folica_stop_preview(cam), 0);
}

TEST_F(SimulatedCameraTest, VirtualSizeIsServedFromTheBestRealSize) {
  folica_test::writeFile(dir_ / "fo_data/profile",
                         folica_test::profileBytes(R"({"virtual_resolution_enabled":true,
                             "rules":[{"area_eq":2073600,"resolutions":[[3840,2160]]}]})"));
  ASSERT_EQ(folica_initialize(), 0);
  folica_device_handle cam = simulated();
  ASSERT_NE(cam, nullptr);
  ASSERT_EQ(folica_device_get_resolution_count(cam), 4);  // three real sizes and the granted one
  int w = 0, h = 0;
  ASSERT_EQ(folica_device_get_resolution(cam, 0, &w, &h), 0);
  EXPECT_EQ(w, 3840);
  EXPECT_EQ(h, 2160);
  EXPECT_EQ(folica_device_get_resolution(cam, 0, &w, nullptr), -1);
  EXPECT_EQ(folica_device_get_resolution(cam, 4, &w, &h), -1);
  EXPECT_EQ(folica_device_get_resolution(cam, -1, &w, &h), -1);

  ASSERT_EQ(folica_open_device(cam), 0);
  FrameLog frames;
  ASSERT_EQ(folica_start_preview(cam, 3840, 2160, &recordFrame, &frames), 0);
  ASSERT_TRUE(waitFor([&] { return frames.count >= 1; }));
  {
    std::lock_guard<std::mutex> lock(frames.mutex);
    EXPECT_EQ(frames.views[0].width, 1920);  // the real size, not scaled up
    EXPECT_EQ(frames.views[0].height, 1080);
  }
  folica::VirtualResContext context;
  ASSERT_TRUE(folica::PreviewManager::instance().getVirtualResContext(folica::kSimulatedCameraId, &context));
  EXPECT_EQ(context.virtualWidth, 3840);
  EXPECT_EQ(context.realWidth, 1920);
  ASSERT_EQ(folica_stop_preview(cam), 0);

  // A real size clears the context.
  FrameLog plain;
  ASSERT_EQ(folica_start_preview(cam, 1280, 720, &recordFrame, &plain), 0);
  EXPECT_FALSE(folica::PreviewManager::instance().getVirtualResContext(folica::kSimulatedCameraId, &context));
  ASSERT_TRUE(waitFor([&] { return plain.count >= 1; }));
  std::lock_guard<std::mutex> lock(plain.mutex);
  EXPECT_EQ(plain.views[0].width, 1280);
}

namespace {

struct ListenerLog {
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> events;
  std::vector<std::string> namesDuringRemoval;
  std::vector<folica_device_handle> removed;
  std::thread::id thread;
  bool unregisterOnFirst = false;
  bool uninitializeOnFirst = false;
  int uninitializeResult = 1;
};

void listen(int event, folica_device_handle device, void* user) {
  auto* log = static_cast<ListenerLog*>(user);
  bool first;
  {
    std::lock_guard<std::mutex> lock(log->mutex);
    first = log->events.empty();
    const char* id = folica_device_get_id(device);
    log->events.emplace_back(event, id ? id : "(null)");
    log->thread = std::this_thread::get_id();
    if (event == FOLICA_DEVICE_REMOVED) {
      const char* name = folica_device_get_name(device);
      log->namesDuringRemoval.push_back(name ? name : "(null)");
      log->removed.push_back(device);
    }
  }
  if (first && log->unregisterOnFirst) folica_unregister_device_listener();
  if (first && log->uninitializeOnFirst) log->uninitializeResult = folica_uninitialize();
}

}  // namespace

TEST_F(SimulatedCameraTest, NothingListedBeforeInitialize) {
  EXPECT_EQ(folica_get_device_count(), 0);
  EXPECT_EQ(folica_get_device(0), nullptr);
  EXPECT_EQ(folica_diagnose_devices(nullptr, 0), -11);
  EXPECT_EQ(folica_device_get_resolution_count(nullptr), -1);
  EXPECT_EQ(folica_device_get_id(nullptr), nullptr);
}

TEST_F(SimulatedCameraTest, ListenerReplaysAndReportsRemovalWithAReadableHandle) {
  ASSERT_EQ(folica_initialize(), 0);
  ASSERT_NE(simulated(), nullptr);
  const int probes = folica_diagnose_devices(nullptr, 0);
  ASSERT_GE(probes, 1);
  folica_probe_device_info one[1];
  EXPECT_EQ(folica_diagnose_devices(one, 1), probes);
  EXPECT_EQ(folica_diagnose_devices(one, -1), -1);
  EXPECT_EQ(folica_diagnose_devices(nullptr, 1), -1);

  ListenerLog log;
  folica_register_device_listener(&listen, &log);
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_EQ(log.events.size(), static_cast<size_t>(folica_get_device_count()));
    EXPECT_EQ(log.events.back(), std::make_pair(1, std::string(folica::kSimulatedCameraId)));
    EXPECT_EQ(log.thread, std::this_thread::get_id());  // replayed on the registering thread
  }
  // The simulated camera goes away; the next refresh reports it.
  unsetenv("FOLICA_SIMULATED_CAMERA");
  folica::DeviceManager::instance().refreshDevices();
  std::lock_guard<std::mutex> lock(log.mutex);
  ASSERT_EQ(log.removed.size(), 1u);
  EXPECT_EQ(log.namesDuringRemoval[0], "Simulated Camera");
  EXPECT_EQ(folica_device_get_name(log.removed[0]), nullptr);
  EXPECT_EQ(folica_device_get_resolution_count(log.removed[0]), -1);
  EXPECT_EQ(folica_open_device(log.removed[0]), -1);
}

TEST_F(SimulatedCameraTest, UnregisteringInsideTheCallbackDropsTheRest) {
  ASSERT_EQ(folica_initialize(), 0);
  const int present = folica_get_device_count();
  // Two more cameras from a second provider, so the replay has more calls to make.
  auto list = std::make_shared<folica::testing::FakeCameraList>();
  list->set({folica_test::camera("extra-1", "one"), folica_test::camera("extra-2", "two")});
  auto* provider = new folica::UsbDeviceProvider(
      [list] { return std::make_unique<folica::testing::FakeDeviceEnumerator>(list); });
  provider->initialize();
  folica::DeviceManager::instance().registerProvider(provider);  // the manager deletes it
  ASSERT_EQ(folica_get_device_count(), present + 2);

  ListenerLog log;
  log.unregisterOnFirst = true;
  folica_register_device_listener(&listen, &log);
  std::lock_guard<std::mutex> lock(log.mutex);
  EXPECT_EQ(log.events.size(), 1u);
  EXPECT_FALSE(folica::DeviceManager::instance().isMonitoring());
}

TEST_F(SimulatedCameraTest, UninitializeInsideTheListenerIsRefused) {
  ASSERT_EQ(folica_initialize(), 0);
  LogCapture capture;
  ListenerLog log;
  log.uninitializeOnFirst = true;
  folica_register_device_listener(&listen, &log);
  EXPECT_EQ(log.uninitializeResult, 0);
  bool refused = false;
  for (const auto& line : capture.lines())
    if (line.level == FOLICA_LOG_ERROR && line.message == "[folica_uninitialize] refused inside the device listener")
      refused = true;
  EXPECT_TRUE(refused);
  EXPECT_GE(folica_get_device_count(), 1);  // the manager is still up
  // Outside the callback it works and the library can start again.
  folica_unregister_device_listener();
  EXPECT_EQ(folica_uninitialize(), 0);
  EXPECT_EQ(folica_get_device_count(), 0);
  ASSERT_EQ(folica_initialize(), 0);
  EXPECT_NE(simulated(), nullptr);
}

TEST_F(SimulatedCameraTest, UninitializeLeavesARunningPreviewRunning) {
  ASSERT_EQ(folica_initialize(), 0);
  folica_device_handle cam = simulated();
  ASSERT_EQ(folica_open_device(cam), 0);
  FrameLog frames;
  ASSERT_EQ(folica_start_preview(cam, 320, 240, &recordFrame, &frames), 0);
  ASSERT_EQ(folica_uninitialize(), 0);
  const int before = frames.count;
  ASSERT_TRUE(waitFor([&] { return frames.count > before + 1; }));
  folica_close_all_devices();
  const int after = frames.count;
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(frames.count, after);
}

TEST(RealCamera, OpensTheFirstVideoNodeWhenThereIsOne) {
  bool any = false;
  for (int i = 0; i < 64 && !any; ++i) any = access(("/dev/video" + std::to_string(i)).c_str(), F_OK) == 0;
  if (!any) GTEST_SKIP() << "no /dev/video* on this machine";
  unsetenv("FOLICA_SIMULATED_CAMERA");
  ASSERT_EQ(folica_initialize(), 0);
  if (folica_get_device_count() == 0) GTEST_SKIP() << "video nodes present but no USB camera";
  folica_device_handle cam = folica_get_device(0);
  ASSERT_EQ(folica_open_device(cam), 0);
  int w = 640, h = 480;
  folica_device_get_resolution(cam, 0, &w, &h);
  FrameLog frames;
  ASSERT_EQ(folica_start_preview(cam, w, h, &recordFrame, &frames), 0);
  EXPECT_TRUE(waitFor([&] { return frames.count >= 1; }, 5000ms));
  EXPECT_EQ(folica_stop_preview(cam), 0);
  folica_close_all_devices();
  folica_uninitialize();
}
