#include "support/qt_test_env.h"

#include "../diagnostics/fake_probe.h"
#include "../pedal/pedal_fixture.h"
#include "app/ThemeManager.h"
#include "permission_backend.h"
#include "services/diagnostics/DiagnosticsService.h"
#include "services/system/SystemPermissionService.h"
#include "views/shared/panels/ModalPanel.h"
#include "views/shared/dialogs/SettingsDialog.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace settingstest;

namespace {

const QString kShots = QStringLiteral(LEAFWRIGHT_BINARY_DIR "/screens/settings");

// Saves the widget's picture and checks that it shows something.
void shoot(QWidget* w, const QString& name)
{
    QDir().mkpath(kShots);
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(kShots + "/" + name + ".png"));
    int distinct = 0;
    const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            distinct += image.pixel(x, y) != first ? 1 : 0;
    EXPECT_GT(distinct, 50) << name.toStdString();
}

QPushButton* nav(SettingsDialog& d, const QString& text)
{
    for (QPushButton* b : d.findChild<QWidget*>("modalNavPanel")->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(SettingsScreens, EveryPageLightAndDark)
{
    FakePermissions permissions;
    permissions.list = {perm(SystemPermissionCamera, SystemPermissionAllowed, SystemPermissionActionNone),
                        perm(SystemPermissionMicrophone, SystemPermissionSystemManaged, SystemPermissionActionNone),
                        perm(SystemPermissionInputMonitoring, SystemPermissionDenied, SystemPermissionActionNone)};
    SystemPermissionService permissionService;
    diagtest::FakeProbe probe;
    probe.devices = {{"USB Document Camera", "usb-0000:00:14.0-2/video0", 3, 0x1a2b, 0x00c3, 1},
                     {"Integrated Webcam", "usb-0000:00:14.0-5/video2", 1, 0, 0, 1},
                     {"", "platform-vivid/video4", 0, 0, 0, 2}};
    DiagnosticsService diagnostics(nullptr, &permissionService);
    diagnostics.setProbe(probe.probe());
    pedaltest::PedalFixture pedal;
    pedal.backend->plug(pedaltest::device("a", "pci-0000:00:14.0-usb-0:2:1.0"));
    ASSERT_TRUE(pedal.learn("a", pedaltest::kUsageF13));

    QWidget window;
    window.resize(1000, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (ThemeManager::Mode mode : {ThemeManager::Light, ThemeManager::Dark}) {
        ThemeManager::instance()->setMode(mode);
        ThemeManager::instance()->applyStyleSheet();
        const QString suffix = mode == ThemeManager::Light ? "light" : "dark";
        SettingsDialog dialog(pedal.config.get(), &window, &permissionService, &diagnostics, pedal.input.get());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QStringList pages = {"图像", "脚踏板", "系统权限", "设备诊断", "关于"};
        const QStringList names = {"image", "pedal", "permissions", "diagnostics", "about"};
        for (int i = 0; i < pages.size(); ++i) {
            QPushButton* b = nav(dialog, pages[i]);
            ASSERT_NE(b, nullptr);
            b->click();
            QTest::qWait(60);
            shoot(&dialog, names[i] + "-" + suffix);
        }

        // The learning panel, animating and then ready.
        nav(dialog, "脚踏板")->click();
        QTimer::singleShot(0, [&]() {
            ASSERT_TRUE(QTest::qWaitFor([]() { return QApplication::activeModalWidget() != nullptr; }, 2000));
            auto* panel = qobject_cast<ModalPanel*>(QApplication::activeModalWidget());
            panel->activateWindow();
            (void)QTest::qWaitFor([&]() { return QApplication::activeWindow() == panel; }, 2000);
            pedal.input->source()->synchronize();
            QTest::qWait(500);
            shoot(panel, "learning-animating-" + suffix);
            pedal.backend->key("a", pedaltest::kUsageF13, false, 100);
            pedal.backend->key("a", pedaltest::kUsageF13, true, 150);
            QTest::qWait(60);
            shoot(panel, "learning-ready-" + suffix);
            panel->reject();
        });
        dialog.findChild<QPushButton*>("learnScanPedal")->click();
        dialog.hide();
    }
    ThemeManager::instance()->setMode(ThemeManager::Light);
}
