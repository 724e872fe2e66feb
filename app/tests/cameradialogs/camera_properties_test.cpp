/*
 * Drives CameraPropertiesDialog against the scripted camera and checks which pages and rows it
 * builds, how values are shown, and what is written back. The usual path is to script properties
 * and values, construct the dialog, wait for its asynchronous read with waitLoaded(), then look at
 * the private widgets through CameraPropertiesDialogTestAccess. The later tests cover failed
 * reads, a failed reset, an unplugged device and a read that ends after its device was released.
 * Several tests end by checking that no write happened, because filling the controls from the
 * camera must not send values back to it.
 */
#include "support/qt_test_env.h"

#include "cameradialogs/camera_fixture.h"
#include "views/shared/dialogs/CameraPropertiesDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using cameratest::info;
using cameratest::OpenCamera;

// Gives the tests the dialog's private widgets and flags. It holds a plain reference, so the
// dialog must outlive it.
class CameraPropertiesDialogTestAccess {
public:
    explicit CameraPropertiesDialogTestAccess(CameraPropertiesDialog& d) : d(d) {}
    bool waitLoaded() const
    {
        // qWaitFor runs the event loop while it polls, which lets the finished read reach the
        // dialog on this thread. It gives up after 5 seconds and returns false.
        return QTest::qWaitFor([this]() { return !d.m_loading; }, 5000);
    }
    bool waitResetDone() const
    {
        return QTest::qWaitFor([this]() { return !d.m_resetting; }, 5000);
    }
    bool hasRow(int id) const { return d.m_controls.contains(id); }
    // The id must have a row, since a missing one isn't checked here; ask hasRow() first when that
    // is in doubt.
    const CameraPropertiesDialog::PropControl& row(int id) const { return d.m_controls.find(id).value(); }
    // Uses isHidden() and not isVisible(), because a label inside a dialog that was never shown
    // counts as not visible even when its text is meant to be seen. A missing or hidden label both
    // give an empty string.
    QString hint() const { return d.m_statusHint && !d.m_statusHint->isHidden() ? d.m_statusHint->text() : QString(); }
    QStringList pageTitles() const
    {
        QStringList titles;
        for (QPushButton* b : d.m_navButtons)
            titles << b->text();
        return titles;
    }
    // Name labels of one page, top to bottom.
    QStringList rowNames(int page) const
    {
        QStringList names;
        // Relies on the page layout holding the grid as its first item. A change to that structure
        // in the dialog breaks this cast.
        auto* grid = static_cast<QGridLayout*>(d.m_pages[page]->layout()->itemAt(0)->layout());
        for (int r = 0; r < grid->rowCount(); ++r) {
            // Cells can be empty: a grid without rows still reports a row count of 1, so a page
            // with no properties yields an empty list here.
            if (QLayoutItem* item = grid->itemAtPosition(r, 0))
                names << static_cast<QLabel*>(item->widget())->text();
        }
        return names;
    }
    QProgressBar* batteryBar() const { return d.m_batteryBar; }
    QLabel* batteryLabel() const { return d.m_batteryLabel; }
    QLabel* focusHint() const { return d.m_focusHint; }
    QPushButton* ok() const { return d.m_okButton; }
    QPushButton* restore() const { return d.m_restoreButton; }
    void restoreDefaults() { d.restoreDefaults(); }

private:
    CameraPropertiesDialog& d;
};

