// Module switching, scan controls, keys, pedal, full screen and the
// application-level actions of the window.
#include "views/MainWindow.h"

#include "app/Application.h"
#include "app/ModuleManager.h"
#include "modules/BarcodeModule.h"
#include "modules/DocumentModule.h"
#include "modules/PhotoModule.h"
#include "modules/WhiteboardModule.h"
#include "viewmodels/modules/WhiteboardViewModel.h"
#include "services/ScanPedalInput.h"
#include "services/update/UpdateService.h"
#include "utils/AppPaths.h"
#include "viewmodels/modules/BarcodeViewModel.h"
#include "viewmodels/modules/DocumentViewModel.h"
#include "viewmodels/modules/PhotoViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/ImageListActions.h"
#include "views/shared/CacheListWidget.h"
#include "views/shared/FocusPopup.h"
#include "views/shared/ImageListWidget.h"
#include "views/shared/MergeCacheWidget.h"
#include "views/shared/SettingsDialog.h"
#include "views/shared/SharedPreviewWidget.h"
#include "views/shared/UpdateDialog.h"

#include <QApplication>
#include <QGraphicsView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

void MainWindow::connectModuleSignals()
{
    if (!m_moduleManager)
        return;
    for (int type = 0; type <= 3; ++type)
        if (IModule* module = m_moduleManager->getModule(static_cast<ModuleManager::ModuleType>(type)))
            registerScanState(type, module->viewModel());
    if (auto* whiteboard = dynamic_cast<WhiteboardModule*>(m_moduleManager->getModule(ModuleManager::Whiteboard)))
        connectWhiteboardToolbar(whiteboard);
    if (auto* document = dynamic_cast<DocumentModule*>(m_moduleManager->getModule(ModuleManager::Document))) {
        connect(document->documentViewModel(), &DocumentViewModel::scanModeChanged, this, [this, document] {
            if (m_currentModule == ModuleManager::Document)
                applyDocumentCacheRule(document->documentViewModel()->scanMode());
        });
        m_documentCacheList->bindViewModel(document->cacheListViewModel());
        m_mergeCacheWidget->bindViewModel(document->mergeCacheListViewModel());
    }
    for (auto it = m_imageLists.cbegin(); it != m_imageLists.cend(); ++it) {
        ImageListWidget* list = it.value();
        connect(list, &ImageListWidget::contextMenuRequested, this, &MainWindow::onImageListContextMenu);
        connect(list, &ImageListWidget::imageDoubleClicked, this, &MainWindow::onImageDoubleClicked);
        connect(list, &ImageListWidget::selectionChanged, this, &MainWindow::onImageListSelectionChanged);
        connect(list, &ImageListWidget::itemRenamed, this, &MainWindow::onImageItemRenamed);
    }
    connect(m_browseBtn, &QPushButton::clicked, this, [this] {
        if (m_moduleManager)
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_moduleManager->currentSavePath()));
    });
}

void MainWindow::onModuleChanged(int type)
{
    m_currentModule = type;
    if (type >= 0 && type < m_moduleButtons.size())
        m_moduleButtons.at(type)->setChecked(true);
    if (m_imageListStack->count() > type && type >= 0)
        m_imageListStack->setCurrentIndex(type);
    updateModulePanel(type);
    updateModuleOverlay();
    if (m_moduleManager)
        m_pathLabel->setText(m_moduleManager->currentSavePath());
    SharedCameraViewModel* camera = m_moduleManager ? m_moduleManager->sharedCameraViewModel() : nullptr;
    updatePreviewToolbars(camera && camera->isPreviewRunning());
}

void MainWindow::updateModulePanel(int type)
{
    if (type >= 0 && type < m_moduleSettingsStack->count())
        m_moduleSettingsStack->setCurrentIndex(type);
    if (type == ModuleManager::Document) {
        if (auto* document = m_moduleManager
                                 ? dynamic_cast<DocumentModule*>(m_moduleManager->getModule(ModuleManager::Document))
                                 : nullptr)
            applyDocumentCacheRule(document->documentViewModel()->scanMode());
    } else if (type != ModuleManager::BookScan) {
        setCachePanelVisible(false);
    }
    refreshScanControls();
}

void MainWindow::applyDocumentCacheRule(int scanMode)
{
    if (scanMode == 0) {
        setCachePanelVisible(false);
        return;
    }
    setCachePanelVisible(true);
    const bool list = scanMode == 1;
    m_cacheStack->setCurrentWidget(list ? static_cast<QWidget*>(m_documentCacheList) : m_mergeCacheWidget);
    m_deleteAllBtn->setVisible(list);
    m_selectAllBtn->setVisible(list);
    if (scanMode >= 2 && scanMode <= 4)
        m_mergeCacheWidget->setMergeLayout(static_cast<MergeCacheWidget::MergeLayout>(4 - scanMode));
}

