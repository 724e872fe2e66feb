#include "support/qt_test_env.h"

#include "../diagnostics/fake_probe.h"
#include "permission_backend.h"
#include "services/system/SystemPermissionService.h"
#include "services/diagnostics/DiagnosticsService.h"
#include "views/shared/dialogs/DiagnosticsPanel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace diagtest;

namespace {

QLabel* countLabel(DiagnosticsPanel& p) { return p.findChild<QLabel*>("diagnosticCount"); }
QTreeWidget* list(DiagnosticsPanel& p) { return p.findChild<QTreeWidget*>("diagnosticDevices"); }
QPushButton* buttonWith(DiagnosticsPanel& p, const QString& text)
{
    for (QPushButton* b : p.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

TEST(DiagnosticsPanelTest, CountTexts)
{
    struct Case {
        int failWith;
        int devices;
        std::vector<int> counts;
        const char* text;
        const char* tip;
    };
    const Case cases[] = {
        {-11, 0, {}, "设备枚举尚未完成", "设备诊断不可用，错误码：-11"},
        {-12, 0, {}, "诊断接口不可用", "设备诊断不可用，错误码：-12"},
        {0, 0, {}, "未检测到连接设备", ""},
        {0, 6000, {6000, 6000}, "显示 4096 个，共 6000 个", ""},
        {0, 3, {}, "共 3 个", ""},
    };
    for (const Case& c : cases) {
        FakeProbe fake;
        fake.failWith = c.failWith;
        fake.makeDevices(c.devices);
        fake.countsPerCall = c.counts;
        DiagnosticsService service(nullptr, nullptr);
        service.setProbe(fake.probe());
        DiagnosticsPanel panel(&service, nullptr);
        EXPECT_EQ(countLabel(panel)->text(), "未检测到连接设备"); // fresh record before the first refresh
        panel.refresh();
        EXPECT_EQ(countLabel(panel)->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(countLabel(panel)->toolTip(), QString::fromUtf8(c.tip));
    }
}

TEST(DiagnosticsPanelTest, UnchangedSnapshotKeepsRowAndScroll)
{
    FakeProbe fake;
    fake.makeDevices(40);
    fake.devices[5].name.clear();
    DiagnosticsService service(nullptr, nullptr);
    service.setProbe(fake.probe());
    DiagnosticsPanel panel(&service, nullptr);
    panel.resize(600, 420);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTreeWidget* devices = list(panel);
    ASSERT_EQ(devices->topLevelItemCount(), 40);
    EXPECT_EQ(devices->topLevelItem(5)->text(0), "未命名设备");
    EXPECT_TRUE(devices->topLevelItem(5)->toolTip(0).startsWith("\nusb-5"));
    EXPECT_EQ(devices->topLevelItem(0)->text(3), "1A2B:0000");
    EXPECT_EQ(devices->topLevelItem(0)->text(2), "USB（已确认）");
    EXPECT_EQ(devices->topLevelItem(0)->toolTip(1), "SDK 支持（不代表一定可打开）");

    devices->setCurrentItem(devices->topLevelItem(30));
    devices->verticalScrollBar()->setValue(devices->verticalScrollBar()->maximum());
    const int scroll = devices->verticalScrollBar()->value();
    QTreeWidgetItem* item = devices->topLevelItem(30);
    panel.refresh();
    emit service.snapshotChanged();
    QTest::qWait(5);
    EXPECT_EQ(devices->topLevelItem(30), item); // not rebuilt
    EXPECT_EQ(devices->currentItem(), item);
    EXPECT_EQ(devices->verticalScrollBar()->value(), scroll);

    // A device goes away: rebuilt at once on the notice, the current device stays current.
    fake.devices.erase(fake.devices.begin());
    emit service.snapshotChanged();
    QTest::qWait(5);
    ASSERT_EQ(devices->topLevelItemCount(), 39);
    ASSERT_NE(devices->currentItem(), nullptr);
    EXPECT_EQ(devices->currentItem()->data(0, Qt::UserRole).toString(), "usb-30");
}

TEST(DiagnosticsPanelTest, ExportRunsOnceAtATimeAndReportsWhereTo)
{
    FakeProbe fake;
    fake.makeDevices(2);
    DiagnosticsService service(nullptr, nullptr);
    service.setProbe(fake.probe());
    DiagnosticsPanel panel(&service, nullptr);
    QTemporaryDir dir;
    int asked = 0;
    QString proposed;
    QString answer;
    panel.setSaveDialog([&](QWidget*, const QString& title, const QString& suggestion, const QString& filter) {
        ++asked;
        proposed = suggestion;
        EXPECT_EQ(title, "导出诊断包");
        EXPECT_EQ(filter, "ZIP 文件 (*.zip)");
        return answer;
    });
    QPushButton* exportButton = buttonWith(panel, "导出诊断包");
    ASSERT_NE(exportButton, nullptr);

    // Cancelled: nothing happens.
    exportButton->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(panel.isExporting());
    EXPECT_TRUE(proposed.contains("/Leafwright-diagnostics-"));
    EXPECT_TRUE(proposed.endsWith(".zip"));

    answer = dir.filePath("d.zip");
    exportButton->click();
    EXPECT_TRUE(panel.isExporting());
    EXPECT_FALSE(exportButton->isEnabled());
    panel.exportPackage(); // a second request while the first runs
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !panel.isExporting(); }, 10000));
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(QFile::exists(answer));
    bool found = false;
    for (QLabel* l : panel.findChildren<QLabel*>("diagnosticStatus"))
        found = l->text() == "已导出至：\n" + answer;
    EXPECT_TRUE(found);
}

TEST(DiagnosticsPanelTest, SummaryBoxGrowsWithItsText)
{
    settingstest::FakePermissions permissions;
    SystemPermissionService permissionService;
    FakeProbe fake;
    DiagnosticsService service(nullptr, &permissionService);
    service.setProbe(fake.probe());
    DiagnosticsPanel panel(&service, nullptr);
    panel.resize(640, 900);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* summary = panel.findChild<QPlainTextEdit*>("diagnosticSummary");
    QTest::qWait(20);
    const int shortHeight = summary->height();
    EXPECT_GE(shortHeight, 90);
    EXPECT_EQ(summary->verticalScrollBar()->maximum(), 0);

    for (int i = 0; i < 12; ++i)
        permissions.list << settingstest::perm(SystemPermissionKind(i % 3), SystemPermissionState(i % 6),
                                               SystemPermissionActionNone);
    emit permissionService.permissionsChanged();
    QTest::qWait(20);
    EXPECT_EQ(summary->toPlainText().count('\n'), 4 + 12);
    EXPECT_GT(summary->height(), shortHeight + 100);
    EXPECT_EQ(summary->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(summary->toPlainText().contains("输入监控权限：无法确定"));
}
