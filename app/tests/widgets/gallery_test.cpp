#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "views/shared/panels/ArrowWidget.h"
#include "views/shared/widgets/CheckableComboBox.h"
#include "views/shared/panels/FramelessWindow.h"
#include "views/shared/dialogs/GuideDialog.h"
#include "views/shared/panels/ModalPanel.h"
#include "views/shared/panels/PopupPanel.h"
#include "views/shared/panels/ToastWidget.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// One window with the application's themed parts, as a user sees them.
class Gallery : public FramelessWindow {
public:
    Gallery()
    {
        setWindowTitle("Leafwright");
        auto* outer = new QVBoxLayout(contentWidget());
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);

        auto* moduleBar = new QWidget;
        moduleBar->setObjectName("moduleBar");
        moduleBar->setAttribute(Qt::WA_StyledBackground, true);
        auto* bar = new QHBoxLayout(moduleBar);
        bar->setContentsMargins(12, 0, 12, 0);
        bar->setSpacing(0);
        const char* modules[] = {"拍照", "文档", "条码", "白板", "书籍"};
        const char* icons[] = {"photo", "document", "barcode", "whiteboard", "book"};
        for (int i = 0; i < 5; ++i) {
            auto* b = new QPushButton(QString::fromUtf8(modules[i]));
            b->setObjectName(QString("moduleBtn_%1").arg(i));
            b->setCheckable(true);
            b->setChecked(i == 1);
            b->setIcon(ThemeManager::svgIcon(QString(":/icons/%1.svg").arg(icons[i]),
                                             i == 1 ? QColor("#ffffff") : ThemeManager::instance()->color("icon"), {18, 18}));
            bar->addWidget(b);
        }
        bar->addStretch();
        for (const char* name : {"titleGuideBtn", "titleHelpBtn", "titleSettingsBtn"}) {
            auto* b = new QPushButton;
            b->setObjectName(name);
            b->setIconSize({20, 20});
            const QColor c = ThemeManager::instance()->color("icon");
            b->setIcon(QString(name) == "titleSettingsBtn"
                           ? ThemeManager::svgIconHollow(":/icons/settings.svg", c, {20, 20}, 100, 100, 824, 824, 503.04, 512, 157.517)
                           : ThemeManager::svgIcon(QString(name) == "titleGuideBtn" ? ":/icons/guide.svg" : ":/icons/help.svg", c, {20, 20}));
            bar->addWidget(b);
        }
        outer->addWidget(moduleBar);

        auto* body = new QHBoxLayout;
        body->setContentsMargins(12, 12, 12, 12);
        body->setSpacing(12);
        outer->addLayout(body, 1);

        auto* left = new QWidget;
        left->setObjectName("leftPanel");
        left->setAttribute(Qt::WA_StyledBackground, true);
        auto* l = new QVBoxLayout(left);
        auto* group = new QGroupBox(QString::fromUtf8("输出设置"));
        auto* g = new QVBoxLayout(group);
        auto* combo = new QComboBox;
        combo->addItems({"JPG", "PNG", "PDF"});
        g->addWidget(combo);
        auto* langs = new CheckableComboBox;
        langs->setItems({"English", "简体中文", "Deutsch"});
        langs->setCheckedItems({"English", "简体中文"});
        g->addWidget(langs);
        auto* edit = new QLineEdit;
        edit->setPlaceholderText(QString::fromUtf8("文件名前缀"));
        g->addWidget(edit);
        auto* spin = new QSpinBox;
        spin->setValue(85);
        spin->setMaximum(100);
        g->addWidget(spin);
        auto* check = new QCheckBox(QString::fromUtf8("自动裁切"));
        check->setChecked(true);
        g->addWidget(check);
        g->addWidget(new QCheckBox(QString::fromUtf8("去除手指")));
        auto* radio = new QRadioButton(QString::fromUtf8("彩色"));
        radio->setChecked(true);
        g->addWidget(radio);
        g->addWidget(new QRadioButton(QString::fromUtf8("黑白")));
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setValue(40);
        g->addWidget(slider);
        auto* progress = new QProgressBar;
        progress->setValue(60);
        g->addWidget(progress);
        l->addWidget(group);
        auto* buttons = new QHBoxLayout;
        auto* plain = new QPushButton(QString::fromUtf8("取消"));
        auto* primary = new QPushButton(QString::fromUtf8("确定"));
        primary->setProperty("variant", "primary");
        auto* danger = new QPushButton(QString::fromUtf8("删除"));
        danger->setProperty("variant", "danger");
        buttons->addWidget(plain);
        buttons->addWidget(primary);
        buttons->addWidget(danger);
        l->addLayout(buttons);
        auto* action = new QPushButton(QString::fromUtf8("扫描"));
        action->setProperty("action-variant", "primary");
        action->setMinimumHeight(44);
        l->addWidget(action);
        l->addStretch();
        left->setFixedWidth(300);
        body->addWidget(left);

