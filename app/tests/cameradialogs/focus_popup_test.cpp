/*
 * Checks FocusPopup against the scripted camera: how it takes over focus mode and distance when it
 * opens or refreshes, and which writes the two mode buttons and the slider cause. Loading values
 * must write nothing, and a user action must write just the property it concerns. The remaining
 * tests cover a camera without a distance property, a property operation already in progress, and
 * no camera at all.
 */
#include "support/qt_test_env.h"

#include "cameradialogs/camera_fixture.h"
#include "views/shared/panels/FocusPopup.h"

#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <atomic>

#include <gtest/gtest.h>

using cameratest::info;
using cameratest::OpenCamera;

class FocusPopupTestAccess {
public:
    explicit FocusPopupTestAccess(FocusPopup& p) : p(p) {}
    QRadioButton* autoButton() const { return p.m_autoButton; }
    QRadioButton* manualButton() const { return p.m_manualButton; }
    QSlider* slider() const { return p.m_slider; }
    QLabel* nearLabel() const { return p.m_nearLabel; }

private:
    FocusPopup& p;
};

namespace {

using Writes = std::vector<std::pair<int, double>>;

class FocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No values are scripted here; each test sets its own before it opens or refreshes the
        // popup.
        camera.lib.properties = {info(FOLICA_PROP_FOCUS_MODE, FOLICA_PROPERTY_MENU, 0, 1),
                                 info(FOLICA_PROP_FOCUS_DISTANCE, FOLICA_PROPERTY_RANGE, 10, 200, 1, 50)};
        popup.setCameraService(camera.service.get());
    }
    // The order matters: popup is destroyed before camera, so the service it was given is still
    // alive at that point, and the access object needs popup to exist first.
    OpenCamera camera;
    FocusPopup popup;
    FocusPopupTestAccess a{popup};
};

TEST_F(FocusTest, OpensInTheCameraManualModeWithItsDistanceAndRange)
{
    camera.value(FOLICA_PROP_FOCUS_MODE, 1);
    // The slider holds whole numbers, and 120.7 is cut to 120, not rounded to 121.
    camera.value(FOLICA_PROP_FOCUS_DISTANCE, 120.7);
    popup.showAt(QPoint(300, 300));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(a.manualButton()->isChecked());
    EXPECT_TRUE(a.slider()->isEnabled());
    EXPECT_TRUE(a.nearLabel()->isEnabled());
    EXPECT_EQ(a.slider()->minimum(), 10);
    EXPECT_EQ(a.slider()->maximum(), 200);
    EXPECT_EQ(a.slider()->value(), 120);
    EXPECT_TRUE(a.slider()->styleSheet().isEmpty());
    EXPECT_TRUE(camera.takeWrites().empty()); // opening writes nothing
    popup.hide();
}

TEST_F(FocusTest, SwitchingModesWritesTheModeOnly)
{
    camera.value(FOLICA_PROP_FOCUS_MODE, 0);
    camera.value(FOLICA_PROP_FOCUS_DISTANCE, 88);
    popup.refreshFromDevice();
    EXPECT_TRUE(a.autoButton()->isChecked());
    EXPECT_FALSE(a.slider()->isEnabled());
    // In automatic mode the slider carries a style sheet of its own; in manual mode that sheet is
    // empty again, as the test above checks.
    EXPECT_TRUE(a.slider()->styleSheet().contains("width:0"));
    camera.takeWrites();

    a.manualButton()->click();
    // Going manual doesn't send the distance. The slider already shows the camera's 88, and a
    // second write would fail this comparison.
    EXPECT_EQ(camera.takeWrites(), (Writes{{FOLICA_PROP_FOCUS_MODE, 1.0}}));
    EXPECT_EQ(a.slider()->value(), 88);
    EXPECT_TRUE(a.slider()->isEnabled());

    a.slider()->setValue(140);
    EXPECT_EQ(camera.takeWrites(), (Writes{{FOLICA_PROP_FOCUS_DISTANCE, 140.0}}));

    a.autoButton()->click();
    EXPECT_EQ(camera.takeWrites(), (Writes{{FOLICA_PROP_FOCUS_MODE, 0.0}}));
    EXPECT_FALSE(a.slider()->isEnabled());
    // The last distance stays on the slider in automatic mode and isn't reset to the camera's
    // scripted 88.
    EXPECT_EQ(a.slider()->value(), 140);
}

TEST_F(FocusTest, WithoutDistanceTheSliderKeepsItsRangeAndValue)
{
    camera.lib.properties = {info(FOLICA_PROP_FOCUS_MODE, FOLICA_PROPERTY_MENU, 0, 1)};
    camera.value(FOLICA_PROP_FOCUS_MODE, 1);
    // Signals are blocked so that placing 77 on the slider doesn't count as a user change and
    // reach the camera.
    a.slider()->blockSignals(true);
    a.slider()->setValue(77);
    a.slider()->blockSignals(false);
    popup.refreshFromDevice();
    EXPECT_TRUE(a.manualButton()->isChecked());
    // With no range from the camera, the slider keeps the 0 to 250 it had, and 77 isn't touched.
    EXPECT_EQ(a.slider()->minimum(), 0);
    EXPECT_EQ(a.slider()->maximum(), 250);
    EXPECT_EQ(a.slider()->value(), 77);
}

TEST_F(FocusTest, RefusesToOpenWhileAPropertyOperationRuns)
{
    camera.value(FOLICA_PROP_FOCUS_MODE, 1);
    camera.value(FOLICA_PROP_FOCUS_DISTANCE, 60);
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    // Holds the read on its own thread, so the service stays busy for as long as the test needs.
    camera.lib.onGetProperty = [&](int) {
        entered = true;
        while (!release)
            QThread::msleep(2);
    };
    QFuture<CameraPropertySnapshot> read = camera.service->readPropertiesAsync();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return entered.load(); }, 3000));
    popup.showAt(QPoint(100, 100));
    EXPECT_FALSE(popup.isVisible());
    // The controls are used directly although the popup is hidden: their handlers must also hold
    // back while the read runs.
    a.manualButton()->click();
    a.slider()->setValue(30);
    EXPECT_TRUE(camera.takeWrites().empty());
    // Must come before the wait. This thread would otherwise block in waitForFinished() while the
    // read waits for the flag.
    release = true;
    read.waitForFinished();
    camera.lib.onGetProperty = nullptr;
}

TEST(FocusNoCamera, OpensAutomaticAndTouchesNoDevice)
{
    OpenCamera camera(false);
    camera.service->releaseCurrentDevice(false);
    FocusPopup popup;
    FocusPopupTestAccess a(popup);
    popup.setCameraService(camera.service.get());
    // Starts from manual and 40, so the refresh has something to undo. Without a camera it returns
    // to automatic and 0, unlike a camera that merely lacks a distance, where the slider is left
    // alone.
    a.manualButton()->setChecked(true);
    a.slider()->setValue(40);
    camera.takeWrites();
    popup.refreshFromDevice();
    EXPECT_TRUE(a.autoButton()->isChecked());
    EXPECT_EQ(a.slider()->value(), 0);
    a.manualButton()->click();
    a.slider()->setValue(90);
    EXPECT_TRUE(camera.takeWrites().empty());

    // A popup that was never given a service must also refresh without one and fall back to
    // automatic.
    FocusPopup orphan;
    FocusPopupTestAccess b(orphan);
    orphan.refreshFromDevice();
    EXPECT_TRUE(b.autoButton()->isChecked());
}

} // namespace
