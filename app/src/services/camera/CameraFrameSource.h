#pragma once

// What the recorder needs of the live camera: the latest picture and the
// open device's resolutions. The shared camera view model provides it; the
// recorder sees only this, so the service layer never reaches up to it.

#include <QImage>
#include <QList>

#include "services/camera/DeviceInfo.h"

class CameraFrameSource {
public:
    virtual ~CameraFrameSource() = default;

    // UI thread.
    virtual QImage currentFrame() const = 0;
    // Any thread.
    virtual QImage currentFrameSafe() const = 0;
    virtual QList<DeviceInfo> deviceList() const = 0;
    virtual int currentDeviceIndex() const = 0;
};
