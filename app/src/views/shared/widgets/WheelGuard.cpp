#include "views/shared/widgets/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace {

QWidget* guardedField(QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget))
        return widget;
    // The line edit inside an editable combo or a spin box passes the wheel up.
    QWidget* parent = widget->parentWidget();
    if (parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent)))
        return parent;
    return nullptr;
}

} // namespace

void WheelGuard::install()
{
    auto* app = qApp;
    if (!app || app->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WheelGuard(app));
    // Fields polished before the guard existed get the same focus policy.
    for (QWidget* widget : QApplication::allWidgets())
        if (guardedField(widget) == widget && widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel)
        return false;
    QWidget* field = guardedField(watched);
    if (!field)
        return false;
    if (type == QEvent::Polish) {
        // Qt's wheel focus would hand the field the focus by the very wheel
        // turn that should pass it by.
        if (field == watched && field->focusPolicy() == Qt::WheelFocus)
            field->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (field->hasFocus() || (field->focusProxy() && field->focusProxy()->hasFocus()))
        return false;
    // Unaccepted, the event travels on to the parents (the scroll area).
    event->ignore();
    return true;
}
