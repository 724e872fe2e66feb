#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "pedal_fixture.h"
#include "views/shared/panels/ModalPanel.h"
#include "views/shared/dialogs/ScanPedalSettingsPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pedaltest;

namespace {

QLabel* label(QWidget& page, const char* name) { return page.findChild<QLabel*>(name); }
QPushButton* button(QWidget& page, const char* name) { return page.findChild<QPushButton*>(name); }

QString chipStyle(const QColor& c)
{
    QColor bg = c;
    bg.setAlpha(18);
    return QStringLiteral("color:%1;background:%2;").arg(c.name(QColor::HexRgb), bg.name(QColor::HexArgb));
}

} // namespace

TEST(PedalDemoTest, PoseThroughTheCycle)
{
    struct Case {
        double phase;
        bool ready;
        double depth;
        int step;
    };
    const Case cases[] = {{0.0, false, 0.0, 1}, {0.11, false, 0.5, 1}, {0.3, false, 1.0, 1},
                          {0.55, false, 0.5, 2}, {0.8, false, 0.0, 2}, {0.3, true, 0.0, 3}};
    for (const Case& c : cases) {
        const PedalDemoPose pose = pedalDemoPose(c.phase, c.ready);
        EXPECT_NEAR(pose.depth, c.depth, 1e-9) << c.phase;
        EXPECT_EQ(pose.step, c.step) << c.phase;
    }
}

TEST(ScanPedalPageTest, ChipTextAndColourPerConnection)
{
    ThemeManager::instance()->setMode(ThemeManager::Light);
    {
        ScanPedalSettingsPage none(nullptr, nullptr);
        EXPECT_EQ(label(none, "scanPedalState")->text(), "●  此平台暂不支持脚踏板绑定");
        EXPECT_TRUE(label(none, "scanPedalState")->styleSheet().startsWith(chipStyle(Theme::textSub())));
        EXPECT_FALSE(none.findChild<QCheckBox*>("enableScanPedal")->isEnabled());
        EXPECT_FALSE(button(none, "learnScanPedal")->isEnabled());
        EXPECT_TRUE(button(none, "scanPedalPermission")->isHidden());
    }

    PedalFixture f;
    ScanPedalSettingsPage page(f.input.get(), nullptr);
    QLabel* chip = label(page, "scanPedalState");
    auto expectChip = [&](const char* text, const QColor& colour) {
        EXPECT_EQ(chip->text(), QStringLiteral("●  ") + QString::fromUtf8(text));
        EXPECT_TRUE(chip->styleSheet().startsWith(chipStyle(colour))) << chip->styleSheet().toStdString();
    };
    expectChip("未绑定", Theme::textSub());
    EXPECT_EQ(label(page, "scanPedalDevice")->text(), "—");
    EXPECT_EQ(button(page, "learnScanPedal")->text(), "开始学习");
    EXPECT_FALSE(button(page, "clearScanPedal")->isEnabled());

    f.backend->plug(device("a", "pci-0:1"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    expectChip("已连接", Theme::success());
    EXPECT_TRUE(chip->styleSheet().contains("#12"));
    EXPECT_EQ(label(page, "scanPedalDevice")->text(), "FootSwitch a");
    EXPECT_EQ(label(page, "scanPedalDevice")->toolTip(), f.input->currentBinding().path);
    EXPECT_EQ(label(page, "scanPedalKey")->text(), "B");
    EXPECT_EQ(button(page, "learnScanPedal")->text(), "重新学习");
    EXPECT_TRUE(button(page, "clearScanPedal")->isEnabled());

    page.findChild<QCheckBox*>("enableScanPedal")->setChecked(false);
    expectChip("已停用", Theme::textSub());
    page.findChild<QCheckBox*>("enableScanPedal")->setChecked(true);

    f.backend->plug(device("twin", "pci-0:1"));
    expectChip("设备身份不唯一，请重新学习", Theme::warning());
    f.backend->unplug("twin");
    f.backend->unplug("a");
    expectChip("未连接，请插入设备；更换接口后可能需要重新学习", Theme::warning());
    f.backend->plug(device("a", "pci-0:1"));

    f.backend->setHeld("a", {kUsageB});
    f.input->setEnabled(false);
    f.input->setEnabled(true);
    expectChip("请先松开脚踏板，再踩踏扫描", Theme::warning());
    f.backend->key("a", kUsageB, true, 100);
    QTest::qWait(5);
    expectChip("已连接", Theme::success());

    f.backend->setOpenError(-5);
    f.input->setEnabled(false);
    f.input->setEnabled(true);
    expectChip("输入监听不可用，请重启程序后重试", Theme::warning());
    f.backend->setOpenError(0);

    QSignalSpy asked(&page, &ScanPedalSettingsPage::systemPermissionsRequested);
    f.backend->setAccessGranted(false);
    f.input->source()->synchronize();
    expectChip("请允许输入监控，然后返回重试", Theme::warning());
    ASSERT_FALSE(button(page, "scanPedalPermission")->isHidden());
    button(page, "scanPedalPermission")->click();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_FALSE(label(page, "scanPedalState")->text().contains("macOS"));
}

TEST(ScanPedalPageTest, LearningRefusedWithoutAccessShowsNoPanel)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    f.backend->setAccessGranted(false);
    f.input->source()->synchronize();
    QWidget window;
    window.resize(800, 600);
    ScanPedalSettingsPage page(f.input.get(), &window);
    window.show();
    button(page, "learnScanPedal")->click(); // returns at once: no panel to run
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window.findChildren<ModalPanel*>().size(), 0);
    bool shown = false;
    for (QLabel* l : page.findChildren<QLabel*>())
        shown |= !l->isHidden() && l->text() == "请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。";
    EXPECT_TRUE(shown);
}

