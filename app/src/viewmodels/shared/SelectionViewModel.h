#pragma once

#include "viewmodels/shared/BaseViewModel.h"
#include "model/SelectionRegion.h"

#include <QLineF>
#include <QPointF>
#include <QPolygonF>
#include <QSize>

// Holds the custom crop region and edits it: corner drags, edge drags, moves
// and drawing, all in frame pixels. Every change is announced with
// selectionChanged; a finished edit with selectionCompleted, after the
// corners were put in order.
class SelectionViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(SelectionRegion::Type selectionType READ selectionType WRITE setSelectionType NOTIFY selectionTypeChanged)
    Q_PROPERTY(QPolygonF currentPolygon READ currentPolygon NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(int activeCorner READ activeCorner NOTIFY activeCornerChanged)
    Q_PROPERTY(int dragMode READ dragMode NOTIFY dragModeChanged)
public:
    enum DragMode { DragNone = 0, DragMove = 1, DragResize = 2 };
    Q_ENUM(DragMode)

    enum CursorType {
        CursorArrow = 0,
        CursorTopLeft = 1, // corner 0 of four, or any corner of another region
        CursorTopRight = 2,
        CursorBottomLeft = 3,
        CursorBottomRight = 4,
        CursorHorizontalEdge = 5,
        CursorVerticalEdge = 6,
        CursorHandOpen = 7,
        CursorHandClosed = 8,
        CursorCross = 9,
    };
    Q_ENUM(CursorType)

    explicit SelectionViewModel(QObject* parent = nullptr);

    SelectionRegion::Type selectionType() const { return m_current.type; }
    const SelectionRegion& currentSelection() const { return m_current; }
    QPolygonF currentPolygon() const { return m_current.polygon; }
    bool hasSelection() const { return m_current.type != SelectionRegion::None && m_current.polygon.size() > 2; }
    int activeCorner() const { return m_activeCorner; }
    int activeEdge() const { return m_activeEdge; }
    int dragMode() const { return m_dragMode; }
    bool isSelecting() const { return m_selecting; }
    QSize imageSize() const { return m_imageSize; }

    Q_INVOKABLE void setSelectionType(SelectionRegion::Type type);
    Q_INVOKABLE void beginSelection(const QPointF& point);
    Q_INVOKABLE void updateSelection(const QPointF& point);
    Q_INVOKABLE void endSelection(const QPointF& point);
    Q_INVOKABLE bool beginCornerDrag(const QPointF& point, double hitRadius = 20.0);
    Q_INVOKABLE bool beginEdgeDrag(const QPointF& point, double hitRadius = 20.0);
    Q_INVOKABLE CursorType detectCursor(const QPointF& point, double hitRadius = 20.0) const;
    Q_INVOKABLE bool beginMove(const QPointF& point);
    Q_INVOKABLE void moveSelection(const QPointF& point);
    Q_INVOKABLE void endMove();
    Q_INVOKABLE void dragCorner(const QPointF& point);
    Q_INVOKABLE void dragEdge(const QPointF& point);
    Q_INVOKABLE void endCornerDrag();
    Q_INVOKABLE void endEdgeDrag();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void createDefaultRectangle(const QPointF& center, double width, double height);
    Q_INVOKABLE void createCenteredSelection(SelectionRegion::Type type, const QSize& imageSize);
    Q_INVOKABLE void setSelection(const SelectionRegion& region);
    Q_INVOKABLE void setImageSize(const QSize& size);

signals:
    void selectionTypeChanged();
    void selectionChanged();
    void activeCornerChanged();
    void dragModeChanged();
    void selectionCompleted(const SelectionRegion& region);

private:
    QPointF constrainToImage(const QPointF& point) const;
    int findNearestCorner(const QPointF& point, double hitRadius) const;
    int findNearestEdge(const QPointF& point, double hitRadius) const;
    double pointToLineDistance(const QPointF& point, const QLineF& line) const;
    CursorType getCornerCursor(int corner) const;
    CursorType getEdgeCursor(int edge) const;
    void normalizePolygon();
    void resetDragState();

    SelectionRegion m_current;
    QSize m_imageSize{-1, -1};
    int m_activeCorner = -1;
    int m_activeEdge = -1;
    QPointF m_dragStart;
    bool m_selecting = false;
    DragMode m_dragMode = DragNone;
};
