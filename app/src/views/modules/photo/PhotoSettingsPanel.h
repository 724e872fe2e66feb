#pragma once

#include "views/modules/ModuleSettingsFrame.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class PhotoSettingsViewModel;
class PhotoViewModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// Sidebar options of the Photo module with its capture button. The photo
// mode and interval are the panel's own and are never saved.
class PhotoSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit PhotoSettingsPanel(QWidget* parent = nullptr);
    ~PhotoSettingsPanel() override;

    void bindViewModel(PhotoSettingsViewModel* viewModel);
    void bindPhotoViewModel(PhotoViewModel* viewModel);
    void updateUIFromViewModel();
    void doPhotograph();
    void resetState();
    void setPhotoButtonStyle(int state);
    void retranslateUI();

signals:
    void cropModeChanged(bool enabled, int cropSelection, int cropMode);
    void addCustomRect(bool isRect);
    void delCustomRect();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onPhotoModeChanged(int index);
    void onPhotoIntervalChanged(int index);
    void onPhotoButtonClicked();
    void onCropSelectionChanged(int index);
    void onOutputEffectChanged(int index);
    void onOutputFormatChanged(int index);
    void onNamingMethodChanged(int index);
    void onNamePrefixChanged();
    void updatePhotoButtonStyle();
    void onTimerTimeout();

private:
    void setupUI();
    void initComboBoxItems();
    void setupConnections();

    QPointer<PhotoSettingsViewModel> m_settings;
    QPointer<PhotoViewModel> m_photo;
    QLabel* m_photoModeLabel = nullptr;
    QComboBox* m_photoModeCombo = nullptr;
    QLabel* m_intervalLabel = nullptr;
    QComboBox* m_intervalCombo = nullptr;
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
    QPushButton* m_photoButton = nullptr;
    QTimer* m_timer = nullptr;
    std::unique_ptr<modulepanel::ScanSeries> m_series;
};
