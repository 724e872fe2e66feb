#pragma once

#include "app/ThemeManager.h"

#include <QWidget>

class QHBoxLayout;

// Base of the main window: an ordinary titled top-level window with an
// application title strip above the content widget. The window background
// follows the application theme, never the desktop's.
class FramelessWindow : public QWidget {
    Q_OBJECT
public:
    explicit FramelessWindow(QWidget* parent = nullptr);
    ~FramelessWindow() override;

    void setTitleBarVisible(bool visible);
    void setWindowTitle(const QString& title);
    void setWindowIcon(const QIcon& icon);

    static int nativeTitleBarHeight();

    QWidget* titleBar() const { return m_titleBar; }
    QHBoxLayout* titleBarControls() const { return m_titleControls; }
    QWidget* contentWidget() const { return m_contentWidget; }
    bool isNativeTitleBarApplied() const { return m_nativeTitleBarApplied; }

    // Configures the window once, on its first show.
    void applyNativeTitleBar();
    // Paints the window background in the theme's "bg" and marks the mode.
    void applyAppearance(bool dark);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onThemeChanged(ThemeManager::Mode mode);

    QWidget* m_titleBar = nullptr;
    QHBoxLayout* m_titleControls = nullptr;
    bool m_nativeTitleBarApplied = false;
    QWidget* m_contentWidget = nullptr;
};
