/*
 * Exercises WifiDeviceDialog with settings from a ConfigService that writes a real file, or with
 * no settings at all. The fixture saves untidy addresses and two station profiles; the tests open
 * the dialog on them, work its private widgets through WifiDeviceDialogTestAccess, and read the
 * file again where a change has to last. Search results are fed in by signal or callback, so no
 * network is involved. Item clicks and menu requests are emitted as signals on the lists, which
 * spares most tests from showing the dialog.
 */
#include "support/qt_test_env.h"

#include "services/system/ConfigService.h"
#include "views/shared/dialogs/WifiDeviceDialog.h"

#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// Opens the dialog's private widgets to the tests through a plain reference, so the dialog must
// outlive it.
class WifiDeviceDialogTestAccess {
public:
    explicit WifiDeviceDialogTestAccess(WifiDeviceDialog& d)
        : d(d)
    {
    }
    QLineEdit* ipEdit() const { return d.m_ipEdit; }
    QListWidget* recent() const { return d.m_recentIpList; }
    QListWidget* results() const { return d.m_searchResultList; }
    QListWidget* profiles() const { return d.m_staProfileList; }
    QGroupBox* staGroup() const { return d.m_staGroup; }
    QPushButton* addSelected() const { return d.m_addSelectedButton; }
    QLineEdit* ssidEdit() const { return d.m_ssidEdit; }
    QLineEdit* passwordEdit() const { return d.m_passwordEdit; }
    QLineEdit* staticIpEdit() const { return d.m_staticIpEdit; }
    QAction* showPassword() const { return d.m_showPasswordAction; }
    QLabel* feedback() const { return d.m_staFeedbackLabel; }
    // The buttons that start a device action; one test clicks them all in this order.
    QList<QPushButton*> actionButtons() const
    {
        return {d.m_addButton, d.m_searchButton, d.m_addSelectedButton, d.m_enableStaButton, d.m_restoreApButton};
    }
    QListWidgetItem* placeholder() const { return d.m_searchPlaceholderItem; }
    // Advances the search animation by one frame by hand, so the text can be checked without
    // waiting for a timer.
    void tick()
    {
        ++d.m_searchAnimFrame;
        d.updateSearchPlaceholder();
    }

private:
    WifiDeviceDialog& d;
};

namespace {

class WifiDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        config = std::make_unique<ConfigService>();
        QJsonObject wifi;
        wifi.insert("RecentIps", QJsonArray{"192.168.3.21", " 10.0.0.7 ", "", "192.168.3.21", "172.16.0.9"});
        // One profile with a static address and one without, because the list shows the two
        // differently.
        wifi.insert("StaProfiles",
                    QJsonArray{QJsonObject{{"ssid", "Office"}, {"staticIp", "192.168.3.50"}},
                               QJsonObject{{"ssid", "Lab"}, {"staticIp", ""}, {"passwordProtected", "c2VjcmV0"}}});
        config->setWifiSection(wifi);
        // Saved at once, so the file exists before a test compares its content.
        ASSERT_TRUE(config->save());
    }

    // Reads the file and not the ConfigService, so a change that was made in memory but never
    // saved is noticed.
    QJsonObject savedWifi() const
    {
        QFile file(config->filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object().value("Wifi").toObject();
    }

    // Chooses the first action of the context menu that the next call opens.
    static void chooseMenuAction(QString* seen)
    {
        // Call this before the menu is requested. The menu runs its own event loop and blocks the
        // test until it closes, so the choice has to be queued beforehand and is then made from
        // inside that loop. The string must live until then; it stays empty if no menu opens
        // within 2 seconds.
        QTimer::singleShot(0, [seen]() {
            (void)QTest::qWaitFor([]() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }, 2000);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            QAction* first = menu->actions().value(0);
            *seen = first->text();
            // Return triggers the active action, so the first one is made active before the key is
            // sent.
            menu->setActiveAction(first);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }

    std::unique_ptr<ConfigService> config;
};

TEST_F(WifiDialogTest, RecentAddressesFillTheEmptyFieldAndClicksCopyThem)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    ASSERT_EQ(a.recent()->count(), 3);
    EXPECT_EQ(a.recent()->item(0)->text(), "192.168.3.21");
    EXPECT_EQ(a.recent()->item(1)->text(), "10.0.0.7");
    // The first recent address is put in because the field was empty.
    EXPECT_EQ(a.ipEdit()->text(), "192.168.3.21");
    EXPECT_EQ(dialog.size(), QSize(500, 680));

    a.ipEdit()->setText("10.1.1.1");
    // Emitting itemClicked stands for a click and needs no visible list. The copied address
    // replaces the typed one and is selected as a whole, so typing then overwrites it.
    emit a.recent()->itemClicked(a.recent()->item(2));
    EXPECT_EQ(a.ipEdit()->text(), "172.16.0.9");
    EXPECT_EQ(a.ipEdit()->selectedText(), "172.16.0.9");
}