void MainWindow::updateModuleOverlay()
{
    QWidget* overlay = nullptr;
    if (m_moduleManager)
        if (IModule* module = m_moduleManager->currentModule())
            overlay = module->overlayWidget();
    for (QWidget* old : {m_moduleOverlay.data(), m_moduleOverlayView.data()})
        if (old && old != overlay)
            old->hide();
    // The whiteboard's annotation view is a graphics view; the others are
    // overlay widgets.
    const bool view = qobject_cast<QGraphicsView*>(overlay) != nullptr;
    m_moduleOverlay = view ? nullptr : overlay;
    m_moduleOverlayView = view ? overlay : nullptr;
    if (overlay) {
        overlay->setParent(m_previewWidget);
        overlay->setGeometry(m_previewWidget->rect());
        overlay->show();
        overlay->raise();
    }
}

void MainWindow::registerScanState(int moduleIndex, BaseViewModel* viewModel)
{
    const auto existing = m_scanStateViewModels.constFind(moduleIndex);
    if (existing != m_scanStateViewModels.cend() && existing.value() && existing.value() == viewModel)
        return;
    if (!viewModel && existing == m_scanStateViewModels.cend())
        return;
    m_scanStateViewModels.insert(moduleIndex, QPointer<BaseViewModel>(viewModel));
    if (viewModel) {
        connect(viewModel, &BaseViewModel::busyChanged, this, &MainWindow::refreshScanControls);
        connect(viewModel, &QObject::destroyed, this, &MainWindow::refreshScanControls);
    }
    refreshScanControls();
}

void MainWindow::refreshScanControls()
{
    if (!m_moduleManager || !m_moduleManager->currentModule())
        return;
    bool anyWorking = false;
    for (const QPointer<BaseViewModel>& vm : std::as_const(m_scanStateViewModels)) {
        if (vm && vm->isShuttingDown())
            return;
        if (vm && vm->isBusy())
            anyWorking = true;
    }
    const QPointer<BaseViewModel> current = m_scanStateViewModels.value(m_currentModule);
    const bool currentWorking = current && current->isBusy();

    for (QWidget* w : {static_cast<QWidget*>(m_deviceCombo), static_cast<QWidget*>(m_resolutionCombo),
                       static_cast<QWidget*>(m_wifiBtn), static_cast<QWidget*>(m_titleSettingsBtn),
                       static_cast<QWidget*>(m_rotateLeftBtn), static_cast<QWidget*>(m_rotateRightBtn),
                       static_cast<QWidget*>(m_focusBtn)})
        if (w)
            w->setEnabled(!anyWorking);
    SharedCameraViewModel* camera = m_moduleManager->sharedCameraViewModel();
    m_cameraSettingsBtn->setEnabled(!anyWorking && camera && camera->isPreviewRunning());
    for (QWidget* w : {static_cast<QWidget*>(m_watermarkBtn), static_cast<QWidget*>(m_choiceBtn),
                       static_cast<QWidget*>(m_deleteAllBtn), m_topToolbar, m_moduleOverlayView.data()})
        if (w)
            w->setEnabled(!currentWorking);
    m_fitWindowBtn->setEnabled(!currentWorking || !m_isFullScreen);
    m_previewWidget->setScanControlsLocked(currentWorking);
    if (anyWorking && m_focusPopup)
        m_focusPopup->hide();
    for (auto it = m_imageLists.cbegin(); it != m_imageLists.cend(); ++it) {
        const QPointer<BaseViewModel> vm = m_scanStateViewModels.value(it.key());
        it.value()->setItemActionsEnabled(!vm || !vm->isBusy());
    }
    const QPointer<BaseViewModel> document = m_scanStateViewModels.value(ModuleManager::Document);
    const bool documentIdle = !document || !document->isBusy();
    m_documentCacheList->setMutationsEnabled(documentIdle);
    m_mergeCacheWidget->setEnabled(documentIdle);
}

