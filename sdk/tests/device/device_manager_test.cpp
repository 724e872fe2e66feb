#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/device_manager.h"
#include "device_test_support.h"
#include "platform/device_notify.h"
#include "platform/serial_queue.h"
#include "platform/test_doubles.h"

using folica::DeviceManager;
using folica::testing::FakeCameraList;
using folica::testing::FakeDeviceEnumerator;
using folica::testing::HotplugSwitch;
using folica::testing::ManualHotplugMonitor;
using folica_test::camera;
using namespace std::chrono_literals;

namespace {

struct Event {
  int kind;
  std::string id;
  std::string nameDuringCall;
};

class ManagerTest : public ::testing::Test {
 protected:
  DeviceManager::Platform platform() {
    DeviceManager::Platform p;
    p.enumerator = [list = list_] { return std::make_unique<FakeDeviceEnumerator>(list); };
    p.hotplug = [s = hotplug_] { return std::make_unique<ManualHotplugMonitor>(s); };
    return p;
  }

  DeviceManager::ChangeCallback recorder(DeviceManager& manager) {
    return [this, &manager](int kind, folica_device_internal* d) {
      std::lock_guard<std::mutex> lock(mutex_);
      const char* id = manager.getDeviceId(d);
      folica_device_info_internal* info = manager.getDeviceInfoInternal(d);
      events_.push_back({kind, id ? id : "(null)", info ? info->name : "(null)"});
      changed_.notify_all();
    };
  }

  std::vector<Event> events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

  bool waitForEvents(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return events_.size() >= n; });
  }

  std::shared_ptr<FakeCameraList> list_ = std::make_shared<FakeCameraList>();
  std::shared_ptr<HotplugSwitch> hotplug_ = std::make_shared<HotplugSwitch>();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace

TEST_F(ManagerTest, EmptyBeforeInitialize) {
  DeviceManager manager(platform());
  EXPECT_EQ(manager.getDeviceCount(), 0);
  EXPECT_EQ(manager.getDevice(0), nullptr);
  int dummy = 0;
  auto* bogus = reinterpret_cast<folica_device_internal*>(&dummy);
  EXPECT_EQ(manager.getDeviceId(bogus), nullptr);
  EXPECT_EQ(manager.getTransport(bogus), 0);
  std::vector<folica_probe_device_info> probes;
  EXPECT_EQ(manager.getProbeDevices(probes), -11);

  list_->set({camera("A", "A")});
  manager.initialize();
  manager.initialize();  // a second call adds no second provider
  EXPECT_EQ(manager.getDeviceCount(), 1);
  EXPECT_EQ(manager.getTransport(manager.getDevice(0)), 1);
  EXPECT_EQ(manager.getProbeDevices(probes), 0);
  EXPECT_EQ(probes.size(), 1u);
  manager.uninitialize();
  EXPECT_EQ(manager.getDeviceCount(), 0);
  EXPECT_EQ(manager.getProbeDevices(probes), -11);

  list_->set({}, -12);
  manager.initialize();
  EXPECT_EQ(manager.getProbeDevices(probes), -12);
}

TEST_F(ManagerTest, RemovalsComeFirstAndRemovedRecordsStayReadableDuringTheCall) {
  list_->set({camera("B", "Cam B"), camera("A", "Cam A"), camera("C", "Cam C")});
  DeviceManager manager(platform());
  manager.initialize();
  folica_device_internal* a = manager.getDevice(1);
  manager.setChangeCallback(recorder(manager));

  // Same id replugged: nothing. C and A gone, D new.
  list_->set({camera("D", "Cam D"), camera("B", "Cam B")});
  manager.refreshDevices();
  const auto ev = events();
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].kind, 2);
  EXPECT_EQ(ev[0].id, "A");
  EXPECT_EQ(ev[0].nameDuringCall, "Cam A");
  EXPECT_EQ(ev[1].kind, 2);
  EXPECT_EQ(ev[1].id, "C");
  EXPECT_EQ(ev[2].kind, 1);
  EXPECT_EQ(ev[2].id, "D");
  // After the cycle the removed handle is stale.
  EXPECT_EQ(manager.getDeviceId(a), nullptr);
  EXPECT_EQ(manager.lookupDevice(a), nullptr);

  manager.refreshDevices();
  EXPECT_EQ(events().size(), 3u);
}

TEST_F(ManagerTest, StaleHandleNeverResolvesToALaterCamera) {
  DeviceManager manager(platform());
  list_->set({camera("A", "A")});
  manager.initialize();
  std::vector<folica_device_internal*> seen = {manager.getDevice(0)};
  // Many plug cycles: every new record must have an address never handed out before.
  for (int i = 0; i < 50; ++i) {
    list_->set({camera("cam" + std::to_string(i), "n")});
    manager.refreshDevices();
    folica_device_internal* now = manager.getDevice(0);
    for (auto* old : seen) {
      ASSERT_NE(old, now) << "cycle " << i;
      EXPECT_EQ(manager.getDeviceId(old), nullptr);
    }
    seen.push_back(now);
  }
  // Also across an uninitialise and initialise.
  manager.uninitialize();
  manager.initialize();
  for (auto* old : seen) {
    EXPECT_NE(old, manager.getDevice(0));
    EXPECT_EQ(manager.getDeviceId(old), nullptr);
  }
}

