#pragma once

#include "views/modules/ModuleSettingsFrame.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class CheckableComboBox;
class DocumentViewModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Sidebar options of the Document module with its scan and export buttons.
class DocumentSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit DocumentSettingsPanel(QWidget* parent = nullptr);
    ~DocumentSettingsPanel() override;

    void bindViewModel(DocumentViewModel* viewModel);
    void updateUIFromViewModel();
    void updateOcrFormatVisibility(bool available);
    void populateOcrLanguages();
    void doScan();
    void resetState();
    void setButtonStyle(int state);
    void retranslateUI();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onPhotoModeChanged(int index);
    void onPhotoIntervalChanged(int index);
    void onScanModeChanged(int index);
    void onCropSelectionChanged(int index);
    void onOutputEffectChanged(int index);
    void onOutputFormatChanged(int index);
    void onOcrLangChanged(QStringList items);
    void onNamingMethodChanged(int index);
    void onNamePrefixChanged();
    void onScanButtonClicked();
    void onExportButtonClicked();
    void onTimerTimeout();
    void updateButtonStyle();

private:
    void setupUI();
    void initComboBoxItems();
    void setupConnections();
    void updateExportButton();
    void setOcrRowsHidden(bool hidden);
    bool keepScanButtonEnabled() const;

    QPointer<DocumentViewModel> m_viewModel;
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
    QLabel* m_ocrLangLabel = nullptr;
    CheckableComboBox* m_ocrLangCombo = nullptr;
    QLabel* m_namingLabel = nullptr;
    QComboBox* m_namingCombo = nullptr;
    QLabel* m_prefixLabel = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
    QWidget* m_buttonWidget = nullptr;
    QPushButton* m_scanButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<modulepanel::ScanSeries> m_series;
};
