#pragma once

#include "services/capture/BarcodeService.h"
#include "views/shared/preview/BaseOverlayWidget.h"

#include <QList>
#include <QPointer>

class BarcodeViewModel;

// Boxes and format labels of the last recognised codes, and the countdown.
class BarcodeOverlay : public BaseOverlayWidget {
    Q_OBJECT
public:
    explicit BarcodeOverlay(QWidget* parent = nullptr);

    void bindViewModel(BarcodeViewModel* viewModel);
    void setBarcodeResults(const QList<BarcodeResult>& results);
    void clearResults();
    const QList<BarcodeResult>& results() const { return m_results; }
    int countdown() const { return m_countdown; }

    void drawBarcodeResults(QPainter& painter);
    void drawCountdown(QPainter& painter);

public slots:
    void showCountdown(int seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<BarcodeViewModel> m_viewModel;
    QList<BarcodeResult> m_results;
    int m_countdown = 0;
};
