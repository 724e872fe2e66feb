#include "modules/BookModule.h"

#include "utils/AppPaths.h"
#include "viewmodels/modules/BookViewModel.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/modules/book/BookOverlay.h"
#include "views/modules/book/BookSettingsPanel.h"

BookModule::BookModule(QObject* parent) : BaseModule(parent) {}

// The overlay and the panel go with the widgets that hold them, the view
// model and the cache list with the module.
BookModule::~BookModule()
{
    if (m_config && m_viewModel)
        m_viewModel->saveConfig(m_config);
    cleanup();
}

QString BookModule::moduleName() const { return tr("书籍"); }
QString BookModule::moduleDescription() const { return tr("书籍扫描，支持分页模式"); }
QIcon BookModule::moduleIcon() const { return QIcon(QStringLiteral(":/icons/book.svg")); }
BaseViewModel* BookModule::viewModel() { return m_viewModel; }
QWidget* BookModule::overlayWidget() { return m_overlay; }

bool BookModule::initialize()
{
    createViewModel();
    m_overlay = new BookOverlay(nullptr);
    m_overlay->bindViewModel(m_viewModel);
    m_settingsPanel = new BookSettingsPanel(nullptr);
    m_settingsPanel->bindViewModel(m_viewModel);
    if (m_config && m_viewModel)
        m_viewModel->loadConfig(m_config);
    return true;
}

void BookModule::createViewModel()
{
    m_viewModel = new BookViewModel(this);
    m_cacheList = new CacheListViewModel(this);
    m_cacheList->setCacheDir(AppPaths::moduleCachePath(::Book));
    m_viewModel->setCacheListViewModel(m_cacheList);
    m_viewModel->setImageListViewModel(m_imageList);
    m_viewModel->setBookScanService(m_bookScan);
    m_viewModel->setCaptureProcessor(m_processor);
    m_viewModel->setOutputService(m_output);
    m_viewModel->setImageProcessingService(m_processing);
    m_viewModel->setSavePath(m_savePath);
    m_viewModel->setConfigService(m_config);
}

bool BookModule::handleShortcut(int key, int modifiers)
{
    Q_UNUSED(modifiers);
    if (!isActive() || !m_viewModel || key != Qt::Key_Space)
        return false;
    m_viewModel->scan();
    return true;
}

void BookModule::onActivate()
{
    if (m_viewModel)
        m_viewModel->setSharedCameraViewModel(SharedCameraViewModel::instance());
}

void BookModule::onDeactivate()
{
    if (m_viewModel)
        m_viewModel->stopAutoScan();
    if (m_overlay)
        m_overlay->clearDetectedGeometry();
}
