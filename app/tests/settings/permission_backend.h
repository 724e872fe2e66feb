#pragma once

#include "platform/SystemPermissionPlatform.h"

#include <functional>

namespace settingstest {

// Replaces the permission platform while alive: the list and the answer of
// actions come from the test; completions are kept for the test to run.
class FakePermissions {
public:
    FakePermissions()
    {
        SystemPermissionPlatform::Backend b;
        b.currentPermissions = [this]() { return list; };
        b.performAction = [this](SystemPermissionKind kind, std::function<void()> completion) {
            ++actions;
            lastKind = kind;
            if (!startActions)
                return false;
            pending = std::move(completion);
            return true;
        };
        SystemPermissionPlatform::setBackend(b);
    }
    ~FakePermissions() { SystemPermissionPlatform::resetBackend(); }

    QList<SystemPermissionInfo> list;
    bool startActions = true;
    int actions = 0;
    SystemPermissionKind lastKind = SystemPermissionCamera;
    std::function<void()> pending;
};

inline SystemPermissionInfo perm(SystemPermissionKind kind, SystemPermissionState state, int action)
{
    SystemPermissionInfo info;
    info.kind = kind;
    info.state = state;
    info.action = action;
    return info;
}

} // namespace settingstest
