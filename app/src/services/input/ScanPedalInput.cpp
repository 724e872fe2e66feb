/*
 * Turns a press of one bound pedal key into capturePressed while the same key on another keyboard
 * keeps working. A press arrives twice: as a device report in keyboardSample, which checks it
 * against the binding and notes it in legacyKeys, and as a Qt key event in eventFilter. The filter
 * holds a matching event for kHeldEventDelayMs, then asks pedalKey whether a noted report explains
 * it; if so the event is swallowed, otherwise it is sent on. Learning uses the same reports:
 * beginLearning opens a session, a lone press and release forms the candidate, and commitLearning
 * stores it through saveState. Changes to settings, devices or learning raise revision, which
 * marks held events as outdated.
 */
#include "services/input/ScanPedalInput.h"

#include "platform/EvdevPedalBackend.h"
#include "services/system/ConfigService.h"
#include "services/input/ScanPedalSource.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QWidget>

#include <memory>

const QString ScanPedalInput::kPlatform = QStringLiteral("linux");

namespace {

const QString kEnabledKey = QStringLiteral("ScanPedal/linux_enabled");
const QString kBindingKey = QStringLiteral("ScanPedal/linux_binding");

} // namespace

// ---------------------------------------------------------------- Binding

bool ScanPedalInput::Binding::valid() const
{
    if (platform != kPlatform || path.isEmpty() || family.isEmpty())
        return false;
    // The lower bound also rules out 0, so a binding learned from a report that carried no native
    // code is not valid.
    if (!supportedKey(virtualKey) || nativeCode < 4 || nativeCode > 231)
        return false;
    // A serial binding without a serial would match any device of the family that reports none, so
    // it is refused here.
    return strategy == QLatin1String("path") || (strategy == QLatin1String("serial") && !serial.isEmpty());
}

QVariantMap ScanPedalInput::Binding::toMap() const
{
    // An invalid binding becomes an empty map. fromMap reads its missing schema as 0 and returns
    // an empty binding, so a cleared binding survives a save and reload.
    if (!valid())
        return {};
    QVariantMap m;
    m.insert(QStringLiteral("schema"), 1);
    m.insert(QStringLiteral("platform"), platform);
    m.insert(QStringLiteral("name"), name);
    m.insert(QStringLiteral("path"), path);
    m.insert(QStringLiteral("family"), family);
    m.insert(QStringLiteral("serial"), serial);
    m.insert(QStringLiteral("strategy"), strategy);
    m.insert(QStringLiteral("virtual_key"), int(virtualKey));
    m.insert(QStringLiteral("hid_usage"), int(nativeCode));
    m.insert(QStringLiteral("extended"), extended);
    return m;
}

ScanPedalInput::Binding ScanPedalInput::Binding::fromMap(const QVariantMap& map)
{
    if (map.value(QStringLiteral("schema")).toInt() != 1
        || map.value(QStringLiteral("platform")).toString() != kPlatform)
        return {};
    Binding b;
    b.name = map.value(QStringLiteral("name")).toString();
    b.path = map.value(QStringLiteral("path")).toString();
    b.family = map.value(QStringLiteral("family")).toString();
    b.serial = map.value(QStringLiteral("serial")).toString();
    b.strategy = map.value(QStringLiteral("strategy")).toString();
    const int vk = map.value(QStringLiteral("virtual_key")).toInt();
    const int usage = map.value(QStringLiteral("hid_usage")).toInt();
    b.extended = map.value(QStringLiteral("extended")).toBool();
    b.platform = kPlatform;
    // Checked before the casts, because narrowing could turn a bad number into a plausible one:
    // 65544 as quint16 is 8. A usage of 300 passes this test but is turned down by valid() below.
    if (vk < 1 || vk > 254 || usage < 0 || usage > 511)
        return {};
    b.virtualKey = quint16(vk);
    b.nativeCode = quint16(usage);
    return b.valid() ? b : Binding();
}

// ---------------------------------------------------------------- lifetime

ScanPedalInput::ScanPedalInput(QWidget* window, std::function<bool()> canScan, QObject* parent, bool enableHid)
    : QObject(parent)
{
    std::unique_ptr<PedalDeviceBackend> backend;
    // Without a window or with HID switched off the backend stays null, and init then creates no
    // source and installs no event filter.
    if (window && enableHid)
        backend = std::make_unique<EvdevPedalBackend>();
    init(window, std::move(canScan), std::move(backend));
}

