#pragma once

#include "platform/PedalDeviceBackend.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

// A deterministic back end for tests: devices are plugged in and out, keys
// pressed and access granted or withdrawn by the test; every call is noted.
class FakePedalBackend : public PedalDeviceBackend {
public:
    bool start(const Callbacks& callbacks) override;
    QList<PedalDeviceInfo> devices() override { return m_devices; }
    bool accessGranted() override { return m_granted; }
    int open(const QString& key) override;
    void close(const QString& key) override;
    bool heldUsages(const QString& key, QList<quint16>* usages) override;

    // Test controls.
    void plug(const PedalDeviceInfo& info, bool notify = true);
    void unplug(const QString& key);
    void setAccessGranted(bool granted) { m_granted = granted; }
    void setOpenError(int error) { m_openError = error; }
    void setStartResult(bool ok) { m_startResult = ok; }
    // A key change on a device; delivered only while the device is open.
    bool key(const QString& key, quint16 usage, bool released, quint32 timeMs);
    bool isOpen(const QString& key) const { return m_open.contains(key); }
    void setHeld(const QString& key, const QList<quint16>& usages) { m_held[key] = usages; }

    QStringList log;

private:
    Callbacks m_callbacks;
    QList<PedalDeviceInfo> m_devices;
    QSet<QString> m_open;
    QHash<QString, QList<quint16>> m_held;
    bool m_granted = true;
    bool m_startResult = true;
    int m_openError = 0;
};
