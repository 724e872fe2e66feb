#pragma once

#include <QRect>

class QApplication;
class QWidget;

// Keeps every top-level window inside the usable area of its screen; a
// window whose content cannot fit is wrapped once in a scroll area.
class DisplayScaling {
public:
    // Before the application object exists: fractional scale factors as they are.
    static void initialize();
    static void install(QApplication& app);

    static QRect availableGeometry(const QWidget* widget);
    static void fitWindow(QWidget* widget, const QRect& area);
    static QRect boundedGeometry(const QRect& geometry, const QRect& bounds);
};
