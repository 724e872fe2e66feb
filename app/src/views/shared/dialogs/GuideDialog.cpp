#include "views/shared/dialogs/GuideDialog.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GuideDialog::GuideDialog(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("guideBody"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(body);

    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(20, 15, 20, 10);
    layout->setSpacing(10);
    m_messageLabel = new QLabel(body);
    m_messageLabel->setWordWrap(true);
    layout->addWidget(m_messageLabel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    m_nextButton = new QPushButton(tr("下一个"), body);
    m_nextButton->setObjectName(QStringLiteral("guideNextBtn"));
    m_skipButton = new QPushButton(tr("跳过"), body);
    m_skipButton->setObjectName(QStringLiteral("guideSkipBtn"));
    buttons->addStretch();
    buttons->addWidget(m_nextButton);
    buttons->addWidget(m_skipButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_nextButton, &QPushButton::clicked, this, [this]() {
        qDebug() << "GuideDialog: nextGuide clicked";
        emit nextGuide();
    });
    connect(m_skipButton, &QPushButton::clicked, this, [this]() {
        qDebug() << "GuideDialog: exitGuide clicked";
        emit exitGuide();
    });
}

void GuideDialog::setMessage(const QString& message) { m_messageLabel->setText(message); }

void GuideDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_nextButton->setText(tr("下一个"));
        m_skipButton->setText(tr("跳过"));
    }
    QWidget::changeEvent(event);
}
