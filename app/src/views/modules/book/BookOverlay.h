#pragma once

#include "services/book/BookScanService.h"
#include "views/shared/preview/AutoCropOverlay.h"
#include "views/shared/preview/BaseOverlayWidget.h"

#include <QPainterPath>
#include <QPointer>
#include <QSize>

class BookViewModel;

// The Book module's layer over the live preview: dims everything outside the
// pages the live detection found, shows the timed-capture countdown, gives
// the main window the page region for the processing sweep, and carries out
// the page-range review the view model asks for.
class BookOverlay : public BaseOverlayWidget {
    Q_OBJECT
public:
    explicit BookOverlay(QWidget* parent = nullptr);
    ~BookOverlay() override;

    void bindViewModel(BookViewModel* vm);
    void clearDetectedGeometry();
    void updateDetectedGeometry();
    QPainterPath scanRegion() const;

    // Read-outs for the window and the tests.
    const AutoCropOverlay& contourPainter() const { return contours; }
    QSize contourImageSize() const { return contourSize; }
    int countdownSeconds() const { return countdown; }
    bool isReviewOpen() const { return reviewOpen; }

    // The contour of one page slot: its four edge curves, else its outline,
    // else its corners.
    static QPolygonF pageContour(const QList<QPolygonF>& boundaries, const QPolygonF& outline, const QPolygonF& quad);

public slots:
    void showCountdown(int seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void review(QImage photo, BookScanService::PageSplitResult geometry);
    bool showsDetection() const;

    QPointer<BookViewModel> model;
    BookScanService::PageSplitResult detected;
    AutoCropOverlay contours;
    QSize contourSize{-1, -1};
    int countdown = 0;
    bool reviewOpen = false;
};