bool MainWindow::canCaptureFromPedal() const
{
    if (!m_pedalInput || !m_pedalInput->isEnabled() || m_pedalInput->isLearning() ||
        m_pedalInput->connection() != ScanPedalInput::Connection(5))
        return false;
    if (!m_moduleManager || !m_moduleSettingsStack)
        return false;
    if (!isVisible() || isMinimized() || QGuiApplication::applicationState() != Qt::ApplicationActive ||
        QApplication::activeWindow() != this || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    IModule* module = m_moduleManager->currentModule();
    BaseViewModel* vm = module ? module->viewModel() : nullptr;
    return vm && !vm->isBusy() && !vm->isShuttingDown();
}

void MainWindow::onPedalCapture()
{
    if (!canCaptureFromPedal())
        return;
    QWidget* page = m_moduleSettingsStack->currentWidget();
    QPushButton* button = page ? page->findChild<QPushButton*>(QStringLiteral("photoButton")) : nullptr;
    const int module = m_currentModule;
    const quint64 revision = m_pedalInput->stateRevision();
    QPointer<QPushButton> remembered(button);
    ScanPedalInput::queueButtonClick(button, [this, module, revision, remembered] {
        if (!canCaptureFromPedal() || m_pedalInput->stateRevision() != revision || m_currentModule != module)
            return false;
        QWidget* current = m_moduleSettingsStack->currentWidget();
        QPushButton* now = current ? current->findChild<QPushButton*>(QStringLiteral("photoButton")) : nullptr;
        if (!now || now != remembered)
            return false;
        qInfo() << "Scan pedal pressed: key=" << ScanPedalInput::keyName(m_pedalInput->currentBinding())
                << "action=module-button-click module=" << module;
        return true;
    });
}

void MainWindow::onFullScreenModuleCapture()
{
    if (!m_moduleManager || !m_moduleManager->currentModule())
        return;
    BaseViewModel* vm = m_moduleManager->currentModule()->viewModel();
    if (!vm || vm->isBusy())
        return;
    if (auto* photo = qobject_cast<PhotoViewModel*>(vm))
        photo->capture();
    else if (auto* document = qobject_cast<DocumentViewModel*>(vm))
        document->scan();
    else if (auto* barcode = qobject_cast<BarcodeViewModel*>(vm))
        barcode->scan();
    else if (auto* whiteboard = qobject_cast<WhiteboardViewModel*>(vm))
        whiteboard->captureScreen();
}

// The top toolbar drives the whiteboard's tools.
void MainWindow::connectWhiteboardToolbar(WhiteboardModule* module)
{
    WhiteboardViewModel* vm = module->whiteboardViewModel();
    if (!vm)
        return;
    const struct {
        const char* name;
        int tool;
    } tools[] = {{"tool_move", ToolMove},   {"tool_select", ToolSelect}, {"tool_rect", ToolRect},
                 {"tool_line", ToolLine},   {"tool_arrow", ToolArrow},   {"tool_pencil", ToolPencil},
                 {"tool_text", ToolText},   {"tool_eraser", ToolEraser}};
    for (const auto& t : tools)
        if (auto* button = m_topToolbar->findChild<QPushButton*>(QLatin1String(t.name)))
            connect(button, &QPushButton::clicked, vm, [vm, tool = t.tool] { vm->setCurrentTool(tool); });
    if (auto* freeze = m_topToolbar->findChild<QPushButton*>(QStringLiteral("tool_freeze")))
        connect(freeze, &QPushButton::clicked, vm, &WhiteboardViewModel::toggleFreeze);
    if (auto* clear = m_topToolbar->findChild<QPushButton*>(QStringLiteral("tool_clear")))
        connect(clear, &QPushButton::clicked, vm, &WhiteboardViewModel::clearAnnotations);
}

void MainWindow::onToggleFullScreen()
{
    if (!m_isFullScreen) {
        m_wasMaximized = isMaximized();
        m_normalGeometry = geometry();
        m_leftPanel->hide();
        m_rightPanel->hide();
        m_moduleBar->hide();
        setTitleBarVisible(false);
        m_isFullScreen = true;
        showFullScreen();
        m_fullScreenBtn->setToolTip(tr("退出全屏"));
        // In full screen the fit button becomes the capture button.
        disconnect(m_fitWindowBtn, &QPushButton::clicked, this, &MainWindow::onToggleDisplayMode);
        connect(m_fitWindowBtn, &QPushButton::clicked, this, &MainWindow::onFullScreenModuleCapture);
    } else {
        m_isFullScreen = false;
        m_leftPanel->show();
        m_rightPanel->show();
        m_moduleBar->show();
        setTitleBarVisible(true);
        if (m_wasMaximized) {
            showMaximized();
        } else {
            showNormal();
            if (m_normalGeometry.isValid())
                setGeometry(m_normalGeometry);
        }
        m_fullScreenBtn->setToolTip(tr("全屏"));
        disconnect(m_fitWindowBtn, &QPushButton::clicked, this, &MainWindow::onFullScreenModuleCapture);
        connect(m_fitWindowBtn, &QPushButton::clicked, this, &MainWindow::onToggleDisplayMode);
    }
    refreshScanControls();
    positionPreviewToolbars();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_isFullScreen)
            onToggleFullScreen();
        return;
    case Qt::Key_F11:
        onToggleFullScreen();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        deleteSelectedImages();
        return;
    case Qt::Key_A:
        if (event->modifiers() & Qt::ControlModifier) {
            if (ImageListViewModel* list = m_moduleManager ? m_moduleManager->imageListViewModel() : nullptr)
                list->selectAll();
            return;
        }
        break;
    default:
        break;
    }
    FramelessWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) { event->accept(); }

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    FramelessWindow::changeEvent(event);
}

