#include "support/qt_test_env.h"

#include "permission_backend.h"
#include "services/system/SystemPermissionService.h"
#include "views/shared/dialogs/SystemPermissionPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace settingstest;

namespace {

QList<QWidget*> cards(QWidget& panel) { return panel.findChildren<QWidget*>("systemPermissionCard"); }
QLabel* child(QWidget* card, const char* name) { return card->findChild<QLabel*>(name); }
QPushButton* button(QWidget* card) { return card->findChild<QPushButton*>("systemPermissionAction"); }
QLabel* message(QWidget& panel)
{
    for (QLabel* l : panel.findChildren<QLabel*>("systemPermissionMessage"))
        return l;
    return nullptr;
}

} // namespace

TEST(SystemPermissionPanelTest, StatesTextsPropertiesAndButtons)
{
    FakePermissions fake;
    fake.list = {perm(SystemPermissionCamera, SystemPermissionNotRequested, SystemPermissionActionRequest),
                 perm(SystemPermissionMicrophone, SystemPermissionSystemManaged, SystemPermissionActionNone),
                 perm(SystemPermissionInputMonitoring, SystemPermissionDenied, SystemPermissionActionOpenSettings)};
    SystemPermissionService service;
    SystemPermissionPanel panel(&service, nullptr);
    const QList<QWidget*> c = cards(panel);
    ASSERT_EQ(c.size(), 3);

    EXPECT_EQ(child(c[0], "systemPermissionName")->text(), "摄像头");
    EXPECT_EQ(child(c[0], "systemPermissionStatus")->text(), "尚未请求");
    EXPECT_EQ(child(c[0], "systemPermissionStatus")->property("permissionState").toString(), "unknown");
    EXPECT_FALSE(button(c[0])->isHidden());
    EXPECT_EQ(button(c[0])->text(), "请求访问");

    EXPECT_EQ(child(c[1], "systemPermissionStatus")->text(), "由系统管理");
    EXPECT_EQ(child(c[1], "systemPermissionStatus")->property("permissionState").toString(), "unknown");
    EXPECT_TRUE(button(c[1])->isHidden()); // no action, no button

    EXPECT_EQ(child(c[2], "systemPermissionName")->text(), "输入监控（脚踏板）");
    EXPECT_TRUE(child(c[2], "systemPermissionDescription")->text().contains("input"));
    EXPECT_FALSE(child(c[2], "systemPermissionDescription")->text().contains("macOS"));
    EXPECT_EQ(child(c[2], "systemPermissionStatus")->property("permissionState").toString(), "denied");
    EXPECT_EQ(button(c[2])->text(), "打开系统设置");

    // A request in flight: pending text and property, the button disabled
    // with its normal text; the answer ends it.
    button(c[0])->click();
    EXPECT_EQ(fake.actions, 1);
    EXPECT_EQ(child(c[0], "systemPermissionStatus")->text(), "正在请求权限…");
    EXPECT_EQ(child(c[0], "systemPermissionStatus")->property("permissionState").toString(), "pending");
    EXPECT_FALSE(button(c[0])->isEnabled());
    EXPECT_EQ(button(c[0])->text(), "请求访问");
    EXPECT_TRUE(message(panel)->isHidden());
    fake.list[0] = perm(SystemPermissionCamera, SystemPermissionAllowed, SystemPermissionActionNone);
    fake.pending();
    QTest::qWait(5);
    EXPECT_EQ(child(c[0], "systemPermissionStatus")->text(), "已允许");
    EXPECT_EQ(child(c[0], "systemPermissionStatus")->property("permissionState").toString(), "allowed");
    EXPECT_TRUE(button(c[0])->isHidden());

    // Languages change: texts are set again on the same cards.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&panel, &change);
    EXPECT_EQ(cards(panel), c);
}

TEST(SystemPermissionPanelTest, FailedActionsShowTheMessage)
{
    FakePermissions fake;
    fake.list = {perm(SystemPermissionCamera, SystemPermissionDenied, SystemPermissionActionOpenSettings)};
    auto* service = new SystemPermissionService;
    SystemPermissionPanel panel(service, nullptr);
    const QList<QWidget*> c = cards(panel);
    ASSERT_EQ(c.size(), 1);

    fake.startActions = false;
    button(c[0])->click();
    EXPECT_EQ(message(panel)->text(), "无法执行权限操作，请稍后重试");
    EXPECT_FALSE(message(panel)->isHidden());

    fake.startActions = true;
    button(c[0])->click();
    EXPECT_TRUE(message(panel)->isHidden());

    delete service;
    const int before = fake.actions;
    button(c[0])->click();
    EXPECT_EQ(fake.actions, before);
    EXPECT_EQ(message(panel)->text(), "无法执行权限操作，请稍后重试");
    EXPECT_FALSE(message(panel)->isHidden());
    EXPECT_EQ(child(c[0], "systemPermissionStatus")->text(), "未允许");
}
