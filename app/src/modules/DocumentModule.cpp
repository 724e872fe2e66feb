#include "modules/DocumentModule.h"

#include "utils/AppPaths.h"
#include "viewmodels/modules/DocumentViewModel.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/modules/document/DocumentOverlay.h"
#include "views/modules/document/DocumentSettingsPanel.h"

DocumentModule::DocumentModule(QObject* parent) : BaseModule(parent) {}

DocumentModule::~DocumentModule()
{
    if (m_config && m_viewModel)
        m_viewModel->saveConfig(m_config);
    cleanup();
}

QString DocumentModule::moduleName() const { return tr("文档"); }
QString DocumentModule::moduleDescription() const { return tr("扫描文档，支持自动裁剪、多页扫描、证件扫描"); }
QIcon DocumentModule::moduleIcon() const { return QIcon(QStringLiteral(":/icons/document.svg")); }
BaseViewModel* DocumentModule::viewModel() { return m_viewModel; }
QWidget* DocumentModule::overlayWidget() { return m_overlay.data(); }
DocumentSettingsPanel* DocumentModule::settingsPanel() const { return m_settingsPanel.data(); }

bool DocumentModule::initialize()
{
    createViewModel();
    m_overlay = new DocumentOverlay(nullptr);
    m_overlay->bindViewModel(m_viewModel);
    m_settingsPanel = new DocumentSettingsPanel(nullptr);
    m_settingsPanel->bindViewModel(m_viewModel);
    connect(m_viewModel, &DocumentViewModel::countdownTick, m_overlay, &DocumentOverlay::showCountdown);
    if (m_config && m_viewModel)
        m_viewModel->loadConfig(m_config);
    m_settingsPanel->updateUIFromViewModel();
    return true;
}

void DocumentModule::createViewModel()
{
    m_viewModel = new DocumentViewModel(this);
    m_cacheList = new CacheListViewModel(this);
    m_cacheList->setCacheDir(AppPaths::moduleCachePath(::Document));
    m_viewModel->setCacheListViewModel(m_cacheList);
    m_mergeCacheList = new CacheListViewModel(this);
    m_mergeCacheList->setCacheDir(AppPaths::cachePath() + QStringLiteral("/document_idc"));
    m_mergeCacheList->setMaxCount(2);
    m_viewModel->setCacheListViewModelMerge(m_mergeCacheList);
    m_viewModel->setImageListViewModel(m_imageList);
    m_viewModel->setImageProcessingService(m_processing);
    m_viewModel->setOutputService(m_output);
    m_viewModel->setDocumentDetector(m_detector);
    m_viewModel->setSelectionViewModel(m_selection);
    m_viewModel->setCaptureProcessor(m_processor);
    m_viewModel->setPhotoSettingsViewModel(m_photoSettings);
    m_viewModel->setSavePath(AppPaths::modulePath(::Document));
    m_viewModel->setConfigService(m_config);
}

bool DocumentModule::handleShortcut(int key, int modifiers)
{
    Q_UNUSED(modifiers);
    if (!isActive() || !m_viewModel || key != Qt::Key_Space)
        return false;
    m_viewModel->scan();
    return true;
}

void DocumentModule::onActivate()
{
    if (m_viewModel)
        m_viewModel->setSharedCameraViewModel(SharedCameraViewModel::instance());
}

void DocumentModule::onDeactivate()
{
    if (m_viewModel)
        m_viewModel->stopAutoScan();
    if (m_overlay)
        m_overlay->clearDetection();
}
