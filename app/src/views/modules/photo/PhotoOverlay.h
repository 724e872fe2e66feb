#pragma once

#include "views/shared/preview/BaseOverlayWidget.h"

class QTimer;

// Rule-of-thirds guide lines, the countdown with a shadow and a short white
// flash when a photograph is taken.
class PhotoOverlay : public BaseOverlayWidget {
    Q_OBJECT
public:
    explicit PhotoOverlay(QWidget* parent = nullptr);

    void setGuideLinesVisible(bool visible);
    bool guideLinesVisible() const { return m_guideLinesVisible; }
    void showCountdown(int seconds);
    int countdown() const { return m_countdown; }
    // Ends the countdown and flashes the picture for 100 ms.
    void showCaptureAnimation();
    bool isFlashing() const { return m_flash; }

    void drawGuideLines(QPainter& painter);
    void drawCountdown(QPainter& painter);
    void drawCaptureFlash(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_guideLinesVisible = false;
    int m_countdown = 0;
    bool m_flash = false;
    QTimer* m_flashTimer = nullptr;
};