TEST_F(ManagerTest, ReplayOnRegistrationThenMonitoringFromNotifications) {
  list_->set({camera("A", "A"), camera("B", "B")});
  DeviceManager manager(platform());
  manager.initialize();
  const auto caller = std::this_thread::get_id();
  std::atomic<bool> replayOnCaller{true};
  auto replay = [&](int kind, folica_device_internal* d) {
    if (std::this_thread::get_id() != caller) replayOnCaller = false;
    recorder(manager)(kind, d);
  };
  ASSERT_TRUE(manager.setChangeCallbackAndReplay(recorder(manager), replay, {}, true));
  ASSERT_EQ(events().size(), 2u);
  EXPECT_TRUE(replayOnCaller);
  EXPECT_EQ(events()[0].id, "A");
  EXPECT_TRUE(manager.isMonitoring());
  EXPECT_EQ(hotplug_->starts, 1);

  // A connect notification refreshes about 300 ms later on the notify queue:
  // never before that; how much later depends on the machine's load, so the
  // test only waits for it.
  list_->set({camera("A", "A"), camera("B", "B"), camera("C", "C")});
  const auto fired = std::chrono::steady_clock::now();
  hotplug_->fire();
  ASSERT_TRUE(waitForEvents(3, 20s));
  const auto delay = std::chrono::steady_clock::now() - fired;
  EXPECT_GE(delay, 290ms);
  EXPECT_EQ(events()[2].id, "C");

  // A check that fails installs nothing.
  EXPECT_FALSE(manager.setChangeCallbackAndReplay({}, {}, [] { return false; }, false));
  EXPECT_TRUE(manager.isMonitoring());
  manager.stopMonitoring();
  EXPECT_FALSE(manager.isMonitoring());
  EXPECT_EQ(hotplug_->stops, 1);
}

TEST_F(ManagerTest, StoppingFromInsideTheNotificationCallbackDoesNotDeadlock) {
  list_->set({camera("A", "A")});
  DeviceManager manager(platform());
  manager.initialize();
  std::atomic<int> calls{0};
  std::promise<void> done;
  manager.setChangeCallbackAndReplay(
      [&](int, folica_device_internal*) {
        if (calls++ == 0) {
          // The listener unregistering itself from the notify queue.
          manager.setChangeCallbackAndReplay({}, {}, {}, false);
          done.set_value();
        }
      },
      {}, {}, true);
  list_->set({camera("B", "B")});
  hotplug_->fire();
  ASSERT_EQ(done.get_future().wait_for(3s), std::future_status::ready);
  EXPECT_FALSE(manager.isMonitoring());
  // The manager delivers the rest of the change to the callback it copied;
  // dropping them is the listener's generation check, tested with the flat
  // functions.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(calls.load(), 2);
}

TEST_F(ManagerTest, BusyRefreshSkipsBackgroundRefreshes) {
  list_->set({camera("A", "A")});
  DeviceManager manager(platform());
  manager.initialize();
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first{true};
  manager.setChangeCallback([&](int, folica_device_internal*) {
    if (first.exchange(false)) entered.set_value();
    released.wait();
  });
  list_->set({camera("B", "B")});
  std::thread host([&] { manager.refreshDevices(); });
  entered.get_future().wait();
  const int before = list_->calls;
  manager.refreshDevicesIfIdle();  // a background refresh finds the cycle busy
  EXPECT_EQ(list_->calls, before);
  release.set_value();
  host.join();
}

TEST(SerialQueueTest, RunsTasksByDueTimeOnItsOwnThread) {
  folica::SerialQueue queue("test.queue");
  std::mutex m;
  std::vector<int> order;
  std::promise<void> done;
  std::atomic<bool> onQueue{false};
  queue.dispatchAfter(80ms, [&] {
    std::lock_guard<std::mutex> lock(m);
    order.push_back(3);
    done.set_value();
  });
  queue.dispatchAfter(20ms, [&] {
    std::lock_guard<std::mutex> lock(m);
    order.push_back(2);
  });
  queue.dispatch([&] {
    onQueue = queue.isCurrentThread();
    std::lock_guard<std::mutex> lock(m);
    order.push_back(1);
  });
  EXPECT_FALSE(queue.isCurrentThread());
  ASSERT_EQ(done.get_future().wait_for(2s), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(onQueue);
}

TEST(DeviceNotifyTest, EachNotificationRunsOnceAndStopWaitsForRunningCallbacks) {
  auto hotplug = std::make_shared<HotplugSwitch>();
  folica::DeviceNotify notify([hotplug] { return std::make_unique<ManualHotplugMonitor>(hotplug); });
  std::mutex m;
  std::vector<std::chrono::steady_clock::time_point> runs;
  std::atomic<bool> inside{false};
  std::atomic<bool> finished{false};
  notify.start([&] {
    {
      std::lock_guard<std::mutex> lock(m);
      runs.push_back(std::chrono::steady_clock::now());
      if (runs.size() == 3) {
        inside = true;
        std::this_thread::sleep_for(200ms);
        finished = true;
      }
    }
    if (runs.size() == 2) throw std::runtime_error("callback failure");
  });
  const auto t0 = std::chrono::steady_clock::now();
  hotplug->fire();
  std::this_thread::sleep_for(100ms);
  hotplug->fire();
  const auto ran = [&] {
    std::lock_guard<std::mutex> lock(m);
    return runs.size();
  };
  // A busy machine may run them late; merged, they would stay one run.
  for (int i = 0; i < 2000 && ran() < 2; ++i) std::this_thread::sleep_for(5ms);
  {
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(runs.size(), 2u);  // two notifications, two runs: not merged
    EXPECT_GE(runs[0] - t0, 290ms);
    EXPECT_GE(runs[1] - t0, 390ms);
  }
  // The second run threw; its lease still ended, so stop() below cannot hang on it.
  hotplug->fire();
  while (!inside) std::this_thread::sleep_for(5ms);
  notify.stop();
  EXPECT_TRUE(finished);  // stop waited for the running callback
  hotplug->fire();        // no monitor any more: nothing scheduled
  std::this_thread::sleep_for(400ms);
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(runs.size(), 3u);
}
