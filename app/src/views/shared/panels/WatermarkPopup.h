#pragma once

#include "views/shared/panels/PopupPanel.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class PhotoSettingsViewModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Floating editor of the capture watermark held by the Photo settings.
class WatermarkPopup : public PopupPanel {
    Q_OBJECT
public:
    // Injectable dialogs, so tests never block on a modal loop. Each returns
    // an empty path / invalid colour when the user cancels.
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;
    using ColorChooser = std::function<QColor(const QColor& initial, QWidget* parent)>;

    explicit WatermarkPopup(QWidget* parent = nullptr);

    void bindViewModel(PhotoSettingsViewModel* viewModel);
    void showAt(const QPoint& anchor) override;
    void updateUIFromViewModel();
    void setContentEnabled(bool enabled);
    void updateImageState();
    void selectWatermarkImage();
    void clearWatermarkImage();
    void chooseColor();
    void retranslateUI();

    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }
    void setColorChooser(ColorChooser chooser) { m_colorChooser = std::move(chooser); }

    static QString defaultText();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void setupConnections();
    void applyColorButton(const QString& colorText);

    QPointer<PhotoSettingsViewModel> m_viewModel;
    QRadioButton* m_offRadio = nullptr;
    QRadioButton* m_onRadio = nullptr;
    QLabel* m_contentLabel = nullptr;
    QLineEdit* m_textEdit = nullptr;
    QPushButton* m_imageButton = nullptr;
    QPushButton* m_imageCloseButton = nullptr;
    QComboBox* m_fontCombo = nullptr;
    QSpinBox* m_sizeSpin = nullptr;
    QLineEdit* m_colorEdit = nullptr;
    QPushButton* m_colorButton = nullptr;
    QComboBox* m_transparencyCombo = nullptr;
    QComboBox* m_styleCombo = nullptr;
    QComboBox* m_positionCombo = nullptr;
    QList<QWidget*> m_textControls;
    QList<QLabel*> m_rowLabels;
    FileChooser m_fileChooser;
    ColorChooser m_colorChooser;
};
