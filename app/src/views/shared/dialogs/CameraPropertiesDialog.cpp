#include "views/shared/dialogs/CameraPropertiesDialog.h"

#include "platform/FolicaCalls.h"
#include "services/camera/CameraService.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using PropMeta = CameraPropertiesDialog::PropMeta;

constexpr int kBatteryId = 51;
constexpr int kFocusModeId = 20;
constexpr int kFocusDistanceId = 21;
constexpr double kNoOption = -1.0;

// The known properties in display order. Option lists end at a negative value.
const PropMeta kMeta[] = {
    {1, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "亮度"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {2, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "对比度"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {3, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "饱和度"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {4, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "锐度"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {7, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "增益"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {6, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "伽马"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {5, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "色调"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {30, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "白平衡模式"), nullptr, false, 0,
     {{0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "自动白平衡")},
      {1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "手动白平衡")},
      {kNoOption, nullptr}}},
    {31, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "色温"), " K", false, 0, {{kNoOption, nullptr}}},
    {50, 0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "LED 亮度"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {10, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "曝光模式"), nullptr, false, 0,
     {{0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "自动")},
      {1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "手动")},
      {kNoOption, nullptr}}},
    {11, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "曝光时间"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {20, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "对焦模式"), nullptr, false, 0,
     {{0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "自动对焦 (AF)")},
      {1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "手动对焦 (MF)")},
      {kNoOption, nullptr}}},
    {21, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "对焦距离"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {40, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "背光补偿"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {41, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "电源频率"), nullptr, false, 0,
     {{0, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "关闭")},
      {1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "50 Hz")},
      {2, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "60 Hz")},
      {kNoOption, nullptr}}},
    {42, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "缩放"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {43, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "光圈"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {44, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "水平转动"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {45, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "俯仰"), nullptr, false, 0, {{kNoOption, nullptr}}},
    {46, 1, QT_TRANSLATE_NOOP("CameraPropertiesDialog", "翻滚"), nullptr, false, 0, {{kNoOption, nullptr}}},
};
constexpr int kMetaCount = int(sizeof(kMeta) / sizeof(kMeta[0]));

const char* const kGroupTitle[3] = {
    QT_TRANSLATE_NOOP("CameraPropertiesDialog", "色彩"),
    QT_TRANSLATE_NOOP("CameraPropertiesDialog", "高级"),
    QT_TRANSLATE_NOOP("CameraPropertiesDialog", "设备"),
};

// Dependent property, and the mode property whose manual setting (1) it needs.
const int kDependsOn[][2] = {{11, 10}, {7, 10}, {21, 20}, {31, 30}};

int tableOrder(int id)
{
    for (int i = 0; i < kMetaCount; ++i) {
        if (kMeta[i].id == id)
            return i;
    }
    return -1;
}

int groupOf(int id)
{
    const PropMeta* meta = CameraPropertiesDialog::metaFor(id);
    return meta ? meta->group : 1;
}

int modeOf(int id)
{
    for (const auto& pair : kDependsOn) {
        if (pair[0] == id)
            return pair[1];
    }
    return 0;
}

bool readable(const folica_property_info& info)
{
    return (info.flags & FOLICA_PROPERTY_READABLE) != 0;
}

bool writable(const folica_property_info& info)
{
    return (info.flags & FOLICA_PROPERTY_WRITABLE) != 0;
}

// Ranges a slider cannot carry (or that a camera reports wrongly) get no row.
bool rangeShown(const folica_property_info& info)
{
    if (info.type != FOLICA_PROPERTY_RANGE)
        return true;
    if (!(info.min < info.max))
        return false;
    const double span = info.max - info.min;
    if (info.id == 44 || info.id == 45 || info.id == 46)
        return span <= 360000.0;
    return span <= 2000000.0 && info.max <= 2147483647.0 && info.min >= -2147483648.0;
}

} // namespace

const CameraPropertiesDialog::PropMeta* CameraPropertiesDialog::metaFor(int id)
{
    const int order = tableOrder(id);
    return order >= 0 ? &kMeta[order] : nullptr;
}

QString CameraPropertiesDialog::rangeValueText(const PropMeta* meta, double value)
{
    if (!meta)
        return QString::number(qint64(std::trunc(value)));
    QString text = meta->decimals >= 1 ? QString::number(value, 'f', meta->decimals)
                                       : QString::number(qint64(std::trunc(value)));
    if (meta->unit)
        text += QString::fromUtf8(meta->unit);
    return text;
}

