#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

// The one animation clock of every display of work in progress: a single
// 40 ms timer that repaints the registered widgets and publishes the phase of
// the sweep, so every sweeping band in the application moves in step.
class ScanSweepClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 40;
    static constexpr int kPeriodMs = 2400;

    static ScanSweepClock* instance();
    ~ScanSweepClock() override;

    void setActive(QWidget* widget, bool active);
    double phase() const { return m_phase; }

    // For tests and diagnostics.
    bool isRunning() const { return m_timer.isActive(); }
    int registeredCount() const;

private:
    explicit ScanSweepClock(QObject* parent);
    void dropDestroyed();
    void tick();

    QTimer m_timer;
    QElapsedTimer m_elapsed;
    QList<QPointer<QWidget>> m_widgets;
    double m_phase = 0.0;
};
