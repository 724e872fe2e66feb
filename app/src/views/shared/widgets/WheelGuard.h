#pragma once

#include <QObject>

// Scrolling a panel with the wheel must never change the combo box or spin
// box that happens to pass under the pointer: such a field takes the wheel
// only once the user has given it the focus (click or Tab); otherwise the
// wheel goes on to the scroll area around it.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Installs one guard on the application; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