        auto* centre = new QWidget;
        centre->setObjectName("previewWidget");
        centre->setAttribute(Qt::WA_StyledBackground, true);
        auto* c = new QVBoxLayout(centre);
        auto* status = new QLabel(QString::fromUtf8("未检测到摄像头"));
        status->setObjectName("deviceStatusLabel");
        c->addStretch();
        c->addWidget(status, 0, Qt::AlignCenter);
        auto* arrow = new ArrowWidget;
        arrow->setArrowPos(3);
        arrow->setStartPos(160);
        auto* guide = new GuideDialog;
        guide->setMessage(QString::fromUtf8("点击这里切换扫描模式，每个模块都有自己的设置与图像列表。"));
        arrow->setCenterWidget(guide);
        c->addWidget(arrow, 0, Qt::AlignCenter);
        c->addStretch();
        auto* toolbar = new QWidget;
        toolbar->setObjectName("bottomToolbar");
        toolbar->setAttribute(Qt::WA_StyledBackground, true);
        auto* t = new QHBoxLayout(toolbar);
        for (const char* name : {"rotateLeftBtn", "rotateRightBtn", "zoomInBtn", "zoomOutBtn", "focusBtn", "watermarkBtn", "fullScreenBtn"}) {
            auto* b = new QPushButton;
            b->setObjectName(name);
            t->addWidget(b);
        }
        c->addWidget(toolbar, 0, Qt::AlignHCenter | Qt::AlignBottom);
        body->addWidget(centre, 1);

        auto* right = new QWidget;
        right->setObjectName("rightPanel");
        right->setAttribute(Qt::WA_StyledBackground, true);
        auto* r = new QVBoxLayout(right);
        auto* list = new QListWidget;
        list->addItems({"Scan_0001.jpg", "Scan_0002.jpg", "Scan_0003.pdf"});
        list->setCurrentRow(1);
        r->addWidget(list);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(0);
        auto* del = new QPushButton;
        del->setObjectName("deleteAllBtn");
        auto* all = new QPushButton;
        all->setObjectName("selectAllBtn");
        all->setCheckable(true);
        pair->addWidget(del);
        pair->addWidget(all);
        pair->addStretch();
        r->addLayout(pair);
        right->setFixedWidth(220);
        body->addWidget(right);
        resize(1100, 640);
    }
};

QImage shoot(QWidget& window, const QString& name)
{
    QImage image;
    // On a real X server the screen holds the popups and toasts too.
    if (QGuiApplication::platformName() == "xcb")
        image = window.screen()->grabWindow(0, 0, 0, 1280, 800).toImage();
    else
        image = window.grab().toImage();
    const QString folder = QString(LEAFWRIGHT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
    return image;
}

TEST(Gallery, LightAndDarkScreenshots)
{
    QImage shots[2];
    for (ThemeManager::Mode mode : {ThemeManager::Light, ThemeManager::Dark}) {
        ThemeManager::instance()->setMode(mode);
        ThemeManager::instance()->applyStyleSheet();
        Gallery window;
        window.move(0, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The content area shows the palette's window colour.
        const QImage own = window.grab().toImage();
        const QPoint gap = window.contentWidget()->mapTo(&window, QPoint(12 + 300 + 6, 300));
        EXPECT_EQ(own.pixelColor(gap).rgb(), ThemeManager::instance()->color("bg").rgb());
        ToastWidget::show(&window, QString::fromUtf8("已保存到 Document 文件夹"), ToastWidget::Success, 10000);
        auto* popup = new PopupPanel(&window);
        auto* p = new QVBoxLayout(popup);
        p->addWidget(new QLabel(QString::fromUtf8("对焦")));
        auto* focus = new QSlider(Qt::Horizontal);
        focus->setObjectName("focusSlider");
        focus->setValue(70);
        p->addWidget(focus);
        popup->setFixedSize(220, 90);
        popup->showAt(QPoint(700, 560));
        ModalPanel dialog(&window);
        dialog.setTitle(QString::fromUtf8("设置"));
        dialog.addNavButton(QString::fromUtf8("常规"))->setChecked(true);
        dialog.addNavButton(QString::fromUtf8("关于"));
        auto* content = new QVBoxLayout(dialog.contentWidget());
        content->addWidget(new QLabel(QString::fromUtf8("JPEG 压缩质量")));
        content->addStretch();
        dialog.addFooterStretch();
        dialog.addFooterButton(QString::fromUtf8("取消"));
        dialog.addFooterButton(QString::fromUtf8("确定"), true);
        dialog.resize(420, 260);
        dialog.move(window.mapToGlobal(QPoint(620, 90)));
        dialog.show();
        QTest::qWait(400);
        const QString name = mode == ThemeManager::Dark ? "gallery-dark" : "gallery-light";
        shots[mode] = shoot(window, name);
        dialog.reject();
    }
    EXPECT_NE(shots[0], shots[1]);
    ThemeManager::instance()->setMode(ThemeManager::Light);
}

} // namespace
