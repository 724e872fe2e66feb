#pragma once

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QSize>
#include <QString>

// Owns the light and dark palettes, fills the application style sheet with
// the current one and announces every change of mode.
class ThemeManager : public QObject {
    Q_OBJECT
public:
    enum Mode { Light = 0, Dark = 1 };
    Q_ENUM(Mode)

    static ThemeManager* instance();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void applyStyleSheet();

    // The style sheet with the placeholders of the current mode filled in.
    QString styleSheetText() const;

    QString colorValue(const QString& name) const;
    const QHash<QString, QString>& currentPalette() const;
    QColor color(const QString& name) const;

    // SVG resources drawn in "currentColor" (and "bgColor"), recoloured. The
    // size does not matter: the icon renders sharp at any size.
    static QIcon svgIcon(const QString& path, const QColor& color, const QSize& size,
                         const QColor& background = QColor());
    // The same with a transparent round hole, given in the SVG's view-box units.
    static QIcon svgIconHollow(const QString& path, const QColor& color, const QSize& size,
                               double viewBoxX, double viewBoxY, double viewBoxWidth,
                               double viewBoxHeight, double holeCenterX, double holeCenterY,
                               double holeRadius);

signals:
    void themeChanged(ThemeManager::Mode mode);

private:
    ThemeManager();

    Mode m_mode = Light;
    QHash<QString, QString> m_light;
    QHash<QString, QString> m_dark;
};

// Palette colours of the current mode, read afresh on every call.
namespace Theme {
QColor primary();
QColor primaryHover();
QColor primaryPressed();
QColor primaryDisabled();
QColor primaryLight();
QColor success();
QColor successHover();
QColor successDisabled();
QColor danger();
QColor dangerHover();
QColor dangerDisabled();
QColor warning();
QColor warningHover();
QColor warningDisabled();
QColor text();
QColor textSub();
QColor textDisabled();
QColor bg();
QColor bgCard();
QColor bgHover();
QColor bgActive();
QColor bgPlaceholder();
QColor border();
QColor borderInput();
QColor bgOverlay();
} // namespace Theme
