// The test program doubles as the child process of the instance-guard tests:
// with LEAFWRIGHT_GUARD_CHILD set it takes the guard named there, reports on
// stdout and, as the first instance, waits for a second one to ping it.
#include "main/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

static int runGuardChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance guard(QString::fromLocal8Bit(std::getenv("LEAFWRIGHT_GUARD_CHILD")));
    if (!guard.tryLock()) {
        std::printf("busy\n");
        std::fflush(stdout);
        guard.pingRunningInstance();
        return 0;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    QObject::connect(&guard, &SingleInstance::raiseRequested, &app, [] {
        std::printf("raised\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(15000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}

int main(int argc, char** argv)
{
    if (std::getenv("LEAFWRIGHT_GUARD_CHILD"))
        return runGuardChild(argc, argv);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
