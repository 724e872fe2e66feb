#pragma once

// Camera sources behind the device manager. The USB provider keeps one record
// per usable camera under a stable address, adds the profile's virtual sizes
// and parks the records of vanished cameras until the manager has reported
// them.

#include <functional>
#include <memory>
#include <vector>

#include "device/device_records.h"

namespace folica {

class DeviceProvider {
 public:
  using ChangeCallback = std::function<void(int event, folica_device_internal* device)>;

  virtual ~DeviceProvider() = default;
  virtual int transportType() const = 0;
  virtual int capabilities() const { return 0; }
  virtual void setChangeCallback(ChangeCallback callback) { changeCallback_ = std::move(callback); }
  virtual const std::vector<folica_device_internal*>& devices() = 0;
  virtual int deviceCount() const = 0;
  virtual folica_device_internal* getDevice(int index) = 0;
  virtual folica_device_info_internal* getDeviceInfo(folica_device_internal* device) const = 0;
  virtual const char* getDeviceId(folica_device_internal* device) const = 0;
  virtual bool ownsDevice(folica_device_internal* device) const = 0;
  virtual void refresh() = 0;
  // Returns the probe state: 0 nothing to say, 1 not yet probed, 2 records
  // appended, 3 enumeration failed (status tells why).
  virtual int appendProbeDevices(std::vector<folica_probe_device_info>& list, int32_t* status) const {
    (void)list;
    if (status) *status = 0;
    return 0;
  }
  virtual void flushPendingDeletes() {}

 protected:
  ChangeCallback changeCallback_;
};

class UsbDeviceProvider : public DeviceProvider {
 public:
  using EnumeratorFactory = std::function<std::unique_ptr<PlatformDeviceEnumerator>()>;
  // Receives every record the provider lets go of; by default it is freed.
  using RecordRetirer = std::function<void(folica_device_internal*)>;

  explicit UsbDeviceProvider(EnumeratorFactory factory = {}, RecordRetirer retirer = {});
  ~UsbDeviceProvider() override;
  UsbDeviceProvider(const UsbDeviceProvider&) = delete;
  UsbDeviceProvider& operator=(const UsbDeviceProvider&) = delete;

  bool initialize();
  void clearDevices();

  int transportType() const override { return 1; }
  int capabilities() const override { return 0; }
  const std::vector<folica_device_internal*>& devices() override { return current_; }
  int deviceCount() const override { return static_cast<int>(current_.size()); }
  folica_device_internal* getDevice(int index) override;
  folica_device_info_internal* getDeviceInfo(folica_device_internal* device) const override;
  const char* getDeviceId(folica_device_internal* device) const override;
  bool ownsDevice(folica_device_internal* device) const override;
  void refresh() override;
  int appendProbeDevices(std::vector<folica_probe_device_info>& list, int32_t* status) const override;
  void flushPendingDeletes() override;

  void injectVirtualResolutions(folica_device_internal* device);
  static void sortResolutionsDescending(folica_device_internal* device);

  const std::vector<folica_device_internal*>& pendingDeletes() const { return pending_; }

 private:
  void retire(folica_device_internal* record);

  EnumeratorFactory factory_;
  RecordRetirer retirer_;
  std::unique_ptr<PlatformDeviceEnumerator> enumerator_;
  std::vector<folica_device_internal*> current_;
  std::vector<folica_device_internal*> pending_;
  std::vector<folica_probe_device_info> probes_;
  int32_t probeState_ = 1;
  int32_t probeStatus_ = FOLICA_ERR_PROBE_UNAVAILABLE;
};

// The enumerator of this platform: the video4linux capture nodes, plus the
// simulated camera when FOLICA_SIMULATED_CAMERA names images.
std::unique_ptr<PlatformDeviceEnumerator> createPlatformDeviceEnumerator();

}  // namespace folica
