/*
 * Binds the settings panels and the popup to real view models, brings them into their states
 * through combo boxes, clicks or the model, and grabs a picture after each change. The test body
 * runs once per theme, with the fixture setting the theme before any widget is built. shoot() also
 * returns a colour sampled from the panel's main button, and the test compares these colours to
 * see that a state changed the button's style.
 */
#include "support/qt_test_env.h"

// Screenshots of each module panel state and of the watermark popup in the
// light and dark themes, with the application style sheet; the files are
// looked at by hand, the test checks that the style variants took effect.

#include "app/ThemeManager.h"
#include "viewmodels/modules/BarcodeViewModel.h"
#include "viewmodels/modules/DocumentViewModel.h"
#include "viewmodels/modules/PhotoSettingsViewModel.h"
#include "viewmodels/modules/PhotoViewModel.h"
#include "viewmodels/modules/WhiteboardViewModel.h"
#include "views/modules/barcode/BarcodeSettingsPanel.h"
#include "views/modules/document/DocumentSettingsPanel.h"
#include "views/modules/photo/PhotoSettingsPanel.h"
#include "views/modules/whiteboard/WhiteboardSettingsPanel.h"
#include "views/shared/panels/WatermarkPopup.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PanelShots : public ::testing::TestWithParam<ThemeManager::Mode> {
protected:
    // Runs before the test body for each theme value, so the panels are created with the style
    // sheet already in place.
    void SetUp() override
    {
        ThemeManager::instance()->setMode(GetParam());
        ThemeManager::instance()->applyStyleSheet();
        QDir().mkpath(LEAFWRIGHT_SCREENSHOT_DIR);
    }
    void TearDown() override
    {
        // The theme manager is shared by the whole process, so a dark run would otherwise colour
        // the tests after it.
        ThemeManager::instance()->setMode(ThemeManager::Light);
        ThemeManager::instance()->applyStyleSheet();
    }
    QString theme() const { return GetParam() == ThemeManager::Dark ? "dark" : "light"; }
    // Saves the widget as shown and returns the button's centre colour.
    QColor shoot(QWidget& w, const QString& name)
    {
        // Shown as in the main window: on the settings stack's card.
        QWidget stack;
        stack.setObjectName("moduleSettingsStack");
        stack.setAttribute(Qt::WA_StyledBackground, true);
        // Remembered because the panel is only lent to the local card. Panels without a parent get
        // null back and are top-level again.
        QWidget* oldParent = w.parentWidget();
        const bool popup = qobject_cast<WatermarkPopup*>(&w) != nullptr;
        if (!popup) {
            // Two pixels larger than the panel, which sits at x = 1, so the card shows as a strip
            // of one pixel on both sides.
            stack.resize(w.size() + QSize(2, 2));
            w.setParent(&stack);
            w.move(1, 0);
            stack.show();
        } else {
            w.show();
        }
        QTest::qWait(30);
        const QImage image = (popup ? w.grab() : stack.grab()).toImage();
        // Must happen before stack goes out of scope: its destructor deletes its children, and the
        // panel is a local object of the test.
        if (!popup)
            w.setParent(oldParent);
        image.save(QStringLiteral(LEAFWRIGHT_SCREENSHOT_DIR "/%1_%2.png").arg(name, theme()));
        auto* button = w.findChild<QPushButton*>("photoButton");
        // A widget without this button gives an invalid colour; the caller must not compare it.
        if (!button)
            return {};
        EXPECT_EQ(button->height(), 80) << name.toStdString();
        // Samples 8 pixels in from the button's left edge at half its height, plus the panel's
        // offset of 1 on the card. A button at (0, 600) gives (9, 640), which at a device pixel
        // ratio of 2 is image pixel (18, 1280).
        const QPoint centre = button->mapTo(&w, QPoint(8, button->height() / 2)) + (popup ? QPoint() : QPoint(1, 0));
        return image.pixelColor(centre * image.devicePixelRatio());
    }
    // Selects by stored data, not by position in the list. The row counts combo boxes in child
    // order and must exist, since value() returns null past the end; data that is not found gives
    // index -1, which clears the selection.
    static void choose(QWidget& panel, int row, int value)
    {
        QComboBox* combo = panel.findChildren<QComboBox*>("settingsCombo").value(row);
        combo->setCurrentIndex(combo->findData(value));
    }
};

} // namespace

TEST_P(PanelShots, ModulePanelsAndPopup)
{
    // Model before panel, here and below, so the panel is destroyed while its model still exists.
    DocumentViewModel document;
    DocumentSettingsPanel documentPanel;
    documentPanel.resize(280, 720);
    documentPanel.bindViewModel(&document);
    const QColor manual = shoot(documentPanel, "document_manual");
    choose(documentPanel, 0, 2);
    choose(documentPanel, 2, 1);
    const QColor timed = shoot(documentPanel, "document_timed");
    // A real click on the button, so the running look has to come from the panel's own handling of
    // it.
    documentPanel.findChild<QPushButton*>("photoButton")->click();
    const QColor running = shoot(documentPanel, "document_running");
    EXPECT_NE(manual, timed);
    EXPECT_NE(timed, running);
    documentPanel.resetState();

    BarcodeViewModel barcode;
    BarcodeSettingsPanel barcodePanel;
    barcodePanel.resize(280, 720);
    barcodePanel.bindViewModel(&barcode);
    choose(barcodePanel, 2, 2);
    shoot(barcodePanel, "barcode_url");
    barcode.setBusy(true);
    shoot(barcodePanel, "barcode_busy");
    barcode.setBusy(false);

    PhotoSettingsViewModel settings;
    PhotoViewModel photo;
    PhotoSettingsPanel photoPanel;
    photoPanel.resize(280, 720);
    photoPanel.bindViewModel(&settings);
    photoPanel.bindPhotoViewModel(&photo);
    shoot(photoPanel, "photo_manual");
    choose(photoPanel, 0, 1);
    shoot(photoPanel, "photo_auto");

    WhiteboardViewModel board;
    WhiteboardSettingsPanel boardPanel;
    boardPanel.resize(280, 720);
    boardPanel.bindViewModel(&board);
    shoot(boardPanel, "whiteboard_image");
    // Set on the model and not in the combo box, so the panel has to follow a change that it did
    // not make.
    board.setOutputFormatIndex(5);
    const QColor record = shoot(boardPanel, "whiteboard_video");
    EXPECT_EQ(record.red() > record.blue(), true) << record.name().toStdString(); // "danger" is a red

    PhotoSettingsViewModel watermark;
    WatermarkPopup popup;
    popup.bindViewModel(&watermark);
    shoot(popup, "watermark_off");
    popup.findChildren<QRadioButton*>().value(1)->setChecked(true);
    shoot(popup, "watermark_text");
    // The file does not exist, so the picture shows the popup with an image path that cannot be
    // loaded.
    watermark.setWatermarkImagePath(QStringLiteral("/nonexistent/stamp.png"));
    shoot(popup, "watermark_image");
}

// Makes two tests, with index 0 for light and 1 for dark; theme() puts the mode in the file names,
// so the runs do not overwrite each other's pictures.
INSTANTIATE_TEST_SUITE_P(Themes, PanelShots, ::testing::Values(ThemeManager::Light, ThemeManager::Dark));
