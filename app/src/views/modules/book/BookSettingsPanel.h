#pragma once

#include "views/modules/ModuleSettingsFrame.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class BookViewModel;
class CheckableComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The Book module's side panel: the options of a book scan and the scan,
// export and page-range buttons. User choices go to the view model through
// its setters; the view model's changes come back through one mirror that
// sets the controls with their signals blocked.
class BookSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit BookSettingsPanel(QWidget* parent = nullptr);
    ~BookSettingsPanel() override;

    void bindViewModel(BookViewModel* vm);
    void populateOcrLanguages();
    void updateOcrFormatVisibility(bool available);
    void setButtonStyle(int style);
    void retranslateUI();

    // The controls, for the window and the tests.
    QComboBox* photoModeBox() const { return photoModeCombo; }
    QComboBox* intervalBox() const { return photoIntervalCombo; }
    QComboBox* scanModeBox() const { return scanModeCombo; }
    QComboBox* pageModeBox() const { return pageModeCombo; }
    QComboBox* singlePageSideBox() const { return singlePageSideCombo; }
    QComboBox* outputEffectBox() const { return outputEffectCombo; }
    QComboBox* binaryQualityBox() const { return binaryQualityCombo; }
    QComboBox* outputFormatBox() const { return outputFormatCombo; }
    CheckableComboBox* ocrLanguageBox() const { return ocrLanguageCombo; }
    QCheckBox* preservePictureToneBox() const { return preservePictureToneCheck; }
    QWidget* singlePageArea() const { return singlePageWidget; }
    QPushButton* scanActionButton() const { return scanButton; }
    QPushButton* exportActionButton() const { return exportButton; }
    QPushButton* adjustActionButton() const { return adjustButton; }
    int timedTicks() const;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onPhotoModeChanged(int index);
    void onPhotoIntervalChanged(int index);
    void onScanModeChanged(int index);
    void onPageModeChanged(int index);
    void onOutputEffectChanged(int index);
    void onOutputFormatChanged(int index);
    void onOcrLangChanged(const QStringList& items);
    void onNamingMethodChanged(int index);
    void onNamePrefixChanged();
    void onScanButtonClicked();
    void onExportButtonClicked();
    void onTimerTimeout();

public slots:
    void updateUIFromViewModel();
    void updateSinglePageUI();
    void updateButtonStyle();

private:
    void buildControls();
    void fillCombos();
    void connectControls();
    void setOcrRowsHidden(bool hidden);
    void setItemTooltips();
    void updateExportButton();
    bool keepScanButtonEnabled() const;
    bool isWorking() const;

    QPointer<BookViewModel> model;
    QLabel* photoModeLabel = nullptr;
    QComboBox* photoModeCombo = nullptr;
    QLabel* photoIntervalLabel = nullptr;
    QComboBox* photoIntervalCombo = nullptr;
    QLabel* scanModeLabel = nullptr;
    QComboBox* scanModeCombo = nullptr;
    QLabel* pageModeLabel = nullptr;
    QComboBox* pageModeCombo = nullptr;
    QWidget* singlePageWidget = nullptr;
    QLabel* singlePageLabel = nullptr;
    QComboBox* singlePageSideCombo = nullptr;
    QLabel* singlePageStatusLabel = nullptr;
    QPushButton* switchSinglePageButton = nullptr;
    QLabel* outputEffectLabel = nullptr;
    QComboBox* outputEffectCombo = nullptr;
    QLabel* binaryQualityLabel = nullptr;
    QComboBox* binaryQualityCombo = nullptr;
    QCheckBox* preservePictureToneCheck = nullptr;
    QCheckBox* removeFingersCheck = nullptr;
    QLabel* outputFormatLabel = nullptr;
    QComboBox* outputFormatCombo = nullptr;
    QLabel* ocrLanguageLabel = nullptr;
    CheckableComboBox* ocrLanguageCombo = nullptr;
    QLabel* namingMethodLabel = nullptr;
    QComboBox* namingMethodCombo = nullptr;
    QLabel* namePrefixLabel = nullptr;
    QLineEdit* namePrefixEdit = nullptr;
    QPushButton* adjustButton = nullptr;
    QPushButton* scanButton = nullptr;
    QPushButton* exportButton = nullptr;
    QTimer* timer = nullptr;
    std::unique_ptr<modulepanel::ScanSeries> series;
};
