#pragma once

#include <QLabel>

// One line of text too long for its place, such as a folder path: cut in the
// middle so that both its start and its end (the folder that matters) stay
// visible; the whole text is the tool tip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

public slots:
    void setFullText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_full;
};
