#include "app/Application.h"
#include "app/ModuleManager.h"
#include "app/ThemeManager.h"
#include "services/system/ConfigService.h"
#include "utils/AppPaths.h"
#include "views/MainWindow.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace {

TEST(ApplicationTest, IdentityIsSetAtConstruction)
{
    ASSERT_NE(Application::instance(), nullptr);
    EXPECT_EQ(QCoreApplication::applicationName(), "Leafwright");
    EXPECT_EQ(QCoreApplication::applicationVersion(), "4.1.0");
    EXPECT_EQ(QCoreApplication::organizationName(), "Varnel");
}

TEST(ApplicationTest, OnlyACaseInsensitiveDarkSelectsTheDarkTheme)
{
    const struct {
        QVariant value;
        bool dark;
    } cases[] = {{"DARK", true}, {"Dark", true}, {"dark", true}, {"Dark mode", false},
                 {"light", false}, {QVariant(), false}, {"", false}, {1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Application::isDarkThemeValue(c.value), c.dark) << c.value.toString().toStdString();
}

TEST(ApplicationTest, StoredDarkThemeAppliesAndAChangeIsSavedAtOnce)
{
    AppPaths::ensureAllPathsExist();
    {
        ConfigService stored;
        stored.setValue("UI/Theme", "Dark");
        ASSERT_TRUE(stored.save());
    }
    Application* app = Application::instance();
    ASSERT_TRUE(app->initialize());
    EXPECT_EQ(ThemeManager::instance()->mode(), ThemeManager::Dark);
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_FALSE(app->mainWindow()->isVisible());
    ASSERT_NE(app->moduleManager(), nullptr);
    EXPECT_NE(app->updateService(), nullptr);
    EXPECT_NE(app->diagnosticsService(), nullptr);

    ThemeManager::instance()->setMode(ThemeManager::Light);
    ConfigService reread;
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.value("UI/Theme").toString(), "light");
    ThemeManager::instance()->setMode(ThemeManager::Dark);
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.value("UI/Theme").toString(), "dark");
}

TEST(ApplicationTest, MenusLoseTheirDropShadowOnce)
{
    QMenu menu;
    menu.addAction("x");
    menu.ensurePolished();
    EXPECT_TRUE(menu.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
}

} // namespace
