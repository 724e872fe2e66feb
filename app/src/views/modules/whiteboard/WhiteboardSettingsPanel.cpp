#include "views/modules/whiteboard/WhiteboardSettingsPanel.h"

#include "viewmodels/modules/WhiteboardViewModel.h"
#include "views/modules/ModuleSettingsFrame.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

using namespace modulepanel;

namespace {

const ComboTable& formatTable()
{
    static const ComboTable table{{"BMP", 0, false}, {"PNG", 1, false}, {"JPG", 2, false}, {"TIF", 3, false},
                                  {"AVI", 4, false}, {"MP4", 5, false}, {"FLV", 6, false}};
    return table;
}

} // namespace

WhiteboardSettingsPanel::WhiteboardSettingsPanel(QWidget* parent) : QWidget(parent)
{
    setupUI();
    initComboBoxItems();
    setupConnections();
}

void WhiteboardSettingsPanel::setupUI()
{
    const Skeleton s = buildSkeleton(this, false);
    m_effectCombo = makeCombo(s.options);
    m_effectLabel = addRow(s, QT_TRANSLATE_NOOP("ModuleSettings", "输出效果"), m_effectCombo);
    m_formatCombo = makeCombo(s.options);
    m_formatLabel = addRow(s, QT_TRANSLATE_NOOP("ModuleSettings", "输出格式"), m_formatCombo);
    m_namingCombo = makeCombo(s.options);
    m_namingLabel = addRow(s, QT_TRANSLATE_NOOP("ModuleSettings", "命名方式"), m_namingCombo);
    m_prefixEdit = makePrefixEdit(s.options, QStringLiteral("IMG"));
    m_prefixEdit->setPlaceholderText(QString()); // set by retranslateUI only
    m_prefixLabel = addRow(s, QT_TRANSLATE_NOOP("ModuleSettings", "命名前缀"), m_prefixEdit);
    finishRows(s);

    m_buttonWidget = s.buttonBox;
    m_actionButton = makeActionButton(s.buttonBox, QStringLiteral("photoButton"), true);
    m_durationLabel = new QLabel(QStringLiteral("00:00:00"), s.buttonBox);
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_durationLabel->setAlignment(Qt::AlignCenter);
    m_durationLabel->hide();
    s.buttons->addWidget(m_actionButton);
    s.buttons->addWidget(m_durationLabel);
    updateButtonAppearance();
}

void WhiteboardSettingsPanel::initComboBoxItems()
{
    fillCombo(m_effectCombo, effectTable());
    fillCombo(m_formatCombo, formatTable());
    fillCombo(m_namingCombo, namingTable());
}

void WhiteboardSettingsPanel::setupConnections()
{
    connect(m_effectCombo, &QComboBox::activated, this, &WhiteboardSettingsPanel::onOutputEffectChanged);
    connect(m_formatCombo, &QComboBox::activated, this, &WhiteboardSettingsPanel::onOutputFormatChanged);
    connect(m_namingCombo, &QComboBox::activated, this, &WhiteboardSettingsPanel::onNamingMethodChanged);
    connect(m_prefixEdit, &QLineEdit::editingFinished, this, &WhiteboardSettingsPanel::onNamePrefixChanged);
    connect(m_actionButton, &QPushButton::clicked, this, &WhiteboardSettingsPanel::onActionButtonClicked);
}

void WhiteboardSettingsPanel::bindViewModel(WhiteboardViewModel* viewModel)
{
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (viewModel) {
        connect(viewModel, &WhiteboardViewModel::recordingStateChanged, this,
                &WhiteboardSettingsPanel::onRecordingStateChanged);
        connect(viewModel, &WhiteboardViewModel::recordingDurationChanged, this,
                &WhiteboardSettingsPanel::onDurationChanged);
        connect(viewModel, &WhiteboardViewModel::outputFormatChanged, this,
                &WhiteboardSettingsPanel::followOutputFormat);
        updateUIFromViewModel();
    }
    bindScanControls(this, viewModel, m_actionButton, [this] { return m_recording; });
}

void WhiteboardSettingsPanel::followOutputFormat(int index)
{
    {
        const QSignalBlocker blocker(m_formatCombo);
        m_formatCombo->setCurrentIndex(index);
    }
    m_videoFormat = index > 3;
    updateButtonAppearance();
}

