#include "device/device_manager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace folica {

namespace {
thread_local int tListenerDepth = 0;
}  // namespace

DeviceListenerScope::DeviceListenerScope() { ++tListenerDepth; }
DeviceListenerScope::~DeviceListenerScope() { --tListenerDepth; }
bool insideDeviceListener() { return tListenerDepth > 0; }

DeviceManager& DeviceManager::instance() {
  static DeviceManager manager;
  return manager;
}

DeviceManager::DeviceManager(Platform platform) : platform_(std::move(platform)) {}

DeviceManager::~DeviceManager() {
  uninitialize();
  if (notifier_) notifier_->stop();
  notifier_.reset();
  if (monitorThread_.joinable()) {
    if (monitorThread_.get_id() == std::this_thread::get_id())
      monitorThread_.detach();
    else
      monitorThread_.join();
  }
}

void DeviceManager::retireRecord(folica_device_internal* record) {
  // Called with the provider mutex held.
  retired_.emplace_back(record);
}

bool DeviceManager::initialize() {
  std::lock_guard<std::mutex> lock(providerMutex_);
  const bool haveUsb = std::any_of(providers_.begin(), providers_.end(),
                                   [](DeviceProvider* p) { return p->transportType() == 1; });
  if (!haveUsb) {
    auto* usb = new UsbDeviceProvider(platform_.enumerator, [this](folica_device_internal* r) { retireRecord(r); });
    if (usb->initialize())
      providers_.insert(providers_.begin(), usb);
    else
      delete usb;
  }
  rebuildUnifiedList();
  publishProbeSnapshotLocked();
  return true;
}

bool DeviceManager::uninitialize() {
  stopMonitoring();
  std::lock_guard<std::mutex> lock(providerMutex_);
  for (DeviceProvider* p : providers_)
    if (p->transportType() == 1) delete p;
  providers_.clear();
  unified_.clear();
  publishProbeSnapshotLocked();
  return true;
}

void DeviceManager::registerProvider(DeviceProvider* provider) {
  if (!provider) return;
  std::lock_guard<std::mutex> lock(providerMutex_);
  if (std::find(providers_.begin(), providers_.end(), provider) != providers_.end()) return;
  providers_.push_back(provider);
  rebuildUnifiedList();
  publishProbeSnapshotLocked();
}

void DeviceManager::rebuildUnifiedList() {
  unified_.clear();
  for (DeviceProvider* p : providers_) {
    const auto& list = p->devices();
    unified_.insert(unified_.end(), list.begin(), list.end());
  }
}

std::set<std::string> DeviceManager::collectDeviceIds() {
  std::set<std::string> ids;
  for (auto* r : unified_)
    if (r) ids.insert(std::string(r->id, strnlen(r->id, sizeof r->id)));
  return ids;
}

void DeviceManager::publishProbeSnapshotLocked() {
  std::vector<folica_probe_device_info> list;
  int32_t state = 2;
  int32_t status = 0;
  if (providers_.empty()) {
    state = 1;
    status = FOLICA_ERR_PROBE_UNAVAILABLE;
  } else {
    bool anyAnswer = false;
    for (DeviceProvider* p : providers_) {
      int32_t providerStatus = 0;
      const int result = p->appendProbeDevices(list, &providerStatus);
      if (result == 0) continue;
      anyAnswer = true;
      if (result == 1) {
        list.clear();
        state = 1;
        status = FOLICA_ERR_PROBE_UNAVAILABLE;
        break;
      }
      if (result == 3) {
        list.clear();
        state = 3;
        status = providerStatus < 0 ? providerStatus : FOLICA_ERR_PROBE_FAILED;
        break;
      }
    }
    if (!anyAnswer) {
      list.clear();
      state = 1;
      status = FOLICA_ERR_PROBE_UNAVAILABLE;
    }
  }
  std::lock_guard<std::mutex> lock(probeMutex_);
  probeSnapshot_.swap(list);
  probeState_ = state;
  probeStatus_ = status;
}

void DeviceManager::refreshCycle() {
  {
    std::lock_guard<std::mutex> lock(providerMutex_);
    for (DeviceProvider* p : providers_) p->refresh();
    publishProbeSnapshotLocked();
  }
  notifyDeviceListChangedLocked();
}

void DeviceManager::refreshDevices() {
  std::lock_guard<std::recursive_mutex> lock(refreshMutex_);
  refreshCycle();
}

void DeviceManager::refreshDevicesLocked() { refreshCycle(); }

