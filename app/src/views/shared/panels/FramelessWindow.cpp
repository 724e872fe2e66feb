#include "views/shared/panels/FramelessWindow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kTitleStripHeight = 28;
constexpr int kNativeTitleBarHeight = 18;

bool themeIsDark() { return ThemeManager::instance()->mode() == ThemeManager::Dark; }
} // namespace

FramelessWindow::FramelessWindow(QWidget* parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setMouseTracking(true);

    m_titleBar = new QWidget(this);
    m_titleBar->setObjectName(QStringLiteral("titleBarMac"));
    m_titleBar->setFixedHeight(kTitleStripHeight);
    m_titleBar->setMouseTracking(true);
    m_titleBar->setAttribute(Qt::WA_StyledBackground, true);
    auto* stripLayout = new QHBoxLayout(m_titleBar);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    stripLayout->addStretch();
    m_titleControls = new QHBoxLayout;
    m_titleControls->setSpacing(8);
    m_titleControls->setContentsMargins(0, 0, 8, 0);
    stripLayout->addLayout(m_titleControls);

    m_contentWidget = new QWidget(this);
    m_contentWidget->setObjectName(QStringLiteral("contentWidget"));
    m_contentWidget->setAttribute(Qt::WA_StyledBackground, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar, 0);
    layout->addWidget(m_contentWidget, 1);

    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &FramelessWindow::onThemeChanged);
}

FramelessWindow::~FramelessWindow() = default;

void FramelessWindow::setTitleBarVisible(bool visible) { m_titleBar->setVisible(visible); }
void FramelessWindow::setWindowTitle(const QString& title) { QWidget::setWindowTitle(title); }
void FramelessWindow::setWindowIcon(const QIcon& icon) { QWidget::setWindowIcon(icon); }
int FramelessWindow::nativeTitleBarHeight() { return kNativeTitleBarHeight; }

void FramelessWindow::applyNativeTitleBar()
{
    // The desktop's own frame moves, resizes and maximises the window; what
    // is left to do is to make the window surface follow the theme.
    applyAppearance(themeIsDark());
}

void FramelessWindow::applyAppearance(bool dark)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ThemeManager::instance()->color(QStringLiteral("bg")));
    setPalette(palette);
    setAutoFillBackground(true);
    setProperty("themeDark", dark);
    update();
}

void FramelessWindow::onThemeChanged(ThemeManager::Mode mode)
{
    if (!m_nativeTitleBarApplied)
        return;
    const bool dark = mode == ThemeManager::Dark;
    applyAppearance(dark);
    // Late style polishing after a theme switch can reset the palette.
    for (int delay : {0, 100})
        QTimer::singleShot(delay, this, [this, dark]() { applyAppearance(dark); });
}

void FramelessWindow::mousePressEvent(QMouseEvent* event) { QWidget::mousePressEvent(event); }
void FramelessWindow::mouseReleaseEvent(QMouseEvent* event) { QWidget::mouseReleaseEvent(event); }
void FramelessWindow::mouseDoubleClickEvent(QMouseEvent* event) { QWidget::mouseDoubleClickEvent(event); }
void FramelessWindow::mouseMoveEvent(QMouseEvent* event) { QWidget::mouseMoveEvent(event); }
void FramelessWindow::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void FramelessWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_nativeTitleBarApplied) {
        applyNativeTitleBar();
        m_nativeTitleBarApplied = true;
    }
}

void FramelessWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && m_nativeTitleBarApplied && m_titleBar) {
        const bool fullScreen = isFullScreen();
        if (m_titleBar->isVisibleTo(this))
            m_titleBar->setVisible(!fullScreen);
        if (!fullScreen) {
            for (int delay : {0, 100, 300})
                QTimer::singleShot(delay, this, [this]() { applyAppearance(themeIsDark()); });
        }
    }
    QWidget::changeEvent(event);
}
