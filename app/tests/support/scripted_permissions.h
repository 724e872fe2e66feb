#pragma once

// A permission platform whose camera state the test sets; microphone and
// input monitoring read allowed. Undo with SystemPermissionPlatform::resetBackend.

#include <functional>

#include "platform/SystemPermissionPlatform.h"

namespace testsupport {

inline void setCameraPermission(SystemPermissionState state, int action = SystemPermissionActionNone,
                                std::function<bool(SystemPermissionKind, std::function<void()>)> perform = {})
{
    SystemPermissionPlatform::Backend backend;
    backend.currentPermissions = [state, action]() {
        QList<SystemPermissionInfo> list;
        for (SystemPermissionKind kind :
             {SystemPermissionCamera, SystemPermissionMicrophone, SystemPermissionInputMonitoring}) {
            SystemPermissionInfo info;
            info.kind = kind;
            info.state = kind == SystemPermissionCamera ? state : SystemPermissionAllowed;
            info.action = kind == SystemPermissionCamera ? action : SystemPermissionActionNone;
            list << info;
        }
        return list;
    };
    backend.performAction = perform ? perform : [](SystemPermissionKind, std::function<void()>) { return false; };
    SystemPermissionPlatform::setBackend(backend);
}

} // namespace testsupport
