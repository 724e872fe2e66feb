#pragma once

#include <QSize>

class QPainter;

namespace overlaypaint {

// The countdown of timed and automatic capture: the whole overlay dimmed,
// the number centred by its bounding rectangle, optionally with a shadow.
void drawCountdown(QPainter& painter, QSize size, int seconds, bool shadow);

} // namespace overlaypaint
