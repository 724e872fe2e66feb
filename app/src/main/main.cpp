#include "app/Application.h"
#include "app/ModuleManager.h"
#include "main/SingleInstance.h"
#include "main/StartupFlags.h"
#include "services/update/UpdateService.h"
#include "utils/AppPaths.h"
#include "utils/CrashHandler.h"
#include "utils/DisplayScaling.h"
#include "utils/Logger.h"
#include "views/MainWindow.h"
#include "views/shared/SplashScreen.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

namespace {
void pingFirstInstance(const SingleInstance& guard)
{
    qWarning() << "Another instance is already running (or stale lock at" << guard.lockFilePath()
               << "). Raise existing window or run:"
               << QStringLiteral("pkill -9 Leafwright; rm -f %1").arg(guard.lockFilePath());
    guard.pingRunningInstance();
}
} // namespace

int main(int argc, char** argv)
{
    Logger::install();
    DisplayScaling::initialize();
    // Qt picks its own Linux media back end. Under Wayland the window runs
    // through XWayland, where the preview's GL context is known to work.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    }

    Application app(argc, argv);
    DisplayScaling::install(app);
    CrashHandler::install();

    SingleInstance guard(QStringLiteral("Leafwright"));
    if (!guard.tryLock()) {
        pingFirstInstance(guard);
        return 0;
    }

    auto* splash = new SplashScreen(nullptr);
    splash->show();
    QCoreApplication::processEvents();

    if (!app.initialize()) {
        qCritical() << "Failed to initialize application";
        return -1;
    }
    ModuleManager::instance()->switchModule(ModuleManager::Photo);

    MainWindow* window = app.mainWindow();
    QObject::connect(&guard, &SingleInstance::raiseRequested, window, [window] {
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    QTimer::singleShot(200, splash, [splash, window] { splash->finish(window); });

    const StartupUpdatePlan plan = planStartupUpdate(QCoreApplication::arguments());
    if (plan.removeMarker)
        QFile::remove(AppPaths::updateMarkerFile());
    if (!plan.logText.isEmpty())
        qWarning().noquote() << plan.logText;
    if (plan.checkDelayMs > 0) {
        QTimer::singleShot(plan.checkDelayMs, &app, [&app] {
            if (Varnel::UpdateService* updates = app.updateService())
                updates->checkForUpdates();
        });
    } else if (plan.checkDelayMs == 0) {
        if (Varnel::UpdateService* updates = app.updateService())
            updates->checkForUpdates();
    }

    const int status = app.exec();
    ModuleManager::destroy();
    return status;
}
