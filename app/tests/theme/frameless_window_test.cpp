#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "views/shared/panels/FramelessWindow.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

QColor windowColour(const QWidget& w) { return w.palette().color(QPalette::Window); }

TEST(FramelessWindow, StructureAndTheme)
{
    ThemeManager::instance()->setMode(ThemeManager::Light);
    FramelessWindow window;
    EXPECT_EQ(window.windowType(), Qt::Window);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.titleBar()->objectName(), "titleBarMac");
    EXPECT_EQ(window.titleBar()->height(), 28);
    EXPECT_EQ(window.contentWidget()->objectName(), "contentWidget");
    EXPECT_EQ(FramelessWindow::nativeTitleBarHeight(), 18);

    const QColor before = windowColour(window);
    ThemeManager::instance()->setMode(ThemeManager::Dark);
    EXPECT_EQ(windowColour(window), before) << "no effect before the first show";
    window.resize(400, 300);
    window.show();
    EXPECT_EQ(windowColour(window), QColor("#1C1C1C")) << "the first show applies the current mode";
    ThemeManager::instance()->setMode(ThemeManager::Light);
    EXPECT_EQ(windowColour(window), QColor("#F3F3F3")) << "switching while shown applies at once";
    window.hide();
    window.show();
    EXPECT_EQ(windowColour(window), QColor("#F3F3F3"));
}

TEST(FramelessWindow, FullScreenHidesAVisibleTitleStripForGood)
{
    FramelessWindow shownStrip;
    shownStrip.resize(400, 300);
    shownStrip.show();
    ASSERT_TRUE(shownStrip.titleBar()->isVisibleTo(&shownStrip));
    shownStrip.showFullScreen();
    EXPECT_FALSE(shownStrip.titleBar()->isVisibleTo(&shownStrip));
    shownStrip.showNormal();
    EXPECT_FALSE(shownStrip.titleBar()->isVisibleTo(&shownStrip)) << "a strip hidden on entering stays hidden";

    FramelessWindow hiddenStrip;
    hiddenStrip.setTitleBarVisible(false);
    hiddenStrip.show();
    hiddenStrip.showFullScreen();
    hiddenStrip.showNormal();
    hiddenStrip.showMaximized();
    EXPECT_FALSE(hiddenStrip.titleBar()->isVisibleTo(&hiddenStrip));
}

} // namespace
