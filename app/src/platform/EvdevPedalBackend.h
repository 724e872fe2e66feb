#pragma once

#include "platform/PedalDeviceBackend.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

struct input_event;
struct libevdev;

// What udev tells about one keyboard-class event node, the input of the
// device identity below (kept apart so it can be tested from recorded data).
struct InputDeviceProperties {
    QHash<QString, QString> properties; // udev properties of the event node
    QString sysname;                    // "event5"
    QString name;                       // the input device's own name
    QString uniq;                       // the input device's unique id
    QString vendorAttr;                 // id/vendor of the input device (hex)
    QString productAttr;                // id/product of the input device (hex)
    QByteArray reportDescriptor;        // of the HID parent, empty without one
};

// Family, path, name and serial of a device, stable across reconnects: the
// family names the model (vendor, product, interface, report descriptor,
// bus), the path adds the port (ID_PATH) or, without one, the node name.
PedalDeviceInfo describeInputDevice(const InputDeviceProperties& props);

// Turns evdev records into key samples: the usage comes from the MSC_SCAN
// record of the same frame when it is on the keyboard page, else from the
// key code; kernel auto-repeats (value 2) are dropped.
class EvdevEventDecoder {
public:
    using SampleSink = std::function<void(const PedalKeySample&)>;
    explicit EvdevEventDecoder(SampleSink sink) : m_sink(std::move(sink)) {}
    void feed(const input_event& ev);

private:
    SampleSink m_sink;
    quint16 m_scanUsage = 0;
};

// Reads every record waiting on a non-blocking descriptor: through libevdev
// for a real device, as raw records otherwise. Returns the number of records
// read, or a negative errno when the device failed (-ENODEV: unplugged).
int drainEvdev(int fd, libevdev* dev, EvdevEventDecoder& decoder);

// The Linux back end: libudev lists and follows "input" devices marked
// ID_INPUT_KEYBOARD or ID_INPUT_KEY, libevdev reads the open ones.
class EvdevPedalBackend : public PedalDeviceBackend {
public:
    EvdevPedalBackend();
    ~EvdevPedalBackend() override;

    bool start(const Callbacks& callbacks) override;
    QList<PedalDeviceInfo> devices() override;
    bool accessGranted() override;
    int open(const QString& key) override;
    void close(const QString& key) override;
    bool heldUsages(const QString& key, QList<quint16>* usages) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
