/*
 * Runs a CameraService against a scripted camera library and hands it to the shared view model, so
 * tests need no hardware. A test fills lib.properties and value() after construction, lets the
 * code under test read them, then compares takeWrites() with the writes it expects. The hooks are
 * installed before the service exists, so its first call already meets them.
 */
#pragma once

#include "services/camera/CameraService.h"
#include "support/scripted_folica.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace cameratest {

inline folica_property_info info(int id, int type, double min, double max, double step = 1, double def = 0,
                                 int flags = FOLICA_PROPERTY_READABLE | FOLICA_PROPERTY_WRITABLE)
{
    folica_property_info p{};
    p.id = id;
    p.type = type;
    p.flags = flags;
    p.min = min;
    p.max = max;
    p.step = step;
    p.default_value = def;
    return p;
}

// One scripted camera, opened through the camera service and made the shared
// view model's current device. Writes are recorded.
class OpenCamera {
public:
    explicit OpenCamera(bool open = true)
    {
        lib.setDevices({{"usb-desk-cam", "Desk Cam", 2}});
        // A write is recorded and reported as done, but propertyValues stays as scripted: a later
        // read returns what the test set, not what was written.
        folicaCalls().setProperty = [this](folica_device_handle, folica_property_id id, double value) {
            std::lock_guard<std::mutex> lock(writeMutex);
            writes.emplace_back(id, value);
            return 0;
        };
        // Searches the list at call time, so a test may fill or replace lib.properties after the
        // camera is open. An id that isn't listed gets -100.
        folicaCalls().getPropertyInfo = [this](folica_device_handle, folica_property_id id, folica_property_info* out) {
            for (const folica_property_info& p : lib.properties) {
                if (p.id == id) {
                    *out = p;
                    return 0;
                }
            }
            return -100;
        };
        service = std::make_unique<CameraService>();
        SharedCameraViewModel::initialize(service.get());
        SharedCameraViewModel::instance()->refreshDevices();
        if (open)
            SharedCameraViewModel::instance()->setCurrentDeviceIndex(0);
    }
    ~OpenCamera()
    {
        // The service has to go first. Left to member order, it would outlive writes and
        // writeMutex, which the write hook uses.
        service->finishPropertyOperation();
        service.reset();
    }

    void value(int id, double v, int result = 0) { lib.propertyValues[id] = {v, result}; }
    std::vector<std::pair<int, double>> takeWrites()
    {
        // Taking the writes also empties the list, so each check sees just what was written since
        // the one before.
        std::lock_guard<std::mutex> lock(writeMutex);
        return std::exchange(writes, {});
    }

    testsupport::ScriptedFolica lib;
    std::unique_ptr<CameraService> service;
    std::mutex writeMutex;
    std::vector<std::pair<int, double>> writes;
};

} // namespace cameratest
