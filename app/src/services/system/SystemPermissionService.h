#pragma once

// Which system permissions the application holds (camera, microphone, input
// monitoring) and the one action each state suggests. Keeps no cached list:
// every read asks the platform again; its own state is the requests it has
// started and not yet seen answered, and the one-shot start-up camera check.

#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

#include "platform/SystemPermissionPlatform.h"

class SystemPermissionService : public QObject {
    Q_OBJECT

public:
    explicit SystemPermissionService(QObject* parent = nullptr);

    QList<SystemPermissionInfo> permissions() const;
    bool performAction(SystemPermissionKind kind);
    void requestStartupCameraPermission();

signals:
    void permissionsChanged();
    void startupCameraPermissionNeedsAttention(SystemPermissionState state);

private:
    void checkStartupCameraPermission();
    std::optional<SystemPermissionInfo> find(SystemPermissionKind kind) const;
    void completeAction(int kind, bool request);

    QSet<int> m_pending;
    bool m_startupCheckRequested = false;
    bool m_startupCheckDone = false;
    bool m_startupRequestIssued = false;
};
