#include "views/shared/panels/FramelessPanel.h"

FramelessPanel::FramelessPanel(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
}
