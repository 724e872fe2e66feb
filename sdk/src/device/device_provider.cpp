#include "device/device_provider.h"

#include <algorithm>
#include <cstring>

#include "device/profile_manager.h"
#include "folica/folica_core.h"

namespace folica {

namespace {

int64_t area(const folica_resolution& r) { return static_cast<int64_t>(r.width) * r.height; }


}  // namespace

UsbDeviceProvider::UsbDeviceProvider(EnumeratorFactory factory, RecordRetirer retirer)
    : factory_(std::move(factory)), retirer_(std::move(retirer)) {
  if (!factory_) factory_ = &createPlatformDeviceEnumerator;
}

UsbDeviceProvider::~UsbDeviceProvider() { clearDevices(); }

void UsbDeviceProvider::retire(folica_device_internal* record) {
  if (retirer_)
    retirer_(record);
  else
    delete record;
}

bool UsbDeviceProvider::initialize() {
  if (enumerator_) return true;
  enumerator_ = factory_();
  refresh();
  return true;
}

void UsbDeviceProvider::clearDevices() {
  for (auto* r : current_) retire(r);
  for (auto* r : pending_) retire(r);
  current_.clear();
  pending_.clear();
}

folica_device_internal* UsbDeviceProvider::getDevice(int index) {
  if (index < 0 || index >= deviceCount()) return nullptr;
  return current_[static_cast<size_t>(index)];
}

bool UsbDeviceProvider::ownsDevice(folica_device_internal* device) const {
  if (!device) return false;
  return std::find(current_.begin(), current_.end(), device) != current_.end() ||
         std::find(pending_.begin(), pending_.end(), device) != pending_.end();
}

folica_device_info_internal* UsbDeviceProvider::getDeviceInfo(folica_device_internal* device) const {
  return ownsDevice(device) ? reinterpret_cast<folica_device_info_internal*>(device) : nullptr;
}

const char* UsbDeviceProvider::getDeviceId(folica_device_internal* device) const {
  return ownsDevice(device) ? device->id : nullptr;
}

void UsbDeviceProvider::refresh() {
  if (!enumerator_) return;
  std::vector<folica_device_internal*> old;
  old.swap(current_);
  std::vector<folica_device_info_internal> found;
  const int result = enumerator_->enumerateDevices(found);
  if (result < 0) {
    probes_.clear();
    probeState_ = 3;
    probeStatus_ = result;
  } else {
    probes_.clear();
    for (const auto& e : found) {
      folica_probe_device_info p{};
      p.transport = 1;
      p.flags = e.flags & (kDeviceFlagUsbConfirmed | kDeviceFlagIdsValid | kDeviceFlagIdTruncated);
      p.vid = e.vid;
      p.pid = e.pid;
      p.match_kind = (e.match_kind == 1 || e.match_kind == 2) ? e.match_kind : 0;
      std::memcpy(p.id, e.id, sizeof p.id - 1);
      p.id[sizeof p.id - 1] = '\0';
      std::memcpy(p.name, e.name, sizeof p.name - 1);
      p.name[sizeof p.name - 1] = '\0';
      probes_.push_back(p);
    }
    probeState_ = 2;
    probeStatus_ = 0;
    int made = 0;
    for (const auto& e : found) {
      if (!e.usb_matched) continue;
      folica_device_internal* record = nullptr;
      for (auto it = old.begin(); it != old.end(); ++it) {
        if (std::memcmp((*it)->id, e.id, sizeof e.id) == 0) {
          record = *it;
          old.erase(it);
          break;
        }
      }
      if (!record) record = new folica_device_internal{};
      std::memcpy(record, &e, sizeof e);
      record->resolution_count = std::clamp(record->resolution_count, 0, kMaxResolutions);
      record->real_resolution_count = record->resolution_count;
      std::memset(record->virtual_flags, 0, sizeof record->virtual_flags);
      record->index = made++;
      injectVirtualResolutions(record);
      sortResolutionsDescending(record);
      current_.push_back(record);
    }
  }
  pending_.insert(pending_.end(), old.begin(), old.end());
}

void UsbDeviceProvider::injectVirtualResolutions(folica_device_internal* device) {
  if (!device) return;
  const ProfileManager& profile = ProfileManager::instance();
  if (!profile.isEnabled()) return;
  folica_resolution largest{0, 0};
  int64_t largestArea = 0;
  bool any = false;
  for (int i = 0; i < device->real_resolution_count && i < kMaxResolutions; ++i) {
    const int64_t a = area(device->resolutions[i]);
    if (!any || a > largestArea) {
      largest = device->resolutions[i];
      largestArea = a;
      any = true;
    }
  }
  const auto granted =
      profile.resolveVirtualResolutions(device->pid_text, device->vid_text, largest.width, largest.height);
  for (const auto& r : granted) {
    if (device->resolution_count >= kMaxResolutions) break;
    device->resolutions[device->resolution_count] = r;
    device->virtual_flags[device->resolution_count] = 1;
    ++device->resolution_count;
  }
}

void UsbDeviceProvider::sortResolutionsDescending(folica_device_internal* device) {
  if (!device || device->resolution_count < 2) return;
  const int n = std::min(device->resolution_count, kMaxResolutions);
  for (int i = 0; i < n - 1; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (area(device->resolutions[i]) < area(device->resolutions[j])) {
        std::swap(device->resolutions[i], device->resolutions[j]);
        std::swap(device->virtual_flags[i], device->virtual_flags[j]);
      }
    }
  }
}

int UsbDeviceProvider::appendProbeDevices(std::vector<folica_probe_device_info>& list, int32_t* status) const {
  if (status) *status = probeStatus_;
  if (probeState_ != 2) return probeState_;
  list.insert(list.end(), probes_.begin(), probes_.end());
  return 2;
}

void UsbDeviceProvider::flushPendingDeletes() {
  for (auto* r : pending_) retire(r);
  pending_.clear();
}

}  // namespace folica