TEST_F(WifiDialogTest, DeviceActionsChangeNothing)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    // Sets the scene so that the buttons have something to act on: a connected device and a
    // selected search result. click() does nothing on a disabled button, so a disabled one would
    // pass this test without proving anything.
    dialog.setConnectedDevice("wifi://192.168.3.21");
    emit dialog.searchDeviceFound("192.168.3.40", "CamNet");
    a.results()->item(0)->setSelected(true);
    ASSERT_TRUE(a.addSelected()->isEnabled());
    // The spies are attached after the result above was announced, so both counts start at zero.
    QSignalSpy added(&dialog, &WifiDeviceDialog::deviceAdded);
    QSignalSpy found(&dialog, &WifiDeviceDialog::searchDeviceFound);
    // The file is kept as bytes and compared the same way at the end, which catches any rewrite
    // that alters its content, not just changed addresses.
    const QByteArray before = [&]() {
        QFile f(config->filePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (QPushButton* b : a.actionButtons())
        b->click();
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(found.count(), 0);
    EXPECT_EQ(a.results()->count(), 1);
    EXPECT_EQ(a.recent()->count(), 3);
    QFile f(config->filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(WifiDialogTest, SearchResultsAreUniqueAndEnableAddSelected)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    EXPECT_FALSE(a.addSelected()->isEnabled());
    dialog.setSearchAnimating(true);
    ASSERT_NE(a.placeholder(), nullptr);
    // A frame consists of a spinner sign in front and dots at the end. One tick moves the sign
    // from "|" to "/" and the dots from one to two.
    EXPECT_TRUE(a.placeholder()->text().startsWith("|  "));
    EXPECT_TRUE(a.placeholder()->text().endsWith("设备."));
    a.tick();
    EXPECT_TRUE(a.placeholder()->text().startsWith("/  "));
    EXPECT_TRUE(a.placeholder()->text().endsWith("设备.."));

    WifiDeviceDialog::searchCallback("192.168.3.40", "CamNet", &dialog);
    // The same address again must not add a second row.
    WifiDeviceDialog::searchCallback("192.168.3.40", "CamNet", &dialog);
    // Null strings are taken as empty ones and still give a row, "  ()". The next call has no
    // dialog to report to and must simply return, so two rows remain from four calls.
    WifiDeviceDialog::searchCallback(nullptr, nullptr, &dialog);
    WifiDeviceDialog::searchCallback("192.168.3.41", "x", nullptr);
    // The first result removes the placeholder, and the accessor must then give null and not a
    // deleted item.
    EXPECT_EQ(a.placeholder(), nullptr);
    ASSERT_EQ(a.results()->count(), 2);
    EXPECT_EQ(a.results()->item(0)->text(), "192.168.3.40  (CamNet)");
    EXPECT_EQ(a.results()->item(1)->text(), "  ()");
    // Results alone aren't enough: the button follows the selection and goes off again when that
    // is cleared.
    EXPECT_FALSE(a.addSelected()->isEnabled());
    a.results()->item(0)->setSelected(true);
    EXPECT_TRUE(a.addSelected()->isEnabled());
    a.results()->clearSelection();
    EXPECT_FALSE(a.addSelected()->isEnabled());
}

TEST_F(WifiDialogTest, NoDeviceHintOnlyOnAnEmptyList)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    dialog.showNoDeviceHint();
    // The second call finds the list no longer empty and adds nothing.
    dialog.showNoDeviceHint();
    ASSERT_EQ(a.results()->count(), 1);
    // The hint is a list item like the results, so it must not be selectable; otherwise it could
    // be picked as a device.
    EXPECT_FALSE(a.results()->item(0)->flags() & Qt::ItemIsSelectable);
    dialog.setSearchAnimating(true);
    EXPECT_EQ(a.results()->count(), 1); // the hint gave way to the placeholder
    EXPECT_EQ(a.results()->item(0), a.placeholder());
    dialog.setSearchAnimating(false);
    // Stopping the search takes the placeholder away and doesn't bring the earlier hint back.
    EXPECT_EQ(a.results()->count(), 0);
}

TEST_F(WifiDialogTest, ProfilesShowDetailsAndFillTheStationFields)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    ASSERT_EQ(a.profiles()->count(), 2);
    QListWidgetItem* office = a.profiles()->item(0);
    QListWidgetItem* lab = a.profiles()->item(1);
    EXPECT_EQ(office->text(), "Office\n静态IP: 192.168.3.50");
    // A profile with a static address takes two lines and is 44 high; one without takes a single
    // line and is 28 high.
    EXPECT_EQ(office->sizeHint().height(), 44);
    EXPECT_EQ(office->toolTip(), "Office\n静态IP: 192.168.3.50");
    EXPECT_EQ(lab->text(), "Lab");
    EXPECT_EQ(lab->sizeHint().height(), 28);

    // A password typed for another network must not stay in the field when a profile is chosen.
    a.passwordEdit()->setText("typed");
    emit a.profiles()->itemClicked(office);
    EXPECT_EQ(a.ssidEdit()->text(), "Office");
    EXPECT_EQ(a.staticIpEdit()->text(), "192.168.3.50");
    EXPECT_EQ(a.staticIpEdit()->cursorPosition(), 12);
    EXPECT_TRUE(a.passwordEdit()->text().isEmpty());

    // A profile gone from the settings leaves the fields alone.
    config->removeWifiStaProfile("Lab");
    a.ssidEdit()->setText("kept");
    emit a.profiles()->itemClicked(lab);
    EXPECT_EQ(a.ssidEdit()->text(), "kept");
}

