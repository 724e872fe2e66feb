#include "services/input/ScanPedalSource.h"

#include "platform/EvdevKeyTables.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>

#include <algorithm>

namespace {

quint32 keyIdForUsage(unsigned usage)
{
    return usage * 2u + (usage == 88 ? 1u : 0u);
}

} // namespace

ScanPedalSource::ScanPedalSource(ScanPedalInput& input, std::unique_ptr<PedalDeviceBackend> backend)
    : QObject(&input)
    , m_input(&input)
    , m_backend(std::move(backend))
{
    m_refreshTimer.setInterval(kRefreshIntervalMs);
}

ScanPedalSource::~ScanPedalSource()
{
    m_refreshTimer.stop();
    for (Entry& entry : m_entries)
        closeEntry(entry);
    m_entries.clear();
    m_backend.reset();
}

int ScanPedalSource::nativeKeyCode(unsigned usage)
{
    // X11 key codes, which Qt reports as the native scan code, are the evdev
    // codes moved up by 8.
    if (virtualKey(usage) == 0)
        return -1;
    const int code = evdevkeys::codeForUsage(usage);
    return code < 0 ? -1 : code + 8;
}

quint16 ScanPedalSource::virtualKey(unsigned usage)
{
    if (usage >= 4 && usage <= 29)
        return quint16(usage + 61);
    if (usage >= 30 && usage <= 38)
        return quint16(usage + 19);
    if (usage >= 58 && usage <= 69)
        return quint16(usage + 54);
    if (usage >= 89 && usage <= 97)
        return quint16(usage + 8);
    if (usage >= 104 && usage <= 115)
        return quint16(usage + 20);
    static const quint16 from39[] = {48, 13, 27, 8, 9, 32, 189, 187, 219, 221, 220, 220, 186, 222, 192,
                                     188, 190, 191, 20};
    if (usage >= 39 && usage <= 57)
        return from39[usage - 39];
    static const quint16 from70[] = {44, 145, 19, 45, 36, 33, 46, 35, 34, 39, 37, 40, 38,
                                     144, 111, 106, 109, 107, 13};
    if (usage >= 70 && usage <= 88)
        return from70[usage - 70];
    if (usage == 98)
        return 96;
    if (usage == 99)
        return 110;
    static const quint16 mods[] = {162, 160, 164, 91, 163, 161, 165, 92};
    if (usage >= 224 && usage <= 231)
        return mods[usage - 224];
    return 0;
}

bool ScanPedalSource::start()
{
    if (!m_backend)
        return false;
    PedalDeviceBackend::Callbacks callbacks;
    callbacks.devicesChanged = [this]() { refresh(); };
    callbacks.deviceRemoved = [this](const QString& key) { onDeviceRemoved(key); };
    callbacks.sample = [this](const QString& key, const PedalKeySample& s) { onSample(key, s); };
    if (!m_backend->start(callbacks))
        return false;
    m_started = true;
    connect(m_input, &ScanPedalInput::stateChanged, this, [this]() { synchronize(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this]() { synchronize(); });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this]() { quit(); });
    connect(&m_refreshTimer, &QTimer::timeout, this, [this]() { refresh(); });
    m_refreshTimer.start();
    refresh();
    return true;
}

quint64 ScanPedalSource::idForKey(const QString& key) const
{
    auto it = m_entries.constFind(key);
    return it == m_entries.constEnd() ? 0 : it->device.id;
}

int ScanPedalSource::modeOf(quint64 id) const
{
    for (const Entry& e : m_entries)
        if (e.device.id == id)
            return e.mode;
    return Closed;
}

void ScanPedalSource::closeEntry(Entry& entry)
{
    if (entry.mode != Closed && m_backend)
        m_backend->close(entry.key);
    entry.mode = Closed;
    m_input->pressedKeys.remove(entry.device.id);
}

void ScanPedalSource::refresh()
{
    if (!m_started)
        return;
    const QList<PedalDeviceInfo> present = m_backend->devices();
    QSet<QString> presentKeys;
    for (const PedalDeviceInfo& info : present) {
        presentKeys.insert(info.key);
        if (m_entries.contains(info.key))
            continue;
        Entry entry;
        entry.key = info.key;
        entry.device.id = m_nextId++;
        entry.device.path = info.path;
        entry.device.name = info.name;
        entry.device.family = info.family;
        entry.device.serial = info.serial;
        m_entries.insert(info.key, entry);
    }
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (presentKeys.contains(it.key())) {
            ++it;
            continue;
        }
        closeEntry(it.value());
        it = m_entries.erase(it);
    }

    QList<ScanPedalInput::Device> list;
    QStringList lines;
    for (const Entry& e : std::as_const(m_entries)) {
        list << e.device;
        lines << QStringLiteral("%1 %2 %3").arg(e.device.id).arg(e.device.path, e.device.serial);
    }
    std::sort(lines.begin(), lines.end());
    const QString signature = lines.join(QLatin1Char('\n'));
    if (signature != m_signature) {
        m_signature = signature;
        m_input->updateDevices(list);
    }
    synchronize();
}

