/*
 * Takes one UpdateDialog through seven states in the light and then the dark theme, checks that
 * its texts fit, saves a picture of each state and compares the card's mean lightness with a limit
 * for the theme. The states come from a table of names and functions, and the dialog is reused
 * down the table, so a state starts from whatever the one before it left behind. The theme is set
 * before the window and dialog are built.
 */
#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "services/update/UpdateChecker.h"
#include "views/shared/dialogs/UpdateDialog.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace {

struct State {
    const char* name;
    std::function<void(UpdateDialog&)> apply;
};

// The order matters because one dialog walks through the list: "ready", for example, is applied to
// a dialog that has just been "preparing".
QList<State> states()
{
    // The lambdas copy info, so they stay valid after this function returns. 4.2.0 is above the
    // 4.1.0 that the test sets as the application version.
    Varnel::UpdateInfo info;
    info.latest_version = "4.2.0";
    return {
        {"checking", [](UpdateDialog& d) { d.resetToChecking(); }},
        {"offered", [info](UpdateDialog& d) { d.setUpdateInfo(info); }},
        {"downloading",
         [info](UpdateDialog& d) {
             d.setUpdateInfo(info);
             // Presses the button that comes last in the dialog's child order. Adding or
             // reordering buttons there changes what this clicks, and last() needs at least one
             // button.
             d.findChildren<QPushButton*>().last()->click();
             d.setProgress(44040192, 125829120, true);
         }},
        {"preparing",
         [info](UpdateDialog& d) {
             d.setUpdateInfo(info);
             d.findChildren<QPushButton*>().last()->click();
             d.setApplyingStage("rebuilding");
         }},
        {"ready", [](UpdateDialog& d) { d.setReadyToApply(); }},
        {"applying", [](UpdateDialog& d) { d.setApplyingStage("launching"); }},
        {"cancelled", [](UpdateDialog& d) { d.cancelledState(); }},
    };
}

double meanLightness(const QImage& image, const QRect& area)
{
    double sum = 0;
    int n = 0;
    // bottom() and right() are the last pixels inside the rectangle, hence <=. A step of 2 both
    // ways reads about a quarter of the pixels: a 10 by 10 area gives 25 samples.
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            sum += QColor(image.pixel(x, y)).lightness();
            ++n;
        }
    // An empty area yields 0 instead of a division by zero.
    return n ? sum / n : 0;
}

TEST(UpdateDialogScreens, EveryStateLightAndDark)
{
    const QString folder = QString(LEAFWRIGHT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    QCoreApplication::setApplicationVersion("4.1.0");
    const bool onScreen = QGuiApplication::platformName() == "xcb";

    for (ThemeManager::Mode mode : {ThemeManager::Light, ThemeManager::Dark}) {
        ThemeManager::instance()->setMode(mode);
        ThemeManager::instance()->applyStyleSheet();
        QWidget window;
        window.setObjectName("previewWidget");
        window.setAttribute(Qt::WA_StyledBackground, true);
        window.setGeometry(40, 40, 640, 420);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Declared after its parent window, so it is destroyed first and leaves the parent's child
        // list. In the opposite order the window would delete a stack object.
        UpdateDialog dialog(&window);
        for (const State& s : states()) {
            s.apply(dialog);
            dialog.showNonModal();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            QTest::qWait(onScreen ? 150 : 20);

            // Nothing in the fixed-size window may be cut off.
            const QWidget* content = dialog.contentWidget();
            for (QLabel* label : content->findChildren<QLabel*>()) {
                // isHidden() is true for a label hidden itself, not for one whose parent is
                // hidden. The buttons below use isVisible(), which also needs shown parents.
                if (label->isHidden())
                    continue;
                EXPECT_GE(label->height(), label->sizeHint().height()) << s.name << ": " << label->text().toStdString();
                EXPECT_LE(label->geometry().bottom(), content->height()) << s.name;
                EXPECT_GE(label->width(), label->sizeHint().width()) << s.name << ": " << label->text().toStdString();
            }
            for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
                if (b->isVisible() && !b->text().isEmpty()) {
                    EXPECT_GE(b->width(), b->sizeHint().width()) << s.name << ": " << b->text().toStdString();
                }
            }

            // The widget renders itself: a grab of the shared X screen would
            // also catch windows of tests running beside this one.
            const QImage shot = dialog.grab().toImage();
            // The container's rectangle in dialog coordinates, which are those of the grab.
            const QRect card(dialog.container()->mapTo(&dialog, QPoint(0, 0)), dialog.container()->size());
            const QString name = QString("update_dialog_%1_%2.png").arg(s.name, mode == ThemeManager::Dark ? "dark" : "light");
            ASSERT_TRUE(shot.save(folder + "/" + name));
            // Leaves out a 4 pixel rim, so the card's edge does not weigh on the mean.
            const double light = meanLightness(shot, card.adjusted(4, 4, -4, -4));
            if (mode == ThemeManager::Light)
                EXPECT_GT(light, 170) << s.name;
            else
                EXPECT_LT(light, 110) << s.name;
            dialog.hide();
        }
    }
    // Mode and version are process-wide and would carry over into tests run later in the same
    // process.
    ThemeManager::instance()->setMode(ThemeManager::Light);
    QCoreApplication::setApplicationVersion("2.0.0");
}

} // namespace

int main(int argc, char** argv)
{
    // Under xvfb-run the real X server is used, whatever the test run's
    // default platform.
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
