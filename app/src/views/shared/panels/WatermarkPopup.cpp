#include "views/shared/panels/WatermarkPopup.h"

#include "app/ThemeManager.h"
#include "viewmodels/modules/PhotoSettingsViewModel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const char* const kContext = "WatermarkPopup";

QString trw(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

const char* const kRowLabels[] = {
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容"),   QT_TRANSLATE_NOOP("WatermarkPopup", "字体"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "字号"),   QT_TRANSLATE_NOOP("WatermarkPopup", "颜色"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "透明度"), QT_TRANSLATE_NOOP("WatermarkPopup", "样式"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "位置")};

const char* const kTransparency[] = {QT_TRANSLATE_NOOP("WatermarkPopup", "不透明"),
                                     QT_TRANSLATE_NOOP("WatermarkPopup", "半透明")};
const char* const kStyles[] = {QT_TRANSLATE_NOOP("WatermarkPopup", "水平显示"),
                               QT_TRANSLATE_NOOP("WatermarkPopup", "垂直显示"),
                               QT_TRANSLATE_NOOP("WatermarkPopup", "倾斜显示")};
const char* const kPositions[] = {
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容填满整个页面"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上顶部对齐，在水平方向上左边对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上顶部对齐，在水平方向上居中对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上顶部对齐，在水平方向上右边对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上中间对齐，在水平方向上左边对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上中间对齐，在水平方向上居中对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上中间对齐，在水平方向上右边对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上底部对齐，在水平方向上左边对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上底部对齐，在水平方向上居中对齐"),
    QT_TRANSLATE_NOOP("WatermarkPopup", "内容在垂直方向上底部对齐，在水平方向上右边对齐")};

// The application's push-button rule gives every button a 60 px minimum
// width and a 28 px height; these square buttons keep their own size.
QString squareSize(int side)
{
    return QStringLiteral("min-width: %1px; max-width: %1px; min-height: %1px; max-height: %1px; padding: 0px;")
        .arg(side);
}

const char* const kImageText = QT_TRANSLATE_NOOP("WatermarkPopup", "图片");
const char* const kImageTip = QT_TRANSLATE_NOOP("WatermarkPopup", "选择图片水印");

void selectData(QComboBox* combo, const QVariant& value)
{
    const int index = combo->findData(value, Qt::UserRole);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

WatermarkPopup::WatermarkPopup(QWidget* parent) : PopupPanel(parent)
{
    setObjectName(QStringLiteral("watermarkPopup"));
    setFixedWidth(420);
    m_fileChooser = [](QWidget* p, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(p, title, QString(), filter);
    };
    m_colorChooser = [](const QColor& initial, QWidget* p) { return QColorDialog::getColor(initial, p, QString()); };
    setupUI();
    setContentEnabled(false);
    setupConnections();
}

QString WatermarkPopup::defaultText()
{
    return QStringLiteral("WaterMark %y-%mo-%d %h:%mi:%s");
}

void WatermarkPopup::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto* radios = new QHBoxLayout;
    m_offRadio = new QRadioButton(QCoreApplication::translate("WatermarkPopup", "无水印"), this);
    m_onRadio = new QRadioButton(QCoreApplication::translate("WatermarkPopup", "添加水印"), this);
    m_offRadio->setChecked(true);
    radios->addWidget(m_offRadio);
    radios->addWidget(m_onRadio);
    radios->addStretch();
    radios->addSpacing(10);
    layout->addLayout(radios);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    for (int row = 0; row < 7; ++row) {
        auto* label = new QLabel(trw(kRowLabels[row]), this);
        label->setObjectName(QStringLiteral("watermarkLabel"));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, row, 0);
        m_rowLabels.append(label);
    }
    m_contentLabel = m_rowLabels[0];

    auto* contentRow = new QHBoxLayout;
    m_textEdit = new QLineEdit(defaultText(), this);
    m_textEdit->setObjectName(QStringLiteral("watermarkEdit"));
    m_imageButton = new QPushButton(trw(kImageText), this);
    m_imageButton->setObjectName(QStringLiteral("watermarkImageBtn"));
    m_imageButton->setFixedSize(36, 36);
    m_imageButton->setStyleSheet(squareSize(36));
    m_imageButton->setToolTip(trw(kImageTip));
    m_imageCloseButton = new QPushButton(m_imageButton);
    m_imageCloseButton->setObjectName(QStringLiteral("watermarkImageCloseBtn"));
    m_imageCloseButton->setFixedSize(16, 16);
    m_imageCloseButton->setStyleSheet(squareSize(16));
    m_imageCloseButton->move(21, -1);
    m_imageCloseButton->hide();
    auto* closeLabel = new QLabel(QStringLiteral("×"), m_imageCloseButton);
    closeLabel->setObjectName(QStringLiteral("watermarkImageCloseLbl"));
    closeLabel->setGeometry(0, 0, 16, 16);
    closeLabel->setAlignment(Qt::AlignCenter);
    closeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    contentRow->addWidget(m_textEdit, 1);
    // Left-aligned so that in image mode, with the text edit hidden, it does
    // not float in the middle of the row.
    contentRow->addWidget(m_imageButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addLayout(contentRow, 0, 1);

    m_fontCombo = new QComboBox(this);
    m_fontCombo->setObjectName(QStringLiteral("watermarkCombo"));
    const QStringList families = QFontDatabase::families();
    m_fontCombo->addItems(families);
    const int arial = families.indexOf(QStringLiteral("Arial"));
    m_fontCombo->setCurrentIndex(arial >= 0 ? arial : 0);
    grid->addWidget(m_fontCombo, 1, 1);

    m_sizeSpin = new QSpinBox(this);
    m_sizeSpin->setObjectName(QStringLiteral("watermarkSpin"));
    m_sizeSpin->setRange(8, 200);
    m_sizeSpin->setValue(24);
    grid->addWidget(m_sizeSpin, 2, 1);

    auto* colorRow = new QHBoxLayout;
    m_colorEdit = new QLineEdit(QStringLiteral("#FFFFFF"), this);
    m_colorEdit->setObjectName(QStringLiteral("watermarkEdit"));
    m_colorButton = new QPushButton(this);
    m_colorButton->setObjectName(QStringLiteral("watermarkColorBtn"));
    m_colorButton->setFixedSize(36, 36);
    applyColorButton(Theme::bgCard().name());
    colorRow->addWidget(m_colorEdit, 1);
    colorRow->addWidget(m_colorButton);
    grid->addLayout(colorRow, 3, 1);

    m_transparencyCombo = new QComboBox(this);
    m_transparencyCombo->setObjectName(QStringLiteral("watermarkCombo"));
    m_transparencyCombo->addItem(trw(kTransparency[0]), false);
    m_transparencyCombo->addItem(trw(kTransparency[1]), true);
    grid->addWidget(m_transparencyCombo, 4, 1);

    m_styleCombo = new QComboBox(this);
    m_styleCombo->setObjectName(QStringLiteral("watermarkCombo"));
    for (int i = 0; i < 3; ++i)
        m_styleCombo->addItem(trw(kStyles[i]), i);
    grid->addWidget(m_styleCombo, 5, 1);

    m_positionCombo = new QComboBox(this);
    m_positionCombo->setObjectName(QStringLiteral("watermarkCombo"));
    for (int i = 0; i < 10; ++i)
        m_positionCombo->addItem(trw(kPositions[i]), i);
    grid->addWidget(m_positionCombo, 6, 1);
    layout->addLayout(grid);

    m_textControls = {m_rowLabels[1], m_fontCombo, m_rowLabels[2], m_sizeSpin, m_rowLabels[3], m_colorEdit,
                      m_colorButton};
}

void WatermarkPopup::setupConnections()
{
    connect(m_offRadio, &QRadioButton::toggled, this, [this](bool checked) {
        setContentEnabled(!checked);
        if (!m_viewModel)
            return;
        m_viewModel->setWatermarkEnabled(!checked);
        if (!checked && m_textEdit->text().isEmpty())
            m_textEdit->setText(defaultText());
    });
    connect(m_textEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_viewModel)
            m_viewModel->setWatermarkText(text);
    });
    connect(m_imageButton, &QPushButton::clicked, this, &WatermarkPopup::selectWatermarkImage);
    connect(m_imageCloseButton, &QPushButton::clicked, this, &WatermarkPopup::clearWatermarkImage);
    connect(m_fontCombo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (m_viewModel)
            m_viewModel->setWatermarkFontName(text);
    });
    connect(m_sizeSpin, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_viewModel)
            m_viewModel->setWatermarkFontSize(double(value));
    });
    connect(m_colorEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QColor color = QColor::fromString(text);
        if (!color.isValid())
            return;
        if (m_viewModel)
            m_viewModel->setWatermarkColor(color);
        applyColorButton(text);
    });
    connect(m_colorButton, &QPushButton::clicked, this, &WatermarkPopup::chooseColor);
    connect(m_transparencyCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_viewModel)
            m_viewModel->setWatermarkSemiTransparent(m_transparencyCombo->itemData(index).toBool());
    });
    connect(m_styleCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_viewModel)
            m_viewModel->setWatermarkStyleInt(m_styleCombo->itemData(index).toInt());
    });
    connect(m_positionCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_viewModel)
            m_viewModel->setWatermarkPositionInt(m_positionCombo->itemData(index).toInt());
    });
}