CameraPropertiesDialog::CameraPropertiesDialog(CameraService* service, QWidget* parent)
    : ModalPanel(parent)
    , m_service(service)
{
    setFixedSize(580, 480);
    setTitle(titleText());
    setupDeviceDisconnectWatch();

    m_rootLayout = new QVBoxLayout(contentWidget());
    m_rootLayout->setContentsMargins(0, 0, 0, 0);
    m_busyIndicator = new QWidget(contentWidget());
    auto* busyLayout = new QVBoxLayout(m_busyIndicator);
    busyLayout->addStretch();
    auto* busyBar = new QProgressBar(m_busyIndicator);
    busyBar->setRange(0, 0);
    busyBar->setTextVisible(false);
    busyLayout->addWidget(busyBar);
    busyLayout->addStretch();
    m_rootLayout->addWidget(m_busyIndicator);

    if (!m_service) {
        QTimer::singleShot(0, this, &CameraPropertiesDialog::reject);
        return;
    }
    const folica_device_handle remembered = m_service->currentDevice();
    auto* watcher = new QFutureWatcher<CameraPropertySnapshot>(this);
    connect(watcher, &QFutureWatcher<CameraPropertySnapshot>::finished, this, [this, watcher, remembered]() {
        const CameraPropertySnapshot snapshot = watcher->result();
        watcher->deleteLater();
        if (m_disconnected || !deviceStillCurrent(remembered)) {
            reject();
            return;
        }
        delete m_busyIndicator;
        m_busyIndicator = nullptr;
        m_loading = false;
        setupUI(snapshot.properties);
        m_readFailed = snapshot.status != 0 || snapshot.properties.empty();
        loadProperties(snapshot.values);
        if (!m_pages.isEmpty())
            showPage(0);
        m_resetResult = snapshot.resetStatus;
        updateStatusHint();
        m_restoreButton->setEnabled(!snapshot.properties.empty());
    });
    watcher->setFuture(m_service->readPropertiesAsync());
}

CameraPropertiesDialog::~CameraPropertiesDialog() = default;

QString CameraPropertiesDialog::titleText() const
{
    if (m_service && m_service->currentDevice()) {
        const char* name = folicaCalls().deviceGetName(m_service->currentDevice());
        if (name && *name)
            return QString::fromUtf8(name) + QLatin1Char(' ') + tr("属性");
    }
    return tr("相机属性");
}

bool CameraPropertiesDialog::deviceStillCurrent(folica_device_handle remembered) const
{
    return m_service && m_service->isCurrentDevice(remembered);
}

void CameraPropertiesDialog::setupDeviceDisconnectWatch()
{
    SharedCameraViewModel* vm = SharedCameraViewModel::instance();
    const QString id = vm->currentDeviceId();
    if (id.isEmpty())
        return;
    m_boundDeviceId = id;
    connect(vm, &SharedCameraViewModel::deviceRemoved, this, [this](const DeviceInfo& device) {
        if (!m_boundDeviceId.isEmpty() && device.id == m_boundDeviceId)
            onBoundDeviceDisconnected();
    });
}

