#include "views/shared/dialogs/UpdateDialog.h"

#include "services/update/UpdateChecker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qint64 kSizeDetailsFrom = 10485760; // 10 MiB
constexpr double kMiB = 1048576.0;

QString megabytes(qint64 bytes) { return QString::number(bytes / kMiB, 'f', 1); }

} // namespace

UpdateDialog::UpdateDialog(QWidget* parent)
    : ModalPanel(parent)
{
    setTitle(tr("软件更新"));
    setFixedSize(420, 220);

    auto* layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(24, 16, 24, 0);
    layout->setSpacing(8);

    m_currentVersionLabel = new QLabel(contentWidget());
    m_currentVersionLabel->setObjectName(QStringLiteral("modalFieldLabel"));
    writeCurrentVersion();
    layout->addWidget(m_currentVersionLabel);

    m_newVersionLabel = new QLabel(contentWidget());
    m_newVersionLabel->setObjectName(QStringLiteral("modalFieldLabel"));
    m_newVersionLabel->hide();
    layout->addWidget(m_newVersionLabel);

    layout->addSpacing(4);

    m_statusLabel = new QLabel(tr("正在检查更新..."), contentWidget());
    m_statusLabel->setObjectName(QStringLiteral("modalFieldLabel"));
    layout->addWidget(m_statusLabel);

    m_progressBar = new QProgressBar(contentWidget());
    m_progressBar->setRange(0, 100);
    m_progressBar->setFixedHeight(6);
    // The application's bar rule is 8 pixels high; this one is slimmer, and
    // the fixed-size window has no room to spare.
    m_progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar { min-height: 6px; max-height: 6px; border-radius: 3px; }"
        " QProgressBar::chunk { border-radius: 3px; }"));
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    layout->addWidget(m_progressBar);
    layout->addStretch();

    m_laterButton = addFooterButton(tr("稍后"), false);
    addFooterStretch();
    m_acceptButton = addFooterButton(tr("立即更新"), true);
    m_acceptButton->setEnabled(false);
    connect(m_laterButton, &QPushButton::clicked, this, [this]() { onCloseRequested(); });
    connect(m_acceptButton, &QPushButton::clicked, this, &UpdateDialog::onAcceptClicked);

    logUiStatus(m_statusLabel->text());
}

void UpdateDialog::writeCurrentVersion()
{
    m_currentVersionLabel->setText(tr("当前版本: v%1").arg(QCoreApplication::applicationVersion()));
}

void UpdateDialog::logUiStatus(const QString& text)
{
    if (text == m_lastLoggedStatus)
        return;
    m_lastLoggedStatus = text;
    qInfo().noquote() << "[UpdateDialog]" << text;
}

void UpdateDialog::showStatus(const QString& text)
{
    m_statusLabel->setText(text);
    logUiStatus(text);
}

void UpdateDialog::setBusyBar()
{
    // Through 0..1 first, so the style restarts its running indicator.
    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);
    m_progressBar->setRange(0, 0);
    m_progressBar->show();
}

void UpdateDialog::setIdleButtons()
{
    m_updating = false;
    m_acceptButton->setText(tr("立即更新"));
    m_acceptButton->setEnabled(true);
    m_acceptButton->show();
    m_laterButton->setEnabled(true);
}

void UpdateDialog::onAcceptClicked()
{
    if (m_updating) {
        emit cancelRequested();
        return;
    }
    m_updating = true;
    m_acceptButton->setText(tr("取消更新"));
    m_laterButton->setEnabled(false);
    emit updateAccepted();
}

void UpdateDialog::onCloseRequested() { reject(); }

void UpdateDialog::setUpdateInfo(const Varnel::UpdateInfo& info)
{
    m_newVersionLabel->setText(tr("发现新版本: v%1").arg(info.latest_version));
    m_newVersionLabel->show();
    showStatus(tr("可以更新到新版本"));
    m_progressBar->hide();
    setIdleButtons();
}

void UpdateDialog::setProgress(qint64 received, qint64 total, bool showSizeDetails)
{
    m_progressBar->show();
    if (total <= 0) {
        setBusyBar();
        showStatus(tr("正在下载..."));
        return;
    }
    const int percent = static_cast<int>(std::clamp<qint64>(received * 100 / total, 0, 100));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(percent);
    QString text;
    if (total >= kSizeDetailsFrom && showSizeDetails) {
        if (received <= 0)
            text = tr("正在下载... (%1 MB)").arg(megabytes(total));
        else
            text = QStringLiteral("%1 / %2 MB (%3%)").arg(megabytes(received), megabytes(total)).arg(percent);
    } else {
        text = received <= 0 ? tr("正在下载...") : tr("正在下载... %1%").arg(percent);
    }
    showStatus(text);
}

void UpdateDialog::setStatus(const QString& text)
{
    showStatus(text);
    m_progressBar->hide();
}

void UpdateDialog::setBusyMessage(const QString& text)
{
    showStatus(text);
    setBusyBar();
}

void UpdateDialog::setStatusText(const QString& text, bool busy)
{
    if (busy)
        setBusyMessage(text);
    else
        setStatus(text);
}

void UpdateDialog::setReadyToApply()
{
    showStatus(tr("更新已就绪，请重启应用"));
    m_progressBar->hide();
    setIdleButtons();
}

void UpdateDialog::resetToChecking()
{
    m_newVersionLabel->hide();
    showStatus(tr("正在检查更新..."));
    m_progressBar->hide();
    m_acceptButton->setEnabled(false);
    m_acceptButton->setText(tr("立即更新"));
    m_acceptButton->show();
    m_laterButton->setEnabled(true);
    m_updating = false;
    writeCurrentVersion();
}

void UpdateDialog::cancelledState()
{
    showStatus(tr("已取消更新"));
    m_progressBar->hide();
    setIdleButtons();
}

void UpdateDialog::failedState(const QString& text)
{
    showStatus(text);
    m_progressBar->hide();
    m_updating = false;
    m_acceptButton->setText(tr("立即更新"));
    m_acceptButton->setEnabled(false);
    m_acceptButton->hide();
    m_laterButton->setEnabled(true);
}

void UpdateDialog::setApplyingStage(const QString& stage)
{
    // An update runs: a language change must not relabel the button.
    m_updating = true;
    m_acceptButton->setEnabled(false);
    m_acceptButton->setText(tr("更新中..."));
    m_acceptButton->show();
    m_laterButton->setEnabled(false);
    showStatus(stage == QLatin1String("launching") ? tr("正在应用更新...") : tr("正在准备更新..."));
    setBusyBar();
}

void UpdateDialog::showNonModal()
{
    setWindowModality(Qt::ApplicationModal);
    if (QWidget* parent = parentWidget()) {
        const QPoint centre = parent->mapToGlobal(parent->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = screen->availableGeometry().center();
        move(centre - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void UpdateDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        setTitle(tr("软件更新"));
        m_laterButton->setText(tr("稍后"));
        writeCurrentVersion();
        if (!m_updating)
            m_acceptButton->setText(tr("立即更新"));
    }
    ModalPanel::changeEvent(event);
}
