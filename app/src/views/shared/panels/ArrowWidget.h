#pragma once

#include <QWidget>

// A rounded card with a triangular pointer on one side, hosting one widget;
// the guide tour points it at the area it explains.
class ArrowWidget : public QWidget {
    Q_OBJECT
public:
    explicit ArrowWidget(QWidget* parent = nullptr);

    void setCenterWidget(QWidget* widget);
    void setArrowPos(int position); // 1 top, 2 right, 3 bottom, 4 left
    void setStartPos(int start);
    void setTriangleInfo(int width, int height);

    int arrowPos() const { return m_arrowPos; }
    int startPos() const { return m_startPos; }
    // The outline that paintEvent fills (exposed for the guide tour's tests).
    QPainterPath bubblePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_startPos = 50;
    int m_triangleWidth = 20;
    int m_triangleHeight = 10;
    int m_arrowPos = 1;
};