ScanPedalInput::ScanPedalInput(QWidget* window, std::function<bool()> canScan, QObject* parent,
                               std::unique_ptr<PedalDeviceBackend> backend)
    : QObject(parent)
{
    init(window, std::move(canScan), std::move(backend));
}

void ScanPedalInput::init(QWidget* w, std::function<bool()> scan, std::unique_ptr<PedalDeviceBackend> backend)
{
    window = w;
    canScan = std::move(scan);
    learningTimer.setSingleShot(true);
    learningTimer.setInterval(kLearningTimeoutMs);
    // The session is closed before the signal goes out, so a receiver can call beginLearning again
    // straight away.
    connect(&learningTimer, &QTimer::timeout, this, [this]() {
        cancelLearning();
        emit learningTimedOut();
    });
    if (window && backend) {
        hidSource = std::make_unique<ScanPedalSource>(*this, std::move(backend));
        available = hidSource->start();
        // A filter on the application object sees key events before their receivers do, whichever
        // widget has the focus.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }
}

ScanPedalInput::~ScanPedalInput()
{
    if (hidSource) {
        // The filter goes first, so no key event reaches eventFilter while the source is being
        // torn down. The source was given a reference to this object and must not outlive it.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
        // The source is a child too; take it out before Qt deletes children.
        hidSource.reset();
    }
}

void ScanPedalInput::setApplicationActiveProbe(std::function<bool()> probe)
{
    appActiveProbe = std::move(probe);
    if (hidSource)
        hidSource->synchronize();
}

bool ScanPedalInput::applicationActive() const
{
    // A probe that has been set replaces Qt's application state entirely; the two are not
    // combined.
    if (appActiveProbe)
        return appActiveProbe();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// ---------------------------------------------------------------- statics

bool ScanPedalInput::supportedKey(quint16 vk)
{
    if (vk < 1 || vk > 254)
        return false;
    switch (vk) {
    // Besides the modifiers this excludes 27, which keyboardSample ignores during learning and
    // eventFilter lets through as Escape.
    case 16: case 17: case 18: case 27: case 91: case 92: case 231:
        return false;
    default:
        return !(vk >= 160 && vk <= 165);
    }
}

bool ScanPedalInput::modifier(quint16 vk)
{
    return vk == 16 || vk == 17 || vk == 18 || vk == 91 || vk == 92 || (vk >= 160 && vk <= 165);
}

QString ScanPedalInput::enabledConfigKey() { return kEnabledKey; }
QString ScanPedalInput::bindingConfigKey() { return kBindingKey; }

QString ScanPedalInput::familyFromPath(const QString& path)
{
    // Matched against the upper-cased path and cut at the next '#', so
    // "hid#vid_1234&pid_5678&mi_00#7" yields "VID_1234&PID_5678&MI_00".
    static const QRegularExpression re(QStringLiteral("VID_[0-9A-F]{4}&PID_[0-9A-F]{4}[^#]*"));
    const QString upper = path.toUpper();
    const QRegularExpressionMatch m = re.match(upper);
    if (m.hasMatch())
        return m.captured(0);
    // Without a vendor and product pair the second '#' section serves as the family: "hid#abc#7"
    // gives "ABC". A path without '#' gives an empty family, and a binding with an empty family is
    // not valid.
    const QStringList parts = upper.split(QLatin1Char('#'));
    return parts.size() > 1 ? parts.at(1) : QString();
}

QString ScanPedalInput::keyName(const Binding& b)
{
    if (!b.valid())
        return QString();
    const int vk = b.virtualKey;
    switch (vk) {
    case 8: return QStringLiteral("Backspace");
    case 9: return QStringLiteral("Tab");
    case 13: return b.extended ? QStringLiteral("Num Enter") : QStringLiteral("Enter");
    case 32: return QStringLiteral("Space");
    default: break;
    }
    if (vk >= 48 && vk <= 90)
        return QString(QChar(vk));
    // 112 is F1, so 113 gives 113 - 111 = 2 and the name "F2".
    if (vk >= 112 && vk <= 135)
        return QStringLiteral("F%1").arg(vk - 111);
    return QStringLiteral("VK 0x%1").arg(vk, 2, 16, QLatin1Char('0')).toUpper();
}

void ScanPedalInput::queueButtonClick(QAbstractButton* button, std::function<bool()> check)
{
    if (!button || !button->isEnabled())
        return;
    QPointer<QAbstractButton> guard(button);
    // The click runs from the event loop, after the current handler has returned. By then the
    // button may be gone or disabled and scanning may no longer be allowed, so all of it is tested
    // again. An empty check means no click.
    QTimer::singleShot(0, button, [guard, check]() {
        if (guard && guard->isEnabled() && check && check())
            guard->click();
    });
}

// ---------------------------------------------------------------- settings

void ScanPedalInput::setConfigService(ConfigService* store)
{
    if (config)
        disconnect(config, nullptr, this, nullptr);
    config = store;
    if (config)
        connect(config, &ConfigService::configChanged, this, [this](const QString& key) {
            // Changes made by saveState itself are skipped through the saving flag; other changes
            // under the prefix reload both settings.
            if (key.startsWith(QLatin1String("ScanPedal/")) && !saving)
                loadSettings();
        });
    loadSettings();
}

void ScanPedalInput::loadSettings()
{
    cancelLearning();
    if (config) {
        enabled = config->value(kEnabledKey, true).toBool();
        binding = Binding::fromMap(config->value(kBindingKey).toMap());
    } else {
        enabled = true;
        binding = Binding();
    }
    ++revision;
    emit stateChanged();
}

bool ScanPedalInput::saveState(bool on, const Binding& b)
{
    if (!config)
        return false;
    const bool wasSaving = saving;
    // Keeps the writes below from triggering loadSettings. A reload would cancel learning and
    // reset candidate, which b refers to when commitLearning is the caller.
    saving = true;
    const QVariant oldEnabled = config->value(kEnabledKey);
    const QVariant oldBinding = config->value(kBindingKey);
    config->setValue(kEnabledKey, on);
    config->setValue(kBindingKey, b.toMap());
    const bool ok = config->save();
    if (ok) {
        enabled = on;
        binding = b;
        ++revision;
        saving = wasSaving;
        emit stateChanged();
        return true;
    }
    // Memory still holds the old state at this point, so putting the old values back brings the
    // store in line with it. The saving flag is still set, so this does not cause a reload either.
    config->setValue(kEnabledKey, oldEnabled);
    config->setValue(kBindingKey, oldBinding);
    saving = wasSaving;
    emit errorOccurred(tr("保存失败，请重试。"));
    return false;
}

bool ScanPedalInput::setEnabled(bool on) { return saveState(on, binding); }

bool ScanPedalInput::clearBinding()
{
    // Saved first, so a failed save leaves a running learning session as it was.
    if (!saveState(enabled, Binding()))
        return false;
    cancelLearning();
    return true;
}

// ---------------------------------------------------------------- devices

QList<quint64> ScanPedalInput::matchingDevices(const Binding& b) const
{
    QList<quint64> ids;
    if (!b.valid())
        return ids;
    // A serial binding ignores the path and so follows the device to another port. A path binding
    // is tied to the place where the device was learned.
    const bool bySerial = b.strategy == QLatin1String("serial");
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it) {
        const Device& d = it.value();
        const bool match = bySerial ? (d.family == b.family && d.serial == b.serial)
                                    : d.path.compare(b.path, Qt::CaseInsensitive) == 0;
        if (match)
            ids << it.key();
    }
    return ids;
}

ScanPedalInput::Connection ScanPedalInput::connection() const
{
    if (!available)
        return Unavailable;
    // Problems of the source are reported before those of the binding, since a valid binding is of
    // no use while no reports come in.
    if (hidSource) {
        if (!hidSource->accessGranted())
            return AccessRequired;
        if (hidSource->waitingForRelease())
            return WaitingForRelease;
        if (!hidSource->inputReady())
            return Unavailable;
    }
    if (!binding.valid())
        return Unbound;
    const int n = matchingDevices(binding).size();
    // Two devices with the same family and serial give 2 and so Ambiguous; keyboardSample ignores
    // both until one match is left.
    return n == 0 ? Disconnected : (n == 1 ? Connected : Ambiguous);
}

ScanPedalInput::Binding ScanPedalInput::bindingForDevice(const Device& device, quint16 vk, quint16 code,
                                                         bool extended) const
{
    Binding b;
    b.name = device.name;
    b.path = device.path;
    b.family = device.family;
    b.serial = device.serial;
    b.virtualKey = vk;
    b.nativeCode = code;
    b.extended = extended;
    b.platform = kPlatform;
    b.strategy = QStringLiteral("path");
    // The serial is chosen when exactly one listed device has this family and serial. With two
    // identical units same is 2 and the path strategy stays, because the serial could not tell
    // them apart.
    if (!device.serial.isEmpty()) {
        int same = 0;
        for (const Device& d : devices)
            if (d.family == device.family && d.serial == device.serial)
                ++same;
        if (same == 1)
            b.strategy = QStringLiteral("serial");
    }
    return b;
}

void ScanPedalInput::refreshDevices()
{
    if (hidSource)
        hidSource->refresh();
}

void ScanPedalInput::dropCandidate()
{
    candidate = Binding();
    candidateDevice = 0;
    candidateReady = false;
}

void ScanPedalInput::updateDevices(const QList<Device>& list)
{
    QHash<quint64, Device> table;
    // Iterates by value because missing families and names are filled in on the copy. Id 0 is
    // refused since candidateDevice uses 0 for no device. If an id occurs twice, the later entry
    // replaces the earlier one.
    for (Device d : list) {
        if (d.id == 0 || d.path.isEmpty())
            continue;
        if (d.family.isEmpty())
            d.family = familyFromPath(d.path);
        if (d.name.isEmpty())
            d.name = d.family;
        table.insert(d.id, d);
    }
    // Keys of a vanished device will get no release report. Left in place, they would keep the
    // held count in keyboardSample above zero and block learning.
    for (auto it = pressedKeys.begin(); it != pressedKeys.end();) {
        if (table.contains(it.key()))
            ++it;
        else
            it = pressedKeys.erase(it);
    }
    devices = table;
    ++revision;
    // The candidate must still point to the one device it was learned from. If that device is gone
    // or a second match has appeared, the candidate is dropped and the user gets the full learning
    // time again.
    if (learning && candidate.valid()) {
        const QList<quint64> m = matchingDevices(candidate);
        if (!(m.size() == 1 && m.first() == candidateDevice)) {
            dropCandidate();
            learningTimer.start();
            emit learningCandidateChanged();
        }
    }
    emit stateChanged();
}

void ScanPedalInput::deviceRemoved(quint64 id)
{
    pressedKeys.remove(id);
    // Entries carry no device id, so those of the removed device cannot be picked out and the
    // whole list goes.
    legacyKeys.clear();
    QList<Device> rest;
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it)
        if (it.key() != id)
            rest << it.value();
    updateDevices(rest);
}