void WatermarkPopup::applyColorButton(const QString& colorText)
{
    m_colorButton->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: %3px;")
                                     .arg(colorText, Theme::border().name())
                                     .arg(6)
                                 + squareSize(36));
}

void WatermarkPopup::bindViewModel(PhotoSettingsViewModel* viewModel)
{
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (!viewModel)
        return;
    connect(viewModel, &PhotoSettingsViewModel::paramsChanged, this, &WatermarkPopup::updateUIFromViewModel);
    updateUIFromViewModel();
}

void WatermarkPopup::showAt(const QPoint& anchor)
{
    updateUIFromViewModel();
    PopupPanel::showAt(anchor);
}

void WatermarkPopup::updateUIFromViewModel()
{
    if (!m_viewModel)
        return;
    const QSignalBlocker b1(m_offRadio), b2(m_onRadio), b3(m_textEdit), b4(m_fontCombo), b5(m_sizeSpin),
        b6(m_colorEdit), b7(m_transparencyCombo), b8(m_styleCombo), b9(m_positionCombo);
    const bool enabled = m_viewModel->watermarkEnabled();
    (enabled ? m_onRadio : m_offRadio)->setChecked(true);
    setContentEnabled(enabled);
    m_textEdit->setText(m_viewModel->watermarkText());
    const QString font = m_viewModel->watermarkFontName();
    if (!font.isEmpty()) {
        const int index = m_fontCombo->findText(font, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            m_fontCombo->setCurrentIndex(index);
    }
    m_sizeSpin->setValue(int(m_viewModel->watermarkFontSize()));
    const QString colorName = m_viewModel->watermarkColor().name(QColor::HexRgb);
    m_colorEdit->setText(colorName.toUpper());
    applyColorButton(colorName.toLower());
    selectData(m_transparencyCombo, m_viewModel->watermarkSemiTransparent());
    selectData(m_styleCombo, m_viewModel->watermarkStyle());
    selectData(m_positionCombo, m_viewModel->watermarkPosition());
    updateImageState();
}

void WatermarkPopup::setContentEnabled(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(m_contentLabel), static_cast<QWidget*>(m_textEdit),
                       static_cast<QWidget*>(m_imageButton), static_cast<QWidget*>(m_imageCloseButton),
                       static_cast<QWidget*>(m_transparencyCombo), static_cast<QWidget*>(m_styleCombo),
                       static_cast<QWidget*>(m_positionCombo)})
        w->setEnabled(enabled);
    for (QLabel* label : m_rowLabels)
        label->setEnabled(enabled);
    for (QWidget* w : m_textControls)
        w->setEnabled(enabled);
    if (enabled)
        updateImageState();
}

