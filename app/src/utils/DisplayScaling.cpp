#include "utils/DisplayScaling.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kScreenMargin = 6;

bool isEligibleWindow(const QObject* object)
{
    if (!object || !object->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(object);
    if (!widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool)
        return false;
    return !widget->property("dpiAdaptationExcluded").toBool();
}

class WindowAdapter : public QObject {
public:
    explicit WindowAdapter(QApplication* app)
        : QObject(app)
    {
        app->installEventFilter(this);
        const auto screens = QGuiApplication::screens();
        for (QScreen* screen : screens)
            watchScreen(screen);
        connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
            watchScreen(screen);
            scheduleAll();
        });
        connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen*) { scheduleAll(); });
    }

    void watchScreen(QScreen* screen)
    {
        if (!screen)
            return;
        qInfo() << "Display scaling:" << screen->name() << "DPR" << screen->devicePixelRatio()
                << "logical DPI" << screen->logicalDotsPerInch() << "work area"
                << screen->availableGeometry();
        connect(screen, &QScreen::availableGeometryChanged, this, [this](const QRect&) { scheduleAll(); });
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this](qreal) { scheduleAll(); });
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::WindowStateChange:
        case QEvent::ScreenChangeInternal:
            break;
        default:
            return false;
        }
        if (!isEligibleWindow(object))
            return false;
        auto* window = static_cast<QWidget*>(object);
        if (event->type() == QEvent::Show) {
            DisplayScaling::fitWindow(window, DisplayScaling::availableGeometry(window));
            window->update();
            QWindow* native = window->windowHandle();
            if (native && !native->property("dpiAdapterConnected").toBool()) {
                native->setProperty("dpiAdapterConnected", true);
                QPointer<QWidget> guard(window);
                connect(native, &QWindow::screenChanged, this, [this, guard](QScreen*) {
                    if (guard)
                        schedule(guard);
                });
            }
        }
        schedule(window);
        return false;
    }

    void schedule(QWidget* window)
    {
        if (!window || window->property("dpiAdaptationPending").toBool())
            return;
        window->setProperty("dpiAdaptationPending", true);
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, this, [guard]() {
            if (!guard)
                return;
            guard->setProperty("dpiAdaptationPending", false);
            if (guard->isVisible()) {
                DisplayScaling::fitWindow(guard, DisplayScaling::availableGeometry(guard));
                guard->update();
            }
        });
    }

    void scheduleAll()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            if (isEligibleWindow(window) && window->isVisible())
                schedule(window);
        }
    }
};

} // namespace

void DisplayScaling::initialize()
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void DisplayScaling::install(QApplication& app)
{
    if (app.property("displayScalingInstalled").toBool())
        return;
    app.setProperty("displayScalingInstalled", true);
    new WindowAdapter(&app);
}

QRect DisplayScaling::availableGeometry(const QWidget* widget)
{
    QScreen* screen = nullptr;
    QWindow* native = widget ? widget->windowHandle() : nullptr;
    if (native && native->screen()) {
        screen = native->screen();
    } else if (widget && widget->parentWidget()) {
        QWindow* parentNative = widget->parentWidget()->window()->windowHandle();
        if (parentNative)
            screen = parentNative->screen();
    }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    QRect area = screen->availableGeometry();
    if (native) {
        const QMargins frame = native->frameMargins();
        area.adjust(frame.left(), frame.top(), -frame.right(), -frame.bottom());
    }
    return area.adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
}

void DisplayScaling::fitWindow(QWidget* widget, const QRect& area)
{
    if (!widget || area.right() < area.left() || area.bottom() < area.top())
        return;
    if (widget->isFullScreen() || widget->isMinimized())
        return;

    QVariant preferred = widget->property("dpiPreferredMinimum");
    if (!preferred.isValid()) {
        widget->setProperty("dpiPreferredMinimum", widget->minimumSize());
        preferred = widget->property("dpiPreferredMinimum");
    }
    if (widget->layout())
        widget->layout()->activate();

    const QSize needed = widget->minimumSize().expandedTo(widget->minimumSizeHint());
    const bool tooLarge = needed.width() > area.width() || needed.height() > area.height();
    if (tooLarge && widget->layout() && !widget->property("dpiScrollableWindow").toBool()) {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("dpiWindowContent"));
        content->setLayout(widget->layout());
        content->setMinimumSize(needed);
        auto* scroll = new QScrollArea(widget);
        scroll->setObjectName(QStringLiteral("dpiWindowScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(content);
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        layout->addWidget(scroll);
        widget->setProperty("dpiScrollableWindow", true);
    }

    const QSize remembered = preferred.toSize();
    widget->setMinimumSize(qMin(remembered.width(), area.width()), qMin(remembered.height(), area.height()));

    if (widget->isMaximized())
        return;
    const QRect current = widget->geometry();
    const QRect bounded = boundedGeometry(current, area);
    if (bounded != current)
        widget->setGeometry(bounded);
}

QRect DisplayScaling::boundedGeometry(const QRect& geometry, const QRect& bounds)
{
    if (!bounds.isValid())
        return geometry;
    const int width = qMax(1, qMin(geometry.width(), bounds.width()));
    const int height = qMax(1, qMin(geometry.height(), bounds.height()));
    const int x = qMax(bounds.left(), qMin(geometry.x(), bounds.right() - width + 1));
    const int y = qMax(bounds.top(), qMin(geometry.y(), bounds.bottom() - height + 1));
    return QRect(x, y, width, height);
}
