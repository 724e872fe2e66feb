#pragma once

#include "views/modules/ModuleSettingsFrame.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BarcodeViewModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Sidebar options of the Barcode module with its scan button.
class BarcodeSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeSettingsPanel(QWidget* parent = nullptr);
    ~BarcodeSettingsPanel() override;

    void bindViewModel(BarcodeViewModel* viewModel);
    void updateUIFromViewModel();
    void resetState();
    void setButtonStyle(int state);
    void retranslateUI();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onPhotoModeChanged(int index);
    void onPhotoIntervalChanged(int index);
    void onBarcodeScanModeChanged(int index);
    void onCropSelectionChanged(int index);
    void onOutputEffectChanged(int index);
    void onOutputFormatChanged(int index);
    void onNamingMethodChanged(int index);
    void onNamePrefixChanged();
    void onScanButtonClicked();
    void onTimerTimeout();
    void updateButtonStyle();

private:
    void setupUI();
    void initComboBoxItems();
    void setupConnections();

    QPointer<BarcodeViewModel> m_viewModel;
    QLabel* m_photoModeLabel = nullptr;
    QComboBox* m_photoModeCombo = nullptr;
    QLabel* m_intervalLabel = nullptr;
    QComboBox* m_intervalCombo = nullptr;
    QLabel* m_scanModeLabel = nullptr;
    QComboBox* m_scanModeCombo = nullptr;
    QLabel* m_cropLabel = nullptr;
    QComboBox* m_cropCombo = nullptr;
    QLabel* m_effectLabel = nullptr;
    QComboBox* m_effectCombo = nullptr;
    QLabel* m_formatLabel = nullptr;
    QComboBox* m_formatCombo = nullptr;
    QLabel* m_namingLabel = nullptr;
    QComboBox* m_namingCombo = nullptr;
    QLabel* m_prefixLabel = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
    QWidget* m_buttonWidget = nullptr;
    QPushButton* m_scanButton = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<modulepanel::ScanSeries> m_series;
};
