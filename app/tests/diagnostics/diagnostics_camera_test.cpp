/*
 * Runs the diagnostics service over a camera service that is fed a drawn page instead of hardware.
 * Snapshots are taken with nothing open, with the preview running and after it has stopped, and
 * each must show the camera's state at that moment. Fake permissions and a fake probe supply the
 * other inputs.
 */
#include "support/qt_test_env.h"

#include "../settings/permission_backend.h"
#include "fake_probe.h"
#include "services/camera/CameraService.h"
#include "services/diagnostics/DiagnosticsService.h"
#include "services/system/SystemPermissionService.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace settingstest;

// The snapshot reads the camera service's state in place: the simulated
// camera gives it a device to open and a preview to run.
TEST(DiagnosticsCameraTest, SnapshotFollowsTheCameraService)
{
    QTemporaryDir dir;
    const QString scene = dir.filePath("page.jpg");
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(QColor(182, 168, 140));
    QPainter p(&image);
    // The fixed seed repeats the same text lines, each 420 to 559 pixels wide.
    QRandomGenerator rng(5);
    p.fillRect(QRect(180, 90, 660, 590), QColor(238, 236, 228));
    for (int y = 140; y < 640; y += 22)
        p.fillRect(QRect(230, y, 420 + int(rng.bounded(140)), 7), QColor(40, 40, 40));
    // Painting has to finish before the image is saved.
    p.end();
    ASSERT_TRUE(image.save(scene, "JPEG", 85));
    setenv("FOLICA_SIMULATED_CAMERA", QFile::encodeName(scene).constData(), 1);

    FakePermissions permissions;
    permissions.list = {perm(SystemPermissionCamera, SystemPermissionAllowed, SystemPermissionActionNone),
                        perm(SystemPermissionMicrophone, SystemPermissionNotRequested, SystemPermissionActionNone),
                        perm(SystemPermissionInputMonitoring, SystemPermissionDenied, SystemPermissionActionNone)};
    SystemPermissionService permissionService;
    {
        // The inner scope destroys the services before the variable is unset. The diagnostics
        // service is declared last of the three, so it goes first, while the camera and probe it
        // was given still exist.
        CameraService camera;
        diagtest::FakeProbe probe;
        DiagnosticsService service(&camera, &permissionService);
        service.setProbe(probe.probe());
        QSignalSpy changed(&service, &DiagnosticsService::snapshotChanged);

        DeviceDiagnosticsSnapshot s = service.snapshot();
        EXPECT_TRUE(s.currentDevice.isEmpty());
        EXPECT_TRUE(s.previewResolution.isEmpty());
        ASSERT_EQ(s.permissions.size(), 3);
        EXPECT_EQ(s.permissions[2].state, SystemPermissionDenied);

        const QList<DeviceInfo> devices = camera.getDeviceList();
        // Looked up by name, since the list may hold other cameras and openDevice takes an index.
        int simulated = -1;
        for (int i = 0; i < devices.size(); ++i)
            if (devices[i].name == "Simulated Camera")
                simulated = i;
        ASSERT_GE(simulated, 0);
        ASSERT_TRUE(camera.openDevice(simulated));
        ASSERT_TRUE(camera.startPreview(640, 480));
        s = service.snapshot();
        EXPECT_EQ(s.currentDevice, "Simulated Camera");
        EXPECT_EQ(s.currentTransport, "USB");
        EXPECT_EQ(s.previewResolution, QStringLiteral("640 \u00d7 480"));
        EXPECT_TRUE(s.previewRunning);
        EXPECT_EQ(s.lastSdkErrorCode, 0);

        camera.stopPreview();
        s = service.snapshot();
        EXPECT_FALSE(s.previewRunning);
        EXPECT_TRUE(s.previewResolution.isEmpty());

        emit permissionService.permissionsChanged();
        // The hand-sent signal must be passed on once. The total of 1 also shows that opening the
        // device and starting or stopping the preview sent none.
        EXPECT_EQ(changed.count(), 1);
        camera.closeDevice();
    }
    unsetenv("FOLICA_SIMULATED_CAMERA");
}
