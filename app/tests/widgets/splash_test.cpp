#include "support/qt_test_env.h"

#include "views/shared/panels/SplashScreen.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SplashScreen, SizeFitsThePictureIntoTheArea)
{
    EXPECT_EQ(QPixmap(":/images/cover.jpg").size(), QSize(752, 564));
    struct Case {
        QRect available;
        QSize expected;
    };
    const Case cases[] = {
        {QRect(0, 0, 1920, 1080), QSize(752, 564)},
        {QRect(0, 0, 700, 500), QSize(645, 484)},
        {QRect(0, 0, 760, 2000), QSize(744, 558)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplashScreen::fittedSize(QSize(752, 564), c.available.adjusted(8, 8, -8, -8)), c.expected)
            << c.available.width() << "x" << c.available.height();
    EXPECT_EQ(SplashScreen::screenArea(nullptr), QRect(0, 0, 1280, 720));
}

TEST(SplashScreen, CentredFadesAndHandsOver)
{
    SplashScreen splash;
    const QRect area = SplashScreen::screenArea(QGuiApplication::primaryScreen());
    EXPECT_EQ(splash.size(), SplashScreen::fittedSize(QSize(752, 564), area));
    EXPECT_EQ(splash.geometry().center(), area.center());
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.windowType(), Qt::SplashScreen);
    EXPECT_EQ(splash.fadeInAnimation()->duration(), 400);
    EXPECT_EQ(splash.fadeOutAnimation()->duration(), 350);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return splash.opacity() > 0.99; }, 2000));

    // The picture covers the rounded card; corners stay transparent.
    const QImage image = splash.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(splash.width() / 2, 20).alpha(), 255);

    QWidget mainWindow;
    splash.finish(&mainWindow);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(mainWindow.isMaximized());
    EXPECT_LT(mainWindow.windowOpacity(), 0.5);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !splash.isVisible(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&]() { return mainWindow.windowOpacity() > 0.99; }, 2000));
}

TEST(SplashScreen, FinishWithoutWindowOnlyFadesOut)
{
    SplashScreen splash;
    const int windows = QApplication::topLevelWidgets().size();
    splash.finish(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !splash.isVisible(); }, 2000));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows);
}

} // namespace
