#pragma once

#include "views/shared/panels/ModalPanel.h"

namespace Varnel {
struct UpdateInfo;
}

class QLabel;
class QProgressBar;
class QPushButton;

// The small window in which the user follows an update: installed and offered
// version, one status line with an optional progress bar, "稍后" and an accept
// button that turns into a cancel button while an update runs. It knows
// nothing of the update service; the main window connects the two.
class UpdateDialog : public ModalPanel {
    Q_OBJECT
public:
    explicit UpdateDialog(QWidget* parent = nullptr);

    void setUpdateInfo(const Varnel::UpdateInfo& info);
    void setProgress(qint64 received, qint64 total, bool showSizeDetails);
    void setStatus(const QString& text);
    void setBusyMessage(const QString& text);
    void setStatusText(const QString& text, bool busy);
    void setReadyToApply();
    void resetToChecking();
    void cancelledState();
    // A check or update that failed: the text says why, and nothing is
    // offered to install until a new check finds an update.
    void failedState(const QString& text);
    void setApplyingStage(const QString& stage);
    void showNonModal();

    void onCloseRequested() override;

signals:
    void updateAccepted();
    void cancelRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void onAcceptClicked();
    void logUiStatus(const QString& text);
    void showStatus(const QString& text);
    void setBusyBar();
    void setIdleButtons();
    void writeCurrentVersion();

    QLabel* m_currentVersionLabel = nullptr;
    QLabel* m_newVersionLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_laterButton = nullptr;
    bool m_updating = false;
    QString m_lastLoggedStatus;
};
