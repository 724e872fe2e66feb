#include "views/shared/preview/OcrProgressPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

OcrProgressPanel::OcrProgressPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ocrProgressPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("ocrProgressText"));
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(160);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("ocrCancelButton"));
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelling = true;
        m_cancel->setEnabled(false);
        retranslate();
        emit cancelRequested();
    });
    retranslate();
    hide();
}

void OcrProgressPanel::setProgress(int done, int total)
{
    if (done == 0) {
        m_cancelling = false;
        m_cancel->setEnabled(true);
    }
    m_done = done;
    m_total = total;
    m_bar->setRange(0, qMax(1, total));
    m_bar->setValue(done);
    retranslate();
    adjustSize();
    show();
    raise();
}

void OcrProgressPanel::finish()
{
    hide();
    m_cancelling = false;
    m_cancel->setEnabled(true);
}

void OcrProgressPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void OcrProgressPanel::retranslate()
{
    m_cancel->setText(tr("取消"));
    if (m_cancelling)
        m_text->setText(tr("正在取消文字识别…"));
    else
        m_text->setText(tr("正在识别文字：第 %1 页，共 %2 页").arg(qMin(m_done + 1, qMax(1, m_total))).arg(m_total));
}