void CameraPropertiesDialog::setupUI(std::vector<folica_property_info> properties)
{
    m_properties = properties;
    m_hasBattery = std::any_of(properties.begin(), properties.end(),
                               [](const folica_property_info& p) { return p.id == kBatteryId; });
    std::stable_sort(properties.begin(), properties.end(), [](const folica_property_info& a, const folica_property_info& b) {
        const int oa = tableOrder(a.id);
        const int ob = tableOrder(b.id);
        if (oa >= 0 && ob >= 0)
            return oa < ob;
        if (oa >= 0 || ob >= 0)
            return oa >= 0;
        return a.id < b.id;
    });

    bool present[3] = {false, false, false};
    for (const folica_property_info& p : properties) {
        if (p.id != kBatteryId)
            present[std::clamp(groupOf(p.id), 0, 2)] = true;
    }
    if (m_hasBattery)
        present[2] = true;

    m_statusHint = new QLabel(tr("设备已断开，无法继续调节属性"), contentWidget());
    m_statusHint->setObjectName(QStringLiteral("modalHintLabel"));
    m_statusHint->setProperty("cameraPropertyStatusHint", true);
    m_statusHint->setWordWrap(true);
    m_statusHint->hide();
    m_rootLayout->addWidget(m_statusHint);
    m_operationProgress = new QProgressBar(contentWidget());
    m_operationProgress->setObjectName(QStringLiteral("cameraPropertyOperationProgress"));
    m_operationProgress->setRange(0, 0);
    m_operationProgress->setTextVisible(false);
    m_operationProgress->hide();
    m_rootLayout->addWidget(m_operationProgress);
    m_scroll = new QScrollArea(contentWidget());
    m_scroll->setObjectName(QStringLiteral("modalPropertiesScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedWidget();
    m_stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_scroll->setWidget(m_stack);
    m_rootLayout->addWidget(m_scroll, 1);

    QGridLayout* grids[3] = {nullptr, nullptr, nullptr};
    QWidget* pages[3] = {nullptr, nullptr, nullptr};
    int nextRow[3] = {0, 0, 0};
    for (int group = 0; group < 3; ++group) {
        if (!present[group])
            continue;
        const int index = int(m_pages.size());
        QPushButton* nav = addNavButton(tr(kGroupTitle[group]));
        connect(nav, &QPushButton::clicked, this, [this, index]() { showPage(index); });
        m_navButtons.append(nav);
        auto* page = new QWidget();
        page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(24, 16, 24, 16);
        pageLayout->setSpacing(0);
        auto* grid = new QGridLayout();
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        grid->setColumnStretch(1, 1);
        pageLayout->addLayout(grid);
        m_stack->addWidget(page);
        m_pages.append(page);
        m_pageGroups.append(group);
        pages[group] = page;
        grids[group] = grid;
    }

    for (const folica_property_info& p : properties) {
        if (p.id == kBatteryId || !rangeShown(p))
            continue;
        const int group = std::clamp(groupOf(p.id), 0, 2);
        buildControlRow(pages[group], grids[group], nextRow[group]++, p);
    }
    if (m_hasBattery)
        setupBatteryOnPage(pages[2], grids[2], nextRow[2]++);

    if (m_controls.contains(kFocusModeId) && !m_controls.contains(kFocusDistanceId) && pages[1]) {
        auto* layout = static_cast<QVBoxLayout*>(pages[1]->layout());
        layout->addSpacing(8);
        m_focusHint = new QLabel(tr("此设备不支持对焦距离调节"), pages[1]);
        m_focusHint->setObjectName(QStringLiteral("modalHintLabel"));
        m_focusHint->setWordWrap(true);
        m_focusHint->hide();
        layout->addWidget(m_focusHint);
    }
    for (QWidget* page : m_pages)
        static_cast<QVBoxLayout*>(page->layout())->addStretch();
    updateDependentControls();

    m_restoreButton = addFooterButton(tr("恢复默认"), false);
    m_restoreButton->setObjectName(QStringLiteral("cameraRestoreDefaultsButton"));
    connect(m_restoreButton, &QPushButton::clicked, this, &CameraPropertiesDialog::restoreDefaults);
    addFooterStretch();
    m_okButton = addFooterButton(tr("确定"), true);
    connect(m_okButton, &QPushButton::clicked, this, [this]() {
        if (m_disconnected)
            reject();
        else
            accept();
    });
}

void CameraPropertiesDialog::fillChoices(PropControl& control)
{
    QComboBox* combo = control.comboBox;
    combo->clear();
    if (const PropMeta* meta = metaFor(control.info.id)) {
        for (const PropOption& option : meta->options) {
            if (option.value < 0)
                break;
            combo->addItem(tr(option.label), option.value);
        }
    }
    if (combo->count() > 0)
        return;
    if (control.info.type == FOLICA_PROPERTY_TOGGLE) {
        combo->addItem(tr("关"), 0.0);
        combo->addItem(tr("开"), 1.0);
        return;
    }
    for (qint64 v = qint64(std::trunc(control.info.min)); v <= qint64(std::trunc(control.info.max)); ++v)
        combo->addItem(QString::number(v), double(v));
}

void CameraPropertiesDialog::buildControlRow(QWidget* page, QGridLayout* grid, int row, const folica_property_info& info)
{
    const PropMeta* meta = metaFor(info.id);
    PropControl control;
    control.info = info;
    control.group = meta ? meta->group : 1;
    control.dependsOn = modeOf(info.id);

    control.nameLabel = new QLabel(meta ? tr(meta->name) : QStringLiteral("Prop %1").arg(info.id), page);
    control.nameLabel->setObjectName(QStringLiteral("modalFieldLabel"));
    control.container = new QWidget(page);
    auto* box = new QHBoxLayout(control.container);
    box->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(control.nameLabel, row, 0);
    grid->addWidget(control.container, row, 1);
    const int id = info.id;

    if (info.type == 3) {
        control.valueLabel = new QLabel(QStringLiteral("--"), control.container);
        control.valueLabel->setObjectName(QStringLiteral("modalFieldLabel"));
        box->addWidget(control.valueLabel);
        box->addStretch();
    } else if (info.type == FOLICA_PROPERTY_TOGGLE || info.type == FOLICA_PROPERTY_MENU) {
        control.comboBox = new QComboBox(control.container);
        fillChoices(control);
        control.comboBox->setEnabled(writable(info));
        box->addWidget(control.comboBox);
        box->addStretch();
        QComboBox* combo = control.comboBox;
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, id, combo](int index) {
            if (index >= 0)
                writeProperty(id, combo->itemData(index).toDouble());
            updateDependentControls();
        });
    } else if (meta && meta->spinBox) {
        control.spinBox = new QDoubleSpinBox(control.container);
        control.spinBox->setRange(info.min, info.max);
        control.spinBox->setDecimals(meta->decimals);
        control.spinBox->setSingleStep(info.step > 0 ? info.step : 1.0);
        if (meta->unit)
            control.spinBox->setSuffix(QString::fromUtf8(meta->unit));
        control.spinBox->setValue(info.default_value);
        control.spinBox->setEnabled(writable(info));
        box->addWidget(control.spinBox);
        box->addStretch();
        connect(control.spinBox, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
                [this, id](double value) { writeProperty(id, value); });
    } else {
        const int lo = int(std::trunc(info.min));
        const int hi = int(std::trunc(info.max));
        control.slider = new QSlider(Qt::Horizontal, control.container);
        control.slider->setFixedWidth(200);
        control.slider->setRange(lo, hi);
        const int single = info.step > 1 ? int(std::trunc(info.step)) : 1;
        control.slider->setSingleStep(single);
        control.slider->setPageStep(std::max(single, (hi - lo) / 10));
        control.slider->setValue(std::clamp(int(std::trunc(info.default_value)), lo, hi));
        control.slider->setEnabled(info.min < info.max && writable(info));
        control.valueLabel = new QLabel(rangeValueText(meta, control.slider->value()), control.container);
        control.valueLabel->setObjectName(QStringLiteral("modalFieldLabel"));
        control.valueLabel->setMinimumWidth(64);
        control.valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->addWidget(control.slider);
        box->addWidget(control.valueLabel);
        box->addStretch();
        QLabel* valueLabel = control.valueLabel;
        connect(control.slider, &QSlider::valueChanged, this, [this, id, meta, valueLabel](int value) {
            if (m_controls.value(id).available)
                valueLabel->setText(rangeValueText(meta, value));
            writeProperty(id, value);
        });
    }
    m_controls.insert(id, control);
}