void DeviceManager::refreshDevicesIfIdle() {
  std::unique_lock<std::recursive_mutex> lock(refreshMutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  refreshCycle();
}

void DeviceManager::notifyDeviceListChanged() {
  std::lock_guard<std::recursive_mutex> lock(refreshMutex_);
  notifyDeviceListChangedLocked();
}

void DeviceManager::notifyDeviceListChangedLocked() {
  std::vector<folica_device_internal*> removed;
  std::vector<folica_device_internal*> added;
  {
    std::lock_guard<std::mutex> lock(providerMutex_);
    std::map<std::string, folica_device_internal*> old;
    for (auto* r : unified_)
      if (r) old[std::string(r->id, strnlen(r->id, sizeof r->id))] = r;
    rebuildUnifiedList();
    const std::set<std::string> now = collectDeviceIds();
    for (const auto& [id, record] : old)
      if (!now.count(id)) removed.push_back(record);
    for (const auto& id : now) {
      if (old.count(id)) continue;
      for (auto* r : unified_) {
        if (r && id == std::string(r->id, strnlen(r->id, sizeof r->id))) {
          added.push_back(r);
          break;
        }
      }
    }
  }
  if (!removed.empty() || !added.empty()) {
    ChangeCallback callback;
    {
      std::lock_guard<std::mutex> lock(callbackMutex_);
      callback = changeCallback_;
    }
    if (callback) {
      for (auto* r : removed) callback(FOLICA_DEVICE_REMOVED, r);
      for (auto* r : added) callback(FOLICA_DEVICE_ADDED, r);
    }
  }
  std::lock_guard<std::mutex> lock(providerMutex_);
  for (DeviceProvider* p : providers_) p->flushPendingDeletes();
}

void DeviceManager::setChangeCallback(ChangeCallback callback) {
  std::lock_guard<std::mutex> lock(callbackMutex_);
  changeCallback_ = std::move(callback);
}

bool DeviceManager::setChangeCallbackAndReplay(ChangeCallback callback, ChangeCallback replay,
                                               ContinueCheck shouldContinue, bool monitor) {
  std::lock_guard<std::recursive_mutex> lock(refreshMutex_);
  if (shouldContinue && !shouldContinue()) return false;
  setChangeCallback(std::move(callback));
  if (replay) {
    std::vector<folica_device_internal*> copy;
    {
      std::lock_guard<std::mutex> providerLock(providerMutex_);
      copy = unified_;
    }
    for (auto* r : copy)
      if (r) replay(FOLICA_DEVICE_ADDED, r);
  }
  if (!shouldContinue || shouldContinue()) {
    if (monitor)
      startMonitoring();
    else
      stopMonitoring();
    return true;
  }
  return false;
}

void DeviceManager::startMonitoring(int) {
  if (monitoring_.load()) return;
  const bool onMonitor = monitorThread_.joinable() && monitorThread_.get_id() == std::this_thread::get_id();
  if (monitorThread_.joinable() && !onMonitor) monitorThread_.join();
  if (!notifier_) notifier_ = std::make_unique<DeviceNotify>(platform_.hotplug);
  notifier_->start([this] { refreshDevicesIfIdle(); });
  pollPeriodMs_ = 5000;
  monitoring_.store(true);
  if (onMonitor) return;
  monitorThread_ = std::thread([this] { monitorThreadFunc(); });
}

void DeviceManager::stopMonitoring() {
  monitoring_.store(false);
  if (notifier_) notifier_->stop();
  if (monitorThread_.joinable() && monitorThread_.get_id() != std::this_thread::get_id())
    monitorThread_.join();
}

void DeviceManager::monitorThreadFunc() {
  using Clock = std::chrono::steady_clock;
  while (monitoring_.load()) {
    const auto start = Clock::now();
    while (monitoring_.load() && Clock::now() - start < std::chrono::milliseconds(pollPeriodMs_))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!monitoring_.load()) break;
    refreshDevicesIfIdle();
  }
}

int DeviceManager::getDeviceCount() {
  std::lock_guard<std::mutex> lock(providerMutex_);
  return static_cast<int>(unified_.size());
}

folica_device_internal* DeviceManager::getDevice(int index) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  if (index < 0 || index >= static_cast<int>(unified_.size())) return nullptr;
  return unified_[static_cast<size_t>(index)];
}

DeviceProvider* DeviceManager::findProvider(folica_device_internal* device) {
  for (DeviceProvider* p : providers_)
    if (p->ownsDevice(device)) return p;
  return nullptr;
}

folica_device_info_internal* DeviceManager::getDeviceInfoInternal(folica_device_internal* device) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  DeviceProvider* p = findProvider(device);
  return p ? p->getDeviceInfo(device) : nullptr;
}

const char* DeviceManager::getDeviceId(folica_device_internal* device) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  DeviceProvider* p = findProvider(device);
  return p ? p->getDeviceId(device) : nullptr;
}

int DeviceManager::getTransport(folica_device_internal* device) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  DeviceProvider* p = findProvider(device);
  return p ? p->transportType() : 0;
}

int DeviceManager::getCapabilities(folica_device_internal* device) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  DeviceProvider* p = findProvider(device);
  return p ? p->capabilities() : 0;
}

int DeviceManager::getProbeDevices(std::vector<folica_probe_device_info>& out) {
  std::lock_guard<std::mutex> lock(probeMutex_);
  if (probeState_ == 2) {
    out = probeSnapshot_;
    return 0;
  }
  if (probeState_ == 3) return probeStatus_ < 0 ? probeStatus_ : FOLICA_ERR_PROBE_FAILED;
  return FOLICA_ERR_PROBE_UNAVAILABLE;
}

std::shared_ptr<const folica_device_info_internal> DeviceManager::lookupDevice(folica_device_internal* device) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  DeviceProvider* p = findProvider(device);
  const folica_device_info_internal* info = p ? p->getDeviceInfo(device) : nullptr;
  if (!info) return nullptr;
  return std::make_shared<folica_device_info_internal>(*info);
}

std::string DeviceManager::deviceIdString(folica_device_internal* device) {
  std::lock_guard<std::mutex> lock(providerMutex_);
  DeviceProvider* p = findProvider(device);
  const char* id = p ? p->getDeviceId(device) : nullptr;
  return id ? std::string(id, strnlen(id, kDeviceIdCapacity)) : std::string();
}

}  // namespace folica
