#pragma once

// The library's one registry of cameras: joins the providers' records into
// one list, keeps the last probe snapshot, watches for cameras that come and
// go (a 5000 ms poll plus system notifications 300 ms after the fact) and
// tells one change callback about removals, then additions.
//
// Other parts of the library look cameras up here by handle:
// lookupDevice() copies a record under the manager's lock, so the copy stays
// valid whatever later refreshes do.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "device/device_provider.h"
#include "platform/device_notify.h"

namespace folica {

class DeviceManager {
 public:
  using ChangeCallback = std::function<void(int event, folica_device_internal* device)>;
  using ContinueCheck = std::function<bool()>;

  struct Platform {
    UsbDeviceProvider::EnumeratorFactory enumerator;  // empty: the system's cameras
    DeviceNotify::MonitorFactory hotplug;             // empty: udev
  };

  static DeviceManager& instance();

  explicit DeviceManager(Platform platform = {});
  ~DeviceManager();
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  bool initialize();
  bool uninitialize();
  void registerProvider(DeviceProvider* provider);

  void refreshDevices();
  void refreshDevicesLocked();
  void refreshDevicesIfIdle();
  void notifyDeviceListChanged();
  void notifyDeviceListChangedLocked();

  void setChangeCallback(ChangeCallback callback);
  bool setChangeCallbackAndReplay(ChangeCallback callback, ChangeCallback replay, ContinueCheck shouldContinue,
                                  bool monitor);
  void startMonitoring(int unused = 0);
  void stopMonitoring();
  bool isMonitoring() const { return monitoring_.load(); }

  int getDeviceCount();
  folica_device_internal* getDevice(int index);
  DeviceProvider* findProvider(folica_device_internal* device);
  folica_device_info_internal* getDeviceInfoInternal(folica_device_internal* device);
  const char* getDeviceId(folica_device_internal* device);
  int getTransport(folica_device_internal* device);
  int getCapabilities(folica_device_internal* device);
  int getProbeDevices(std::vector<folica_probe_device_info>& out);

  // A copy of the handle's record taken under the provider lock; null when
  // no provider owns the handle.
  std::shared_ptr<const folica_device_info_internal> lookupDevice(folica_device_internal* device);
  // The handle's id as a string; empty when no provider owns the handle.
  std::string deviceIdString(folica_device_internal* device);

 private:
  void rebuildUnifiedList();
  std::set<std::string> collectDeviceIds();
  void publishProbeSnapshotLocked();
  void refreshCycle();
  void monitorThreadFunc();
  void retireRecord(folica_device_internal* record);

  Platform platform_;
  std::vector<DeviceProvider*> providers_;
  std::vector<folica_device_internal*> unified_;
  std::mutex providerMutex_;
  std::mutex probeMutex_;
  std::vector<folica_probe_device_info> probeSnapshot_;
  int32_t probeState_ = 1;
  int32_t probeStatus_ = -11;
  std::thread monitorThread_;
  std::atomic<bool> monitoring_{false};
  int pollPeriodMs_ = 5000;
  ChangeCallback changeCallback_;
  std::mutex callbackMutex_;
  std::recursive_mutex refreshMutex_;
  std::unique_ptr<DeviceNotify> notifier_;
  // Records the providers let go of. Their memory is kept for the manager's
  // life so that a stale handle can never alias a later camera's record.
  std::vector<std::unique_ptr<folica_device_internal>> retired_;
};

// Marks the calling thread as running the host's device listener, so that
// calls which would tear the manager down under a running notification can
// be refused.
class DeviceListenerScope {
 public:
  DeviceListenerScope();
  ~DeviceListenerScope();
  DeviceListenerScope(const DeviceListenerScope&) = delete;
  DeviceListenerScope& operator=(const DeviceListenerScope&) = delete;
};
bool insideDeviceListener();

}  // namespace folica