void WatermarkPopup::updateImageState()
{
    const QString path = m_viewModel ? m_viewModel->watermarkImagePath() : QString();
    const bool imageMode = !path.isEmpty();
    if (imageMode) {
        m_contentLabel->setText(trw(kImageText));
        const QPixmap pixmap(path);
        if (!pixmap.isNull()) {
            m_imageButton->setIcon(QIcon(pixmap));
            m_imageButton->setIconSize(QSize(32, 32));
            m_imageButton->setText(QString());
        }
        m_imageButton->setToolTip(path);
        m_imageCloseButton->show();
        m_imageCloseButton->raise();
        m_textEdit->hide();
    } else {
        m_contentLabel->setText(trw(kRowLabels[0]));
        m_imageButton->setIcon(QIcon());
        m_imageButton->setText(trw(kImageText));
        m_imageButton->setToolTip(trw(kImageTip));
        m_imageCloseButton->hide();
        m_textEdit->show();
    }
    const bool on = !imageMode && m_onRadio->isChecked();
    for (QWidget* w : m_textControls)
        w->setEnabled(on);
    m_textEdit->setEnabled(on);
}

void WatermarkPopup::selectWatermarkImage()
{
    m_autoHideSuspended = true;
    const QString path = m_fileChooser(window(), trw(kImageTip), QCoreApplication::translate("WatermarkPopup", "图片文件 (*.png *.jpg *.jpeg *.bmp)"));
    activateWindow();
    raise();
    setFocus();
    m_autoHideSuspended = false;
    if (path.isEmpty())
        return;
    if (m_viewModel)
        m_viewModel->setWatermarkImagePath(path);
    updateImageState();
}

