#include "views/shared/dialogs/SettingsDialog.h"

#include "services/system/ConfigService.h"
#include "services/diagnostics/DiagnosticsService.h"
#include "services/system/SystemPermissionService.h"
#include "views/shared/dialogs/DiagnosticsPanel.h"
#include "views/shared/dialogs/ScanPedalSettingsPage.h"
#include "views/shared/dialogs/SystemPermissionPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSvgWidget>
#include <QVBoxLayout>

namespace {

const QString kJpgKey = QStringLiteral("Settings/jpg_compression");
const QString kPdfKey = QStringLiteral("Settings/pdf_img_compression");
const QString kOriginalsKey = QStringLiteral("Settings/book_keep_originals");
const QString kPlatformText = QStringLiteral("Linux x86_64");

QStringList compressionItems()
{
    return {SettingsDialog::tr("标准压缩"), SettingsDialog::tr("低压缩率"), SettingsDialog::tr("高压缩率")};
}

QString originalsToolTip()
{
    return SettingsDialog::tr("保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。"
                              "关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。"
                              "清理后无法重新调整历史书页。");
}

} // namespace

SettingsDialog::SettingsDialog(ConfigService* config, QWidget* parent, SystemPermissionService* permissions,
                               DiagnosticsService* diagnostics, ScanPedalInput* pedal)
    : ModalPanel(parent)
    , m_config(config)
    , m_permissions(permissions)
    , m_diagnostics(diagnostics)
    , m_pedal(pedal)
{
    setTitle(tr("设置"));
    resize(800, 600);
    setupUI();
    loadSettings();
    connect(m_jpg, &QComboBox::currentIndexChanged, this, [this]() { saveSettings(); });
    connect(m_pdf, &QComboBox::currentIndexChanged, this, [this]() { saveSettings(); });
    connect(m_keepOriginals, &QCheckBox::toggled, this, [this]() { saveSettings(); });
}

void SettingsDialog::setupUI()
{
    m_imageNav = addNavButton(tr("图像"));
    m_imageNav->setChecked(true);
    auto* contentLayout = new QVBoxLayout(contentWidget());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(contentWidget());
    contentLayout->addWidget(m_stack);

    // Image page.
    auto* scroll = new QScrollArea(m_stack);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("settingsImagePage"));
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(0);
    m_compressionTitle = new QLabel(page);
    m_compressionTitle->setObjectName(QStringLiteral("modalSectionTitle"));
    layout->addWidget(m_compressionTitle);
    layout->addSpacing(14);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(0, 130);
    grid->setColumnStretch(1, 1);
    m_jpgLabel = new QLabel(page);
    m_pdfLabel = new QLabel(page);
    m_jpg = new QComboBox(page);
    m_pdf = new QComboBox(page);
    m_jpg->setObjectName(QStringLiteral("jpgCompression"));
    m_pdf->setObjectName(QStringLiteral("pdfCompression"));
    for (QLabel* l : {m_jpgLabel, m_pdfLabel})
        l->setObjectName(QStringLiteral("modalFieldLabel"));
    for (QComboBox* box : {m_jpg, m_pdf})
        box->addItems(compressionItems());
    grid->addWidget(m_jpgLabel, 0, 0);
    grid->addWidget(m_jpg, 0, 1);
    grid->addWidget(m_pdfLabel, 1, 0);
    grid->addWidget(m_pdf, 1, 1);
    layout->addLayout(grid);
    layout->addSpacing(28);
    m_bookTitle = new QLabel(page);
    m_bookTitle->setObjectName(QStringLiteral("modalSectionTitle"));
    layout->addWidget(m_bookTitle);
    layout->addSpacing(14);
    m_keepOriginals = new QCheckBox(page);
    m_keepOriginals->setObjectName(QStringLiteral("keepBookOriginals"));
    layout->addWidget(m_keepOriginals);
    layout->addSpacing(8);
    m_originalsHint = new QLabel(page);
    m_originalsHint->setObjectName(QStringLiteral("modalHintLabel"));
    m_originalsHint->setWordWrap(true);
    layout->addWidget(m_originalsHint);
    layout->addSpacing(20);
    auto* restoreRow = new QHBoxLayout;
    restoreRow->addStretch();
    m_restore = new QPushButton(page);
    m_restore->setObjectName(QStringLiteral("restoreImageDefaults"));
    restoreRow->addWidget(m_restore);
    layout->addLayout(restoreRow);
    layout->addStretch();
    m_stack->addWidget(scroll);

    // Pedal page.
    m_pedalNav = addNavButton(tr("脚踏板"));
    m_pedalNav->setObjectName(QStringLiteral("scanPedalNav"));
    auto* pedalPage = new ScanPedalSettingsPage(m_pedal, this);
    m_stack->addWidget(pedalPage);
    connect(m_pedalNav, &QPushButton::toggled, this, [this, pedalPage](bool on) {
        if (on)
            m_stack->setCurrentWidget(pedalPage);
    });
    connect(pedalPage, &ScanPedalSettingsPage::systemPermissionsRequested, this, [this]() {
        if (m_permissionIndex < 0 || !m_permissionNav)
            return;
        m_permissionNav->setChecked(true);
        m_stack->setCurrentIndex(m_permissionIndex);
    });

    // About page.
    auto* about = new QWidget(m_stack);
    about->setObjectName(QStringLiteral("settingsAboutPage"));
    auto* aboutLayout = new QVBoxLayout(about);
    aboutLayout->setContentsMargins(0, 20, 0, 20);
    aboutLayout->setSpacing(8);
    aboutLayout->setAlignment(Qt::AlignCenter);
    auto* logo = new QSvgWidget(QStringLiteral(":/icons/app.svg"), about);
    logo->setObjectName(QStringLiteral("aboutAppLogo"));
    logo->setFixedSize(72, 72);
    aboutLayout->addWidget(logo, 0, Qt::AlignHCenter);
    auto* name = new QLabel(QStringLiteral("Leafwright"), about);
    name->setObjectName(QStringLiteral("modalAboutAppName"));
    name->setAlignment(Qt::AlignCenter);
    aboutLayout->addWidget(name);
    const QString version = QCoreApplication::applicationVersion();
    m_version = new QLabel(kPlatformText.isEmpty() ? QStringLiteral("v%1").arg(version)
                                                   : QStringLiteral("v%1 (%2)").arg(version, kPlatformText),
                           about);
    m_version->setObjectName(QStringLiteral("modalAboutVersion"));
    m_version->setAlignment(Qt::AlignCenter);
    aboutLayout->addWidget(m_version);
    aboutLayout->addSpacing(10);
    auto* copyright = new QLabel(QStringLiteral("Copyright © 2026 Varnel. All rights reserved."), about);
    copyright->setObjectName(QStringLiteral("modalAboutCopyright"));
    copyright->setAlignment(Qt::AlignCenter);
    aboutLayout->addWidget(copyright);
    m_stack->addWidget(about);

    if (m_permissions && !m_permissions->permissions().isEmpty()) {
        m_permissionNav = addNavButton(tr("系统权限"));
        m_permissionNav->setObjectName(QStringLiteral("systemPermissionNav"));
        m_permissionIndex = m_stack->addWidget(new SystemPermissionPanel(m_permissions, this));
        connect(m_permissionNav, &QPushButton::toggled, this, [this](bool on) {
            if (on)
                m_stack->setCurrentIndex(m_permissionIndex);
        });
    }
    if (m_diagnostics) {
        m_diagnosticsNav = addNavButton(tr("设备诊断"));
        m_diagnosticsNav->setObjectName(QStringLiteral("diagnosticsNav"));
        m_diagnosticsIndex = m_stack->addWidget(new DiagnosticsPanel(m_diagnostics, this));
        connect(m_diagnosticsNav, &QPushButton::clicked, this, &SettingsDialog::showDiagnostics);
    }
    m_aboutNav = addNavButton(tr("关于"));

    connect(m_restore, &QPushButton::clicked, this, &SettingsDialog::restoreDefaults);
    connect(m_imageNav, &QPushButton::clicked, this, [this]() { m_stack->setCurrentIndex(0); });
    connect(m_aboutNav, &QPushButton::clicked, this, [this, about]() { m_stack->setCurrentWidget(about); });
    retranslateUI();
}