void MainWindow::retranslateUi()
{
    if (!m_browseBtn)
        return;
    const QStringList labels{tr("拍照"), tr("文档"), tr("条码"), tr("展台"), tr("书籍")};
    for (int i = 0; i < m_moduleButtons.size() && i < labels.size(); ++i)
        m_moduleButtons.at(i)->setText(labels.at(i));
    m_deviceLabel->setText(tr("设备选择"));
    m_resolutionLabel->setText(tr("分辨率"));
    m_cameraSettingsBtn->setText(tr("设置"));
    m_choiceBtn->setText(tr("选择"));
    m_browseBtn->setText(tr("浏览"));
    refreshDeviceStatusLabel();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_previewContainer) {
            positionPreviewToolbars();
        } else if (watched == m_previewWidget) {
            for (QWidget* w : {m_moduleOverlay.data(), m_moduleOverlayView.data()})
                if (w)
                    w->setGeometry(m_previewWidget->rect());
        }
    }
    return FramelessWindow::eventFilter(watched, event);
}

void MainWindow::onSettingsClicked()
{
    Application* app = Application::instance();
    SettingsDialog dialog(app ? app->configService() : nullptr, this, app ? app->permissionService() : nullptr,
                          app ? app->diagnosticsService() : nullptr, m_pedalInput);
    dialog.exec();
}

void MainWindow::ensureUpdateDialog()
{
    if (m_updateDialog)
        return;
    m_updateDialog = new UpdateDialog(this);
    Application* app = Application::instance();
    Varnel::UpdateService* updates = app ? app->updateService() : nullptr;
    if (!updates)
        return;
    connect(updates, &Varnel::UpdateService::updateAvailable, m_updateDialog, &UpdateDialog::setUpdateInfo);
    connect(updates, &Varnel::UpdateService::downloadProgress, m_updateDialog, &UpdateDialog::setProgress);
    connect(updates, &Varnel::UpdateService::updateReady, m_updateDialog, &UpdateDialog::setReadyToApply);
    connect(updates, &Varnel::UpdateService::updateFailed, m_updateDialog, &UpdateDialog::setStatus);
    connect(updates, &Varnel::UpdateService::prepareStageChanged, m_updateDialog, &UpdateDialog::setApplyingStage);
    connect(m_updateDialog, &UpdateDialog::updateAccepted, updates, &Varnel::UpdateService::startUpdate);
    connect(m_updateDialog, &UpdateDialog::cancelRequested, updates, &Varnel::UpdateService::cancelUpdate);
}

void MainWindow::onCheckUpdateClicked()
{
    ensureUpdateDialog();
    m_updateDialog->resetToChecking();
    m_updateDialog->showNonModal();
    if (Application* app = Application::instance())
        if (Varnel::UpdateService* updates = app->updateService())
            updates->checkForUpdates();
}

void MainWindow::onExportLogsClicked()
{
    AppPaths::revealInFolder(AppPaths::logPath(), QString());
}

void MainWindow::onImageListContextMenu(int index, const QPoint& globalPos)
{
    m_imageListActions->onImageListContextMenu(index, globalPos);
}
void MainWindow::onImageDoubleClicked(int index) { m_imageListActions->onImageDoubleClicked(index); }
void MainWindow::onImageListSelectionChanged(const QList<int>& indices)
{
    m_imageListActions->onImageListSelectionChanged(indices);
}
void MainWindow::openImageWithDefaultApp(int index) { m_imageListActions->openImageWithDefaultApp(index); }
void MainWindow::copyImageToClipboard(int index) { m_imageListActions->copyImageToClipboard(index); }
void MainWindow::renameImage(int index) { m_imageListActions->renameImage(index); }
void MainWindow::deleteSelectedImages() { m_imageListActions->deleteSelectedImages(); }
void MainWindow::deleteImage(int index) { m_imageListActions->deleteImage(index); }
void MainWindow::onImageItemRenamed(int index, const QString& newName)
{
    m_imageListActions->onImageItemRenamed(index, newName);
}
