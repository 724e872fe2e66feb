#pragma once

#include <QMetaType>

// Whiteboard annotation tools; the numbers are the ids of the toolbar buttons.
enum AnnotationTool : int {
    ToolNone = 0,
    ToolPencil = 1,
    ToolHighlighter = 2,
    ToolArrow = 3,
    ToolLine = 4,
    ToolRect = 5,
    ToolEllipse = 6,
    ToolText = 7,
    ToolEraser = 8,
    ToolMove = 9,
    ToolSelect = 10,
};
Q_DECLARE_METATYPE(AnnotationTool)
