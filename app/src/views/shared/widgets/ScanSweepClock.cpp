#include "views/shared/widgets/ScanSweepClock.h"

#include <QCoreApplication>
#include <QWidget>

namespace {
QPointer<ScanSweepClock>& clockHolder()
{
    static QPointer<ScanSweepClock> holder;
    return holder;
}
} // namespace

ScanSweepClock* ScanSweepClock::instance()
{
    QPointer<ScanSweepClock>& holder = clockHolder();
    if (!holder)
        holder = new ScanSweepClock(QCoreApplication::instance());
    return holder.data();
}

ScanSweepClock::ScanSweepClock(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ScanSweepClock::tick);
}

ScanSweepClock::~ScanSweepClock() = default;

int ScanSweepClock::registeredCount() const
{
    int n = 0;
    for (const QPointer<QWidget>& w : m_widgets)
        n += w ? 1 : 0;
    return n;
}

void ScanSweepClock::dropDestroyed()
{
    m_widgets.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
}

void ScanSweepClock::setActive(QWidget* widget, bool active)
{
    dropDestroyed();
    if (widget) {
        const auto it = std::find(m_widgets.begin(), m_widgets.end(), widget);
        if (active && it == m_widgets.end())
            m_widgets.append(widget);
        else if (!active && it != m_widgets.end())
            m_widgets.erase(it);
    }
    if (m_widgets.isEmpty()) {
        m_timer.stop();
        m_phase = 0.0;
    } else if (!m_timer.isActive()) {
        m_elapsed.restart();
        m_phase = 0.0;
        m_timer.start();
    }
    if (widget)
        widget->update();
}

void ScanSweepClock::tick()
{
    dropDestroyed();
    if (m_widgets.isEmpty()) {
        // The phase keeps its value; the next registration restarts it.
        m_timer.stop();
        return;
    }
    m_phase = double(m_elapsed.elapsed() % kPeriodMs) / double(kPeriodMs);
    for (const QPointer<QWidget>& w : m_widgets)
        w->update();
}