void CameraPropertiesDialog::setupBatteryOnPage(QWidget* page, QGridLayout* grid, int row)
{
    m_batteryName = new QLabel(tr("电量"), page);
    m_batteryName->setObjectName(QStringLiteral("modalFieldLabel"));
    auto* container = new QWidget(page);
    container->setObjectName(QStringLiteral("modalBatteryWidget"));
    auto* box = new QHBoxLayout(container);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    m_batteryBar = new QProgressBar(container);
    m_batteryBar->setObjectName(QStringLiteral("modalBatteryBar"));
    m_batteryBar->setRange(0, 100);
    m_batteryBar->setValue(0);
    m_batteryBar->setTextVisible(false);
    m_batteryBar->setFixedSize(160, 8);
    m_batteryLabel = new QLabel(QStringLiteral("--"), container);
    m_batteryLabel->setObjectName(QStringLiteral("modalBatteryLabel"));
    m_batteryLabel->setFixedWidth(40);
    m_batteryLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->addWidget(m_batteryBar);
    box->addWidget(m_batteryLabel);
    box->addStretch();
    grid->addWidget(m_batteryName, row, 0);
    grid->addWidget(container, row, 1);
}

void CameraPropertiesDialog::updateBatteryDisplay()
{
    if (m_disconnected || m_loading || !m_hasBattery || !m_batteryBar)
        return;
    if (m_values.contains(kBatteryId)) {
        const int level = std::clamp(int(std::trunc(m_values.value(kBatteryId))), 0, 100);
        m_batteryBar->setValue(level);
        m_batteryLabel->setText(QStringLiteral("%1%").arg(level));
    } else {
        m_batteryBar->setValue(0);
        m_batteryLabel->setText(QStringLiteral("--"));
    }
}

