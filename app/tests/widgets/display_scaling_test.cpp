#include "support/qt_test_env.h"

#include "utils/DisplayScaling.h"

#include <QDialog>
#include <QMenu>
#include <QScrollArea>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

QRect area() { return QGuiApplication::primaryScreen()->availableGeometry().adjusted(6, 6, -6, -6); }

// The area for a shown window: the screen less its frame and 6 pixels.
QRect areaFor(const QWidget& w)
{
    const QMargins frame = w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
    return area().adjusted(frame.left(), frame.top(), -frame.right(), -frame.bottom());
}

// A dialog whose content needs more room than the screen has.
QDialog* oversizedDialog(QSize needed)
{
    auto* dialog = new QDialog;
    auto* layout = new QVBoxLayout(dialog);
    auto* big = new QWidget;
    big->setMinimumSize(needed);
    layout->addWidget(big);
    return dialog;
}

class DisplayScalingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DisplayScaling::install(*qApp); }
};

TEST_F(DisplayScalingTest, InstallingTwiceKeepsOneWatcher)
{
    const int children = qApp->children().size();
    DisplayScaling::install(*qApp);
    EXPECT_EQ(qApp->children().size(), children);
    EXPECT_TRUE(qApp->property("displayScalingInstalled").toBool());
}

TEST_F(DisplayScalingTest, BoundedGeometry)
{
    const QRect bounds(10, 20, 500, 400);
    struct Case {
        QRect in;
        QRect out;
    };
    const Case cases[] = {
        {QRect(50, 60, 100, 100), QRect(50, 60, 100, 100)},
        {QRect(-30, -30, 100, 100), QRect(10, 20, 100, 100)},
        {QRect(480, 390, 100, 100), QRect(410, 320, 100, 100)},
        {QRect(0, 0, 900, 900), QRect(10, 20, 500, 400)},
        {QRect(100, 100, 0, 0), QRect(100, 100, 1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayScaling::boundedGeometry(c.in, bounds), c.out);
    EXPECT_EQ(DisplayScaling::boundedGeometry(QRect(1, 2, 3, 4), QRect()), QRect(1, 2, 3, 4));
}

TEST_F(DisplayScalingTest, ShownWindowsAreKeptInsideTheScreen)
{
    QWidget plain; // no layout: resized and moved, never wrapped
    plain.setGeometry(-100, -100, 5000, 4000);
    plain.show();
    EXPECT_EQ(plain.geometry(), areaFor(plain));
    EXPECT_FALSE(plain.findChild<QScrollArea*>("dpiWindowScroll"));

    QWidget fits;
    fits.setGeometry(100, 120, 200, 150);
    fits.show();
    QTest::qWait(5);
    EXPECT_EQ(fits.geometry(), QRect(100, 120, 200, 150)) << "a window that fits is not moved";
}

TEST_F(DisplayScalingTest, OversizedLayoutIsWrappedOnce)
{
    std::unique_ptr<QDialog> dialog(oversizedDialog(area().size() + QSize(300, 300)));
    dialog->show();
    QTest::qWait(5);
    auto* scroll = dialog->findChild<QScrollArea*>("dpiWindowScroll");
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(dialog->findChild<QWidget*>("dpiWindowContent"));
    EXPECT_TRUE(dialog->property("dpiScrollableWindow").toBool());
    EXPECT_TRUE(areaFor(*dialog).contains(dialog->geometry()));

    dialog->hide();
    dialog->show();
    DisplayScaling::fitWindow(dialog.get(), QRect(0, 0, 300, 300));
    QTest::qWait(5);
    EXPECT_EQ(dialog->findChildren<QScrollArea*>("dpiWindowScroll").size(), 1);
}

TEST_F(DisplayScalingTest, MinimumSizeIsCappedAndRestored)
{
    QWidget window;
    window.setMinimumSize(700, 500);
    window.resize(700, 500);
    DisplayScaling::fitWindow(&window, QRect(0, 0, 400, 300));
    EXPECT_EQ(window.minimumSize(), QSize(400, 300));
    EXPECT_EQ(window.size(), QSize(400, 300));
    DisplayScaling::fitWindow(&window, QRect(0, 0, 2000, 1500));
    EXPECT_EQ(window.minimumSize(), QSize(700, 500)) << "a larger screen gives the own minimum back";
}

TEST_F(DisplayScalingTest, ScrollableMaximisedFullScreenAndExcludedWindows)
{
    std::unique_ptr<QDialog> scrollable(oversizedDialog(QSize(2000, 2000)));
    scrollable->setProperty("dpiScrollableWindow", true);
    scrollable->setGeometry(50, 50, 3000, 3000);
    DisplayScaling::fitWindow(scrollable.get(), QRect(0, 0, 500, 400));
    EXPECT_FALSE(scrollable->findChild<QScrollArea*>("dpiWindowScroll"));
    EXPECT_EQ(scrollable->geometry(), QRect(0, 0, 500, 400)) << "still bounded";

    QWidget maximised;
    maximised.setMinimumSize(900, 900);
    maximised.showMaximized();
    const QRect maxGeometry = maximised.geometry();
    DisplayScaling::fitWindow(&maximised, QRect(0, 0, 300, 200));
    EXPECT_EQ(maximised.minimumSize(), QSize(300, 200));
    EXPECT_EQ(maximised.geometry(), maxGeometry);

    QWidget full;
    full.showFullScreen();
    const QRect fullGeometry = full.geometry();
    full.setMinimumSize(50, 50);
    DisplayScaling::fitWindow(&full, QRect(0, 0, 30, 30));
    EXPECT_EQ(full.geometry(), fullGeometry);
    EXPECT_EQ(full.minimumSize(), QSize(50, 50));

    QWidget excluded;
    excluded.setProperty("dpiAdaptationExcluded", true);
    excluded.setMinimumSize(3000, 3000);
    excluded.setGeometry(-50, -50, 4000, 4000);
    excluded.show();
    QTest::qWait(5);
    EXPECT_FALSE(excluded.property("dpiPreferredMinimum").isValid()) << "never fitted";
    EXPECT_EQ(excluded.minimumSize(), QSize(3000, 3000));

    QMenu menu;
    menu.addAction("x");
    menu.popup(QPoint(-40, -40));
    QTest::qWait(5);
    EXPECT_FALSE(menu.property("dpiPreferredMinimum").isValid()) << "popups are never fitted";
}

TEST_F(DisplayScalingTest, TriggersInOneEventLoopPassMergeIntoOneFit)
{
    QWidget window;
    window.setGeometry(10, 10, 200, 200);
    window.show();
    QTest::qWait(5);
    ASSERT_FALSE(window.property("dpiAdaptationPending").toBool());
    QEvent style(QEvent::StyleChange);
    QEvent font(QEvent::FontChange);
    QApplication::sendEvent(&window, &style);
    EXPECT_TRUE(window.property("dpiAdaptationPending").toBool());
    window.setGeometry(-500, -500, 200, 200);
    QApplication::sendEvent(&window, &font);
    EXPECT_EQ(window.geometry().topLeft(), QPoint(-500, -500)) << "fitted later, not at once";
    QTest::qWait(5);
    EXPECT_FALSE(window.property("dpiAdaptationPending").toBool());
    EXPECT_EQ(window.geometry().topLeft(), areaFor(window).topLeft());
}

TEST_F(DisplayScalingTest, AvailableGeometryIsTheScreenMinusTheMargin)
{
    QWidget window;
    window.show();
    EXPECT_EQ(DisplayScaling::availableGeometry(&window), areaFor(window));
    EXPECT_EQ(DisplayScaling::availableGeometry(nullptr), area());
    QWidget child(&window);
    EXPECT_EQ(DisplayScaling::availableGeometry(&child), area()) << "a child widget: its window's screen, no frame";
}

} // namespace