void SettingsDialog::showDiagnostics()
{
    if (m_diagnosticsIndex < 0 || !m_diagnosticsNav)
        return;
    m_diagnosticsNav->setChecked(true);
    m_stack->setCurrentIndex(m_diagnosticsIndex);
}

void SettingsDialog::onCloseRequested()
{
    saveSettings();
    accept();
}

void SettingsDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    ModalPanel::changeEvent(event);
}

void SettingsDialog::loadSettings()
{
    m_jpg->setCurrentIndex(m_config->value(kJpgKey, 0).toInt());
    m_pdf->setCurrentIndex(m_config->value(kPdfKey, 0).toInt());
    m_keepOriginals->setChecked(m_config->value(kOriginalsKey, false).toBool());
}

void SettingsDialog::saveSettings()
{
    m_config->setValue(kJpgKey, m_jpg->currentIndex());
    m_config->setValue(kPdfKey, m_pdf->currentIndex());
    m_config->setValue(kOriginalsKey, m_keepOriginals->isChecked());
    m_config->save();
}

void SettingsDialog::restoreDefaults()
{
    {
        const QSignalBlocker a(m_jpg);
        const QSignalBlocker b(m_pdf);
        const QSignalBlocker c(m_keepOriginals);
        m_jpg->setCurrentIndex(0);
        m_pdf->setCurrentIndex(0);
        m_keepOriginals->setChecked(false);
    }
    saveSettings();
}

void SettingsDialog::retranslateUI()
{
    setTitle(tr("设置"));
    m_imageNav->setText(tr("图像"));
    m_pedalNav->setText(tr("脚踏板"));
    m_aboutNav->setText(tr("关于"));
    if (m_permissionNav)
        m_permissionNav->setText(tr("系统权限"));
    if (m_diagnosticsNav)
        m_diagnosticsNav->setText(tr("设备诊断"));
    m_compressionTitle->setText(tr("图像压缩选项"));
    m_bookTitle->setText(tr("书籍扫描"));
    m_jpgLabel->setText(tr("JPG(图像)"));
    m_pdfLabel->setText(tr("PDF(图像)"));
    m_keepOriginals->setText(tr("保留书扫原图"));
    m_originalsHint->setText(tr("保留拍摄原图，便于重新处理，会占用额外磁盘空间。"));
    m_keepOriginals->setToolTip(originalsToolTip());
    m_originalsHint->setToolTip(m_keepOriginals->toolTip());
    m_restore->setText(tr("恢复默认"));
    const QStringList items = compressionItems();
    for (QComboBox* box : {m_jpg, m_pdf}) {
        const QSignalBlocker block(box);
        const int index = box->currentIndex();
        for (int i = 0; i < items.size() && i < box->count(); ++i)
            box->setItemText(i, items.at(i));
        box->setCurrentIndex(index);
    }
}