void CameraPropertiesDialog::loadProperties(const QMap<int, double>& values)
{
    if (m_disconnected)
        return;
    m_values = values;
    m_someValuesRead = false;
    for (const folica_property_info& p : m_properties) {
        if (!readable(p))
            continue;
        if (values.contains(p.id))
            m_someValuesRead = true;
        else
            m_readFailed = true;
    }

    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        PropControl& c = it.value();
        const PropMeta* meta = metaFor(c.info.id);
        const QSignalBlocker b1(c.slider);
        const QSignalBlocker b2(c.spinBox);
        const QSignalBlocker b3(c.comboBox);
        const bool present = values.contains(c.info.id);
        const double v = values.value(c.info.id);
        if (c.info.type == 3 && c.valueLabel)
            c.valueLabel->setText(present ? QString::number(v, 'g', 6) : QStringLiteral("--"));
        if (!readable(c.info)) {
            c.available = true;
            continue;
        }
        c.available = present;
        if (c.info.type == 3)
            continue;
        if (!present) {
            if (c.comboBox)
                c.comboBox->setCurrentIndex(-1);
            else if (c.spinBox)
                c.spinBox->clear();
            else if (c.slider) {
                c.slider->setValue(c.slider->minimum());
                c.valueLabel->setText(QStringLiteral("--"));
            }
            continue;
        }
        if (c.comboBox) {
            int index = -1;
            for (int i = 0; i < c.comboBox->count() && index < 0; ++i) {
                if (c.comboBox->itemData(i).toDouble() == v)
                    index = i;
            }
            for (int i = 0; i < c.comboBox->count() && index < 0; ++i) {
                if (c.comboBox->itemData(i).toDouble() == std::trunc(v))
                    index = i;
            }
            c.comboBox->setCurrentIndex(index < 0 ? 0 : index);
        } else if (c.spinBox) {
            c.spinBox->setValue(v);
        } else if (c.slider) {
            const int shown = std::clamp(int(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)),
                                         c.slider->minimum(), c.slider->maximum());
            c.slider->setValue(shown);
            c.valueLabel->setText(rangeValueText(meta, shown));
        }
    }
    updateBatteryDisplay();
    updateDependentControls();
}

bool CameraPropertiesDialog::isModeManual(int id) const
{
    const auto it = m_controls.constFind(id);
    if (it != m_controls.constEnd()) {
        if (!it->available)
            return false;
        if (it->comboBox && it->comboBox->currentIndex() >= 0)
            return it->comboBox->currentData().toDouble() == 1.0;
    }
    return m_values.contains(id) && m_values.value(id) != 0.0;
}

void CameraPropertiesDialog::updateDependentControls()
{
    const bool idle = !m_loading && !m_resetting && !m_disconnected;
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        PropControl& c = it.value();
        const bool modeAllows = c.dependsOn == 0 || !m_controls.contains(c.dependsOn) || isModeManual(c.dependsOn);
        const bool on = c.available && writable(c.info) && idle && modeAllows;
        for (QWidget* w : {static_cast<QWidget*>(c.slider), static_cast<QWidget*>(c.spinBox),
                           static_cast<QWidget*>(c.comboBox)}) {
            if (w)
                w->setEnabled(on);
        }
        if (c.dependsOn != 0) {
            if (c.nameLabel)
                c.nameLabel->setEnabled(on);
            if (c.valueLabel)
                c.valueLabel->setEnabled(on);
        }
    }
    updateFocusHint();
}

void CameraPropertiesDialog::updateFocusHint()
{
    if (m_focusHint)
        m_focusHint->setVisible(m_controls.contains(kFocusModeId) && isModeManual(kFocusModeId));
}

void CameraPropertiesDialog::writeProperty(int id, double value)
{
    if (m_disconnected || m_loading || m_resetting)
        return;
    const auto it = m_controls.constFind(id);
    if (it == m_controls.constEnd() || !writable(it->info) || !it->available)
        return;
    if (it->dependsOn != 0 && m_controls.contains(it->dependsOn) && !isModeManual(it->dependsOn))
        return;
    if (!m_service || !m_service->currentDevice())
        return;
    folicaCalls().setProperty(m_service->currentDevice(), id, value);
}

void CameraPropertiesDialog::setAllControlsEnabled(bool enabled)
{
    for (QPushButton* nav : m_navButtons)
        nav->setEnabled(enabled);
    if (m_restoreButton)
        m_restoreButton->setEnabled(enabled);
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        const bool on = enabled && it->available && writable(it->info);
        for (QWidget* w : {static_cast<QWidget*>(it->slider), static_cast<QWidget*>(it->spinBox),
                           static_cast<QWidget*>(it->comboBox)}) {
            if (w)
                w->setEnabled(on);
        }
    }
}

