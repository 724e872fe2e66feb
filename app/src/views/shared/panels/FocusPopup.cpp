#include "views/shared/panels/FocusPopup.h"

#include "app/ThemeManager.h"
#include "platform/FolicaCalls.h"
#include "services/camera/CameraService.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>


namespace {
constexpr folica_property_id kFocusMode = FOLICA_PROP_FOCUS_MODE;
constexpr folica_property_id kFocusDistance = FOLICA_PROP_FOCUS_DISTANCE;
} // namespace

FocusPopup::FocusPopup(QWidget* parent)
    : PopupPanel(parent)
{
    setupUI();
    connect(m_autoButton, &QRadioButton::toggled, this, &FocusPopup::onAutoToggled);
    connect(m_slider, &QSlider::valueChanged, this, &FocusPopup::onSliderChanged);
}

void FocusPopup::setupUI()
{
    setObjectName(QStringLiteral("focusPopup"));
    setFixedWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto* modes = new QHBoxLayout();
    m_autoButton = new QRadioButton(this);
    m_autoButton->setChecked(true);
    m_manualButton = new QRadioButton(this);
    modes->addWidget(m_autoButton);
    modes->addWidget(m_manualButton);
    modes->addStretch();
    layout->addLayout(modes);

    auto* distance = new QHBoxLayout();
    distance->setSpacing(8);
    m_nearLabel = new QLabel(this);
    m_nearLabel->setObjectName(QStringLiteral("focusLabel"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("focusSlider"));
    m_slider->setRange(0, 250);
    m_slider->setValue(0);
    m_farLabel = new QLabel(this);
    m_farLabel->setObjectName(QStringLiteral("focusLabel"));
    distance->addWidget(m_nearLabel);
    distance->addWidget(m_slider, 1);
    distance->addWidget(m_farLabel);
    layout->addLayout(distance);

    retranslateUI();
    setManualEnabled(false);
}

void FocusPopup::retranslateUI()
{
    m_autoButton->setText(tr("自动对焦"));
    m_manualButton->setText(tr("手动对焦"));
    m_nearLabel->setText(tr("近"));
    m_farLabel->setText(tr("远"));
}

void FocusPopup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    PopupPanel::changeEvent(event);
}

void FocusPopup::setCameraService(CameraService* service)
{
    m_cameraService = service;
}

bool FocusPopup::propertyOperationRunning() const
{
    return m_cameraService && m_cameraService->isPropertyOperationRunning();
}

folica_device_handle FocusPopup::openDeviceHandle() const
{
    if (!m_cameraService)
        return nullptr;
    const int index = m_cameraService->currentDeviceIndex();
    if (index < 0)
        return nullptr;
    // The service counts its own list; the library wants its own index.
    const QList<DeviceInfo> devices = m_cameraService->devices();
    const int libraryIndex = index < devices.size() ? devices[index].index : index;
    return folicaCalls().getDevice(libraryIndex);
}

void FocusPopup::showAt(const QPoint& anchor)
{
    if (propertyOperationRunning())
        return;
    refreshFromDevice();
    PopupPanel::showAt(anchor);
}

void FocusPopup::refreshFromDevice()
{
    if (propertyOperationRunning())
        return;
    if (!m_cameraService || m_cameraService->currentDeviceIndex() < 0) {
        m_autoButton->setChecked(true);
        m_slider->setValue(0);
        return;
    }
    folica_device_handle device = openDeviceHandle();
    if (!device)
        return;
    const QSignalBlocker blockAuto(m_autoButton);
    const QSignalBlocker blockManual(m_manualButton);
    const QSignalBlocker blockSlider(m_slider);
    double mode = 0.0;
    if (folicaCalls().getProperty(device, kFocusMode, &mode) == 0) {
        const int v = int(mode);
        (v == 0 ? m_autoButton : m_manualButton)->setChecked(true);
        setManualEnabled(v != 0);
    }
    folica_property_info info{};
    if (folicaCalls().getPropertyInfo(device, kFocusDistance, &info) == 0)
        m_slider->setRange(int(info.min), int(info.max));
    double distance = 0.0;
    if (folicaCalls().getProperty(device, kFocusDistance, &distance) == 0)
        m_slider->setValue(int(distance));
}

void FocusPopup::onAutoToggled(bool checked)
{
    if (propertyOperationRunning())
        return;
    setManualEnabled(!checked);
    folica_device_handle device = openDeviceHandle();
    if (!device)
        return;
    folicaCalls().setProperty(device, kFocusMode, checked ? 0.0 : 1.0);
    if (!checked) {
        double distance = 0.0;
        if (folicaCalls().getProperty(device, kFocusDistance, &distance) == 0) {
            // Shown, not written back.
            const QSignalBlocker block(m_slider);
            m_slider->setValue(int(distance));
        }
    }
}

void FocusPopup::onSliderChanged(int value)
{
    if (!m_cameraService || propertyOperationRunning())
        return;
    folica_device_handle device = openDeviceHandle();
    if (!device)
        return;
    folicaCalls().setProperty(device, kFocusDistance, double(value));
}

void FocusPopup::setManualEnabled(bool enabled)
{
    m_slider->setEnabled(enabled);
    if (enabled) {
        m_slider->setStyleSheet(QString());
    } else {
        // A disabled slider is a flat bar without a handle.
        m_slider->setStyleSheet(QStringLiteral("QSlider::handle:horizontal{background:transparent;border:none;width:0;}"
                                               "QSlider::groove:horizontal{background:%1;border:none;}"
                                               "QSlider::sub-page:horizontal{background:%1;border:none;}")
                                    .arg(Theme::bgHover().name(QColor::HexRgb)));
    }
    m_nearLabel->setEnabled(enabled);
    m_farLabel->setEnabled(enabled);
}
