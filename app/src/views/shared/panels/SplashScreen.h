#pragma once

#include "views/shared/panels/FramelessPanel.h"

class QPropertyAnimation;
class QScreen;

// The cover picture shown while the services start; fades out while the
// main window fades in.
class SplashScreen : public FramelessPanel {
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
public:
    explicit SplashScreen(QWidget* parent = nullptr);

    void finish(QWidget* mainWindow);

    double opacity() const { return windowOpacity(); }
    void setOpacity(double value) { setWindowOpacity(value); }

    // The splash size for a picture within a screen area (the area shrunk
    // by 8 pixels, or 1280 x 720 without a screen).
    static QSize fittedSize(const QSize& picture, const QRect& area);
    static QRect screenArea(const QScreen* screen);

    QPropertyAnimation* fadeInAnimation() const { return m_fadeIn; }
    QPropertyAnimation* fadeOutAnimation() const { return m_fadeOut; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPropertyAnimation* m_fadeIn = nullptr;
    QPropertyAnimation* m_fadeOut = nullptr;
};
