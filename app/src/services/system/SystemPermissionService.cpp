#include "services/system/SystemPermissionService.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

SystemPermissionService::SystemPermissionService(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<SystemPermissionState>("SystemPermissionState");
    // A change made outside the application shows when the user comes back.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                emit permissionsChanged();
        });
    }
}

QList<SystemPermissionInfo> SystemPermissionService::permissions() const
{
    QList<SystemPermissionInfo> list = SystemPermissionPlatform::currentPermissions();
    for (SystemPermissionInfo& info : list)
        info.pending = m_pending.contains(int(info.kind));
    return list;
}

std::optional<SystemPermissionInfo> SystemPermissionService::find(SystemPermissionKind kind) const
{
    for (const SystemPermissionInfo& info : permissions()) {
        if (info.kind == kind)
            return info;
    }
    return std::nullopt;
}

bool SystemPermissionService::performAction(SystemPermissionKind kind)
{
    const std::optional<SystemPermissionInfo> entry = find(kind);
    if (!entry || entry->action == SystemPermissionActionNone || entry->pending)
        return false;

    const bool request = entry->action == SystemPermissionActionRequest;
    if (request) {
        m_pending.insert(int(kind));
        emit permissionsChanged();
    }
    QPointer<SystemPermissionService> guard(this);
    const int kindValue = int(kind);
    auto completion = [guard, kindValue, request]() {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [guard, kindValue, request]() {
                if (guard)
                    guard->completeAction(kindValue, request);
            },
            Qt::QueuedConnection);
    };
    const bool started = SystemPermissionPlatform::performAction(kind, completion);
    if (request && !started) {
        m_pending.remove(int(kind));
        emit permissionsChanged();
    }
    return started;
}

void SystemPermissionService::completeAction(int kind, bool request)
{
    if (request)
        m_pending.remove(kind);
    emit permissionsChanged();
}

void SystemPermissionService::requestStartupCameraPermission()
{
    if (m_startupCheckRequested)
        return;
    m_startupCheckRequested = true;
    connect(this, &SystemPermissionService::permissionsChanged, this,
            &SystemPermissionService::checkStartupCameraPermission);
    checkStartupCameraPermission();
}

void SystemPermissionService::checkStartupCameraPermission()
{
    if (m_startupCheckDone)
        return;
    const std::optional<SystemPermissionInfo> camera = find(SystemPermissionCamera);
    if (!camera) {
        m_startupCheckDone = true;
        return;
    }
    if (camera->pending)
        return;
    switch (camera->state) {
    case SystemPermissionNotRequested:
        if (!m_startupRequestIssued) {
            m_startupRequestIssued = true;
            performAction(SystemPermissionCamera);
            return;
        }
        m_startupCheckDone = true;
        emit startupCameraPermissionNeedsAttention(SystemPermissionNotRequested);
        return;
    case SystemPermissionAllowed:
    case SystemPermissionSystemManaged:
        m_startupCheckDone = true;
        return;
    default:
        m_startupCheckDone = true;
        emit startupCameraPermissionNeedsAttention(camera->state);
        return;
    }
}
