#pragma once

#include <QStringList>

// What the command line asks of the start-up about updates.
struct StartupUpdatePlan {
    bool removeMarker = false;
    QString logText;         // empty: nothing to log
    int checkDelayMs = 0;    // -1: no check in this run
};

StartupUpdatePlan planStartupUpdate(const QStringList& arguments);
