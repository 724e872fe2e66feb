#include "support/qt_test_env.h"

#include "app/ThemeManager.h"

#include <QApplication>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

ThemeManager* theme() { return ThemeManager::instance(); }

QString rawSheet()
{
    QFile file(":/styles/app.qss");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        theme()->setMode(ThemeManager::Light);
        theme()->applyStyleSheet();
    }
};

TEST_F(ThemeTest, SwitchingInstallsTheSheetOnceAndSignalsAfterwards)
{
    QSignalSpy spy(theme(), &ThemeManager::themeChanged);
    QString sheetSeenBySlot;
    auto connection = QObject::connect(theme(), &ThemeManager::themeChanged,
                                       [&]() { sheetSeenBySlot = qApp->styleSheet(); });
    theme()->setMode(ThemeManager::Dark);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<ThemeManager::Mode>(), ThemeManager::Dark);
    EXPECT_TRUE(sheetSeenBySlot.contains("#1C1C1C")) << "slots see the new sheet installed";

    qApp->setStyleSheet("QWidget { }");
    theme()->setMode(ThemeManager::Dark);
    EXPECT_EQ(spy.count(), 1) << "same mode: no signal";
    EXPECT_EQ(qApp->styleSheet(), "QWidget { }") << "same mode: no re-install";
    QObject::disconnect(connection);
}

TEST_F(ThemeTest, PaletteValuesFollowTheMode)
{
    EXPECT_EQ(Theme::primary(), QColor("#326CF3"));
    EXPECT_EQ(theme()->colorValue("bg"), "#F3F3F3");
    EXPECT_EQ(Theme::bgOverlay(), QColor(121, 121, 121, 77));
    theme()->setMode(ThemeManager::Dark);
    EXPECT_EQ(Theme::primary(), QColor("#477BF5"));
    EXPECT_EQ(theme()->colorValue("bg"), "#1C1C1C");
    EXPECT_EQ(Theme::bgCard(), QColor("#242424"));
    EXPECT_EQ(theme()->colorValue("modal-backdrop"), "rgba(0, 0, 0, 150)");
    EXPECT_EQ(Theme::bgOverlay(), QColor(0, 0, 0, 120));
    for (const char* name : {"overlay", "modal-backdrop", "toast-border", "title-btn-hover", "no-such-colour"})
        EXPECT_FALSE(theme()->color(name).isValid()) << name;
    EXPECT_TRUE(theme()->colorValue("no-such-colour").isEmpty());
    theme()->setMode(ThemeManager::Light);
    EXPECT_EQ(theme()->colorValue("bg"), "#F3F3F3");
    EXPECT_FALSE(theme()->color("overlay").isValid());
}

TEST_F(ThemeTest, PalettesHaveTheSameFortyEightWellFormedEntries)
{
    const auto light = theme()->currentPalette();
    theme()->setMode(ThemeManager::Dark);
    const auto dark = theme()->currentPalette();
    EXPECT_EQ(light.size(), 48);
    QStringList lightKeys = light.keys(), darkKeys = dark.keys();
    lightKeys.sort();
    darkKeys.sort();
    EXPECT_EQ(lightKeys, darkKeys);
    const QRegularExpression form(R"(^(#[0-9A-F]{6}|rgba\(\d+, \d+, \d+, [0-9.]+\))$)");
    for (const auto& palette : {light, dark})
        for (auto it = palette.begin(); it != palette.end(); ++it)
            EXPECT_TRUE(form.match(it.value()).hasMatch()) << it.key().toStdString() << " " << it.value().toStdString();
}

