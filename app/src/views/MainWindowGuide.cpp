#include "views/MainWindow.h"

#include "views/shared/panels/ArrowWidget.h"
#include "views/shared/dialogs/GuideDialog.h"

#include <QPushButton>
#include <algorithm>

GuideBubblePlacement guideBubblePlacement(const QRect& target, const QString& targetName, const QSize& bubble,
                                          const QSize& window)
{
    const int tx = target.x(), ty = target.y(), tw = target.width(), th = target.height();
    const int bw = bubble.width(), bh = bubble.height();
    GuideBubblePlacement p;
    int x = 0, y = 0;
    const bool sideways = targetName == QLatin1String("leftPanel") || targetName == QLatin1String("rightPanel");
    if (targetName == QLatin1String("leftPanel")) {
        p.arrowPos = 4;
        x = tx + tw + 10;
        y = ty + th / 3;
    } else if (targetName == QLatin1String("rightPanel")) {
        p.arrowPos = 2;
        x = tx - bw - 10;
        y = ty + th / 3;
    } else if (targetName == QLatin1String("bottomToolbar")) {
        p.arrowPos = 3;
        x = tx + tw / 2 - bw / 2;
        y = ty - bh - 10;
    } else {
        p.arrowPos = 1;
        x = tx + tw / 2 - bw / 2;
        y = ty + th + 10;
    }
    // Inside the window; when the window is smaller than the bubble the far
    // edge wins, so the buttons stay nearer the visible part.
    x = std::max(x, 0);
    if (x + bw > window.width())
        x = window.width() - bw;
    y = std::max(y, 0);
    if (y + bh > window.height())
        y = window.height() - bh;
    p.position = QPoint(x, y);
    // The 20-pixel pointer aims at the target's middle but stays on the
    // bubble's straight edge, clear of its rounded corners.
    int offset = sideways ? std::min(bh - 40, ty + th / 2 - y - 10) : std::min(bw - 40, tx + tw / 2 - x - 10);
    if (offset < 21)
        offset = 20;
    p.startPos = offset;
    return p;
}

void MainWindow::initGuide()
{
    m_guideItems.clear();
    const QString moduleTexts[] = {tr("拍摄文件保存成图片JPG、PNG或BMP格式"), tr("扫描拍摄文档，保存成图片或文档PDF格式"),
                                   tr("条码识别，按设定选项保存成图片或导出条码内容"),
                                   tr("实时查看预览，白板标注绘图，保存标注图片"),
                                   tr("扫描书籍，按照设定选项保存成图片或文档")};
    for (int i = 0; i < 5 && i < m_moduleButtons.size(); ++i)
        m_guideItems.append({m_moduleButtons.at(i), moduleTexts[i]});
    m_guideItems.append({m_titleGuideBtn, tr("新手引导，打开新手引导提示")});
    m_guideItems.append({m_titleLanguageBtn, tr("切换软件语言")});
    m_guideItems.append({m_titleSettingsBtn, tr("配置软件，导出软件配置和日志")});
    m_guideItems.append({m_leftPanel, tr("选择主设备，切换设备分辨率，设置设备画面效果")});
    m_guideItems.append({m_bottomToolbar, tr("选择对预览图像进行旋转、放大、缩小等工具")});
    m_guideItems.append({m_rightPanel, tr("选择拍照模式、剪切模式、输出格式等操作")});
}

void MainWindow::startGuide()
{
    m_guideIndex = 0;
    initGuide();
    showGuide();
}

void MainWindow::showGuide()
{
    m_maskWidget->resize(size());
    m_maskWidget->show();
    m_maskWidget->raise();
    if (m_guideIndex < 0 || m_guideIndex >= m_guideItems.size()) {
        hideGuide();
        return;
    }
    const GuideItem& item = m_guideItems.at(m_guideIndex);
    m_guideDialog->setMessage(item.text);
    QRect target;
    if (item.target) {
        const QPoint topLeft = m_maskWidget->mapFromGlobal(item.target->mapToGlobal(QPoint(0, 0)));
        target = QRect(topLeft, item.target->size());
    }
    m_subMaskWidget->setGeometry(target);
    m_subMaskWidget->show();
    const GuideBubblePlacement placement = guideBubblePlacement(
        target, item.target ? item.target->objectName() : QString(), m_guideArrow->size(), size());
    m_guideArrow->setArrowPos(placement.arrowPos);
    m_guideArrow->setStartPos(placement.startPos);
    m_guideArrow->hide();
    m_guideArrow->move(placement.position);
    m_guideDialog->show();
    m_guideArrow->show();
    m_guideArrow->raise();
}

void MainWindow::hideGuide()
{
    m_guideArrow->hide();
    m_guideDialog->hide();
    m_maskWidget->hide();
}
