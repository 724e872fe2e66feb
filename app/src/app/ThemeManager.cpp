#include "app/ThemeManager.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

struct PaletteEntry {
    const char* name;
    const char* light;
    const char* dark;
};

const PaletteEntry kPalette[] = {
    {"primary", "#326CF3", "#477BF5"},
    {"primary-hover", "#5082F5", "#5C8DF7"},
    {"primary-pressed", "#2655C8", "#3568E8"},
    {"primary-disabled", "#A0C0F5", "#3A3A3A"},
    {"primary-light", "#EAF0FE", "#1A2B50"},
    {"success", "#27AE60", "#4CAF50"},
    {"success-hover", "#33BE6E", "#5EC362"},
    {"success-pressed", "#1F9A54", "#3D9B47"},
    {"success-disabled", "#8DCFAA", "#2D4F33"},
    {"danger", "#E23B2E", "#E57373"},
    {"danger-hover", "#E84F43", "#EF9A9A"},
    {"danger-pressed", "#C43128", "#C94F4F"},
    {"danger-disabled", "#F1A09B", "#5A2D2D"},
    {"warning", "#FF9900", "#FFB74D"},
    {"warning-hover", "#FFB030", "#FFC970"},
    {"warning-disabled", "#FFCF80", "#5A4520"},
    {"text", "#222222", "#E8E8E8"},
    {"text-sub", "#808080", "#9A9A9A"},
    {"text-disabled", "#AAAAAA", "#666666"},
    {"text-hint", "#999999", "#7A7A7A"},
    {"text-field", "#444444", "#CCCCCC"},
    {"text-nav", "#555555", "#B0B0B0"},
    {"text-toast", "#1A1A1A", "#F0F0F0"},
    {"text-copyright", "#BDBDBD", "#606060"},
    {"text-on-primary", "#FFFFFF", "#FFFFFF"},
    {"bg", "#F3F3F3", "#1C1C1C"},
    {"bg-card", "#FFFFFF", "#242424"},
    {"bg-hover", "#F5F5F5", "#2E2E2E"},
    {"bg-active", "#EEEEEE", "#363636"},
    {"bg-nav", "#FAFAFA", "#262E2F"},
    {"bg-header", "#F5F6F8", "#282828"},
    {"bg-checked", "#E0E9FD", "#1A2B50"},
    {"bg-checked-selected", "#CBDAFC", "#233870"},
    {"bg-separator", "#E8E8E8", "#383838"},
    {"bg-black", "#000000", "#000000"},
    {"bg-placeholder", "#EFEFEF", "#2A2A2A"},
    {"border", "#DDDDDD", "#3A3A3A"},
    {"border-input", "#DCDFE6", "#444444"},
    {"scrollbar", "#C0C0C0", "#505050"},
    {"scrollbar-pressed", "#888888", "#909090"},
    {"slider-disabled", "#CCCCCC", "#505050"},
    {"slider-groove-disabled", "#F0F0F0", "#303030"},
    {"tooltip-bg", "#333333", "#404040"},
    {"overlay", "rgba(121, 121, 121, 77)", "rgba(0, 0, 0, 120)"},
    {"modal-backdrop", "rgba(121, 121, 121, 92)", "rgba(0, 0, 0, 150)"},
    {"toast-border", "rgba(0, 0, 0, 0.08)", "rgba(255, 255, 255, 0.1)"},
    {"title-btn-hover", "rgba(0, 0, 0, 0.06)", "rgba(255, 255, 255, 0.1)"},
    {"icon", "#606060", "#C0C0C0"},
};

// Renders one recoloured SVG at any requested size, with an optional
// transparent ellipse given as fractions of the target rectangle.
class ThemedSvgEngine : public QIconEngine {
public:
    ThemedSvgEngine(const QByteArray& svg, double left, double top, double width, double height)
        : m_svg(svg)
        , m_renderer(new QSvgRenderer(svg))
        , m_holeLeft(left)
        , m_holeTop(top)
        , m_holeWidth(width)
        , m_holeHeight(height)
    {
    }
    ~ThemedSvgEngine() override { delete m_renderer; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        if (m_holeWidth > 0 && m_holeHeight > 0) {
            QPainterPath clip;
            clip.setFillRule(Qt::OddEvenFill);
            clip.addRect(QRectF(rect));
            clip.addEllipse(QRectF(rect.x() + m_holeLeft * rect.width(),
                                   rect.y() + m_holeTop * rect.height(),
                                   m_holeWidth * rect.width(), m_holeHeight * rect.height()));
            painter->setClipPath(clip, Qt::IntersectClip);
        }
        m_renderer->render(painter, QRectF(rect));
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override
    {
        return new ThemedSvgEngine(m_svg, m_holeLeft, m_holeTop, m_holeWidth, m_holeHeight);
    }

private:
    QByteArray m_svg;
    QSvgRenderer* m_renderer;
    double m_holeLeft;
    double m_holeTop;
    double m_holeWidth;
    double m_holeHeight;
};

bool readColoured(const QString& path, const QColor& color, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    bytes->replace("currentColor", color.name().toUtf8());
    return true;
}

} // namespace

