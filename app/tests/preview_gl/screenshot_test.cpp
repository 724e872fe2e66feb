// Renders the preview and the camera dialogs in both themes into the build
// folder's screenshots, for a look by eye; the checks only guard that each
// picture shows something.
#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "cameradialogs/camera_fixture.h"
#include "preview_gl/scene.h"
#include "services/system/ConfigService.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "views/shared/dialogs/CameraPropertiesDialog.h"
#include "views/shared/preview/DeviceStatusLabel.h"
#include "views/shared/panels/FocusPopup.h"
#include "views/shared/preview/SharedPreviewWidget.h"
#include "views/shared/dialogs/WifiDeviceDialog.h"

#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using cameratest::info;

QString shotPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(LEAFWRIGHT_SCREENSHOT_DIR));
    const QString mode = ThemeManager::instance()->mode() == ThemeManager::Dark ? "dark" : "light";
    return QStringLiteral(LEAFWRIGHT_SCREENSHOT_DIR "/%1_%2.png").arg(name, mode);
}

void save(const QPixmap& shot, const QString& name)
{
    ASSERT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(shotPath(name))) << name.toStdString();
}

// What the X server shows: the window as Qt composed it on screen.
QPixmap screenShot(QWidget& window)
{
    window.raise();
    QTest::qWait(100);
    return window.screen()->grabWindow(window.winId());
}

class ScreenshotTest : public ::testing::TestWithParam<ThemeManager::Mode> {
protected:
    void SetUp() override
    {
        ThemeManager::instance()->setMode(GetParam());
        ThemeManager::instance()->applyStyleSheet();
    }
    void TearDown() override
    {
        ThemeManager::instance()->setMode(ThemeManager::Light);
        ThemeManager::instance()->applyStyleSheet();
    }
};

TEST_P(ScreenshotTest, Preview)
{
    if (!gltest::glAvailable())
        GTEST_SKIP() << "no OpenGL on this platform";
    QWidget window;
    window.resize(960, 540);
    auto* preview = new SharedPreviewWidget(&window);
    preview->setGeometry(0, 0, 960, 540);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const gltest::DeskFrame scene = gltest::deskFrame(1920, 1080);
    preview->onFrameReceived(scene.image);
    preview->setDetectionContours({scene.left, scene.right});
    QTest::qWait(50);
    save(screenShot(window), "preview_detections");

    SelectionViewModel selection;
    preview->bindSelectionViewModel(&selection);
    selection.createCenteredSelection(SelectionRegion::Rectangle, QSize(1920, 1080));
    BaseViewModel capture;
    preview->bindScanFeedback(&capture, {});
    capture.beginScanProcessing();
    QTest::qWait(700);
    save(screenShot(window), "preview_selection_sweep");
    capture.endScanProcessing();
    preview->bindScanFeedback(nullptr, {});
    preview->bindSelectionViewModel(nullptr);

    // No picture: the status label with its action over a cleared preview.
    preview->clearFrame();
    auto* status = new DeviceStatusLabel(&window);
    status->setText(QStringLiteral("未检测到摄像头权限，请允许访问摄像头"));
    status->setAction(QStringLiteral("允许访问摄像头"), true);
    status->show();
    QTest::qWait(50);
    save(screenShot(window), "preview_status_label");
}

TEST_P(ScreenshotTest, CameraPropertiesPages)
{
    cameratest::OpenCamera camera;
    camera.lib.properties = {
        info(1, 0, -64, 64),   info(2, 0, 0, 95),       info(3, 0, 0, 128),     info(4, 0, 0, 7),
        info(7, 0, 0, 100),    info(6, 0, 72, 500),     info(5, 0, -40, 40),    info(30, 2, 0, 1),
        info(31, 0, 2800, 6500, 10), info(50, 0, 0, 10), info(10, 2, 0, 1),    info(11, 0, 1, 5000),
        info(20, 2, 0, 1),     info(21, 0, 0, 1023),    info(40, 0, 0, 2),      info(41, 2, 0, 2),
        info(42, 0, 100, 500), info(60, 0, 0, 10),      info(51, 0, 0, 100, 1, 0, FOLICA_PROPERTY_READABLE),
    };
    const std::pair<int, double> values[] = {{1, 8},   {2, 32},   {3, 64}, {4, 3},  {7, 20},  {6, 100}, {5, 0},
                                             {30, 1},  {31, 4600}, {50, 4}, {10, 0}, {11, 156}, {20, 0}, {21, 300},
                                             {40, 1},  {41, 1},   {42, 100}, {60, 2}, {51, 76}};
    for (const auto& v : values)
        camera.value(v.first, v.second);
    CameraPropertiesDialog dialog(camera.service.get(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return dialog.findChild<QWidget*>("modalPropertiesScroll") != nullptr; }, 5000));
    const QStringList pages = {"色彩", "高级", "设备"};
    for (int i = 0; i < pages.size(); ++i) {
        for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
            if (b->text() == pages[i])
                b->click();
        }
        QTest::qWait(50);
        save(dialog.grab(), QStringLiteral("properties_page%1").arg(i));
    }
    dialog.hide();
}

TEST_P(ScreenshotTest, FocusPopupAndWifiDialog)
{
    cameratest::OpenCamera camera;
    camera.lib.properties = {info(20, 2, 0, 1), info(21, 0, 0, 250)};
    camera.value(20, 1);
    camera.value(21, 90);
    FocusPopup popup;
    popup.setCameraService(camera.service.get());
    popup.showAt(QPoint(400, 300));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QTest::qWait(50);
    save(popup.grab(), "focus_popup_manual");
    camera.value(20, 0);
    popup.hide();
    popup.showAt(QPoint(400, 300));
    QTest::qWait(50);
    save(popup.grab(), "focus_popup_auto");
    popup.hide();

    ConfigService config;
    QJsonObject wifi;
    wifi.insert("RecentIps", QJsonArray{"192.168.3.21", "10.0.0.7"});
    wifi.insert("StaProfiles", QJsonArray{QJsonObject{{"ssid", "Office-5G"}, {"staticIp", "192.168.3.50"}},
                                          QJsonObject{{"ssid", "Lab"}}});
    config.setWifiSection(wifi);
    WifiDeviceDialog dialog(camera.service.get(), &config, nullptr);
    dialog.setConnectedDevice("wifi://192.168.3.21");
    emit dialog.searchDeviceFound("192.168.3.40", "CamNet");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    save(dialog.grab(), "wifi_dialog");
    dialog.hide();
}

INSTANTIATE_TEST_SUITE_P(Themes, ScreenshotTest, ::testing::Values(ThemeManager::Light, ThemeManager::Dark),
                         [](const auto& info) { return info.param == ThemeManager::Dark ? "Dark" : "Light"; });

} // namespace
