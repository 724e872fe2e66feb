#include "platform/EvdevPedalBackend.h"

#include "platform/EvdevKeyTables.h"
#include "platform/InputDeviceClass.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSocketNotifier>

#include <libevdev/libevdev.h>
#include <libudev.h>
#include <linux/input.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// ---------------------------------------------------------------- identity

PedalDeviceInfo describeInputDevice(const InputDeviceProperties& p)
{
    auto prop = [&p](const char* name) { return p.properties.value(QLatin1String(name)).trimmed(); };
    bool ok = false;
    uint vid = prop("ID_VENDOR_ID").toUInt(&ok, 16);
    if (!ok)
        vid = p.vendorAttr.trimmed().toUInt(nullptr, 16);
    uint pid = prop("ID_MODEL_ID").toUInt(&ok, 16);
    if (!ok)
        pid = p.productAttr.trimmed().toUInt(nullptr, 16);
    int iface = -1;
    const QString ifText = prop("ID_USB_INTERFACE_NUM");
    if (!ifText.isEmpty()) {
        const int v = ifText.toInt(&ok, 16);
        if (ok)
            iface = v;
    }
    const QString report = QString::fromLatin1(
        QCryptographicHash::hash(p.reportDescriptor, QCryptographicHash::Sha256).toHex().left(24));
    const QString family = QString::asprintf("LINUX-HID#VID_%04x&PID_%04x&IF_%d&REPORT_", vid, pid, iface)
        + report + QStringLiteral("&TRANSPORT_") + prop("ID_BUS");

    PedalDeviceInfo info;
    info.family = family;
    const QString idPath = prop("ID_PATH");
    info.path = family + (idPath.isEmpty() ? QStringLiteral("#SESSION_") + p.sysname : QStringLiteral("#LOC_") + idPath);
    info.name = p.name.trimmed();
    if (info.name.isEmpty())
        info.name = prop("ID_MODEL").replace(QLatin1Char('_'), QLatin1Char(' '));
    QString serial = prop("ID_SERIAL_SHORT");
    if (serial.isEmpty())
        serial = p.uniq.trimmed();
    if (serial == QLatin1String("0") || serial == QLatin1String("0000"))
        serial.clear();
    info.serial = serial;
    return info;
}

// ---------------------------------------------------------------- decoding

void EvdevEventDecoder::feed(const input_event& ev)
{
    if (ev.type == EV_MSC && ev.code == MSC_SCAN) {
        const quint32 v = quint32(ev.value);
        m_scanUsage = (v >> 16) == 0x7 ? quint16(v & 0xffff) : 0;
        return;
    }
    if (ev.type == EV_SYN) {
        m_scanUsage = 0;
        return;
    }
    if (ev.type != EV_KEY)
        return;
    const quint16 scan = m_scanUsage;
    m_scanUsage = 0;
    if (ev.value == 2)
        return;
    const quint16 usage = scan != 0 ? scan : quint16(evdevkeys::usageForCode(ev.code));
    if (usage == 0)
        return;
    PedalKeySample s;
    s.usage = usage;
    s.released = ev.value == 0;
    const quint64 ms = quint64(ev.input_event_sec) * 1000u + quint64(ev.input_event_usec) / 1000u;
    s.timeMs = quint32(ms & 0xffffffffu);
    if (m_sink)
        m_sink(s);
}

int drainEvdev(int fd, libevdev* dev, EvdevEventDecoder& decoder)
{
    int count = 0;
    if (dev) {
        for (;;) {
            input_event ev{};
            int rc = libevdev_next_event(dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
            if (rc == LIBEVDEV_READ_STATUS_SYNC) {
                // Events were dropped: libevdev replays the difference.
                while (rc == LIBEVDEV_READ_STATUS_SYNC) {
                    decoder.feed(ev);
                    ++count;
                    rc = libevdev_next_event(dev, LIBEVDEV_READ_FLAG_SYNC, &ev);
                }
                continue;
            }
            if (rc == -EAGAIN)
                return count;
            if (rc < 0)
                return rc;
            decoder.feed(ev);
            ++count;
        }
    }
    for (;;) {
        input_event buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? count : -errno;
        }
        if (n == 0)
            return count == 0 ? -ENODEV : count;
        const int records = int(size_t(n) / sizeof(input_event));
        for (int i = 0; i < records; ++i)
            decoder.feed(buffer[i]);
        count += records;
    }
}

// ---------------------------------------------------------------- back end

