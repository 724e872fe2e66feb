#include "modules/BarcodeModule.h"

#include "utils/AppPaths.h"
#include "viewmodels/modules/BarcodeViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/modules/barcode/BarcodeOverlay.h"
#include "views/modules/barcode/BarcodeSettingsPanel.h"

BarcodeModule::BarcodeModule(QObject* parent) : BaseModule(parent) {}

BarcodeModule::~BarcodeModule()
{
    if (m_config && m_viewModel)
        m_viewModel->saveConfig(m_config);
    cleanup();
}

QString BarcodeModule::moduleName() const { return tr("条码"); }
QString BarcodeModule::moduleDescription() const { return tr("条码扫描，支持单码/多码识别、多种输出格式"); }
QIcon BarcodeModule::moduleIcon() const { return QIcon(QStringLiteral(":/icons/barcode.svg")); }
BaseViewModel* BarcodeModule::viewModel() { return m_viewModel; }
QWidget* BarcodeModule::overlayWidget() { return m_overlay.data(); }
BarcodeSettingsPanel* BarcodeModule::settingsPanel() const { return m_settingsPanel.data(); }

bool BarcodeModule::initialize()
{
    createViewModel();
    m_overlay = new BarcodeOverlay(nullptr);
    m_overlay->bindViewModel(m_viewModel);
    m_settingsPanel = new BarcodeSettingsPanel(nullptr);
    m_settingsPanel->bindViewModel(m_viewModel);
    connect(m_viewModel, &BarcodeViewModel::countdownTick, m_overlay, &BarcodeOverlay::showCountdown);
    if (m_config && m_viewModel)
        m_viewModel->loadConfig(m_config);
    m_settingsPanel->updateUIFromViewModel();
    return true;
}

void BarcodeModule::createViewModel()
{
    m_viewModel = new BarcodeViewModel(this);
    m_viewModel->setImageListViewModel(m_imageList);
    m_viewModel->setImageProcessingService(m_processing);
    m_viewModel->setOutputService(m_output);
    m_viewModel->setBarcodeService(m_barcodes);
    m_viewModel->setDocumentDetector(m_detector);
    m_viewModel->setSelectionViewModel(m_selection);
    m_viewModel->setCaptureProcessor(m_processor);
    m_viewModel->setSavePath(AppPaths::modulePath(::Barcode));
    m_viewModel->setConfigService(m_config);
}

bool BarcodeModule::handleShortcut(int key, int modifiers)
{
    Q_UNUSED(modifiers);
    if (!isActive() || !m_viewModel || key != Qt::Key_Space)
        return false;
    m_viewModel->scan();
    return true;
}

void BarcodeModule::onActivate()
{
    if (m_viewModel)
        m_viewModel->setSharedCameraViewModel(SharedCameraViewModel::instance());
}

void BarcodeModule::onDeactivate()
{
    if (m_viewModel)
        m_viewModel->stopAutoScan();
    if (m_overlay)
        m_overlay->clearResults();
}
