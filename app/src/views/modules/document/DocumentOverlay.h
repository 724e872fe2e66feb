#pragma once

#include "views/shared/preview/BaseOverlayWidget.h"

#include <QPointer>

class DocumentViewModel;

// The Document module's overlay: only the capture countdown.
class DocumentOverlay : public BaseOverlayWidget {
    Q_OBJECT
public:
    explicit DocumentOverlay(QWidget* parent = nullptr);

    void bindViewModel(DocumentViewModel* viewModel);
    int countdown() const { return m_countdown; }
    void drawCountdown(QPainter& painter);

public slots:
    void clearDetection();
    void showCountdown(int seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<DocumentViewModel> m_viewModel;
    int m_countdown = 0;
};