namespace {

bool isKeyboardClass(udev_device* dev)
{
    const char* sysname = udev_device_get_sysname(dev);
    if (!sysname || qstrncmp(sysname, "event", 5) != 0 || !udev_device_get_devnode(dev))
        return false;
    const char* kb = udev_device_get_property_value(dev, "ID_INPUT_KEYBOARD");
    const char* key = udev_device_get_property_value(dev, "ID_INPUT_KEY");
    if (kb || key || udev_device_get_property_value(dev, "ID_INPUT"))
        return (kb && qstrcmp(kb, "1") == 0) || (key && qstrcmp(key, "1") == 0);
    // Without udev's database (no udevd) the kernel's key bitmap decides.
    udev_device* input = udev_device_get_parent_with_subsystem_devtype(dev, "input", nullptr);
    const char* caps = input ? udev_device_get_sysattr_value(input, "capabilities/key") : nullptr;
    return caps && inputclass::hasKeyboardKeys(QString::fromLatin1(caps));
}

QString attr(udev_device* dev, const char* name)
{
    const char* v = dev ? udev_device_get_sysattr_value(dev, name) : nullptr;
    return v ? QString::fromUtf8(v) : QString();
}

InputDeviceProperties readProperties(udev_device* dev)
{
    InputDeviceProperties p;
    for (udev_list_entry* e = udev_device_get_properties_list_entry(dev); e; e = udev_list_entry_get_next(e))
        p.properties.insert(QString::fromUtf8(udev_list_entry_get_name(e)),
                            QString::fromUtf8(udev_list_entry_get_value(e)));
    p.sysname = QString::fromUtf8(udev_device_get_sysname(dev));
    udev_device* input = udev_device_get_parent_with_subsystem_devtype(dev, "input", nullptr);
    p.name = attr(input, "name");
    p.uniq = attr(input, "uniq");
    p.vendorAttr = attr(input, "id/vendor");
    p.productAttr = attr(input, "id/product");
    if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(dev, "hid", nullptr)) {
        QFile f(QString::fromUtf8(udev_device_get_syspath(hid)) + QStringLiteral("/report_descriptor"));
        if (f.open(QIODevice::ReadOnly))
            p.reportDescriptor = f.readAll();
    }
    return p;
}

} // namespace

struct EvdevPedalBackend::Impl {
    struct Known {
        PedalDeviceInfo info;
        QString devnode;
    };
    struct Open {
        int fd = -1;
        libevdev* dev = nullptr;
        std::unique_ptr<QSocketNotifier> notifier;
        std::unique_ptr<EvdevEventDecoder> decoder;
    };

    udev* ctx = nullptr;
    udev_monitor* monitor = nullptr;
    std::unique_ptr<QSocketNotifier> monitorNotifier;
    Callbacks callbacks;
    QHash<QString, Known> known; // by sysfs path, described once per attach
    QHash<QString, Open*> open;

    void closeOne(const QString& key)
    {
        Open* o = open.take(key);
        if (!o)
            return;
        o->notifier.reset();
        if (o->dev)
            libevdev_free(o->dev);
        if (o->fd >= 0)
            ::close(o->fd);
        delete o;
    }

    void onMonitor()
    {
        bool removed = false;
        while (udev_device* dev = udev_monitor_receive_device(monitor)) {
            const char* action = udev_device_get_action(dev);
            const QString key = QString::fromUtf8(udev_device_get_syspath(dev));
            if (action && qstrcmp(action, "remove") == 0 && known.contains(key)) {
                closeOne(key);
                known.remove(key);
                if (callbacks.deviceRemoved)
                    callbacks.deviceRemoved(key);
                removed = true;
            }
            udev_device_unref(dev);
        }
        if (!removed && callbacks.devicesChanged)
            callbacks.devicesChanged();
    }

    void onReadable(const QString& key)
    {
        Open* o = open.value(key);
        if (!o)
            return;
        const int rc = drainEvdev(o->fd, o->dev, *o->decoder);
        if (rc == -ENODEV) {
            closeOne(key);
            known.remove(key);
            if (callbacks.deviceRemoved)
                callbacks.deviceRemoved(key);
        }
    }
};

EvdevPedalBackend::EvdevPedalBackend()
    : d(std::make_unique<Impl>())
{
}

