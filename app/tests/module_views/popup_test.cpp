// The watermark popup over a real Photo settings view model; dialogs are
// replaced so that nothing blocks.

#include "support/qt_test_env.h"

#include "viewmodels/modules/PhotoSettingsViewModel.h"
#include "views/shared/panels/WatermarkPopup.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct PopupFixture : ::testing::Test {
    PhotoSettingsViewModel vm;
    WatermarkPopup popup;
    QRadioButton* radio(int i) { return popup.findChildren<QRadioButton*>().value(i); }
    QLineEdit* textEdit() { return popup.findChildren<QLineEdit*>("watermarkEdit").value(0); }
    QLineEdit* colorEdit() { return popup.findChildren<QLineEdit*>("watermarkEdit").value(1); }
    QSpinBox* spin() { return popup.findChild<QSpinBox*>("watermarkSpin"); }
    QPushButton* imageButton() { return popup.findChild<QPushButton*>("watermarkImageBtn"); }
    QPushButton* closeButton() { return popup.findChild<QPushButton*>("watermarkImageCloseBtn"); }
    QComboBox* fontCombo() { return popup.findChildren<QComboBox*>("watermarkCombo").value(0); }
};

} // namespace

TEST_F(PopupFixture, TurningOnWithEmptyTextStoresTheDefault)
{
    vm.setWatermarkText(QString());
    popup.bindViewModel(&vm);
    EXPECT_FALSE(textEdit()->isEnabled());
    radio(1)->setChecked(true);
    EXPECT_TRUE(vm.watermarkEnabled());
    EXPECT_EQ(vm.watermarkText(), WatermarkPopup::defaultText());
    EXPECT_TRUE(textEdit()->isEnabled());
    EXPECT_TRUE(spin()->isEnabled());
    // With a text it stays.
    textEdit()->setText("Mine");
    radio(0)->setChecked(true);
    radio(1)->setChecked(true);
    EXPECT_EQ(vm.watermarkText(), "Mine");
}

TEST_F(PopupFixture, SizeTruncatesAndColourShowsUpperHex)
{
    vm.setWatermarkFontSize(24.7);
    vm.setWatermarkColor(QColor("red"));
    popup.bindViewModel(&vm);
    EXPECT_EQ(spin()->value(), 24);
    EXPECT_EQ(colorEdit()->text(), "#FF0000");
    EXPECT_EQ(vm.watermarkFontSize(), 24.7); // filling writes nothing back
    colorEdit()->setText("blue");
    EXPECT_EQ(vm.watermarkColor(), QColor(0, 0, 255));
    EXPECT_EQ(colorEdit()->text(), "#0000FF");
    colorEdit()->setText("#12");
    EXPECT_EQ(vm.watermarkColor(), QColor(0, 0, 255));
    spin()->setValue(500);
    EXPECT_EQ(vm.watermarkFontSize(), 200.0);
}

TEST_F(PopupFixture, FontNotListedKeepsTheCombo)
{
    const QStringList families = QFontDatabase::families();
    ASSERT_FALSE(families.isEmpty());
    const int arial = families.indexOf("Arial");
    EXPECT_EQ(fontCombo()->currentText(), families.value(arial >= 0 ? arial : 0));
    const QString before = fontCombo()->currentText();
    vm.setWatermarkFontName("No Such Family 12345");
    popup.bindViewModel(&vm);
    EXPECT_EQ(fontCombo()->currentText(), before);
    EXPECT_EQ(vm.watermarkFontName(), "No Such Family 12345");
}

TEST_F(PopupFixture, ChosenImageSwitchesToImageModeEvenWhenUnloadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.png");
    popup.bindViewModel(&vm);
    radio(1)->setChecked(true);
    QString askedFilter;
    popup.setFileChooser([&](QWidget*, const QString&, const QString& filter) {
        askedFilter = filter;
        return path;
    });
    popup.selectWatermarkImage();
    EXPECT_FALSE(popup.isAutoHideSuspended());
    EXPECT_EQ(vm.watermarkImagePath(), path);
    EXPECT_EQ(askedFilter, QString::fromUtf8("图片文件 (*.png *.jpg *.jpeg *.bmp)"));
    EXPECT_EQ(popup.findChildren<QLabel*>("watermarkLabel").value(0)->text(), QString::fromUtf8("图片"));
    EXPECT_TRUE(textEdit()->isHidden());
    EXPECT_FALSE(closeButton()->isHidden());
    EXPECT_EQ(imageButton()->toolTip(), path);
    EXPECT_FALSE(spin()->isEnabled());
    EXPECT_FALSE(colorEdit()->isEnabled());
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&popup, &change);
    EXPECT_EQ(imageButton()->toolTip(), path);
    closeButton()->click();
    EXPECT_TRUE(vm.watermarkImagePath().isEmpty());
    EXPECT_FALSE(textEdit()->isHidden());
    EXPECT_TRUE(spin()->isEnabled());
}

TEST_F(PopupFixture, CancelledDialogsChangeNothing)
{
    vm.setWatermarkColor(QColor("#123456"));
    popup.bindViewModel(&vm);
    int writes = 0;
    QObject::connect(&vm, &PhotoSettingsViewModel::paramsChanged, [&] { ++writes; });
    QColor offered;
    popup.setFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    popup.setColorChooser([&](const QColor& initial, QWidget*) {
        offered = initial;
        return QColor();
    });
    popup.selectWatermarkImage();
    popup.chooseColor();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(offered, QColor("#123456"));
    EXPECT_EQ(colorEdit()->text(), "#123456");
    popup.setColorChooser([](const QColor&, QWidget*) { return QColor(10, 200, 30); });
    popup.chooseColor();
    EXPECT_EQ(vm.watermarkColor(), QColor(10, 200, 30));
    EXPECT_EQ(colorEdit()->text(), "#0AC81E");
}