void ScanPedalSource::onDeviceRemoved(const QString& key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    const quint64 id = it->device.id;
    closeEntry(it.value());
    m_entries.erase(it);
    m_signature.clear();
    m_input->deviceRemoved(id);
    QTimer::singleShot(0, this, [this]() { refresh(); });
}

void ScanPedalSource::synchronize()
{
    if (m_syncing || m_quitting || !m_started)
        return;
    m_syncing = true;
    ScanPedalInput& in = *m_input;

    const bool granted = m_backend->accessGranted();
    const bool active = in.applicationActive();
    const bool oldGranted = m_accessGranted;
    const bool oldActive = m_appActive;
    if (granted != m_accessGranted) {
        ++in.revision;
        in.legacyKeys.clear();
        m_accessGranted = granted;
    }
    if (active != m_appActive) {
        ++in.revision;
        m_appActive = active;
        in.legacyKeys.clear();
        if (!active && in.learning) {
            in.candidate = ScanPedalInput::Binding();
            in.candidateDevice = 0;
            in.candidateReady = false;
            in.learningTimer.start();
            emit in.learningCandidateChanged();
        }
    }

    const bool learnAll = in.learning && in.learningActive && in.learningActive();
    const QList<quint64> matches = in.matchingDevices(in.binding);
    const bool oldFailed = m_inputFailed;
    const bool oldWaiting = m_waitingForRelease;
    m_inputFailed = false;
    m_waitingForRelease = false;

    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        Entry& entry = it.value();
        int wanted = Closed;
        if (learnAll || !(granted && active))
            wanted = (granted && active) ? Learning : Closed;
        else if (!in.learning && in.enabled && matches.size() == 1 && matches.first() == entry.device.id)
            wanted = Bound;
        if (wanted == entry.mode)
            continue;
        if (entry.mode == BoundWaiting && wanted == Bound) {
            if (!in.pressedKeys.value(entry.device.id).isEmpty())
                m_waitingForRelease = true;
            else
                entry.mode = Bound;
            continue;
        }
        if (entry.mode != Closed) {
            m_backend->close(it.key());
            entry.mode = Closed;
            in.pressedKeys.remove(entry.device.id);
        }
        if (wanted == Closed)
            continue;
        const int rc = m_backend->open(it.key());
        if (rc != 0) {
            m_inputFailed = true;
            if (!oldFailed)
                qWarning().noquote() << "Scan pedal HID nonexclusive open failed:"
                                     << QStringLiteral("0x%1").arg(QString::number(-rc, 16));
            continue;
        }
        entry.mode = wanted;
        prime(entry);
        if (wanted == Bound && !in.pressedKeys.value(entry.device.id).isEmpty()) {
            entry.mode = BoundWaiting;
            m_waitingForRelease = true;
        }
        qInfo().noquote() << "Scan pedal HID opened nonexclusive: mode=" << entry.mode
                          << "device=" << entry.device.path;
    }

    if (!in.learning && active && granted && in.enabled && matches.size() == 1 && !m_waitingForRelease) {
        bool open = false;
        for (const Entry& e : std::as_const(m_entries))
            if (e.device.id == matches.first())
                open = e.mode == Bound;
        if (!open)
            m_inputFailed = true;
    }

    if (oldGranted != m_accessGranted || oldActive != m_appActive || oldFailed != m_inputFailed
        || oldWaiting != m_waitingForRelease)
        emit in.stateChanged();
    m_syncing = false;
}

void ScanPedalSource::prime(Entry& entry)
{
    QList<quint16> usages;
    if (!m_backend->heldUsages(entry.key, &usages))
        return;
    QSet<quint32>& held = m_input->pressedKeys[entry.device.id];
    held.clear();
    for (quint16 usage : usages)
        if (virtualKey(usage) != 0)
            held.insert(keyIdForUsage(usage));
}

void ScanPedalSource::onSample(const QString& key, const PedalKeySample& sample)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end() || it->mode == Closed)
        return;
    const quint16 vk = virtualKey(sample.usage);
    if (vk == 0)
        return;
    const bool extended = sample.usage == 88;
    Entry& entry = it.value();
    if (entry.mode == BoundWaiting) {
        QSet<quint32>& held = m_input->pressedKeys[entry.device.id];
        if (sample.released)
            held.remove(keyIdForUsage(sample.usage));
        else
            held.insert(keyIdForUsage(sample.usage));
        if (sample.usage == m_input->binding.nativeCode)
            m_input->rememberLegacy(vk, sample.usage, sample.released, sample.timeMs, extended);
        if (held.isEmpty())
            QTimer::singleShot(0, this, [this]() { synchronize(); });
        return;
    }
    m_input->keyboardSample(entry.device.id, entry.device.path, vk, sample.usage, sample.released,
                            sample.timeMs, extended);
}

void ScanPedalSource::quit()
{
    m_quitting = true;
    m_refreshTimer.stop();
    for (Entry& entry : m_entries)
        closeEntry(entry);
}