EvdevPedalBackend::~EvdevPedalBackend()
{
    const QStringList keys = d->open.keys();
    for (const QString& k : keys)
        d->closeOne(k);
    d->monitorNotifier.reset();
    if (d->monitor)
        udev_monitor_unref(d->monitor);
    if (d->ctx)
        udev_unref(d->ctx);
}

bool EvdevPedalBackend::start(const Callbacks& callbacks)
{
    d->callbacks = callbacks;
    d->ctx = udev_new();
    if (!d->ctx)
        return false;
    d->monitor = udev_monitor_new_from_netlink(d->ctx, "udev");
    if (d->monitor) {
        udev_monitor_filter_add_match_subsystem_devtype(d->monitor, "input", nullptr);
        if (udev_monitor_enable_receiving(d->monitor) == 0) {
            d->monitorNotifier = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(d->monitor),
                                                                   QSocketNotifier::Read);
            QObject::connect(d->monitorNotifier.get(), &QSocketNotifier::activated, [this]() { d->onMonitor(); });
        }
    }
    // Without a monitor the 250 ms poll still follows hot-plug.
    return true;
}

QList<PedalDeviceInfo> EvdevPedalBackend::devices()
{
    QList<PedalDeviceInfo> list;
    if (!d->ctx)
        return list;
    udev_enumerate* en = udev_enumerate_new(d->ctx);
    if (!en)
        return list;
    udev_enumerate_add_match_subsystem(en, "input");
    udev_enumerate_scan_devices(en);
    QHash<QString, Impl::Known> present;
    for (udev_list_entry* e = udev_enumerate_get_list_entry(en); e; e = udev_list_entry_get_next(e)) {
        const char* syspath = udev_list_entry_get_name(e);
        const QString key = QString::fromUtf8(syspath);
        auto it = d->known.constFind(key);
        if (it != d->known.constEnd()) {
            present.insert(key, it.value());
            continue;
        }
        udev_device* dev = udev_device_new_from_syspath(d->ctx, syspath);
        if (!dev)
            continue;
        if (isKeyboardClass(dev)) {
            Impl::Known k;
            k.info = describeInputDevice(readProperties(dev));
            k.info.key = key;
            k.devnode = QString::fromUtf8(udev_device_get_devnode(dev));
            present.insert(key, k);
        }
        udev_device_unref(dev);
    }
    udev_enumerate_unref(en);
    d->known = present;
    for (const Impl::Known& k : std::as_const(d->known))
        list << k.info;
    return list;
}

bool EvdevPedalBackend::accessGranted()
{
    if (!d->open.isEmpty())
        return true;
    bool denied = false;
    for (const Impl::Known& k : std::as_const(d->known)) {
        const int fd = ::open(k.devnode.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (errno == EACCES || errno == EPERM)
            denied = true;
    }
    return !denied;
}

int EvdevPedalBackend::open(const QString& key)
{
    auto it = d->known.constFind(key);
    if (it == d->known.constEnd())
        return -ENODEV;
    if (d->open.contains(key))
        return 0;
    const int fd = ::open(it->devnode.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    // Time stamps on the monotonic clock, like the window system's key events.
    int clock = CLOCK_MONOTONIC;
    (void)ioctl(fd, EVIOCSCLOCKID, &clock);
    libevdev* dev = nullptr;
    const int rc = libevdev_new_from_fd(fd, &dev);
    if (rc < 0) {
        ::close(fd);
        return rc;
    }
    auto* o = new Impl::Open;
    o->fd = fd;
    o->dev = dev;
    o->decoder = std::make_unique<EvdevEventDecoder>([this, key](const PedalKeySample& s) {
        if (d->callbacks.sample)
            d->callbacks.sample(key, s);
    });
    o->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(o->notifier.get(), &QSocketNotifier::activated, [this, key]() { d->onReadable(key); });
    d->open.insert(key, o);
    return 0;
}

void EvdevPedalBackend::close(const QString& key) { d->closeOne(key); }

bool EvdevPedalBackend::heldUsages(const QString& key, QList<quint16>* usages)
{
    Impl::Open* o = d->open.value(key);
    if (!o)
        return false;
    unsigned char bits[(KEY_MAX + 7) / 8] = {};
    if (ioctl(o->fd, EVIOCGKEY(sizeof(bits)), bits) < 0)
        return false;
    usages->clear();
    for (unsigned code = 0; code <= KEY_MAX; ++code)
        if (bits[code / 8] & (1u << (code % 8)))
            if (const unsigned usage = evdevkeys::usageForCode(code))
                usages->append(quint16(usage));
    return true;
}
