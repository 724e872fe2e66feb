#pragma once

// A thumbnail tile of the scan-cache strip and of the merge slots: number,
// picture (or the icon of a non-image file), check box and, on the selected
// tile, a bar of five edit buttons over its bottom. A tile whose entry is
// still being processed shows the moving scan sweep. The tile only reports
// what the user does.

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPainter;
class QPushButton;

class CacheItemWidget : public QWidget {
    Q_OBJECT
public:
    explicit CacheItemWidget(QWidget* parent = nullptr);
    ~CacheItemWidget() override;

    void setData(const QString& id, const QImage& image, const QString& filePath);
    void setIndex(int index, bool isFirst, bool isLast);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setChecked(bool checked);
    bool isChecked() const;
    void setShowControls(bool show);
    void setProcessing(bool processing);
    bool isProcessing() const { return m_processing; }
    void setPlaceholderText(const QString& text);
    void clear();

    QString id() const { return m_id; }
    int index() const { return m_index; }
    QString filePath() const { return m_filePath; }
    QImage image() const { return m_image; }
    QPixmap thumbnail() const { return m_thumbnail; }
    QLabel* indexLabel() const { return m_indexLabel; }
    QLabel* imageLabel() const { return m_imageLabel; }
    QWidget* buttonBar() const { return m_buttonBar; }
    QList<QPushButton*> buttons() const { return m_buttons; }

    // The half height of the sweep's glow band over a picture area of the
    // given height.
    static int sweepHalfBand(int areaHeight);
    // The dimmed area and the moving cyan band of work in progress, at the
    // clock's current phase; the band is at least minHalfBand pixels on each
    // side of its line.
    static void paintSweep(QPainter& painter, const QRect& area, int minHalfBand);
    // The left edge of edit button 1 … 5 in the bar of a tile this wide.
    static int buttonX(int button, int tileWidth);

signals:
    void clicked(CacheItemWidget* item);
    void doubleClicked(CacheItemWidget* item);
    void editTextRequested(CacheItemWidget* item);
    void checkedChanged(CacheItemWidget* item);
    void rotateLeft(CacheItemWidget* item);
    void rotateRight(CacheItemWidget* item);
    void moveUp(CacheItemWidget* item);
    void moveDown(CacheItemWidget* item);
    void removeRequested(CacheItemWidget* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyStyle();
    void layoutButtonBar();
    void retranslate();
    void updateThumbnail();
    void endProcessing();
    void updateMoveButtons();

    QString m_id;
    int m_index = 0;
    QImage m_image;
    QPixmap m_thumbnail;
    QString m_filePath;
    QString m_placeholder;
    bool m_selected = false;
    bool m_showControls = true;
    bool m_isFirst = false;
    bool m_isLast = false;
    bool m_processing = false;

    QLabel* m_indexLabel = nullptr;
    QLabel* m_imageLabel = nullptr;
    QCheckBox* m_checkBox = nullptr;
    QWidget* m_buttonBar = nullptr;
    QList<QPushButton*> m_buttons;
};
