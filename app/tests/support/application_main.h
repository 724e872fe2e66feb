#pragma once

// For the programs whose tests need the program's own Application object (a
// QApplication subclass): it must exist instead of the shared environment's,
// in a fresh home like every other test program.

#include "app/Application.h"
#include "app/ModuleManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace testsupport {

inline int runTestsInApplication(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + "/leafwright-app-home-XXXXXX");
    const QByteArray path = home.path().toUtf8();
    setenv("HOME", path.constData(), 1);
    setenv("XDG_DATA_HOME", (path + "/.local/share").constData(), 1);
    setenv("XDG_CONFIG_HOME", (path + "/.config").constData(), 1);
    setenv("XDG_CACHE_HOME", (path + "/.cache").constData(), 1);
    QDir().mkpath(home.path() + "/.runtime");
    QFile::setPermissions(home.path() + "/.runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", (path + "/.runtime").constData(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int status = 0;
    {
        Application app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
        ModuleManager::destroy();
    }
    return status;
}

} // namespace testsupport