namespace {

using Writes = std::vector<std::pair<int, double>>;
constexpr int kRange = FOLICA_PROPERTY_RANGE;
constexpr int kToggle = FOLICA_PROPERTY_TOGGLE;
constexpr int kMenu = FOLICA_PROPERTY_MENU;

QStringList comboTexts(QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

TEST(CameraPropertiesTest, AutomaticExposureGreysItsDependentsUntilManualIsChosen)
{
    OpenCamera camera;
    camera.lib.properties = {info(10, kMenu, 0, 1), info(11, kRange, 1, 10000, 1, 156), info(7, kRange, 0, 100, 1, 32),
                             info(1, kRange, -64, 64)};
    // 0 is the automatic entry of property 10. It locks 11 and 7, while property 1 doesn't depend
    // on it and stays usable.
    camera.value(10, 0);
    camera.value(11, 312);
    camera.value(7, 20);
    camera.value(1, 5);
    CameraPropertiesDialog dialog(camera.service.get(), nullptr);
    CameraPropertiesDialogTestAccess a(dialog);
    ASSERT_TRUE(a.waitLoaded());
    bool titled = false;
    // The title label has no accessor, so all labels of the dialog are searched for the device
    // name followed by the suffix.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        titled |= label->text() == "Desk Cam 属性";
    EXPECT_TRUE(titled);
    for (int id : {11, 7}) {
        EXPECT_FALSE(a.row(id).slider->isEnabled()) << id;
        EXPECT_FALSE(a.row(id).nameLabel->isEnabled()) << id;
        EXPECT_FALSE(a.row(id).valueLabel->isEnabled()) << id;
    }
    EXPECT_TRUE(a.row(1).slider->isEnabled());
    EXPECT_EQ(a.row(11).slider->value(), 312);
    EXPECT_EQ(a.row(11).valueLabel->text(), "312");
    EXPECT_TRUE(camera.takeWrites().empty()); // showing values writes nothing
    EXPECT_TRUE(a.hint().isEmpty());

    a.row(10).comboBox->setCurrentIndex(1); // "手动"
    EXPECT_EQ(a.row(10).comboBox->currentText(), "手动");
    // The mode is the single write: unlocking the two dependent rows must not send their values as
    // well.
    EXPECT_EQ(camera.takeWrites(), (Writes{{10, 1.0}}));
    EXPECT_TRUE(a.row(11).slider->isEnabled());
    EXPECT_TRUE(a.row(7).nameLabel->isEnabled());
    a.row(11).slider->setValue(640);
    EXPECT_EQ(camera.takeWrites(), (Writes{{11, 640.0}}));
    EXPECT_EQ(a.row(11).valueLabel->text(), "640");
}

TEST(CameraPropertiesTest, PagesRowsAndValueTexts)
{
    OpenCamera camera;
    // The order here is deliberately not the order expected on screen. Property 60 comes first in
    // this list, yet its row must follow those of 40, 41 and 42.
    camera.lib.properties = {
        info(60, kRange, 0, 10),       // outside the table: "高级", after the table rows
        info(31, kRange, 2800, 6500, 10, 4000),
        info(42, kRange, 100, 500),
        info(44, kRange, 0, 400000),   // pan wider than 360,000: no row
        info(2, kRange, 5, 5),         // no span: no row
        info(41, kMenu, 0, 2),
        info(70, kToggle, 0, 1),       // two-state without options
        info(40, kMenu, 0, 3),         // choices without options
        info(51, kRange, 0, 100, 1, 0, FOLICA_PROPERTY_READABLE),
    };
    camera.value(31, 4600);
    camera.value(42, 250);
    camera.value(60, 3);
    // Menu values lose their fraction. 2.7 becomes 2, the last entry; rounding would give 3, which
    // lies past the maximum of 2 and would match nothing.
    camera.value(41, 2.7);
    camera.value(70, 1);
    camera.value(40, 9);
    // Above the maximum of 100 on purpose: the bar and its label must both stop at 100.
    camera.value(51, 120);
    camera.value(2, 5);
    camera.value(44, 0);
    CameraPropertiesDialog dialog(camera.service.get(), nullptr);
    CameraPropertiesDialogTestAccess a(dialog);
    ASSERT_TRUE(a.waitLoaded());

    // Pages follow a fixed order and not the order of the properties. Property 31 makes the first,
    // 51 the last, and the rest share the middle one, where ids without a known name appear as
    // "Prop" and their number.
    EXPECT_EQ(a.pageTitles(), (QStringList{"色彩", "高级", "设备"}));
    EXPECT_EQ(a.rowNames(0), (QStringList{"色温"}));
    EXPECT_EQ(a.rowNames(1), (QStringList{"背光补偿", "电源频率", "缩放", "Prop 60", "Prop 70"}));
    EXPECT_EQ(a.rowNames(2), (QStringList{"电量"}));
    EXPECT_FALSE(a.hasRow(44));
    EXPECT_FALSE(a.hasRow(2));

    EXPECT_EQ(a.row(31).valueLabel->text(), "4600 K");
    EXPECT_EQ(a.row(60).valueLabel->text(), "3");
    EXPECT_EQ(a.row(41).comboBox->currentText(), "60 Hz"); // 2.7 matches entry 2
    EXPECT_EQ(comboTexts(a.row(70).comboBox), (QStringList{"关", "开"}));
    EXPECT_EQ(a.row(70).comboBox->currentText(), "开");
    EXPECT_EQ(comboTexts(a.row(40).comboBox), (QStringList{"0", "1", "2", "3"}));
    EXPECT_EQ(a.row(40).comboBox->currentIndex(), 0); // 9 matches nothing
    EXPECT_EQ(a.batteryBar()->value(), 100);
    EXPECT_EQ(a.batteryLabel()->text(), "100%");
    EXPECT_EQ(a.row(31).slider->singleStep(), 10);
    // 370 is a tenth of the span: (6500 - 2800) / 10. The single step of 10 is the step the camera
    // reports.
    EXPECT_EQ(a.row(31).slider->pageStep(), 370);
    EXPECT_TRUE(camera.takeWrites().empty());
}

TEST(CameraPropertiesTest, OnlyPropertyOfAGroupLeftOutStillMakesItsPage)
{
    OpenCamera camera;
    // Property 45 spans 1,000,000, too wide for a row. Its page must still appear, so the set of
    // pages can't be derived from the rows that were built.
    camera.lib.properties = {info(45, kRange, -500000, 500000), info(3, kRange, 0, 100)};
    camera.value(45, 0);
    camera.value(3, 50);
    CameraPropertiesDialog dialog(camera.service.get(), nullptr);
    CameraPropertiesDialogTestAccess a(dialog);
    ASSERT_TRUE(a.waitLoaded());
    EXPECT_EQ(a.pageTitles(), (QStringList{"色彩", "高级"}));
    EXPECT_TRUE(a.rowNames(1).isEmpty());
}

TEST(CameraPropertiesTest, ValueTextTable)
{
    struct Case {
        int id;
        double value;
        const char* text;
    };
    // The fraction is cut toward zero, not rounded or floored: 4600.9 gives 4600 and -3.7 gives
    // -3, where floor would give -4. Id 31 adds a unit; 1 and 99 show the bare number.
    const Case cases[] = {{31, 4600, "4600 K"}, {31, 4600.9, "4600 K"}, {1, -3.7, "-3"}, {99, 12.9, "12"}};
    for (const Case& c : cases)
        EXPECT_EQ(CameraPropertiesDialog::rangeValueText(CameraPropertiesDialog::metaFor(c.id), c.value), c.text) << c.id;
}

TEST(CameraPropertiesTest, ReadFailuresAreShownNotRaised)
{
    struct Case {
        const char* name;
        bool missingOne;
        bool empty;
        const char* hint;
    };
    const Case cases[] = {{"all read", false, false, ""},
                          {"one missing", true, false, "部分设备属性读取失败"},
                          {"empty list", false, true, "无法读取设备属性"}};
    for (const Case& c : cases) {
        // A new camera for each case, so that values scripted for one case can't satisfy a read in
        // the next.
        OpenCamera camera;
        if (!c.empty)
            camera.lib.properties = {info(1, kRange, 0, 100), info(3, kRange, 0, 100), info(51, kRange, 0, 100)};
        camera.value(1, 40);
        // In the "one missing" case properties 3 and 51 are listed but have no scripted value, so
        // their reads fail while property 1 still loads.
        if (!c.missingOne) {
            camera.value(3, 60);
            camera.value(51, 64);
        }
        CameraPropertiesDialog dialog(camera.service.get(), nullptr);
        CameraPropertiesDialogTestAccess a(dialog);
        ASSERT_TRUE(a.waitLoaded()) << c.name;
        EXPECT_EQ(a.hint(), c.hint) << c.name;
        // Restoring defaults stays possible after a partial failure. It is disabled just when no
        // property could be listed at all.
        EXPECT_EQ(a.restore()->isEnabled(), !c.empty) << c.name;
        if (c.missingOne) {
            // A failed row stays in place, locked and showing "--", rather than a number the
            // camera never reported.
            EXPECT_EQ(a.row(3).valueLabel->text(), "--");
            EXPECT_FALSE(a.row(3).slider->isEnabled());
            EXPECT_EQ(a.batteryLabel()->text(), "--");
        }
    }
}

TEST(CameraPropertiesTest, RestoreDefaultsReadsAgainAndReportsAFailedReset)
{
    OpenCamera camera;
    camera.lib.properties = {info(1, kRange, 0, 100, 1, 50), info(20, kMenu, 0, 1)};
    camera.value(1, 80);
    camera.value(20, 1);
    CameraPropertiesDialog dialog(camera.service.get(), nullptr);
    CameraPropertiesDialogTestAccess a(dialog);
    ASSERT_TRUE(a.waitLoaded());
    // Focus mode without a focus distance: the hint follows manual mode.
    ASSERT_NE(a.focusHint(), nullptr);
    // Property 20 is at 1, manual, and no distance property is listed, so the hint is shown. Going
    // back to entry 0 hides it at once.
    EXPECT_FALSE(a.focusHint()->isHidden());
    a.row(20).comboBox->setCurrentIndex(0);
    EXPECT_TRUE(a.focusHint()->isHidden());
    // Drops the mode write made just above, so the last check counts only what happens during the
    // restore.
    camera.takeWrites();

    // These are the values the camera will report after the reset. The dialog still holds 80, so a
    // slider at 50 later proves that it read again.
    camera.value(1, 50);
    camera.value(20, 0);
    // The reset itself fails, yet the dialog must read the values again and unlock its rows, with
    // the failure left in the hint.
    camera.lib.resetResult = FOLICA_ERR_PROPERTY_WRITE_FAILED;
    camera.lib.clearJournal();
    a.restoreDefaults();
    // Checked before any event runs: the rows are locked within the call, so nobody can change a
    // value while the reset is under way.
    EXPECT_FALSE(a.row(1).slider->isEnabled());
    ASSERT_TRUE(a.waitResetDone());
    EXPECT_TRUE(camera.lib.journal().contains("reset"));
    EXPECT_EQ(a.hint(), "恢复默认失败，请重试");
    EXPECT_EQ(a.row(1).slider->value(), 50);
    EXPECT_TRUE(a.row(1).slider->isEnabled());
    EXPECT_TRUE(camera.takeWrites().empty());
}

TEST(CameraPropertiesTest, UnpluggingLocksAndClosesOnlyForTheBoundCamera)
{
    OpenCamera camera;
    camera.lib.properties = {info(1, kRange, 0, 100)};
    camera.value(1, 10);
    CameraPropertiesDialog dialog(camera.service.get(), nullptr);
    CameraPropertiesDialogTestAccess a(dialog);
    ASSERT_TRUE(a.waitLoaded());
    QSignalSpy rejected(&dialog, &ModalPanel::rejected);

    DeviceInfo other;
    other.id = "usb-other";
    // Same signal, different id: the dialog must compare the id with the camera it was opened for
    // and ignore the rest.
    emit SharedCameraViewModel::instance()->deviceRemoved(other);
    EXPECT_TRUE(a.row(1).slider->isEnabled());

    DeviceInfo bound;
    bound.id = "usb-desk-cam";
    emit SharedCameraViewModel::instance()->deviceRemoved(bound);
    EXPECT_FALSE(a.row(1).slider->isEnabled());
    EXPECT_FALSE(a.restore()->isEnabled());
    EXPECT_EQ(a.hint(), "设备已断开，无法继续调节属性");
    EXPECT_EQ(a.ok()->text(), "知道了");
    EXPECT_TRUE(a.ok()->isEnabled());
    // setValue() works on a disabled slider too, so this shows that the write path is blocked as
    // well and not just the mouse.
    a.row(1).slider->setValue(70);
    EXPECT_TRUE(camera.takeWrites().empty());
    // The dialog stays open long enough for its message to be read: no rejection in the first 500
    // ms, then exactly one within the next 2 seconds.
    QTest::qWait(500);
    EXPECT_EQ(rejected.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return rejected.count() == 1; }, 2000));
}

