#include "views/shared/dialogs/DiagnosticsPanel.h"

#include "utils/AppPaths.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

// ---------------------------------------------------------------- summary box

ContentSizedSummary::ContentSizedSummary(QWidget* parent)
    : QPlainTextEdit(parent)
{
    connect(document(), &QTextDocument::contentsChanged, this, &ContentSizedSummary::scheduleFit);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ContentSizedSummary::scheduleFit);
}

void ContentSizedSummary::scheduleFit()
{
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    QTimer::singleShot(0, this, [this]() {
        m_fitScheduled = false;
        fitContents();
    });
}

void ContentSizedSummary::fitContents()
{
    if (m_fitting || !isVisible() || viewport()->width() <= 0)
        return;
    const bool previous = m_fitting;
    m_fitting = true;
    double content = 2.0 * document()->documentMargin();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        content += blockBoundingRect(block).height();
    const int wanted = std::max(90, int(std::ceil(content)) + (height() - viewport()->height()));
    if (height() != wanted || minimumHeight() != wanted || maximumHeight() != wanted)
        setFixedHeight(wanted);
    m_fitting = previous;
}

void ContentSizedSummary::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitContents();
}

void ContentSizedSummary::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    scheduleFit();
}

void ContentSizedSummary::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        scheduleFit();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- labels

namespace {

QString kindLabel(int kind)
{
    switch (kind) {
    case SystemPermissionCamera: return DiagnosticsPanel::tr("摄像头");
    case SystemPermissionInputMonitoring: return DiagnosticsPanel::tr("输入监控");
    default: return DiagnosticsPanel::tr("麦克风");
    }
}

QString stateLabel(const SystemPermissionInfo& info)
{
    if (info.pending)
        return DiagnosticsPanel::tr("正在请求权限…");
    switch (info.state) {
    case SystemPermissionAllowed: return DiagnosticsPanel::tr("已允许");
    case SystemPermissionNotRequested: return DiagnosticsPanel::tr("尚未请求");
    case SystemPermissionDenied: return DiagnosticsPanel::tr("未允许");
    case SystemPermissionRestricted: return DiagnosticsPanel::tr("受系统或组织限制");
    case SystemPermissionSystemManaged: return DiagnosticsPanel::tr("由系统管理");
    case SystemPermissionUnknown: return DiagnosticsPanel::tr("无法确定");
    default: return QString();
    }
}

QString statusLabel(DeviceDiagnosticStatus s)
{
    switch (s) {
    case DeviceDiagnosticStatus::Supported: return DiagnosticsPanel::tr("受支持");
    case DeviceDiagnosticStatus::DetectedWithoutValidVidPid: return DiagnosticsPanel::tr("已检测，无法读取 VID/PID");
    default: return DiagnosticsPanel::tr("其他视频设备");
    }
}

QString transportLabel(const DeviceDiagnosticCandidate& c)
{
    switch (c.transport) {
    case DeviceDiagnosticTransport::Usb:
        return c.usbConfirmed ? DiagnosticsPanel::tr("USB（已确认）") : QStringLiteral("USB");
    case DeviceDiagnosticTransport::Other: return DiagnosticsPanel::tr("其他");
    default: return DiagnosticsPanel::tr("未知");
    }
}

} // namespace

// ---------------------------------------------------------------- panel

DiagnosticsPanel::DiagnosticsPanel(DiagnosticsService* service, QWidget* parent)
    : QWidget(parent)
    , m_service(service)
{
    setObjectName(QStringLiteral("diagnosticsPanel"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("diagnosticHeading"));
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("diagnosticHint"));
    m_hint->setWordWrap(true);
    m_summaryTitle = new QLabel(this);
    m_summaryTitle->setObjectName(QStringLiteral("diagnosticSectionTitle"));
    m_summary = new ContentSizedSummary(this);
    m_summary->setObjectName(QStringLiteral("diagnosticSummary"));
    m_summary->setReadOnly(true);
    m_summary->setTabChangesFocus(true);
    m_summary->setMinimumHeight(90);

    auto* countRow = new QWidget(this);
    auto* countLayout = new QHBoxLayout(countRow);
    countLayout->setContentsMargins(0, 2, 0, 0);
    m_devicesTitle = new QLabel(countRow);
    m_devicesTitle->setObjectName(QStringLiteral("diagnosticSectionTitle"));
    m_count = new QLabel(countRow);
    m_count->setObjectName(QStringLiteral("diagnosticCount"));
    countLayout->addWidget(m_devicesTitle);
    countLayout->addStretch();
    countLayout->addWidget(m_count);

    m_devices = new QTreeWidget(this);
    m_devices->setObjectName(QStringLiteral("diagnosticDevices"));
    m_devices->setRootIsDecorated(false);
    m_devices->setItemsExpandable(false);
    m_devices->setAllColumnsShowFocus(true);
    m_devices->setSelectionMode(QAbstractItemView::SingleSelection);
    m_devices->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_devices->setMinimumHeight(150);
    m_devices->setColumnCount(4);
    m_devices->header()->setStretchLastSection(false);
    m_devices->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        m_devices->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    m_copy = new QPushButton(this);
    m_export = new QPushButton(this);
    m_export->setProperty("variant", QStringLiteral("primary"));
    buttons->addStretch();
    buttons->addWidget(m_copy);
    buttons->addWidget(m_export);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("diagnosticStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->hide();

    layout->addWidget(m_heading);
    layout->addWidget(m_hint);
    layout->addWidget(m_summaryTitle);
    layout->addWidget(m_summary);
    layout->addWidget(countRow);
    layout->addWidget(m_devices, 1);
    layout->addLayout(buttons);
    layout->addWidget(m_status);

    connect(m_copy, &QPushButton::clicked, this, &DiagnosticsPanel::copyReport);
    connect(m_export, &QPushButton::clicked, this, &DiagnosticsPanel::exportPackage);
    if (service)
        connect(service, &DiagnosticsService::snapshotChanged, this, [this]() {
            if (isVisible())
                refresh();
        }, Qt::QueuedConnection);
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &DiagnosticsPanel::refresh);
    m_saveDialog = [](QWidget* parent, const QString& title, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };
    retranslate();
}

