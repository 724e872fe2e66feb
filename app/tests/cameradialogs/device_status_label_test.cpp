/*
 * Checks where DeviceStatusLabel puts itself and its action button inside a parent widget, and how
 * the two stay in step. The label's margins follow the parent's width, and the pair is centred
 * vertically as one block. The button is a sibling of the label, not its child, so Qt neither
 * hides nor deletes it along with the label; the last two tests hold the label to doing both
 * itself.
 */
#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "views/shared/preview/DeviceStatusLabel.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A parent with a preview that fills it and the label on top. The label is created after the
// preview and so stacks above it; both belong to parent and are deleted with it.
struct Host {
    QWidget parent;
    QWidget* preview = nullptr;
    DeviceStatusLabel* label = nullptr;
    explicit Host(QSize size)
    {
        parent.resize(size);
        preview = new QWidget(&parent);
        preview->setGeometry(0, 0, size.width(), size.height());
        label = new DeviceStatusLabel(&parent);
        label->setText(QStringLiteral("未检测到摄像头"));
    }
};

TEST(DeviceStatusLabelTest, SideMarginsFollowTheParentWidth)
{
    struct Case {
        int parentWidth;
        int x;
        int width;
    };
    // The side margin is a tenth of the width, cut to a whole number and at most 20. For 199 that
    // is 19, which leaves 199 - 38 = 161; for 800 it is capped at 20, which leaves 760. A parent
    // of width 0 still gives a label 1 wide.
    const Case cases[] = {{150, 15, 120}, {199, 19, 161}, {200, 20, 160}, {800, 20, 760}, {0, 0, 1}};
    for (const Case& c : cases) {
        Host host(QSize(c.parentWidth, 300));
        host.label->updatePlacement();
        EXPECT_EQ(host.label->x(), c.x) << c.parentWidth;
        EXPECT_EQ(host.label->width(), c.width) << c.parentWidth;
        EXPECT_GE(host.label->height(), 1) << c.parentWidth;
    }
}

TEST(DeviceStatusLabelTest, PlacementFollowsParentResizes)
{
    ThemeManager::instance()->applyStyleSheet();
    Host host(QSize(400, 300));
    host.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.parent));
    host.label->show();
    // updatePlacement() isn't called here: the label must notice the parent's new size by itself.
    host.parent.resize(150, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.label->geometry().x(), 15);
    EXPECT_EQ(host.label->width(), 120);
    // The block stays vertically centred.
    EXPECT_NEAR(host.label->y() + host.label->height() / 2.0, 100.0, 1.0);
}

TEST(DeviceStatusLabelTest, ActionButtonRaisesTheLabelByHalfTheButtonBlock)
{
    ThemeManager::instance()->applyStyleSheet();
    Host host(QSize(600, 400));
    host.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.parent));
    host.label->show();
    host.label->updatePlacement();
    const int yWithout = host.label->y();
    const int h = host.label->height();

    host.label->setAction(QStringLiteral("允许访问摄像头"), true);
    QPushButton* button = host.label->actionButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    // The block is the button's height plus a gap of 12. With a label 40 high and a block of 44,
    // the label moves from (400 - 40) / 2 = 180 to (400 - 84) / 2 = 158, which is half the block.
    const int block = button->sizeHint().height() + 12;
    EXPECT_EQ(host.label->y(), (400 - h - block) / 2);
    EXPECT_NEAR(yWithout - host.label->y(), block / 2.0, 1.0);
    EXPECT_EQ(button->y(), host.label->y() + h + 12);
    EXPECT_EQ(button->x(), (600 - button->width()) / 2);
    EXPECT_LE(button->width(), host.label->width());

    // Clicks on the label reach the preview below; the button takes its own.
    const QPoint onLabel = host.label->geometry().center();
    // childAt() passes over widgets that are transparent for mouse events, so finding the preview
    // shows that the label lets clicks through.
    EXPECT_EQ(host.parent.childAt(onLabel), host.preview);
    EXPECT_EQ(host.parent.childAt(button->geometry().center()), button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks]() { ++clicks; });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(DeviceStatusLabelTest, ButtonFollowsTheLabelAndEveryTextClearsTheAction)
{
    Host host(QSize(600, 400));
    host.parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.parent));
    QPushButton* button = host.label->actionButton();

    host.label->hide();
    // An action set while the label is hidden must not bring the button up, but its enabled state
    // is taken over at once.
    host.label->setAction(QStringLiteral("打开系统设置"), false);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->isEnabled());
    host.label->show();
    EXPECT_TRUE(button->isVisible());
    host.label->hide();
    EXPECT_FALSE(button->isVisible());
    host.label->show();

    host.label->setText(QStringLiteral("摄像头已断开"));
    // A new text drops the old action completely, including its disabled state, so the next action
    // doesn't inherit it.
    EXPECT_TRUE(button->text().isEmpty());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->isVisible());

    host.label->setAction(QStringLiteral("允许"), true);
    EXPECT_TRUE(button->isVisible());
    host.label->setAction(QString(), true);
    EXPECT_FALSE(button->isVisible());
}

TEST(DeviceStatusLabelTest, TheLabelDeletesItsButton)
{
    QWidget parent;
    QPointer<QPushButton> button;
    {
        // The label goes out of scope while parent lives on. The button's parent therefore can't
        // be what deletes it, and the QPointer turns null only if the label does.
        DeviceStatusLabel label(&parent);
        button = label.actionButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->parentWidget(), &parent);
    }
    EXPECT_TRUE(button.isNull());
}

} // namespace
