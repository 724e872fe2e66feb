#pragma once

#include "views/shared/panels/ModalPanel.h"

#include "folica/folica_property.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

#include <vector>

class CameraService;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// The open camera's properties on up to three pages (colour, advanced,
// device): read in the background, every change written at once, defaults
// restored on request, the battery shown, and everything locked and closed
// when the camera is unplugged.
class CameraPropertiesDialog : public ModalPanel {
    Q_OBJECT
public:
    struct PropOption {
        double value;
        const char* label;
    };
    struct PropMeta {
        int32_t id;
        int32_t group;
        const char* name;
        const char* unit;
        bool spinBox;
        int32_t decimals;
        PropOption options[4];
    };
    struct PropControl {
        folica_property_info info{};
        int32_t group = 1;
        int32_t dependsOn = 0;
        bool available = false;
        QWidget* container = nullptr;
        QLabel* nameLabel = nullptr;
        QLabel* valueLabel = nullptr;
        QSlider* slider = nullptr;
        QDoubleSpinBox* spinBox = nullptr;
        QComboBox* comboBox = nullptr;
    };

    CameraPropertiesDialog(CameraService* service, QWidget* parent = nullptr);
    ~CameraPropertiesDialog() override;

    static const PropMeta* metaFor(int id);
    static QString rangeValueText(const PropMeta* meta, double value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupDeviceDisconnectWatch();
    void setupUI(std::vector<folica_property_info> properties);
    void buildControlRow(QWidget* page, QGridLayout* grid, int row, const folica_property_info& info);
    void setupBatteryOnPage(QWidget* page, QGridLayout* grid, int row);
    void loadProperties(const QMap<int, double>& values);
    void updateDependentControls();
    bool isModeManual(int id) const;
    void writeProperty(int id, double value);
    void setAllControlsEnabled(bool enabled);
    void restoreDefaults();
    void onBoundDeviceDisconnected();
    void updateStatusHint();
    void showPage(int index);
    void updateBatteryDisplay();
    void updateFocusHint();
    void retranslateUI();
    void fillChoices(PropControl& control);
    bool deviceStillCurrent(folica_device_handle remembered) const;
    QString titleText() const;

    QPointer<CameraService> m_service;
    std::vector<folica_property_info> m_properties;
    QMap<int, double> m_values;
    QMap<int, PropControl> m_controls;
    QList<QPushButton*> m_navButtons;
    QList<QWidget*> m_pages;
    QList<int> m_pageGroups;
    bool m_loading = true;
    bool m_resetting = false;
    bool m_readFailed = false;
    bool m_someValuesRead = false;
    bool m_disconnected = false;
    bool m_hasBattery = false;
    int m_resetResult = 0;
    QString m_boundDeviceId;

    QVBoxLayout* m_rootLayout = nullptr;
    QWidget* m_busyIndicator = nullptr;
    QLabel* m_statusHint = nullptr;
    QProgressBar* m_operationProgress = nullptr;
    QScrollArea* m_scroll = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_focusHint = nullptr;
    QLabel* m_batteryName = nullptr;
    QProgressBar* m_batteryBar = nullptr;
    QLabel* m_batteryLabel = nullptr;
    QPushButton* m_restoreButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QTimer* m_closeTimer = nullptr;

    friend class CameraPropertiesDialogTestAccess;
};
