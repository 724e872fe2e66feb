#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// A message that stays until the user closes it, with the one action it
// suggests. Used for failures the user has to act on, which a toast would
// take away before they are read.
class NoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit NoticeBar(QWidget* parent);

    // actionText empty: no action button.
    void showNotice(const QString& text, const QString& actionText);

    QLabel* textLabel() const { return m_text; }
    QPushButton* actionButton() const { return m_action; }
    QPushButton* closeButton() const { return m_close; }

signals:
    void actionTriggered();
    void dismissed();

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* m_text = nullptr;
    QPushButton* m_action = nullptr;
    QPushButton* m_close = nullptr;
};
