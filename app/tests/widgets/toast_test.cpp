#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "views/shared/panels/ToastWidget.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ToastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeManager::instance()->applyStyleSheet();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 50, 600, 500);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    std::unique_ptr<QWidget> window;
};

QLabel* iconOf(ToastWidget* toast) { return toast->findChild<QLabel*>("toastIcon"); }

TEST_F(ToastTest, NullParentCreatesNothing)
{
    const int before = QApplication::allWidgets().size();
    ToastWidget::show(nullptr, "x", ToastWidget::Info, 2000);
    EXPECT_EQ(QApplication::allWidgets().size(), before);
}

TEST_F(ToastTest, LevelsAndMinimumWidth)
{
    struct Case {
        int level;
        const char* name;
        QString glyph;
    };
    const Case cases[] = {{0, "info", QString::fromUtf8("ℹ")},    {1, "success", QString::fromUtf8("✓")},
                          {2, "warning", QString::fromUtf8("⚠")}, {3, "error", QString::fromUtf8("✗")},
                          {7, "info", QString::fromUtf8("ℹ")},    {-1, "info", QString::fromUtf8("ℹ")}};
    for (const Case& c : cases) {
        ToastWidget::show(window.get(), "ok", static_cast<ToastWidget::Level>(c.level), 10000);
        ToastWidget* toast = ToastWidget::toastsOf(window.get()).last();
        EXPECT_EQ(toast->property("level").toString(), c.name) << c.level;
        EXPECT_EQ(iconOf(toast)->property("level").toString(), c.name);
        EXPECT_EQ(iconOf(toast)->text(), c.glyph);
        EXPECT_GE(toast->width(), 200) << "a short text still gives a wide card";
        EXPECT_TRUE(toast->windowFlags().testFlag(Qt::ToolTip));
    }
}

TEST_F(ToastTest, StackSlideFadeAndCloseUp)
{
    ToastWidget::show(window.get(), "first", ToastWidget::Info, 900);
    ToastWidget* first = ToastWidget::toastsOf(window.get()).value(0);
    ASSERT_TRUE(first);
    const int centreX = (2 * 100 + 600 - 1) / 2;
    EXPECT_EQ(first->pos(), QPoint(centreX - first->width() / 2, 50 + 360 - 30)) << "starts 30 px above its place";

    ToastWidget::show(window.get(), "a considerably longer second notice", ToastWidget::Success, 5000);
    ToastWidget::show(window.get(), "third", ToastWidget::Error, 5000);
    const QList<ToastWidget*> toasts = ToastWidget::toastsOf(window.get());
    ASSERT_EQ(toasts.size(), 3);
    QPointer<ToastWidget> second = toasts[1];
    QPointer<ToastWidget> third = toasts[2];
    const int h1 = first->height();
    const int h2 = second->height();
    const QPoint places[] = {QPoint(centreX - first->width() / 2, 50 + 360),
                             QPoint(centreX - second->width() / 2, 50 + 360 + h1 + 8),
                             QPoint(centreX - third->width() / 2, 50 + 360 + h1 + 8 + h2 + 8)};
    // The slide-in lasts 200 ms; allow a loaded machine some slack.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return third->pos() == places[2]; }, 2000));
    EXPECT_EQ(first->pos(), places[0]);
    EXPECT_EQ(second->pos(), places[1]);

    QPointer<ToastWidget> firstGuard = first;
    EXPECT_TRUE(firstGuard) << "shown for 900 ms, then a 300 ms fade";
    EXPECT_TRUE(QTest::qWaitFor([&]() { return firstGuard.isNull(); }, 4000));
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->pos().y(), 50 + 360) << "the rest move up at once";
    EXPECT_EQ(third->pos().y(), 50 + 360 + h2 + 8);
    EXPECT_EQ(ToastWidget::toastsOf(window.get()).size(), 2);

    window.reset();
    EXPECT_TRUE(second.isNull() && third.isNull()) << "toasts die with their window";
}

} // namespace
