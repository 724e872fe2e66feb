#pragma once

// A scripted camera library behind the application's library-call table:
// devices, open and preview results, properties and a recorder, every call
// written to a journal. Install one per test; the table is restored when it
// goes away.

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/FolicaCalls.h"

namespace testsupport {

struct ScriptedDevice {
    std::string id;
    std::string name;
    int transport = 1;
    std::vector<std::pair<int, int>> sizes{{1920, 1080}, {1280, 720}};
    bool noName = false;
    bool noId = false;
};

class ScriptedFolica {
public:
    ScriptedFolica()
    {
        FolicaCalls& t = folicaCalls();
        t.setLogCallback = [this](folica_log_callback cb, void*) { logCallback = cb; };
        t.initialize = [this] { note("initialize"); return initializeResult; };
        t.uninitialize = [this] {
            note("uninitialize");
            if (onUninitialize)
                onUninitialize();
            return 0;
        };
        t.getDeviceCount = [this] {
            std::lock_guard<std::mutex> lock(mutex);
            return int(order.size());
        };
        t.getDevice = [this](int i) -> folica_device_handle {
            std::lock_guard<std::mutex> lock(mutex);
            if (i < 0 || i >= int(order.size()))
                return nullptr;
            return handleOf(order[size_t(i)]);
        };
        t.deviceGetId = [this](folica_device_handle h) -> const char* {
            ScriptedDevice* d = find(h);
            return d && !d->noId ? d->id.c_str() : nullptr;
        };
        t.deviceGetName = [this](folica_device_handle h) -> const char* {
            ScriptedDevice* d = find(h);
            return d && !d->noName ? d->name.c_str() : nullptr;
        };
        t.deviceGetTransport = [this](folica_device_handle h) {
            ScriptedDevice* d = find(h);
            return d ? d->transport : 0;
        };
        t.deviceHasCapability = [](folica_device_handle, int) { return 0; };
        t.deviceGetResolutionCount = [this](folica_device_handle h) {
            ScriptedDevice* d = find(h);
            return d ? int(d->sizes.size()) : -1;
        };
        t.deviceGetResolution = [this](folica_device_handle h, int i, int* w, int* hh) {
            ScriptedDevice* d = find(h);
            if (!d || i < 0 || i >= int(d->sizes.size()) || !w || !hh)
                return -1;
            *w = d->sizes[size_t(i)].first;
            *hh = d->sizes[size_t(i)].second;
            return 0;
        };
        t.registerDeviceListener = [this](folica_device_listener_callback cb, void* user) {
            note("register");
            listener = cb;
            listenerUser = user;
            std::vector<folica_device_handle> present;
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (const std::string& id : order)
                    present.push_back(handleOf(id));
            }
            for (folica_device_handle h : present)
                cb(FOLICA_DEVICE_ADDED, h, user);
        };
        t.unregisterDeviceListener = [this] {
            note("unregister");
            listener = nullptr;
        };
        t.openDevice = [this](folica_device_handle h) {
            note("open " + idOf(h));
            return next(openResults);
        };
        t.closeDevice = [this](folica_device_handle h) {
            note("close " + idOf(h));
            return 0;
        };
        t.closeAllDevices = [this] { note("closeAll"); };
        t.startPreview = [this](folica_device_handle h, int w, int hh, folica_frame_callback cb, void* user) {
            note("start " + idOf(h) + " " + std::to_string(w) + "x" + std::to_string(hh));
            const int r = next(startResults);
            if (r == 0) {
                frameCallback = cb;
                frameUser = user;
            }
            return r;
        };
        t.stopPreview = [this](folica_device_handle h) {
            note("stop " + idOf(h));
            return 0;
        };
        t.captureFrame = [this](folica_device_handle h) -> folica_image* {
            note("capture " + idOf(h));
            return nullptr;
        };
        t.listProperties = [this](folica_device_handle, folica_property_info* infos, int* count) {
            note("list " + std::to_string(count ? *count : -1));
            if (!count)
                return -1;
            const int capacity = *count;
            *count = int(properties.size());
            if (capacity < int(properties.size()))
                return -2;
            for (size_t i = 0; i < properties.size(); ++i)
                infos[i] = properties[i];
            return 0;
        };
        t.getProperty = [this](folica_device_handle, folica_property_id id, double* value) {
            if (onGetProperty)
                onGetProperty(id);
            auto it = propertyValues.find(id);
            if (it == propertyValues.end())
                return -100;
            *value = it->second.first;
            return it->second.second;
        };
        t.setProperty = [](folica_device_handle, folica_property_id, double) { return 0; };
        t.getPropertyInfo = [](folica_device_handle, folica_property_id, folica_property_info*) { return -100; };
        t.resetProperties = [this](folica_device_handle) {
            note("reset");
            return resetResult;
        };
        t.setFlip = [this](folica_device_handle h, folica_flip_mode m) {
            note("flip " + idOf(h) + " " + std::to_string(m));
            return 0;
        };
        t.setRotation = [this](folica_device_handle h, folica_rotation_mode r) {
            note("rotate " + idOf(h) + " " + std::to_string(r));
            return 0;
        };
    }

    // Devices, in list order.
    void setDevices(const std::vector<ScriptedDevice>& list)
    {
        std::lock_guard<std::mutex> lock(mutex);
        order.clear();
        for (const ScriptedDevice& d : list) {
            auto it = devices.find(d.id);
            if (it == devices.end())
                devices.emplace(d.id, d);
            else
                it->second = d; // the handle (the record's address) stays
            order.push_back(d.id);
        }
    }
    folica_device_handle handle(const std::string& id)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return handleOf(id);
    }

    QStringList journal() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    void clearJournal()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }
    void note(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls << QString::fromStdString(text);
    }

    std::deque<int> openResults;  // empty: 0
    std::deque<int> startResults; // empty: 0
    int initializeResult = 0;
    int resetResult = 0;
    std::vector<folica_property_info> properties;
    std::map<int, std::pair<double, int>> propertyValues; // id -> value, result
    std::function<void(int)> onGetProperty;
    std::function<void()> onUninitialize;

    folica_log_callback logCallback = nullptr;
    folica_device_listener_callback listener = nullptr;
    void* listenerUser = nullptr;
    folica_frame_callback frameCallback = nullptr;
    void* frameUser = nullptr;

private:
    folica_device_handle handleOf(const std::string& id)
    {
        auto it = devices.find(id);
        return it == devices.end() ? nullptr : reinterpret_cast<folica_device_handle>(&it->second);
    }
    ScriptedDevice* find(folica_device_handle h)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : devices) {
            if (reinterpret_cast<folica_device_handle>(&entry.second) == h)
                return &entry.second;
        }
        return nullptr;
    }
    std::string idOf(folica_device_handle h)
    {
        ScriptedDevice* d = find(h);
        return d ? d->id : std::string("?");
    }
    int next(std::deque<int>& results)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (results.empty())
            return 0;
        const int r = results.front();
        results.pop_front();
        return r;
    }

    ScopedFolicaCalls m_scope;
    mutable std::mutex mutex;
    std::map<std::string, ScriptedDevice> devices;
    std::vector<std::string> order;
    QStringList calls;
};

} // namespace testsupport
