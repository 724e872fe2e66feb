/*
 * Wraps the canvas in a panel and passes judgement on its result after each reported change. The
 * constructor renumbers the corners of a qualifying spread, builds the canvas from that copy and
 * connects the controls. From then on the canvas callback runs updateValidity(), which sets the
 * accept button and tooltip from geometry(). That method also turns the numbering back through
 * outputRotation, so a caller gets corners in the order it passed in.
 */
#include "views/modules/book/BookGeometryDialog.h"

#include "views/modules/book/BookGeometryCanvas.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using Geometry = BookScanService::PageSplitResult;

namespace {

QSize transposed(const QSize& size)
{
    return QSize(size.height(), size.width());
}

// The spread renumbering the editor expects: the left page's inner (spine)
// edge is its right edge (1), the right page's its left edge (3). Returns the
// number of quarter turns applied, 0 when the geometry does not qualify.
int normaliseCorners(Geometry& g, const QSize& photoSize)
{
    if (!g.valid || g.pageCount != 2 || g.sourceSize != photoSize)
        return 0;
    for (int s = 0; s < 2; ++s)
        if (g.quads[s].size() != 4 || g.boundaries[s].size() != 4 || g.analysisInnerBoundaries[s].size() < 2)
            return 0;
    const int e0 = g.analysisInnerEdges[0];
    const int e1 = g.analysisInnerEdges[1];
    // The two inner edges must face each other, two steps apart, because one shift has to suit
    // both pages.
    if (e0 < 0 || e0 > 3 || e1 < 0 || e1 > 3 || e1 != (e0 + 2) % 4)
        return 0;
    // The shift that brings the left page's inner edge to 1. For edges 2 and 0, k = (2 + 3) % 4 =
    // 1, and they become 2 - 1 = 1 and (0 - 1 + 4) % 4 = 3. Edge 1 gives k = 0, nothing to do.
    const int k = (e0 + 3) % 4;
    if (k == 0)
        return 0;
    for (int s = 0; s < 2; ++s) {
        // Copies are needed, since the loop overwrites entries it would still have to read.
        const QPolygonF quad = g.quads[s];
        const QList<QPolygonF> curves = g.boundaries[s];
        for (int i = 0; i < 4; ++i) {
            g.quads[s][i] = quad.at((i + k) % 4);
            g.boundaries[s][i] = curves.at((i + k) % 4);
        }
        // An odd number of quarter turns exchanges width and height: 1200 x 1600 becomes 1600 x
        // 1200.
        if (k % 2 == 1)
            g.outputSizes[s] = transposed(g.outputSizes[s]);
        g.analysisInnerEdges[s] = (g.analysisInnerEdges[s] - k + 4) % 4;
    }
    return k;
}

// Inverse of normaliseCorners() for the same k. With k = 1 the first corner had moved to index 3,
// and index 0 now reads (0 + 4 - 1) % 4 = 3 to fetch it back. Sizes are swapped again for odd k,
// and a negative inner edge is left as it is.
void restoreNumbering(Geometry& g, int k)
{
    for (int s = 0; s < 2; ++s) {
        if (g.quads[s].size() != 4)
            continue;
        const QPolygonF quad = g.quads[s];
        for (int i = 0; i < 4; ++i)
            g.quads[s][i] = quad.at((i + 4 - k) % 4);
        if (g.boundaries[s].size() == 4) {
            const QList<QPolygonF> curves = g.boundaries[s];
            for (int i = 0; i < 4; ++i)
                g.boundaries[s][i] = curves.at((i + 4 - k) % 4);
        }
        if (k % 2 == 1)
            g.outputSizes[s] = transposed(g.outputSizes[s]);
        if (g.analysisInnerEdges[s] >= 0)
            g.analysisInnerEdges[s] = (g.analysisInnerEdges[s] + k) % 4;
    }
}

} // namespace

