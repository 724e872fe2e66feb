#include "views/modules/book/BookOverlay.h"

#include "viewmodels/modules/BookViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/modules/book/BookGeometryDialog.h"
#include "views/shared/preview/SharedPreviewWidget.h"

#include <QFontMetrics>
#include <QPainter>

BookOverlay::BookOverlay(QWidget* parent) : BaseOverlayWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (SharedCameraViewModel* camera = SharedCameraViewModel::instance())
        connect(camera, &SharedCameraViewModel::previewStateChanged, this, [this, camera] {
            if (camera->isPreviewRunning())
                update();
            else
                clearDetectedGeometry();
        });
}

BookOverlay::~BookOverlay() = default;

void BookOverlay::bindViewModel(BookViewModel* vm)
{
    if (model)
        disconnect(model, nullptr, this, nullptr);
    clearDetectedGeometry();
    model = vm;
    if (!vm)
        return;
    connect(vm, &BookViewModel::pageModeChanged, this, &BookOverlay::updateDetectedGeometry);
    connect(vm, &BookViewModel::singlePageSelectionChanged, this, &BookOverlay::updateDetectedGeometry);
    connect(vm, &BookViewModel::countdownTick, this, &BookOverlay::showCountdown);
    connect(vm, &BookViewModel::pageGeometryChanged, this,
            [this](const BookScanService::PageSplitResult& geometry) {
                detected = geometry;
                updateDetectedGeometry();
            });
    connect(vm, &BookViewModel::geometryReviewRequested, this, &BookOverlay::review);
}

void BookOverlay::clearDetectedGeometry()
{
    detected = BookScanService::PageSplitResult();
    contours.setContours({}, QSize(-1, -1), false);
    contourSize = QSize(-1, -1);
    countdown = 0;
    update();
}

QPolygonF BookOverlay::pageContour(const QList<QPolygonF>& boundaries, const QPolygonF& outline,
                                   const QPolygonF& quad)
{
    bool curves = boundaries.size() == 4;
    for (const QPolygonF& curve : boundaries)
        curves = curves && curve.size() >= 2;
    if (curves) {
        QPolygonF contour;
        for (const QPolygonF& curve : boundaries)
            contour += curve;
        return contour;
    }
    if (outline.size() >= 3)
        return outline;
    return quad;
}

void BookOverlay::updateDetectedGeometry()
{
    contourSize = detected.sourceSize;
    QPolygonF pages[2];
    if (detected.valid)
        for (int slot = 0; slot < 2; ++slot)
            pages[slot] = pageContour(detected.boundaries[slot], detected.outlines[slot], detected.quads[slot]);
    if (model && model->pageMode() == BookPageSingle) {
        // Only the page the single-page choice keeps stays bright.
        const int page = detected.valid ? model->singlePageChoice().page : -1;
        if (page != 0)
            pages[0] = QPolygonF();
        if (page != 1)
            pages[1] = QPolygonF();
    }
    contours.setContours({pages[0], pages[1]}, contourSize, false);
    update();
}

void BookOverlay::showCountdown(int seconds)
{
    countdown = seconds;
    update();
}

bool BookOverlay::showsDetection() const
{
    SharedCameraViewModel* camera = SharedCameraViewModel::instance();
    SharedPreviewWidget* preview = previewWidget();
    return camera && camera->isPreviewRunning() && preview && contourSize.width() >= 0
           && contourSize.height() >= 0 && contourSize == preview->frame().size();
}

QPainterPath BookOverlay::scanRegion() const
{
    SharedPreviewWidget* preview = previewWidget();
    if (!preview || contourSize != preview->frame().size())
        return {};
    return contours.unionPath();
}

void BookOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (showsDetection())
        contours.paint(painter, previewWidget()->imageTransform(), QRectF(0, 0, width(), height()), QColor());
    if (countdown <= 0)
        return;
    QFont font = painter.font();
    font.setPixelSize(80);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const QString text = QString::number(countdown);
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    const int x = width() / 2 - bounds.width() / 2;
    const int y = height() / 2 + bounds.height() / 4;
    painter.setPen(QColor(0, 0, 0, 100));
    painter.drawText(QPoint(x + 2, y + 2), text);
    painter.setPen(QColor(0xFF, 0xC8, 0x00));
    painter.drawText(QPoint(x, y), text);
}

// The view model may go while the dialog runs its own loop, and so may the
// window the dialog covers (and with it the dialog): both are held weakly,
// and the photo and geometry are copies of the view model's.
void BookOverlay::review(QImage photo, BookScanService::PageSplitResult geometry)
{
    if (!model)
        return;
    const QPointer<BookViewModel> vm(model);
    const QPointer<BookOverlay> self(this);
    QPointer<BookGeometryDialog> dialog(new BookGeometryDialog(photo, geometry, window()));
    reviewOpen = true;
    const int result = dialog->exec();
    BookScanService::PageSplitResult confirmed;
    if (dialog && result == 1)
        confirmed = dialog->geometry();
    delete dialog.data();
    if (self)
        reviewOpen = false;
    if (!vm)
        return;
    if (result == 1 && confirmed.valid)
        vm->scanCorrectedImage(photo, confirmed);
    else
        vm->cancelGeometryReview();
}
