#include "support/message_capture.h"
#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "services/update/UpdateChecker.h"
#include "views/shared/dialogs/UpdateDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

class Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationVersion("4.1.0");
        dialog = std::make_unique<UpdateDialog>();
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text() == u("立即更新"))
                accept = b;
            else if (b->text() == u("稍后"))
                later = b;
        }
        bar = dialog->findChild<QProgressBar*>();
        ASSERT_TRUE(accept && later && bar);
    }
    void TearDown() override { QCoreApplication::setApplicationVersion("2.0.0"); }

    QStringList labels() const
    {
        QStringList out;
        for (QLabel* l : dialog->contentWidget()->findChildren<QLabel*>())
            if (!l->isHidden())
                out << l->text();
        return out;
    }
    QString status() const
    {
        const QStringList l = labels();
        return l.isEmpty() ? QString() : l.last();
    }
    static Varnel::UpdateInfo offer()
    {
        Varnel::UpdateInfo info;
        info.latest_version = "4.2.0";
        return info;
    }

    std::unique_ptr<UpdateDialog> dialog;
    QPushButton* accept = nullptr;
    QPushButton* later = nullptr;
    QProgressBar* bar = nullptr;
};

TEST_F(Dialog, StartsCheckingWithTheInstalledVersion)
{
    EXPECT_EQ(labels(), (QStringList{u("当前版本: v4.1.0"), u("正在检查更新...")}));
    EXPECT_FALSE(accept->isEnabled());
    EXPECT_TRUE(later->isEnabled());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(dialog->size(), QSize(420, 220));
}

TEST_F(Dialog, ProgressTexts)
{
    struct Case {
        qint64 received;
        qint64 total;
        bool details;
        const char* text;
        int value; // -1: busy
    };
    const Case cases[] = {
        {100, 10485759, true, "正在下载... 0%", 0},
        {5242880, 10485759, true, "正在下载... 50%", 50},
        {5242880, 10485760, true, "5.0 / 10.0 MB (50%)", 50},
        {0, 10485760, true, "正在下载... (10.0 MB)", 0},
        {5242880, 10485760, false, "正在下载... 50%", 50},
        {0, 1000, false, "正在下载...", 0},
        {2000, 1000, false, "正在下载... 100%", 100},
        {-5, 1000, false, "正在下载...", 0},
        {-5, 20000000, true, "正在下载... (19.1 MB)", 0},
        {10, 0, false, "正在下载...", -1},
        {10, -1, true, "正在下载...", -1},
    };
    for (const Case& c : cases) {
        dialog->setProgress(c.received, c.total, c.details);
        EXPECT_EQ(status(), u(c.text)) << c.received << "/" << c.total;
        EXPECT_FALSE(bar->isHidden());
        if (c.value < 0) {
            EXPECT_EQ(bar->maximum(), 0) << "busy";
        } else {
            EXPECT_EQ(bar->maximum(), 100);
            EXPECT_EQ(bar->value(), c.value) << c.received << "/" << c.total;
        }
    }
}

TEST_F(Dialog, AcceptCancelAndTheStatesOfAnUpdate)
{
    QSignalSpy accepted(dialog.get(), &UpdateDialog::updateAccepted);
    QSignalSpy cancel(dialog.get(), &UpdateDialog::cancelRequested);
    dialog->setUpdateInfo(offer());
    EXPECT_EQ(labels(), (QStringList{u("当前版本: v4.1.0"), u("发现新版本: v4.2.0"), u("可以更新到新版本")}));
    ASSERT_TRUE(accept->isEnabled());

    accept->click();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(accept->text(), u("取消更新"));
    EXPECT_FALSE(later->isEnabled());
    accept->click();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(cancel.size(), 1);
    EXPECT_EQ(accept->text(), u("取消更新")) << "until the main window says so";

    dialog->setBusyMessage(u("正在准备更新..."));
    EXPECT_EQ(bar->maximum(), 0);
    dialog->setApplyingStage("rebuilding");
    EXPECT_EQ(status(), u("正在准备更新..."));
    EXPECT_EQ(accept->text(), u("更新中..."));
    EXPECT_FALSE(accept->isEnabled());
    dialog->setApplyingStage("launching");
    EXPECT_EQ(status(), u("正在应用更新..."));

    dialog->setReadyToApply();
    EXPECT_EQ(status(), u("更新已就绪，请重启应用"));
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(accept->text(), u("立即更新"));
    EXPECT_TRUE(accept->isEnabled() && later->isEnabled());

    accept->click();
    dialog->setStatus(u("更新失败: %1").arg("boom"));
    dialog->cancelledState();
    EXPECT_EQ(status(), u("已取消更新"));
    EXPECT_EQ(accept->text(), u("立即更新"));
    accept->click();
    EXPECT_EQ(accepted.size(), 3) << "after a cancel the button accepts again";

    dialog->resetToChecking();
    EXPECT_EQ(labels(), (QStringList{u("当前版本: v4.1.0"), u("正在检查更新...")}));
    EXPECT_FALSE(accept->isEnabled());
}

TEST_F(Dialog, LogsEachStatusOnceAndKeepsCancelAcrossALanguageChange)
{
    testsupport::MessageCapture capture;
    dialog->setStatus("same");
    dialog->setStatus("same");
    dialog->setBusyMessage("same");
    dialog->setStatus("other");
    int same = 0, other = 0;
    for (const QString& line : capture.texts()) {
        same += line == "[UpdateDialog] same";
        other += line == "[UpdateDialog] other";
    }
    EXPECT_EQ(same, 1);
    EXPECT_EQ(other, 1);

    dialog->setUpdateInfo(offer());
    accept->click();
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(dialog.get(), &change);
    EXPECT_EQ(accept->text(), u("取消更新"));
    dialog->setApplyingStage("verifying");
    QCoreApplication::sendEvent(dialog.get(), &change);
    EXPECT_EQ(accept->text(), u("更新中..."));
    dialog->cancelledState();
    QCoreApplication::sendEvent(dialog.get(), &change);
    EXPECT_EQ(accept->text(), u("立即更新"));
}

TEST_F(Dialog, LaterHidesWithoutStoppingAndShowingKeepsTheState)
{
    QWidget window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    UpdateDialog d(&window);
    QSignalSpy cancel(&d, &UpdateDialog::cancelRequested);
    d.setUpdateInfo(offer());
    d.showNonModal();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    const QPoint centre = window.mapToGlobal(window.rect().center());
    EXPECT_LE((d.geometry().center() - centre).manhattanLength(), 2);
    QPushButton* laterButton = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == u("稍后"))
            laterButton = b;
    ASSERT_TRUE(laterButton);
    laterButton->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(cancel.isEmpty());
    d.showNonModal();
    EXPECT_TRUE(d.isVisible());
    d.hide();
}

} // namespace