void WatermarkPopup::clearWatermarkImage()
{
    if (m_viewModel)
        m_viewModel->setWatermarkImagePath(QString());
    updateImageState();
}

void WatermarkPopup::chooseColor()
{
    QColor initial = QColor::fromString(m_colorEdit->text());
    if (!initial.isValid())
        initial = Qt::white;
    // The colour dialog takes the focus as well: keep the popup open meanwhile.
    m_autoHideSuspended = true;
    const QColor chosen = m_colorChooser(initial, this);
    m_autoHideSuspended = false;
    if (chosen.isValid())
        m_colorEdit->setText(chosen.name(QColor::HexRgb).toUpper());
}

void WatermarkPopup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUI();
    PopupPanel::changeEvent(event);
}

void WatermarkPopup::retranslateUI()
{
    m_offRadio->setText(QCoreApplication::translate("WatermarkPopup", "无水印"));
    m_onRadio->setText(QCoreApplication::translate("WatermarkPopup", "添加水印"));
    m_imageButton->setText(trw(kImageText));
    m_imageButton->setToolTip(trw(kImageTip));
    for (int i = 0; i < m_rowLabels.size() && i < 7; ++i)
        m_rowLabels[i]->setText(trw(kRowLabels[i]));
    if (m_transparencyCombo->count() >= 2)
        for (int i = 0; i < 2; ++i)
            m_transparencyCombo->setItemText(i, trw(kTransparency[i]));
    if (m_styleCombo->count() >= 3)
        for (int i = 0; i < 3; ++i)
            m_styleCombo->setItemText(i, trw(kStyles[i]));
    for (int i = 0; i < m_positionCombo->count() && i < 10; ++i)
        m_positionCombo->setItemText(i, trw(kPositions[i]));
    updateImageState();
}
