#pragma once

// The library's device, listener, property, recorder and lifecycle calls as
// one table of replaceable entries. The application makes these calls only
// through the table, so tests can script a camera or a recorder without
// hardware; image calls go straight to the library.

#include <functional>

#include "folica/folica_core.h"
#include "folica/folica_device.h"
#include "folica/folica_property.h"
#include "folica/folica_record.h"

struct FolicaCalls {
    // Lifecycle and log.
    std::function<void(folica_log_callback, void*)> setLogCallback;
    std::function<int()> initialize;
    std::function<int()> uninitialize;

    // Devices and the listener.
    std::function<int()> getDeviceCount;
    std::function<folica_device_handle(int)> getDevice;
    std::function<const char*(folica_device_handle)> deviceGetId;
    std::function<const char*(folica_device_handle)> deviceGetName;
    std::function<int(folica_device_handle)> deviceGetTransport;
    std::function<int(folica_device_handle, int)> deviceHasCapability;
    std::function<int(folica_device_handle)> deviceGetResolutionCount;
    std::function<int(folica_device_handle, int, int*, int*)> deviceGetResolution;
    std::function<void(folica_device_listener_callback, void*)> registerDeviceListener;
    std::function<void()> unregisterDeviceListener;
    std::function<int(folica_device_handle)> openDevice;
    std::function<int(folica_device_handle)> closeDevice;
    std::function<void()> closeAllDevices;
    std::function<int(folica_device_handle, int, int, folica_frame_callback, void*)> startPreview;
    std::function<int(folica_device_handle)> stopPreview;
    std::function<folica_image*(folica_device_handle)> captureFrame;

    // Properties, mirror and rotation.
    std::function<int(folica_device_handle, folica_property_info*, int*)> listProperties;
    std::function<int(folica_device_handle, folica_property_id, double*)> getProperty;
    std::function<int(folica_device_handle, folica_property_id, double)> setProperty;
    std::function<int(folica_device_handle, folica_property_id, folica_property_info*)> getPropertyInfo;
    std::function<int(folica_device_handle)> resetProperties;
    std::function<int(folica_device_handle, folica_flip_mode)> setFlip;
    std::function<int(folica_device_handle, folica_rotation_mode)> setRotation;

    // Recorder.
    std::function<folica_recorder_internal*(const folica_record_config*)> recorderCreate;
    std::function<void(folica_recorder_internal*)> recorderDestroy;
    std::function<int(folica_recorder_internal*)> recorderStart;
    std::function<int(folica_recorder_internal*)> recorderStop;
    std::function<int(folica_recorder_internal*)> recorderPause;
    std::function<int(folica_recorder_internal*)> recorderResume;
    std::function<int(folica_recorder_internal*, const folica_image*, int64_t)> recorderPushVideoFrame;
    std::function<int(folica_recorder_internal*, int*, int*)> recorderGetVideoSize;

    // Every entry set to the library's own function.
    static FolicaCalls library();
};

// The table in use. Replace entries only while no camera, preview or
// recording thread can be calling them.
FolicaCalls& folicaCalls();

// Swaps the table for the scope's lifetime (tests): starts as a copy of the
// current one, whose entries the test then replaces.
class ScopedFolicaCalls {
public:
    ScopedFolicaCalls() : m_saved(folicaCalls()) {}
    ~ScopedFolicaCalls() { folicaCalls() = m_saved; }
    ScopedFolicaCalls(const ScopedFolicaCalls&) = delete;
    ScopedFolicaCalls& operator=(const ScopedFolicaCalls&) = delete;
    FolicaCalls* operator->() { return &folicaCalls(); }

private:
    FolicaCalls m_saved;
};