TEST_F(WifiDialogTest, PasswordEyeTogglesEchoAndTooltip)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    EXPECT_EQ(a.passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(a.showPassword()->toolTip(), "显示密码");
    EXPECT_FALSE(a.showPassword()->icon().isNull());
    // The action is a toggle: echo mode and tooltip change together, and the tooltip names what
    // the next click will do.
    a.showPassword()->toggle();
    EXPECT_EQ(a.passwordEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(a.showPassword()->toolTip(), "隐藏密码");
    a.showPassword()->toggle();
    EXPECT_EQ(a.passwordEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(WifiDialogTest, StationGroupFollowsTheConnectedDevice)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    // isHidden() reports the group's own state, which is needed here because the dialog itself is
    // never shown in this test.
    EXPECT_TRUE(a.staGroup()->isHidden());
    dialog.setConnectedDevice("wifi://192.168.3.21");
    EXPECT_FALSE(a.staGroup()->isHidden());
    dialog.showStaFeedback("已发送", ToastWidget::Info);
    EXPECT_FALSE(a.feedback()->isHidden());
    // An empty name means that no device is connected. The group hides and the old feedback is
    // cleared, text included, so it can't reappear with the next device.
    dialog.setConnectedDevice(QString());
    EXPECT_TRUE(a.staGroup()->isHidden());
    EXPECT_TRUE(a.feedback()->isHidden());
    EXPECT_TRUE(a.feedback()->text().isEmpty());
}

TEST_F(WifiDialogTest, ContextMenusDeleteFromSettingsAndList)
{
    WifiDeviceDialog dialog(nullptr, config.get(), nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    dialog.setConnectedDevice("wifi://x");
    // Shown for real here, because the menu positions come from the laid-out rows of the lists.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QString seen;
    chooseMenuAction(&seen);
    // Row 1 is 10.0.0.7. The request returns once the menu has closed, so the list and the file
    // can be checked straight after it.
    emit a.recent()->customContextMenuRequested(a.recent()->visualItemRect(a.recent()->item(1)).center());
    EXPECT_EQ(seen, "删除");
    ASSERT_EQ(a.recent()->count(), 2);
    EXPECT_EQ(a.recent()->item(1)->text(), "172.16.0.9");
    // The file holds just the two addresses left, without the blank, the repeat or the spaces that
    // the fixture put in.
    EXPECT_EQ(savedWifi().value("RecentIps").toArray(), (QJsonArray{"192.168.3.21", "172.16.0.9"}));

    seen.clear();
    chooseMenuAction(&seen);
    // Works like the address list but with its own menu text; the first profile goes and "Lab"
    // moves up to row 0.
    emit a.profiles()->customContextMenuRequested(a.profiles()->visualItemRect(a.profiles()->item(0)).center());
    EXPECT_EQ(seen, "移除记录");
    ASSERT_EQ(a.profiles()->count(), 1);
    EXPECT_EQ(a.profiles()->item(0)->text(), "Lab");
    const QJsonArray profiles = savedWifi().value("StaProfiles").toArray();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(profiles.at(0).toObject().value("ssid").toString(), "Lab");
    // No password of any kind reaches the file.
    EXPECT_FALSE(profiles.at(0).toObject().contains("password"));

    // Empty space shows no menu.
    bool menuShown = false;
    // Looks for a popup 50 ms later. Should a menu open after all, its own event loop would still
    // run this timer and the check would fail.
    QTimer::singleShot(50, [&menuShown]() { menuShown = QApplication::activePopupWidget() != nullptr; });
    // A point 2 pixels above the lower edge of the list, below its two remaining rows.
    emit a.recent()->customContextMenuRequested(QPoint(2, a.recent()->viewport()->height() - 2));
    QTest::qWait(100);
    EXPECT_FALSE(menuShown);
    EXPECT_EQ(a.recent()->count(), 2);
    dialog.hide();
}

// Without a ConfigService there is nothing to list or to put into the address field, and the
// dialog must still open.
TEST(WifiDialogNoSettings, ListsStayEmpty)
{
    WifiDeviceDialog dialog(nullptr, nullptr, nullptr);
    WifiDeviceDialogTestAccess a(dialog);
    EXPECT_EQ(a.recent()->count(), 0);
    EXPECT_EQ(a.profiles()->count(), 0);
    EXPECT_TRUE(a.ipEdit()->text().isEmpty());
}

} // namespace
