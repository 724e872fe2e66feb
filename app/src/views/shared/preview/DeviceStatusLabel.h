#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>

// The message in the middle of the preview area when there is no picture,
// with an optional action button below it. Both stay centred over the parent
// and mouse events pass through the label to the preview.
class DeviceStatusLabel : public QLabel {
public:
    explicit DeviceStatusLabel(QWidget* parent);
    ~DeviceStatusLabel() override;

    void setText(const QString& text);
    void setAction(const QString& text, bool enabled);
    void updatePlacement();
    QPushButton* actionButton() const { return m_actionButton.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_inPlacement = false;
    QPointer<QPushButton> m_actionButton;
};
