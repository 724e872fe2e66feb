#pragma once

#include "views/shared/panels/PopupPanel.h"

#include "folica/folica_device.h"

#include <QPointer>

class CameraService;
class QLabel;
class QRadioButton;
class QSlider;

// The focus bubble: automatic or manual focus of the open camera and the
// manual distance from near to far, written to the camera at once.
class FocusPopup : public PopupPanel {
    Q_OBJECT
public:
    explicit FocusPopup(QWidget* parent = nullptr);

    void setCameraService(CameraService* service);
    void showAt(const QPoint& anchor) override;
    void refreshFromDevice();
    void setManualEnabled(bool enabled);
    void retranslateUI();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void onAutoToggled(bool checked);
    void onSliderChanged(int value);
    bool propertyOperationRunning() const;
    folica_device_handle openDeviceHandle() const;

    QPointer<CameraService> m_cameraService;
    QRadioButton* m_autoButton = nullptr;
    QRadioButton* m_manualButton = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_nearLabel = nullptr;
    QLabel* m_farLabel = nullptr;

    friend class FocusPopupTestAccess;
};