void DiagnosticsPanel::setRefreshInterval(int ms) { m_timer->setInterval(ms); }

void DiagnosticsPanel::refresh()
{
    if (!m_service)
        return;
    DeviceDiagnosticsSnapshot next = m_service->snapshot();
    const bool devicesChanged = next.candidates != m_snapshot.candidates;
    m_snapshot = std::move(next);
    m_report = m_service->reportText(m_snapshot);
    render(devicesChanged);
}

void DiagnosticsPanel::render(bool devicesChanged)
{
    const DeviceDiagnosticsSnapshot& s = m_snapshot;
    QStringList lines;
    lines << tr("应用：%1").arg(s.application) << tr("操作系统：%1").arg(s.operatingSystem)
          << tr("内核：%1").arg(s.kernel) << tr("架构：%1").arg(s.architecture)
          << tr("FOLICA：%1").arg(s.sdkVersion);
    for (const SystemPermissionInfo& p : s.permissions)
        lines << tr("%1权限：%2").arg(kindLabel(p.kind), stateLabel(p));
    const QString summary = lines.join(QLatin1Char('\n'));
    if (m_summary->toPlainText() != summary)
        m_summary->setPlainText(summary);

    m_count->setToolTip(QString());
    if (s.probeAvailable) {
        if (s.candidateCount == 0)
            m_count->setText(tr("未检测到连接设备"));
        else if (s.candidatesTruncated || s.candidates.size() < s.candidateCount)
            m_count->setText(tr("显示 %1 个，共 %2 个").arg(s.candidates.size()).arg(s.candidateCount));
        else
            m_count->setText(tr("共 %1 个").arg(s.candidateCount));
    } else {
        m_count->setText(s.probeError == -11 ? tr("设备枚举尚未完成") : tr("诊断接口不可用"));
        m_count->setToolTip(tr("设备诊断不可用，错误码：%1").arg(s.probeError));
    }

    if (!devicesChanged)
        return;
    const QTreeWidgetItem* current = m_devices->currentItem();
    const QString currentId = current ? current->data(0, Qt::UserRole).toString() : QString();
    const int scroll = m_devices->verticalScrollBar()->value();
    m_devices->clear();
    for (const DeviceDiagnosticCandidate& c : s.candidates) {
        auto* item = new QTreeWidgetItem(m_devices);
        item->setText(0, c.name.isEmpty() ? tr("未命名设备") : c.name);
        item->setText(1, statusLabel(c.status));
        item->setText(2, transportLabel(c));
        item->setText(3, c.vidPid.isEmpty() ? tr("不可用") : c.vidPid);
        item->setData(0, Qt::UserRole, c.deviceId);
        QString tip = c.name + QLatin1Char('\n') + c.deviceId;
        if (c.deviceIdTruncated)
            tip += QLatin1Char('\n') + tr("设备 ID 已截断");
        item->setToolTip(0, tip);
        if (c.status == DeviceDiagnosticStatus::Supported)
            item->setToolTip(1, tr("SDK 支持（不代表一定可打开）"));
        if (!currentId.isEmpty() && currentId == c.deviceId)
            m_devices->setCurrentItem(item);
    }
    m_devices->verticalScrollBar()->setValue(scroll);
}

void DiagnosticsPanel::retranslate()
{
    m_heading->setText(tr("设备诊断"));
    m_hint->setText(tr("用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。"));
    m_summaryTitle->setText(tr("系统摘要"));
    m_devicesTitle->setText(tr("本机连接设备"));
    m_devices->setHeaderLabels({tr("设备"), tr("识别结果"), tr("连接方式"), QStringLiteral("VID:PID")});
    m_copy->setText(tr("复制设备信息"));
    m_export->setText(tr("导出诊断包"));
    render(true);
}

void DiagnosticsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    m_timer->start();
}

void DiagnosticsPanel::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void DiagnosticsPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void DiagnosticsPanel::copyReport()
{
    refresh();
    QApplication::clipboard()->setText(m_report);
    m_status->setText(tr("设备信息已复制"));
    m_status->show();
}

void DiagnosticsPanel::exportPackage()
{
    if (m_exporting || !m_service)
        return;
    const QString proposed = QDir::homePath() + QStringLiteral("/Leafwright-diagnostics-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".zip");
    const QString destination = m_saveDialog ? m_saveDialog(this, tr("导出诊断包"), proposed, tr("ZIP 文件 (*.zip)"))
                                             : QString();
    if (destination.isEmpty() || !m_service)
        return;
    refresh();
    const QString summary = m_report;
    const QString logs = AppPaths::logPath();
    const QString crashes = AppPaths::crashPath();
    m_exporting = true;
    m_export->setEnabled(false);
    m_status->setText(tr("正在导出诊断包…"));
    m_status->show();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, destination]() {
        watcher->deleteLater();
        m_exporting = false;
        m_export->setEnabled(true);
        const QString error = watcher->result();
        m_status->setText(error.isEmpty() ? tr("已导出至：\n%1").arg(destination) : error);
    });
    watcher->setFuture(QtConcurrent::run([destination, summary, logs, crashes]() {
        return DiagnosticsService::exportPackage(destination, summary, logs, crashes);
    }));
}
