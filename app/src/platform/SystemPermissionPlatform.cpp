#include "platform/SystemPermissionPlatform.h"

#include "platform/InputDeviceClass.h"

#include <QDir>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QStringList nodesMatching(const QString& folder, const QStringList& patterns)
{
    const QDir dir(folder);
    QStringList out;
    const QStringList names = dir.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names)
        out << dir.filePath(name);
    return out;
}

// A video node counts for the camera only when it captures; metadata and
// output nodes of the same device are left out once they open.
bool isCaptureNode(int fd)
{
    v4l2_capability caps{};
    if (::ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0)
        return false;
    const quint32 device = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    return (device & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

int openNode(const QString& node, SystemPermissionKind kind)
{
    const QByteArray path = QFile::encodeName(node);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == 0 ? EIO : errno;
    int result = 0;
    if (kind == SystemPermissionCamera && !isCaptureNode(fd))
        result = ENODEV;
    ::close(fd);
    return result;
}

QMutex& backendMutex()
{
    static QMutex mutex;
    return mutex;
}

SystemPermissionPlatform::Backend& backend()
{
    static SystemPermissionPlatform::Backend current =
        SystemPermissionPlatform::nodeBackend(PermissionNodeProbe::deviceNodes());
    return current;
}

SystemPermissionPlatform::Backend currentBackend()
{
    QMutexLocker lock(&backendMutex());
    return backend();
}

} // namespace

QString systemPermissionKindName(SystemPermissionKind kind)
{
    switch (kind) {
    case SystemPermissionCamera: return QStringLiteral("camera");
    case SystemPermissionMicrophone: return QStringLiteral("microphone");
    case SystemPermissionInputMonitoring: return QStringLiteral("input-monitoring");
    }
    return QStringLiteral("unknown");
}

QString systemPermissionStateName(SystemPermissionState state)
{
    switch (state) {
    case SystemPermissionAllowed: return QStringLiteral("allowed");
    case SystemPermissionNotRequested: return QStringLiteral("not-requested");
    case SystemPermissionDenied: return QStringLiteral("denied");
    case SystemPermissionRestricted: return QStringLiteral("restricted");
    case SystemPermissionSystemManaged: return QStringLiteral("system-managed");
    case SystemPermissionUnknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

PermissionNodeProbe PermissionNodeProbe::deviceNodes(const QString& root)
{
    PermissionNodeProbe probe;
    const QDir base(root);
    probe.nodes = [base](SystemPermissionKind kind) {
        switch (kind) {
        case SystemPermissionCamera: return nodesMatching(base.filePath(QStringLiteral("dev")), {QStringLiteral("video*")});
        case SystemPermissionMicrophone:
            // ALSA names capture PCM nodes pcmC<card>D<device>c.
            return nodesMatching(base.filePath(QStringLiteral("dev/snd")), {QStringLiteral("pcmC*D*c")});
        case SystemPermissionInputMonitoring:
            // Only keyboard-class nodes: mice and sensors say nothing about the pedal.
            return inputclass::keyboardEventNodes(base.filePath(QStringLiteral("sys/class/input")),
                                                  base.filePath(QStringLiteral("dev/input")));
        }
        return QStringList();
    };
    probe.open = openNode;
    return probe;
}

SystemPermissionState SystemPermissionPlatform::classify(const PermissionNodeProbe& probe, SystemPermissionKind kind)
{
    const QStringList nodes = probe.nodes ? probe.nodes(kind) : QStringList();
    int present = 0;
    int refused = 0;
    for (const QString& node : nodes) {
        const int error = probe.open ? probe.open(node, kind) : ENOENT;
        if (error == 0)
            return SystemPermissionAllowed;
        // A node that vanished or is not of this kind does not count.
        if (error == ENOENT || error == ENODEV || error == ENXIO)
            continue;
        ++present;
        if (error == EACCES || error == EPERM)
            ++refused;
    }
    if (present == 0)
        return SystemPermissionSystemManaged;
    return refused == present ? SystemPermissionDenied : SystemPermissionUnknown;
}

SystemPermissionPlatform::Backend SystemPermissionPlatform::nodeBackend(PermissionNodeProbe probe)
{
    Backend b;
    b.currentPermissions = [probe]() {
        QList<SystemPermissionInfo> list;
        for (SystemPermissionKind kind :
             {SystemPermissionCamera, SystemPermissionMicrophone, SystemPermissionInputMonitoring}) {
            SystemPermissionInfo info;
            info.kind = kind;
            info.state = classify(probe, kind);
            info.action = SystemPermissionActionNone;
            info.pending = false;
            list << info;
        }
        return list;
    };
    // Access to device nodes is a matter of group membership: there is
    // nothing to ask for and no settings page to open.
    b.performAction = [](SystemPermissionKind, std::function<void()>) { return false; };
    return b;
}

QList<SystemPermissionInfo> SystemPermissionPlatform::currentPermissions()
{
    const Backend b = currentBackend();
    return b.currentPermissions ? b.currentPermissions() : QList<SystemPermissionInfo>();
}

bool SystemPermissionPlatform::performAction(SystemPermissionKind kind, std::function<void()> completion)
{
    const Backend b = currentBackend();
    return b.performAction ? b.performAction(kind, std::move(completion)) : false;
}

void SystemPermissionPlatform::setBackend(Backend replacement)
{
    QMutexLocker lock(&backendMutex());
    backend() = std::move(replacement);
}

void SystemPermissionPlatform::resetBackend()
{
    setBackend(nodeBackend(PermissionNodeProbe::deviceNodes()));
}