ThemeManager::ThemeManager()
{
    for (const PaletteEntry& entry : kPalette)
        m_light.insert(QString::fromLatin1(entry.name), QString::fromLatin1(entry.light));
    for (const PaletteEntry& entry : kPalette)
        m_dark.insert(QString::fromLatin1(entry.name), QString::fromLatin1(entry.dark));
}

ThemeManager* ThemeManager::instance()
{
    static ThemeManager manager;
    return &manager;
}

void ThemeManager::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    applyStyleSheet();
    emit themeChanged(mode);
}

QString ThemeManager::styleSheetText() const
{
    QFile file(QStringLiteral(":/styles/app.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString sheet = QString::fromUtf8(file.readAll());
    file.close();
    sheet.replace(QStringLiteral("{{icon-theme}}"),
                  m_mode == Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    const QHash<QString, QString>& palette = currentPalette();
    for (auto it = palette.cbegin(); it != palette.cend(); ++it)
        sheet.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    return sheet;
}

void ThemeManager::applyStyleSheet()
{
    const QString sheet = styleSheetText();
    if (sheet.isEmpty())
        return;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(sheet);
}

QString ThemeManager::colorValue(const QString& name) const
{
    return currentPalette().value(name);
}

const QHash<QString, QString>& ThemeManager::currentPalette() const
{
    return m_mode == Dark ? m_dark : m_light;
}

QColor ThemeManager::color(const QString& name) const
{
    return QColor::fromString(colorValue(name));
}

QIcon ThemeManager::svgIcon(const QString& path, const QColor& color, const QSize&, const QColor& background)
{
    QByteArray bytes;
    if (!readColoured(path, color, &bytes))
        return QIcon();
    bytes.replace("bgColor", background.isValid() ? background.name().toUtf8() : QByteArray("transparent"));
    return QIcon(new ThemedSvgEngine(bytes, 0, 0, 0, 0));
}

QIcon ThemeManager::svgIconHollow(const QString& path, const QColor& color, const QSize&,
                                  double viewBoxX, double viewBoxY, double viewBoxWidth,
                                  double viewBoxHeight, double holeCenterX, double holeCenterY,
                                  double holeRadius)
{
    QByteArray bytes;
    if (!readColoured(path, color, &bytes))
        return QIcon();
    if (!(viewBoxWidth > 0) || !(viewBoxHeight > 0))
        return QIcon();
    return QIcon(new ThemedSvgEngine(bytes, (holeCenterX - holeRadius - viewBoxX) / viewBoxWidth,
                                     (holeCenterY - holeRadius - viewBoxY) / viewBoxHeight,
                                     2 * holeRadius / viewBoxWidth, 2 * holeRadius / viewBoxHeight));
}

namespace Theme {
namespace {
QColor named(const char* name) { return ThemeManager::instance()->color(QString::fromLatin1(name)); }
} // namespace
QColor primary() { return named("primary"); }
QColor primaryHover() { return named("primary-hover"); }
QColor primaryPressed() { return named("primary-pressed"); }
QColor primaryDisabled() { return named("primary-disabled"); }
QColor primaryLight() { return named("primary-light"); }
QColor success() { return named("success"); }
QColor successHover() { return named("success-hover"); }
QColor successDisabled() { return named("success-disabled"); }
QColor danger() { return named("danger"); }
QColor dangerHover() { return named("danger-hover"); }
QColor dangerDisabled() { return named("danger-disabled"); }
QColor warning() { return named("warning"); }
QColor warningHover() { return named("warning-hover"); }
QColor warningDisabled() { return named("warning-disabled"); }
QColor text() { return named("text"); }
QColor textSub() { return named("text-sub"); }
QColor textDisabled() { return named("text-disabled"); }
QColor bg() { return named("bg"); }
QColor bgCard() { return named("bg-card"); }
QColor bgHover() { return named("bg-hover"); }
QColor bgActive() { return named("bg-active"); }
QColor bgPlaceholder() { return named("bg-placeholder"); }
QColor border() { return named("border"); }
QColor borderInput() { return named("border-input"); }
QColor bgOverlay()
{
    return ThemeManager::instance()->mode() == ThemeManager::Dark ? QColor(0, 0, 0, 120)
                                                                  : QColor(121, 121, 121, 77);
}
} // namespace Theme
