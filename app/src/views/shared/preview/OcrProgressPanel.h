#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

// Shown over the preview while text recognition runs: which page it is on,
// and a way to stop it. Recognition can take minutes on a slow machine.
class OcrProgressPanel : public QFrame {
    Q_OBJECT
public:
    explicit OcrProgressPanel(QWidget* parent);

    // done of total pages recognised; shows the panel.
    void setProgress(int done, int total);
    // The job ended; hides the panel.
    void finish();

    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* textLabel() const { return m_text; }

signals:
    void cancelRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_done = 0;
    int m_total = 0;
    bool m_cancelling = false;
};