BookGeometryDialog::BookGeometryDialog(const QImage& photo, const Geometry& geometry, QWidget* parent)
    : ModalPanel(parent)
{
    // The caller's geometry stays untouched; the renumbering happens in this copy, which the
    // canvas must receive instead of the original. outputRotation remembers the shift in degrees
    // for geometry().
    Geometry start = geometry;
    outputRotation = 90 * normaliseCorners(start, photo.size());

    setTitle(tr("书页范围调整"));
    setWindowTitle(tr("书页范围调整"));
    resize(1080, 760);
    setMinimumSize(480, 360);
    setProperty("dpiScrollableWindow", true);

    auto* layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(12, 12, 12, 12);

    canvas = new BookGeometryCanvas(photo, start, contentWidget());
    QString help = tr("拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；"
                      "Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。");
    QString description;
    // A failed detection takes precedence over a page that is partly outside the photo, so at most
    // one of these notes is shown.
    if (!canvas->geometryEditor().hasDetectedGeometry())
        description = tr("自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。");
    else if (start.partial)
        description = tr("部分书页在照片外，只能确认当前可见范围。");
    canvas->setAccessibleDescription(description);
    if (!description.isEmpty())
        help += QLatin1Char('\n') + description;
    canvas->setToolTip(help);
    // The tooltip is rewritten with error messages later, so the plain help text is kept in a
    // property for updateValidity() to start from again.
    canvas->setProperty("geometryHelp", help);

    // Ctrl+R goes back to exactly what the dialog opened with, and the first
    // Undo has nothing to undo.
    canvas->setResetEditor(canvas->geometryEditor());
    canvas->clearPageHistory();

    auto* toolRow = new QHBoxLayout;
    auto* tool = new QComboBox(contentWidget());
    tool->setObjectName(QStringLiteral("bookGeometryTool"));
    tool->addItem(tr("书页边界"));
    tool->addItem(tr("图片区域"));
    auto* removePicture = new QPushButton(tr("删除所选图片区域"), contentWidget());
    removePicture->setObjectName(QStringLiteral("bookRemovePicture"));
    // The picture controls start hidden to match the first entry of the tool list. Adding that
    // entry selects it before the signal is connected, so the handler below does not run for the
    // initial state.
    removePicture->hide();
    auto* resetPictures = new QPushButton(tr("恢复自动识别"), contentWidget());
    resetPictures->setObjectName(QStringLiteral("bookResetPictures"));
    resetPictures->hide();
    auto* edgeHint = new QLabel(tr("拖动方点调整页边，双击方点拉直该边"), contentWidget());
    edgeHint->setObjectName(QStringLiteral("bookGeometryEdgeHint"));
    toolRow->addWidget(tool);
    toolRow->addWidget(removePicture);
    toolRow->addWidget(resetPictures);
    toolRow->addStretch();
    toolRow->addWidget(edgeHint);
    layout->addLayout(toolRow);
    layout->addWidget(canvas, 1);

    auto* pictureHelp = new QLabel(tr("图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；"
                                      "Ctrl+Z 撤销，Ctrl+Y 重做。"),
                                   contentWidget());
    pictureHelp->setObjectName(QStringLiteral("bookGeometryPictureHelp"));
    pictureHelp->setWordWrap(true);
    pictureHelp->hide();
    layout->addWidget(pictureHelp);

    addFooterStretch();
    QPushButton* cancel = addFooterButton(tr("取消，保留原图"), false);
    cancel->setObjectName(QStringLiteral("cancelBookGeometry"));
    connect(cancel, &QPushButton::clicked, this, &BookGeometryDialog::reject);
    acceptButton = addFooterButton(tr("使用这些边界"), true);
    acceptButton->setObjectName(QStringLiteral("acceptBookGeometry"));
    connect(acceptButton, &QPushButton::clicked, this, &BookGeometryDialog::accept);

    connect(removePicture, &QPushButton::clicked, this, [this] { canvas->removePicture(); });
    connect(resetPictures, &QPushButton::clicked, this, [this] { canvas->resetPictures(); });
    connect(tool, &QComboBox::currentIndexChanged, this, [this, removePicture, resetPictures, edgeHint](int index) {
        const bool pictures = index == 1;
        canvas->setPictureMode(pictures);
        canvas->clearPictureSelection();
        canvas->setCursor(pictures ? Qt::CrossCursor : Qt::ArrowCursor);
        // The two setters above merely store their values, so the repaint has to be requested
        // here.
        canvas->update();
        // Focus would otherwise stay on the combo box, and Delete or Ctrl+Z would not reach the
        // canvas.
        canvas->setFocus(Qt::OtherFocusReason);
        removePicture->setVisible(pictures);
        resetPictures->setVisible(pictures);
        edgeHint->setVisible(index == 0);
    });
    connect(tool, &QComboBox::currentIndexChanged, pictureHelp, [pictureHelp](int index) {
        pictureHelp->setVisible(index == 1);
    });

    // Installed last because updateValidity() uses acceptButton, which has to exist by then. The
    // direct call after it gives the button its state for the geometry the dialog opened with.
    canvas->setChangeCallback([this] { updateValidity(); });
    updateValidity();
}

Geometry BookGeometryDialog::geometry() const
{
    Geometry value = canvas->value();
    // A rotation of 0 means the corners were not renumbered, so the canvas result is returned as
    // it is. Otherwise 270, for example, gives k = 3.
    if (value.valid && (outputRotation == 90 || outputRotation == 180 || outputRotation == 270))
        restoreNumbering(value, outputRotation / 90);
    return value;
}

// Runs during drags too, so the button follows the shape while it changes. It reads just valid and
// message, which do not depend on the corner numbering.
void BookGeometryDialog::updateValidity()
{
    const Geometry value = geometry();
    acceptButton->setEnabled(value.valid);
    acceptButton->setToolTip(value.valid ? tr("确认当前书页边界并处理") : value.message);
    // Starting from the stored help text keeps earlier error messages from piling up in the
    // tooltip.
    QString tip = canvas->property("geometryHelp").toString();
    if (!value.valid)
        tip += QLatin1Char('\n') + value.message;
    canvas->setToolTip(tip);
}

// The disabled button does not cover the Return key, which calls this directly, so validity is
// checked again. An invalid result leaves the dialog open with its message refreshed.
void BookGeometryDialog::accept()
{
    if (canvas->value().valid)
        ModalPanel::accept();
    else
        updateValidity();
}

// Return and Enter confirm from wherever the key event arrives unhandled, including from the
// canvas.
void BookGeometryDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        event->accept();
        return;
    }
    ModalPanel::keyPressEvent(event);
}

// Closing the window counts as cancelling, the same as the cancel button.
void BookGeometryDialog::closeEvent(QCloseEvent* event)
{
    reject();
    event->accept();
}