quint32 ScanPedalInput::keyId(quint16 vk, quint16 code, bool extended)
{
    // The lowest bit holds the extended flag, so both variants of a key stay distinct: code 88
    // gives 176, or 177 when extended.
    return quint32(code != 0 ? code : vk) * 2u + (extended ? 1u : 0u);
}

bool ScanPedalInput::keyboardSample(quint64 id, const QString& path, quint16 vk, quint16 code, bool released,
                                    quint32 time, bool extended)
{
    Q_UNUSED(path);
    if (id == 0 || vk == 0 || vk == 255 || !devices.contains(id))
        return false;
    const quint32 key = keyId(vk, code, extended);
    QSet<quint32>& set = pressedKeys[id];
    // Read before the set changes, so holding the pedal triggers one capture: press, press, press,
    // release yields one press that is not a repeat.
    const bool repeat = set.contains(key);
    if (released)
        set.remove(key);
    else
        set.insert(key);
    // Counts held keys across all devices, after this report has been applied. A key held on
    // another keyboard therefore also spoils a learning press.
    int held = 0;
    for (const QSet<quint32>& s : std::as_const(pressedKeys))
        held += s.size();

    if (!learning) {
        if (!enabled || !binding.valid())
            return false;
        const QList<quint64> m = matchingDevices(binding);
        if (m.size() != 1 || m.first() != id)
            return false;
        if (binding.nativeCode != 0) {
            if (code != binding.nativeCode || extended != binding.extended)
                return false;
        } else if (vk != binding.virtualKey) {
            return false;
        }
        // Repeats and releases are noted too, because pedalKey has to explain the Qt events for
        // those as well as the first press.
        rememberLegacy(vk, code, released, time, extended);
        if (!repeat && !released && canScan && canScan())
            emit capturePressed();
        return true;
    }
    if (vk == 27)
        return false;
    // While the learning view is inactive a half-finished candidate is discarded, but one that is
    // already complete is kept for commitLearning.
    if (!learningActive || !learningActive()) {
        if (!candidateReady) {
            candidate = Binding();
            candidateDevice = 0;
        }
        return false;
    }
    rememberLegacy(vk, code, released, time, extended);
    if (candidateReady)
        return true;
    if (modifier(vk) || held >= 2) {
        rejected = true;
        candidate = Binding();
        candidateDevice = 0;
        emit errorOccurred(tr("请只踩踏一个按键，不要同时按其他键。"));
    }
    // After a rejected combination everything is swallowed until the last key is up. With two keys
    // down, the first release leaves held at 1 and the second brings it to 0; the next press can
    // then form a candidate.
    if (rejected) {
        if (held == 0)
            rejected = false;
        return true;
    }
    if (!released && !repeat && supportedKey(vk)) {
        candidate = bindingForDevice(devices.value(id), vk, code, extended);
        candidateDevice = id;
        return true;
    }
    // The candidate is complete once the same key on the same device is released with nothing else
    // held. Stopping the timer gives the user unlimited time to confirm.
    if (released && id == candidateDevice && candidate.valid() && candidate.virtualKey == vk
        && candidate.nativeCode == code && candidate.extended == extended && held == 0) {
        candidateReady = true;
        learningTimer.stop();
        emit learningCandidateChanged();
    }
    return true;
}

