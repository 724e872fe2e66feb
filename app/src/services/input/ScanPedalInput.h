#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class ConfigService;
class PedalDeviceBackend;
class QAbstractButton;
class ScanPedalSource;

// A USB foot pedal that reports itself as a keyboard, learned from one press
// and release and turned into capture commands. The pedal is listened to
// without being grabbed, so its key also arrives as ordinary key events; the
// application event filter removes those again.
class ScanPedalInput : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    struct Binding {
        QString name;
        QString path;
        QString family;
        QString serial;
        QString strategy;
        QString platform;
        quint16 virtualKey = 0;
        quint16 nativeCode = 0;
        bool extended = false;

        bool valid() const;
        QVariantMap toMap() const;
        static Binding fromMap(const QVariantMap& map);
    };

    struct Device {
        quint64 id = 0;
        QString path;
        QString name;
        QString family;
        QString serial;
    };

    struct LegacyKey {
        quint32 time = 0;
        quint16 virtualKey = 0;
        quint16 nativeCode = 0;
        bool released = false;
        bool extended = false;
    };

    enum Connection {
        Unsupported = 0,
        Unavailable = 1,
        Unbound = 2,
        Disconnected = 3,
        Ambiguous = 4,
        Connected = 5,
        AccessRequired = 6,
        WaitingForRelease = 7,
    };
    Q_ENUM(Connection)

    // The platform name every binding made here carries.
    static const QString kPlatform;
    // How close (ms) a key event and a pedal sample must be to count as one.
    static constexpr int kPedalMatchToleranceMs = 1;
    static constexpr int kLearningTimeoutMs = 60000;
    static constexpr int kHeldEventDelayMs = 20;
    static constexpr int kLegacyWindowMs = 251;
    static constexpr int kLegacyCapacity = 128;

    ScanPedalInput(QWidget* window, std::function<bool()> canScan, QObject* parent, bool enableHid);
    // The same with a given device back end (tests hand in a fake one).
    ScanPedalInput(QWidget* window, std::function<bool()> canScan, QObject* parent,
                   std::unique_ptr<PedalDeviceBackend> backend);
    ~ScanPedalInput() override;

    static bool supportedKey(quint16 vk);
    static bool modifier(quint16 vk);
    static QString enabledConfigKey();
    static QString bindingConfigKey();
    static QString familyFromPath(const QString& path);
    static QString keyName(const Binding& binding);
    static void queueButtonClick(QAbstractButton* button, std::function<bool()> check);

    void setConfigService(ConfigService* config);
    void loadSettings();
    bool saveState(bool enabled, const Binding& b);
    bool setEnabled(bool on);
    bool clearBinding();

    QList<quint64> matchingDevices(const Binding& b) const;
    Connection connection() const;
    Binding bindingForDevice(const Device& device, quint16 vk, quint16 code, bool extended) const;
    void refreshDevices();
    void updateDevices(const QList<Device>& list);
    void deviceRemoved(quint64 id);
    bool keyboardSample(quint64 id, const QString& path, quint16 vk, quint16 code, bool released,
                        quint32 time, bool extended);
    void rememberLegacy(quint16 vk, quint16 code, bool released, quint32 time, bool extended);

    bool beginLearning(std::function<bool()> learningActive);
    bool commitLearning();
    void cancelLearning();

    bool isAvailable() const { return available; }
    bool isEnabled() const { return enabled; }
    bool isLearning() const { return learning; }
    bool isCandidateReady() const { return candidateReady; }
    Binding currentBinding() const { return binding; }
    Binding learningCandidate() const { return candidate; }
    quint64 stateRevision() const { return revision; }
    const QList<LegacyKey>& recentPedalSamples() const { return legacyKeys; }
    ScanPedalSource* source() const { return hidSource.get(); }

    // Test seams: a shorter learning time and another "application active" probe.
    void setLearningTimeout(int ms) { learningTimer.setInterval(ms); }
    void setApplicationActiveProbe(std::function<bool()> probe);
    bool applicationActive() const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool pedalKey(quint32 time, bool released, bool autoRepeat) const;

signals:
    void capturePressed();
    void stateChanged();
    void learningCandidateChanged();
    void learningTimedOut();
    void errorOccurred(const QString& message);

private:
    friend class ScanPedalSource;

    void init(QWidget* window, std::function<bool()> canScan, std::unique_ptr<PedalDeviceBackend> backend);
    void dropCandidate();
    static quint32 keyId(quint16 vk, quint16 code, bool extended);

    QEvent* resendingEvent = nullptr;
    std::unique_ptr<ScanPedalSource> hidSource;
    QPointer<QWidget> window;
    QPointer<ConfigService> config;
    std::function<bool()> canScan;
    std::function<bool()> learningActive;
    std::function<bool()> appActiveProbe;
    QHash<quint64, Device> devices;
    QHash<quint64, QSet<quint32>> pressedKeys;
    Binding binding;
    Binding candidate;
    quint64 candidateDevice = 0;
    QTimer learningTimer;
    quint64 revision = 0;
    QList<LegacyKey> legacyKeys;
    QMetaObject::Connection configConnection;
    bool available = false;
    bool enabled = true;
    bool learning = false;
    bool candidateReady = false;
    bool rejected = false;
    bool saving = false;
};
