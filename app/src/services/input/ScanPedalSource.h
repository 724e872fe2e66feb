#pragma once

#include "platform/PedalDeviceBackend.h"
#include "services/input/ScanPedalInput.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// The keyboard source of the foot pedal: watches every keyboard-class input
// device through a platform back end, hands the device table to the input
// and opens devices only while they are needed (every keyboard while the
// learning panel is in front, otherwise only the bound pedal), and only while
// input devices may be read and the application is active. Devices are never
// grabbed, so their keys keep reaching the system.
class ScanPedalSource : public QObject {
public:
    // 0 closed, 1 open for learning, 2 open as the bound pedal, 3 bound pedal
    // opened while one of its keys was held (waiting for release).
    enum Mode { Closed = 0, Learning = 1, Bound = 2, BoundWaiting = 3 };

    struct Entry {
        QString key;
        ScanPedalInput::Device device;
        int mode = Closed;
    };

    static constexpr int kRefreshIntervalMs = 250;

    ScanPedalSource(ScanPedalInput& input, std::unique_ptr<PedalDeviceBackend> backend);
    ~ScanPedalSource() override;

    bool start();
    void refresh();
    void synchronize();

    bool accessGranted() const { return m_accessGranted; }
    bool inputReady() const { return !m_inputFailed; }
    bool waitingForRelease() const { return m_waitingForRelease; }
    int modeOf(quint64 id) const;
    PedalDeviceBackend* backend() const { return m_backend.get(); }

    static int nativeKeyCode(unsigned usage);
    static quint16 virtualKey(unsigned usage);

private:
    void onDeviceRemoved(const QString& key);
    void onSample(const QString& key, const PedalKeySample& sample);
    void closeEntry(Entry& entry);
    void prime(Entry& entry);
    void quit();
    quint64 idForKey(const QString& key) const;

    ScanPedalInput* m_input;
    std::unique_ptr<PedalDeviceBackend> m_backend;
    bool m_started = false;
    QHash<QString, Entry> m_entries;
    quint64 m_nextId = 1;
    QTimer m_refreshTimer;
    bool m_syncing = false;
    bool m_inputFailed = false;
    bool m_accessGranted = false;
    bool m_appActive = false;
    bool m_quitting = false;
    bool m_waitingForRelease = false;
    QString m_signature;
};