void ScanPedalInput::rememberLegacy(quint16 vk, quint16 code, bool released, quint32 time, bool extended)
{
    // Runs backwards so that removing an entry does not shift those still to be visited.
    for (int i = legacyKeys.size() - 1; i >= 0; --i) {
        // Unsigned subtraction survives the wrap of the clock: time 5 minus an entry at 4294967290
        // is 11. An entry stamped later than time gives a huge difference and is dropped.
        if (quint32(time - legacyKeys.at(i).time) >= quint32(kLegacyWindowMs))
            legacyKeys.removeAt(i);
    }
    if (legacyKeys.size() >= kLegacyCapacity)
        legacyKeys.removeFirst();
    legacyKeys.append(LegacyKey{time, vk, code, released, extended});
}

// ---------------------------------------------------------------- learning

bool ScanPedalInput::beginLearning(std::function<bool()> active)
{
    if (hidSource && !hidSource->accessGranted()) {
        emit errorOccurred(tr("请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。"));
        return false;
    }
    // A session that is already running is left untouched, including its candidate and timer.
    if (!available || learning)
        return false;
    learningActive = std::move(active);
    learning = true;
    candidateReady = false;
    rejected = false;
    candidate = Binding();
    candidateDevice = 0;
    learningTimer.start();
    ++revision;
    emit stateChanged();
    return true;
}

