#pragma once

#include <QWidget>

// Base of every borderless top-level panel: the given window type plus a
// frameless window without the system's drop shadow.
class FramelessPanel : public QWidget {
    Q_OBJECT
public:
    FramelessPanel(QWidget* parent, Qt::WindowFlags flags);
};