TEST(ScanPedalPageTest, LearningPanelFromPressToBinding)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    QWidget window;
    window.resize(800, 600);
    ScanPedalSettingsPage page(f.input.get(), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    bool checked = false;
    QTimer::singleShot(0, [&]() {
        ASSERT_TRUE(QTest::qWaitFor([]() { return QApplication::activeModalWidget() != nullptr; }, 2000));
        auto* panel = qobject_cast<ModalPanel*>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&]() { return QApplication::activeWindow() == panel; }, 2000));
        f.input->source()->synchronize();
        QWidget* demo = panel->findChild<QWidget*>("scanPedalDemo");
        auto* use = panel->findChild<QPushButton*>("useScanPedalBinding");
        auto* stage = panel->findChild<QLabel*>("scanPedalLearningStage");
        auto* result = panel->findChild<QLabel*>("learnedScanPedal");
        EXPECT_TRUE(demo->property("animating").toBool());
        EXPECT_FALSE(use->isEnabled());
        EXPECT_FALSE(button(page, "learnScanPedal")->isEnabled());
        EXPECT_FALSE(button(page, "clearScanPedal")->isEnabled());

        f.backend->key("a", kUsageF13, false, 100);
        f.backend->key("a", kUsageF13, true, 160);
        EXPECT_TRUE(use->isEnabled());
        EXPECT_EQ(stage->text(), "已识别");
        EXPECT_TRUE(demo->property("ready").toBool());
        EXPECT_FALSE(demo->property("animating").toBool());
        EXPECT_EQ(result->text(), "设备：FootSwitch a\n按键：F13\n请确认这是你的脚踏板。");

        // Unplugged before confirming: back to waiting, animation runs again.
        f.backend->unplug("a");
        EXPECT_FALSE(use->isEnabled());
        EXPECT_EQ(stage->text(), "等待踩踏");
        EXPECT_EQ(result->text(), "设备已断开，请重新踩踏。");
        EXPECT_TRUE(demo->property("animating").toBool());

        f.backend->plug(device("a", "pci-0:1"));
        f.input->source()->synchronize();
        f.backend->key("a", kUsageF13, false, 300);
        f.backend->key("a", kUsageF13, true, 360);
        checked = true;
        use->click();
    });
    button(page, "learnScanPedal")->click(); // runs the panel until it closes
    EXPECT_TRUE(checked);
    EXPECT_FALSE(f.input->isLearning());
    EXPECT_EQ(f.input->currentBinding().virtualKey, 124);
    EXPECT_EQ(label(page, "scanPedalKey")->text(), "F13");
}

TEST(ScanPedalPageTest, TogglingHidesTheErrorFirst)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    ScanPedalSettingsPage page(f.input.get(), nullptr);
    emit f.input->errorOccurred("保存失败，请重试。");
    QLabel* error = nullptr;
    for (QLabel* l : page.findChildren<QLabel*>())
        if (l->text() == "保存失败，请重试。")
            error = l;
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isHidden());
    page.findChild<QCheckBox*>("enableScanPedal")->setChecked(false);
    EXPECT_TRUE(error->isHidden());
    EXPECT_FALSE(f.input->isEnabled());
}
