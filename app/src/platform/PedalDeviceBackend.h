#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

// One keyboard-class input device as the pedal source sees it: a key that
// stays the same while the device is connected, and its identity.
struct PedalDeviceInfo {
    QString key;
    QString path;
    QString name;
    QString family;
    QString serial;
};

// One key change of an open device: HID usage on the keyboard page, whether
// the key went up, and the time in ms on the monotonic clock (low 32 bits).
struct PedalKeySample {
    quint16 usage = 0;
    bool released = false;
    quint32 timeMs = 0;
};

// The narrow platform interface under the foot-pedal source: list keyboard
// devices, follow hot-plug, tell whether input devices may be read, open a
// device without grabbing it, read which keys it holds and deliver its key
// samples. Every callback runs on the thread that owns the back end.
class PedalDeviceBackend {
public:
    struct Callbacks {
        std::function<void()> devicesChanged;
        std::function<void(const QString& key)> deviceRemoved;
        std::function<void(const QString& key, const PedalKeySample& sample)> sample;
    };

    virtual ~PedalDeviceBackend() = default;

    // Starts listening for hot-plug; false when the device list cannot be read.
    virtual bool start(const Callbacks& callbacks) = 0;
    virtual QList<PedalDeviceInfo> devices() = 0;
    // True when the keyboard-class device nodes can be read (or none exists).
    virtual bool accessGranted() = 0;
    // Opens the device read-only and non-exclusively; 0 or a negative errno.
    virtual int open(const QString& key) = 0;
    virtual void close(const QString& key) = 0;
    // The usages held down on an open device; false when they cannot be read.
    virtual bool heldUsages(const QString& key, QList<quint16>* usages) = 0;
};