bool ScanPedalInput::commitLearning()
{
    if (!learning || !candidateReady)
        return false;
    // Checked again at the moment of saving, so a binding is stored only if it identifies the
    // learned device and no other.
    const QList<quint64> m = matchingDevices(candidate);
    if (m.size() != 1 || m.first() != candidateDevice)
        return false;
    // Learning a pedal also switches the feature on. If saving fails, the session and its
    // candidate stay, so the commit can be repeated.
    if (!saveState(true, candidate))
        return false;
    cancelLearning();
    return true;
}

void ScanPedalInput::cancelLearning()
{
    // Returning here keeps revision and stateChanged quiet when there is no session, which matters
    // because loadSettings calls this each time.
    if (!learning)
        return;
    learning = false;
    candidateReady = false;
    rejected = false;
    candidate = Binding();
    candidateDevice = 0;
    learningActive = nullptr;
    learningTimer.stop();
    ++revision;
    emit stateChanged();
}

// ---------------------------------------------------------------- key filter

bool ScanPedalInput::nativeEventFilter(const QByteArray&, void*, qintptr*) { return false; }

namespace {

bool isKeyEvent(const QEvent* e)
{
    return e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease
        || e->type() == QEvent::ShortcutOverride;
}

int qtKeyForVirtualKey(quint16 vk, bool extended)
{
    if (vk == 8)
        return Qt::Key_Backspace;
    if (vk == 9)
        return Qt::Key_Tab;
    if (vk == 13)
        return extended ? Qt::Key_Enter : Qt::Key_Return;
    // Qt uses the same numbers for the space bar, digits and letters, so these pass through
    // unchanged. Keypad digits are shifted onto the plain ones below: 97 becomes 49, which is
    // Qt::Key_1.
    if (vk == 32 || (vk >= 48 && vk <= 90))
        return vk;
    if (vk >= 96 && vk <= 105)
        return vk - 48;
    if (vk >= 112 && vk <= 135)
        return Qt::Key_F1 + (vk - 112);
    return 0;
}

} // namespace

