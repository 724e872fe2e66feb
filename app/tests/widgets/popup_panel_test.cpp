#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "views/shared/panels/ArrowWidget.h"
#include "views/shared/panels/PopupPanel.h"

#include <QLineEdit>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class TestPopup : public PopupPanel {
public:
    using PopupPanel::PopupPanel;
    void suspend(bool on) { m_autoHideSuspended = on; }
};

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ThemeManager::instance()->applyStyleSheet();
        owner = std::make_unique<QWidget>();
        owner->setGeometry(0, 0, 700, 500);
        auto* layout = new QVBoxLayout(owner.get());
        outside = new QPushButton("outside", owner.get());
        layout->addWidget(outside);
        layout->addStretch();
        owner->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner.get()));
        popup = new TestPopup(owner.get());
        auto* popupLayout = new QVBoxLayout(popup);
        first = new QLineEdit(popup);
        second = new QLineEdit(popup);
        popupLayout->addWidget(first);
        popupLayout->addWidget(second);
        popup->setFixedSize(200, 100);
    }
    std::unique_ptr<QWidget> owner;
    QPushButton* outside = nullptr;
    TestPopup* popup = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* second = nullptr;
};

TEST_F(PopupTest, PlacedCentredAboveTheAnchor)
{
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::NoDropShadowWindowHint));
    EXPECT_EQ(popup->windowType(), Qt::Tool);
    EXPECT_EQ(popup->contentsMargins(), QMargins(6, 6, 6, 6));
    popup->showAt(QPoint(500, 300));
    EXPECT_EQ(popup->pos(), QPoint(400, 200));
    popup->hide();
    popup->setFixedSize(201, 101);
    popup->showAt(QPoint(500, 300));
    EXPECT_EQ(popup->pos(), QPoint(400, 199));
}

TEST_F(PopupTest, OutsidePressHidesAndStillReachesItsTarget)
{
    QSignalSpy clicked(outside, &QPushButton::clicked);
    popup->showAt(QPoint(500, 400));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible()) << "a press inside keeps it open";
    popup->suspend(true);
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible()) << "suspended auto-hide";
    popup->suspend(false);
    QTest::mouseClick(outside, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(clicked.count(), 2) << "the press also reaches the clicked widget";
}

TEST_F(PopupTest, EscapeHidesOtherKeysReachChildren)
{
    popup->showAt(QPoint(500, 400));
    first->setFocus();
    QTest::keyClicks(first, "abc");
    EXPECT_EQ(first->text(), "abc");
    EXPECT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(PopupTest, FocusLossHidesUnlessFocusStaysInside)
{
    popup->showAt(QPoint(500, 400));
    QApplication::setActiveWindow(popup);
    first->setFocus();
    second->setFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(popup, &out);
    QTest::qWait(20);
    EXPECT_TRUE(popup->isVisible()) << "focus moved between the panel's own children";

    QApplication::setActiveWindow(owner.get());
    outside->setFocus();
    QApplication::sendEvent(popup, &out);
    popup->suspend(true);
    QTest::qWait(20);
    EXPECT_TRUE(popup->isVisible()) << "suspended auto-hide";
    popup->suspend(false);
    QApplication::sendEvent(popup, &out);
    QTest::qWait(20);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(PopupTest, PaintsCardInsideTheShadowBand)
{
    popup->showAt(QPoint(500, 400));
    const QImage image = popup->grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 50).rgb(), Theme::bgCard().rgb()) << "card";
    EXPECT_LE(image.pixelColor(0, 50).alpha(), 3) << "only the faintest shadow outline";
    EXPECT_GT(image.pixelColor(5, 50).alpha(), image.pixelColor(1, 50).alpha()) << "darker towards the card";
}

TEST(ArrowWidget, PointerOnEachSide)
{
    ArrowWidget arrow;
    EXPECT_EQ(arrow.size(), QSize(360, 200));
    arrow.setTriangleInfo(20, 10);
    arrow.setStartPos(50);
    struct Case {
        int position;
        QPointF tip;
    };
    // Tips of the pointers, nudged 1 px towards the body so they lie inside.
    const Case cases[] = {{1, {60, 16}}, {2, {354, 60}}, {3, {60, 194}}, {4, {6, 60}}};
    for (const Case& c : cases) {
        arrow.setArrowPos(c.position);
        EXPECT_TRUE(arrow.bubblePath().contains(c.tip)) << c.position;
    }
    for (int none : {0, 5}) {
        arrow.setArrowPos(none);
        for (const Case& c : cases)
            EXPECT_FALSE(arrow.bubblePath().contains(c.tip)) << none;
        EXPECT_TRUE(arrow.bubblePath().contains(QPointF(180, 100)));
    }
    auto* centre = new QWidget;
    arrow.setCenterWidget(centre);
    EXPECT_EQ(centre->width(), 330);
    EXPECT_EQ(centre->height(), 160);
    EXPECT_EQ(arrow.layout()->contentsMargins(), QMargins(15, 25, 15, 15));
}

} // namespace
