#pragma once

#include "platform/FakePedalBackend.h"
#include "services/system/ConfigService.h"
#include "services/input/ScanPedalInput.h"
#include "services/input/ScanPedalSource.h"
#include "utils/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <memory>

namespace pedaltest {

// Usages of the keyboard page used by the tests.
constexpr quint16 kUsageB = 5;
constexpr quint16 kUsageF13 = 104;
constexpr quint16 kUsageLeftShift = 225;
constexpr quint16 kUsageEscape = 41;
constexpr quint16 kUsageKeypadEnter = 88;

inline PedalDeviceInfo device(const QString& key, const QString& port, const QString& serial = QString(),
                              const QString& model = QStringLiteral("VID_0c45&PID_7403&IF_0&REPORT_9f1c2a&TRANSPORT_usb"))
{
    PedalDeviceInfo d;
    d.key = key;
    d.family = QStringLiteral("LINUX-HID#") + model;
    d.path = d.family + QStringLiteral("#LOC_") + port;
    d.name = QStringLiteral("FootSwitch ") + key;
    d.serial = serial;
    return d;
}

// A pedal input over the fake back end, with a settings store in the
// temporary home and the application counted as active.
class PedalFixture {
public:
    PedalFixture()
    {
        QDir(AppPaths::configPath()).removeRecursively();
        QFile::remove(AppPaths::configPath());
        config = std::make_unique<ConfigService>();
        config->load();
        window = std::make_unique<QWidget>();
        auto backendOwned = std::make_unique<FakePedalBackend>();
        backend = backendOwned.get();
        input = std::make_unique<ScanPedalInput>(window.get(), [this]() { return canScan; }, nullptr,
                                                 std::move(backendOwned));
        input->setApplicationActiveProbe([this]() { return active; });
        input->setConfigService(config.get());
    }
    ~PedalFixture()
    {
        input.reset();
        config.reset();
        QDir(AppPaths::configPath()).removeRecursively();
        QFile::remove(AppPaths::configPath());
    }

    // Learns a binding from one clean press and release of the usage.
    bool learn(const QString& key, quint16 usage, quint32 time = 1000)
    {
        if (!input->beginLearning([]() { return true; }))
            return false;
        input->source()->synchronize();
        backend->key(key, usage, false, time);
        backend->key(key, usage, true, time + 80);
        return input->commitLearning();
    }

    bool canScan = true;
    bool active = true;
    std::unique_ptr<ConfigService> config;
    std::unique_ptr<QWidget> window;
    FakePedalBackend* backend = nullptr;
    std::unique_ptr<ScanPedalInput> input;
};

} // namespace pedaltest