bool ScanPedalInput::eventFilter(QObject* watched, QEvent* event)
{
    // sendEvent runs the application's filters again, so the copy being resent has to pass here or
    // it would be held over and over.
    if (resendingEvent) {
        if (event == resendingEvent)
            return false;
        // An override raised during the resend is a different object, so it is recognised by
        // timestamp and key instead of by address.
        if (event->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(event);
            auto* r = static_cast<QKeyEvent*>(resendingEvent);
            if (k->timestamp() == r->timestamp() && k->key() == r->key())
                return false;
        }
    }
    if (!hidSource)
        return QObject::eventFilter(watched, event);
    if (!isKeyEvent(event))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);

    // Swallowed so that the key being learned does not also act on the focused widget. Escape
    // still reaches its receiver.
    if (learning && learningActive && learningActive() && key->key() != Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (learning || !enabled || !binding.valid() || !applicationActive())
        return QObject::eventFilter(watched, event);

    const int nativeCode = ScanPedalSource::nativeKeyCode(binding.nativeCode);
    const int qtKey = qtKeyForVirtualKey(binding.virtualKey, binding.extended);
    bool match = false;
    // Overrides are compared by Qt key, presses and releases by scan code. A virtual key without a
    // Qt counterpart maps to 0 and leaves overrides alone.
    if (event->type() == QEvent::ShortcutOverride)
        match = qtKey != 0 && qtKey == key->key();
    else
        match = nativeCode >= 0 && quint32(nativeCode) == key->nativeScanCode();
    // The same key also passes through non-widget objects such as the window; holding it at the
    // widget alone avoids handling it twice. A zero timestamp cannot be compared with report
    // times.
    if (!watched->isWidgetType() || key->timestamp() == 0 || !match)
        return QObject::eventFilter(watched, event);

    // An accepted override makes Qt deliver the key as an ordinary press instead of running a
    // shortcut, so it comes back here and can be held.
    event->accept();
    if (event->type() == QEvent::ShortcutOverride)
        return true;

    // Qt's event does not outlive this call, so the delayed delivery needs a copy. The shared
    // pointer keeps it alive until the timer's lambda is destroyed.
    auto copy = std::make_shared<QKeyEvent>(key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                                            key->nativeVirtualKey(), key->nativeModifiers(), key->text(),
                                            key->isAutoRepeat(), key->count(), QInputDevice::primaryKeyboard());
    copy->setTimestamp(key->timestamp());
    QPointer<QObject> receiver(watched);
    const quint64 noted = revision;
    // The delay gives keyboardSample time to note the matching report, which may come in after the
    // Qt event.
    QTimer::singleShot(kHeldEventDelayMs, this, [this, receiver, copy, noted]() {
        // If the receiver is gone, the state has changed or the application has lost focus, the
        // event is dropped and not delivered late.
        if (!receiver || revision != noted || !applicationActive())
            return;
        if (pedalKey(quint32(copy->timestamp()), copy->type() == QEvent::KeyRelease, copy->isAutoRepeat()))
            return;
        // Saved and restored because delivery may enter a nested event loop, for example through a
        // dialog, in which another held event is resent.
        QEvent* previous = resendingEvent;
        resendingEvent = copy.get();
        QCoreApplication::sendEvent(receiver, copy.get());
        resendingEvent = previous;
    });
    return true;
}

bool ScanPedalInput::pedalKey(quint32 time, bool released, bool autoRepeat) const
{
    // Goes from newest to oldest, so the latest report for the bound key decides first.
    for (int i = legacyKeys.size() - 1; i >= 0; --i) {
        const LegacyKey& k = legacyKeys.at(i);
        if (k.nativeCode != binding.nativeCode || k.extended != binding.extended)
            continue;
        // Signed, since the report may be stamped on either side of the event: 1000 against 1003
        // gives -3.
        const qint32 diff = qint32(time - k.time);
        const bool near = diff >= -kPedalMatchToleranceMs && diff <= kPedalMatchToleranceMs;
        if (near && k.released == released)
            return true;
        // A repeat may lie far from the report of the first press. The latest report before it
        // then decides: a press means the pedal is still down and the repeat belongs to it, a
        // release means it came from another keyboard.
        if (autoRepeat && diff >= 0)
            return !k.released;
    }
    return false;
}