void WhiteboardSettingsPanel::updateUIFromViewModel()
{
    if (!m_viewModel)
        return;
    const QSignalBlocker b1(m_effectCombo), b2(m_formatCombo), b3(m_namingCombo), b4(m_prefixEdit);
    m_effectCombo->setCurrentIndex(m_viewModel->outputEffectIndex());
    m_formatCombo->setCurrentIndex(m_viewModel->outputFormatIndex());
    m_namingCombo->setCurrentIndex(m_viewModel->namingMethodIndex());
    m_prefixEdit->setText(m_viewModel->namePrefix());
    m_videoFormat = m_viewModel->outputFormatIndex() > 3;
    updateButtonAppearance();
}

void WhiteboardSettingsPanel::updateButtonAppearance()
{
    if (!m_videoFormat)
        applyVariant(m_actionButton, "primary", QCoreApplication::translate("ModuleSettings", "拍照"));
    else if (m_recording)
        applyVariant(m_actionButton, "warning", QCoreApplication::translate("ModuleSettings", "停止录制"));
    else
        applyVariant(m_actionButton, "danger", QCoreApplication::translate("ModuleSettings", "开始录制"));
}

void WhiteboardSettingsPanel::resetState()
{
    m_recording = false;
    m_actionButton->setChecked(false);
    m_durationLabel->hide();
    m_durationLabel->setText(QStringLiteral("00:00:00"));
    updateButtonAppearance();
}

void WhiteboardSettingsPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    QWidget::changeEvent(event);
}

void WhiteboardSettingsPanel::retranslateUI()
{
    retranslateLabels(this);
    m_prefixEdit->setPlaceholderText(QCoreApplication::translate("ModuleSettings", "输入前缀"));
    refillCombo(m_effectCombo, effectTable());
    refillCombo(m_namingCombo, namingTable());
    updateButtonAppearance();
}

QString WhiteboardSettingsPanel::formatDuration(long long ms) const
{
    const long long s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString WhiteboardSettingsPanel::recordingFilePath() const
{
    const int index = m_formatCombo->currentIndex();
    const QString extension = index == 6 ? QStringLiteral(".flv") : index == 4 ? QStringLiteral(".avi") : QStringLiteral(".mp4");
    QString folder = m_viewModel ? m_viewModel->savePath() : QString();
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/Videos");
    QDir().mkpath(folder);
    const QString prefix = m_prefixEdit->text().isEmpty() ? QStringLiteral("IMG") : m_prefixEdit->text();
    const QString base = QStringLiteral("%1_%2").arg(prefix, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QDir dir(folder);
    QString path = dir.absoluteFilePath(base + extension);
    for (int suffix = 1; QFileInfo::exists(path) && suffix <= 999; ++suffix)
        path = dir.absoluteFilePath(QStringLiteral("%1_%2%3").arg(base).arg(suffix).arg(extension));
    return path;
}

void WhiteboardSettingsPanel::onOutputEffectChanged(int index)
{
    if (m_viewModel)
        m_viewModel->setOutputEffectIndex(index);
}

void WhiteboardSettingsPanel::onOutputFormatChanged(int index)
{
    const bool video = index > 3;
    const bool changed = video != m_videoFormat;
    m_videoFormat = video;
    if (m_viewModel)
        m_viewModel->setOutputFormatIndex(index);
    if (changed)
        updateButtonAppearance();
}

void WhiteboardSettingsPanel::onNamingMethodChanged(int index)
{
    if (m_viewModel)
        m_viewModel->setNamingMethodIndex(index);
}

void WhiteboardSettingsPanel::onNamePrefixChanged()
{
    if (m_viewModel)
        m_viewModel->setNamePrefix(m_prefixEdit->text());
}

void WhiteboardSettingsPanel::onActionButtonClicked()
{
    if (!m_viewModel)
        return;
    if (!m_videoFormat) {
        m_viewModel->captureScreen();
        return;
    }
    if (m_recording) {
        m_viewModel->stopRecording();
        return;
    }
    m_viewModel->startRecording(recordingFilePath());
}

void WhiteboardSettingsPanel::onRecordingStateChanged()
{
    if (!m_viewModel)
        return;
    m_recording = m_viewModel->isRecording();
    m_actionButton->setChecked(m_recording);
    m_durationLabel->setVisible(m_recording);
    for (QComboBox* combo : {m_formatCombo, m_effectCombo, m_namingCombo})
        combo->setEnabled(!m_recording);
    if (!m_recording)
        m_durationLabel->setText(QStringLiteral("00:00:00"));
    updateButtonAppearance();
}

void WhiteboardSettingsPanel::onDurationChanged()
{
    if (m_viewModel)
        m_durationLabel->setText(formatDuration(m_viewModel->recordingDuration()));
}