TEST_F(ThemeTest, SheetPlaceholdersAreAllFilled)
{
    const QString raw = rawSheet();
    ASSERT_FALSE(raw.isEmpty());
    // The sheet names every palette colour but "icon", and nothing else in braces.
    QSet<QString> placeholders;
    const QRegularExpression braces(R"(\{\{([^}]*)\}\})");
    for (auto it = braces.globalMatch(raw); it.hasNext();)
        placeholders.insert(it.next().captured(1));
    QSet<QString> expected;
    for (const QString& name : theme()->currentPalette().keys())
        if (name != "icon")
            expected.insert(name);
    expected.insert("icon-theme");
    EXPECT_EQ(placeholders, expected);

    for (ThemeManager::Mode mode : {ThemeManager::Light, ThemeManager::Dark}) {
        theme()->setMode(mode);
        theme()->applyStyleSheet();
        const QString installed = qApp->styleSheet();
        EXPECT_FALSE(installed.contains("{{"));
        const QString own = mode == ThemeManager::Dark ? "-dark.svg" : "-light.svg";
        const QString other = mode == ThemeManager::Dark ? "-light.svg" : "-dark.svg";
        EXPECT_FALSE(installed.contains(other));
        // Every themed image named by the sheet exists in the resources.
        const QRegularExpression url(R"(url\((:/[^)]+)\))");
        int themed = 0;
        for (auto it = url.globalMatch(installed); it.hasNext();) {
            const QString path = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
            themed += path.endsWith(own) ? 1 : 0;
        }
        EXPECT_GE(themed, 5);
        EXPECT_TRUE(installed.contains("url(:/images/dn-" + QString(mode == ThemeManager::Dark ? "dark" : "light") + ".svg)"));
    }
}

QColor pixelOf(QWidget* w, QPoint p)
{
    w->ensurePolished();
    return w->grab().toImage().pixelColor(p);
}

TEST_F(ThemeTest, SheetGivesButtonsAndListsTheirLook)
{
    for (ThemeManager::Mode mode : {ThemeManager::Light, ThemeManager::Dark}) {
        theme()->setMode(mode);
        theme()->applyStyleSheet();
        QWidget host;
        host.resize(300, 300);
        auto* success = new QPushButton("ok", &host);
        success->setProperty("variant", "success");
        success->setGeometry(0, 0, 120, 28);
        auto* disabledSuccess = new QPushButton("ok", &host);
        disabledSuccess->setProperty("variant", "success");
        disabledSuccess->setEnabled(false);
        disabledSuccess->setGeometry(0, 40, 120, 28);
        auto* primaryVariant = new QPushButton("go", &host);
        primaryVariant->setProperty("variant", "primary");
        primaryVariant->setGeometry(0, 80, 120, 28);
        auto* primaryFlag = new QPushButton("go", &host);
        primaryFlag->setProperty("primary", "true");
        primaryFlag->setGeometry(0, 120, 120, 28);
        auto* list = new QListView(&host);
        list->setGeometry(0, 160, 120, 80);
        host.show();

        EXPECT_EQ(pixelOf(success, {60, 3}), Theme::success());
        EXPECT_EQ(pixelOf(disabledSuccess, {60, 3}), Theme::successDisabled());
        EXPECT_EQ(disabledSuccess->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor("#FFFFFF"));
        EXPECT_EQ(primaryVariant->grab().toImage(), primaryFlag->grab().toImage()) << "primary=true looks like variant=primary";
        EXPECT_EQ(pixelOf(primaryVariant, {60, 3}), Theme::primary());
        EXPECT_EQ(pixelOf(list->viewport(), {40, 40}), QColor("#FFFFFF")) << "lists stay white in both modes";
    }
}

TEST_F(ThemeTest, FullScreenButtonSwitchesImageOnRepolish)
{
    // The white toolbar images show on the dark preview toolbar.
    QWidget window;
    auto* toolbar = new QWidget(&window);
    toolbar->setObjectName("bottomToolbar");
    toolbar->setAttribute(Qt::WA_StyledBackground, true);
    toolbar->setGeometry(0, 0, 60, 60);
    auto* button = new QPushButton(toolbar);
    button->setObjectName("fullScreenBtn");
    button->move(18, 18);
    window.resize(60, 60);
    window.show();
    const QImage normal = toolbar->grab().toImage();
    button->setProperty("fullscreen", "true");
    button->style()->unpolish(button);
    button->style()->polish(button);
    const QImage exit = toolbar->grab().toImage();
    EXPECT_NE(normal, exit);
    button->setProperty("fullscreen", "false");
    button->style()->unpolish(button);
    button->style()->polish(button);
    EXPECT_EQ(toolbar->grab().toImage(), normal);
}

} // namespace