TEST(CameraPropertiesTest, WithoutServiceTheDialogClosesAtOnce)
{
    CameraPropertiesDialog dialog(nullptr, nullptr);
    // The spy is attached after construction, so counting one rejection shows that the dialog
    // closes from the event loop and not inside its constructor, where a caller couldn't have
    // connected yet.
    QSignalSpy rejected(&dialog, &ModalPanel::rejected);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return rejected.count() == 1; }, 1000));
}

TEST(CameraPropertiesTest, AReadForAnotherDeviceCloses)
{
    OpenCamera camera;
    camera.lib.properties = {info(1, kRange, 0, 100)};
    camera.value(1, 10);
    // Atomic because the hook runs on the thread that reads the properties while the test sets and
    // polls the flags on its own.
    std::atomic<bool> entered{false}, release{false};
    camera.lib.onGetProperty = [&](int) {
        entered = true;
        while (!release)
            QThread::msleep(2);
    };
    CameraPropertiesDialog dialog(camera.service.get(), nullptr);
    QSignalSpy rejected(&dialog, &ModalPanel::rejected);
    // The read is under way when the device goes. Releasing the device waits
    // on this thread for the read, so the read is let go from here first;
    // its result still arrives only after the release.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return entered.load(); }, 10000));
    release = true;
    camera.service->releaseCurrentDevice(false);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return rejected.count() == 1; }, 10000));
    // The hook refers to entered and release, which are destroyed before camera, so it must not
    // stay installed.
    camera.lib.onGetProperty = nullptr;
}

} // namespace
