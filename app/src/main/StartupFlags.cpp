#include "main/StartupFlags.h"

StartupUpdatePlan planStartupUpdate(const QStringList& arguments)
{
    StartupUpdatePlan plan;
    const bool success = arguments.contains(QStringLiteral("--update-success"));
    const bool relaunch = arguments.contains(QStringLiteral("--session-relaunch"));
    if (success || relaunch) {
        plan.removeMarker = true;
        plan.logText = relaunch ? QStringLiteral("Relaunched via desktop session after update")
                                : QStringLiteral("Update applied successfully");
        // Leave the freshly started program time to settle before asking again.
        plan.checkDelayMs = 20000;
    } else if (arguments.contains(QStringLiteral("--update-failed"))) {
        plan.logText = QStringLiteral("Update failed, rolled back to previous version");
        plan.checkDelayMs = -1;
    }
    return plan;
}
