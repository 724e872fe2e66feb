#pragma once

#include <QString>

// Machine and runtime facts for the log and for diagnostics.
class SystemInfo {
public:
    static QString operatingSystemName();
    // The block that opens every run's log: version, system, CPU, Qt, folders.
    static void logRuntimeEnvironment();
};
