#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// One step of the guide tour: an explanation with "next" and "skip".
class GuideDialog : public QWidget {
    Q_OBJECT
public:
    explicit GuideDialog(QWidget* parent = nullptr);

    void setMessage(const QString& message);

    QLabel* messageLabel() const { return m_messageLabel; }
    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* skipButton() const { return m_skipButton; }

signals:
    void nextGuide();
    void exitGuide();

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_skipButton = nullptr;
};
