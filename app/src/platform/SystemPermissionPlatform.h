#pragma once

// Camera, microphone and input-monitoring access as the system grants it.
// On Linux a permission is access to device nodes: V4L2 capture nodes, ALSA
// capture nodes and evdev nodes. A kind is allowed when one of its nodes
// opens, denied when every node refuses with EACCES or EPERM, system-managed
// when there is no node at all (nothing to ask), and unknown otherwise.
// Linux has no request dialog and no settings page to open, so no state
// suggests an action and performAction starts nothing.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

enum SystemPermissionKind : int {
    SystemPermissionCamera = 0,
    SystemPermissionMicrophone = 1,
    SystemPermissionInputMonitoring = 2,
};

enum SystemPermissionState : int {
    SystemPermissionAllowed = 0,
    SystemPermissionNotRequested = 1,
    SystemPermissionDenied = 2,
    SystemPermissionRestricted = 3,
    SystemPermissionSystemManaged = 4,
    SystemPermissionUnknown = 5,
};
Q_DECLARE_METATYPE(SystemPermissionState)

enum SystemPermissionAction : int {
    SystemPermissionActionNone = 0,
    SystemPermissionActionRequest = 1,
    SystemPermissionActionOpenSettings = 2,
};

struct SystemPermissionInfo {
    SystemPermissionKind kind = SystemPermissionCamera;
    SystemPermissionState state = SystemPermissionUnknown;
    int action = SystemPermissionActionNone;
    bool pending = false;
};

QString systemPermissionKindName(SystemPermissionKind kind);
QString systemPermissionStateName(SystemPermissionState state);

// The device-node side of the Linux platform: which nodes belong to a kind,
// and what opening one gives (0, or the errno of the refusal). Tests give
// their own.
struct PermissionNodeProbe {
    std::function<QStringList(SystemPermissionKind)> nodes;
    std::function<int(const QString& node, SystemPermissionKind)> open;

    // The system's nodes below `root` ("/" outside tests).
    static PermissionNodeProbe deviceNodes(const QString& root = QStringLiteral("/"));
};

class SystemPermissionPlatform {
public:
    // Camera, microphone, input monitoring, read afresh, pending false.
    static QList<SystemPermissionInfo> currentPermissions();
    // True when an action was started; completion then runs once, on any
    // thread. Never called when false is returned.
    static bool performAction(SystemPermissionKind kind, std::function<void()> completion);

    // One kind's state from its nodes.
    static SystemPermissionState classify(const PermissionNodeProbe& probe, SystemPermissionKind kind);

    // The backend in use; tests replace it and restore it with resetBackend.
    struct Backend {
        std::function<QList<SystemPermissionInfo>()> currentPermissions;
        std::function<bool(SystemPermissionKind, std::function<void()>)> performAction;
    };
    static void setBackend(Backend backend);
    static void resetBackend();
    static Backend nodeBackend(PermissionNodeProbe probe);
};