void CameraPropertiesDialog::restoreDefaults()
{
    if (m_disconnected || m_loading || m_resetting || !m_service || !m_service->currentDevice())
        return;
    m_resetting = true;
    m_readFailed = false;
    m_resetResult = 0;
    setAllControlsEnabled(false);
    updateDependentControls();
    updateStatusHint();
    m_operationProgress->show();
    qInfo() << "[CameraProperties][Reset] begin device=" << m_boundDeviceId;

    const folica_device_handle remembered = m_service->currentDevice();
    auto* watcher = new QFutureWatcher<CameraPropertySnapshot>(this);
    connect(watcher, &QFutureWatcher<CameraPropertySnapshot>::finished, this, [this, watcher, remembered]() {
        const CameraPropertySnapshot snapshot = watcher->result();
        watcher->deleteLater();
        if (m_disconnected || !deviceStillCurrent(remembered)) {
            reject();
            return;
        }
        m_resetting = false;
        m_operationProgress->hide();
        setAllControlsEnabled(true);
        m_readFailed = snapshot.status != 0;
        loadProperties(snapshot.values);
        m_resetResult = snapshot.resetStatus;
        updateStatusHint();
    });
    watcher->setFuture(m_service->resetPropertiesAsync(m_properties));
}

void CameraPropertiesDialog::onBoundDeviceDisconnected()
{
    if (m_disconnected)
        return;
    m_disconnected = true;
    setAllControlsEnabled(false);
    updateDependentControls();
    if (m_operationProgress)
        m_operationProgress->hide();
    updateStatusHint();
    if (m_okButton) {
        m_okButton->setEnabled(true);
        m_okButton->setText(tr("知道了"));
    }
    if (!m_closeTimer) {
        m_closeTimer = new QTimer(this);
        m_closeTimer->setSingleShot(true);
        m_closeTimer->setInterval(800);
        connect(m_closeTimer, &QTimer::timeout, this, &CameraPropertiesDialog::reject);
    }
    m_closeTimer->start();
}

void CameraPropertiesDialog::updateStatusHint()
{
    if (!m_statusHint)
        return;
    QString text;
    if (m_disconnected)
        text = tr("设备已断开，无法继续调节属性");
    else if (m_resetResult != 0)
        text = tr("恢复默认失败，请重试");
    else if (m_readFailed)
        text = m_someValuesRead ? tr("部分设备属性读取失败") : tr("无法读取设备属性");
    m_statusHint->setText(text);
    m_statusHint->setVisible(!text.isEmpty());
}

void CameraPropertiesDialog::showPage(int index)
{
    for (int i = 0; i < m_navButtons.size(); ++i)
        m_navButtons[i]->setChecked(i == index);
    if (index >= 0 && index < m_stack->count())
        m_stack->setCurrentIndex(index);
    m_scroll->verticalScrollBar()->setValue(0);
    m_scroll->updateGeometry();
}

void CameraPropertiesDialog::retranslateUI()
{
    setTitle(m_disconnected ? tr("相机属性") : titleText());
    for (int i = 0; i < m_navButtons.size(); ++i)
        m_navButtons[i]->setText(tr(kGroupTitle[m_pageGroups[i]]));
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it) {
        PropControl& c = it.value();
        const PropMeta* meta = metaFor(c.info.id);
        c.nameLabel->setText(meta ? tr(meta->name) : QStringLiteral("Prop %1").arg(c.info.id));
        if (c.comboBox) {
            const QSignalBlocker block(c.comboBox);
            const QVariant selected = c.comboBox->currentData();
            fillChoices(c);
            c.comboBox->setCurrentIndex(selected.isValid() ? c.comboBox->findData(selected) : -1);
        }
    }
    if (m_focusHint)
        m_focusHint->setText(tr("此设备不支持对焦距离调节"));
    if (m_batteryName)
        m_batteryName->setText(tr("电量"));
    if (m_restoreButton)
        m_restoreButton->setText(tr("恢复默认"));
    if (m_okButton)
        m_okButton->setText(m_disconnected ? tr("知道了") : tr("确定"));
    updateStatusHint();
    updateBatteryDisplay();
}

void CameraPropertiesDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    ModalPanel::changeEvent(event);
}
