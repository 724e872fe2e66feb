#include "platform/FolicaCalls.h"

FolicaCalls FolicaCalls::library()
{
    FolicaCalls c;
    c.setLogCallback = folica_set_log_callback;
    c.initialize = folica_initialize;
    c.uninitialize = folica_uninitialize;
    c.getDeviceCount = folica_get_device_count;
    c.getDevice = folica_get_device;
    c.deviceGetId = folica_device_get_id;
    c.deviceGetName = folica_device_get_name;
    c.deviceGetTransport = folica_device_get_transport;
    c.deviceHasCapability = folica_device_has_capability;
    c.deviceGetResolutionCount = folica_device_get_resolution_count;
    c.deviceGetResolution = folica_device_get_resolution;
    c.registerDeviceListener = folica_register_device_listener;
    c.unregisterDeviceListener = folica_unregister_device_listener;
    c.openDevice = folica_open_device;
    c.closeDevice = folica_close_device;
    c.closeAllDevices = folica_close_all_devices;
    c.startPreview = folica_start_preview;
    c.stopPreview = folica_stop_preview;
    c.captureFrame = folica_capture_frame;
    c.listProperties = folica_list_properties;
    c.getProperty = folica_get_property;
    c.setProperty = folica_set_property;
    c.getPropertyInfo = folica_get_property_info;
    c.resetProperties = folica_reset_properties;
    c.setFlip = folica_set_flip;
    c.setRotation = folica_set_rotation;
    c.recorderCreate = folica_recorder_create;
    c.recorderDestroy = folica_recorder_destroy;
    c.recorderStart = folica_recorder_start;
    c.recorderStop = folica_recorder_stop;
    c.recorderPause = folica_recorder_pause;
    c.recorderResume = folica_recorder_resume;
    c.recorderPushVideoFrame = folica_recorder_push_video_frame;
    c.recorderGetVideoSize = folica_recorder_get_video_size;
    return c;
}

FolicaCalls& folicaCalls()
{
    static FolicaCalls table = FolicaCalls::library();
    return table;
}
