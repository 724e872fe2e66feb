#include "modules/PhotoModule.h"

#include "viewmodels/modules/PhotoSettingsViewModel.h"
#include "viewmodels/modules/PhotoViewModel.h"
#include "views/modules/photo/PhotoOverlay.h"
#include "views/modules/photo/PhotoSettingsPanel.h"

#include <QWidget>

PhotoModule::PhotoModule(QObject* parent) : BaseModule(parent) {}

PhotoModule::~PhotoModule()
{
    if (m_config && m_settings)
        m_settings->saveConfig(m_config);
    cleanup();
    delete m_settingsPanel.data();
    delete m_overlay.data();
    delete m_viewModel;
}

QString PhotoModule::moduleName() const { return tr("拍照"); }
QString PhotoModule::moduleDescription() const { return tr("快速拍照，支持倒计时和连续拍照"); }
QIcon PhotoModule::moduleIcon() const { return QIcon(QStringLiteral(":/icons/photo.svg")); }
BaseViewModel* PhotoModule::viewModel() { return m_viewModel; }
QWidget* PhotoModule::overlayWidget() { return m_overlay.data(); }
PhotoSettingsPanel* PhotoModule::settingsPanel() const { return m_settingsPanel.data(); }

bool PhotoModule::initialize()
{
    if (m_initialized)
        return true;
    createViewModel();
    m_overlay = new PhotoOverlay(nullptr);
    m_settingsPanel = new PhotoSettingsPanel(nullptr);
    m_settingsPanel->bindViewModel(m_settings);
    m_settingsPanel->bindPhotoViewModel(m_viewModel);
    connectSignals();
    if (m_config && m_settings)
        m_settings->loadConfig(m_config);
    m_viewModel->initSerialCounter();
    m_settingsPanel->updateUIFromViewModel();
    m_initialized = true;
    return true;
}

void PhotoModule::createViewModel()
{
    m_viewModel = new PhotoViewModel(this);
    m_viewModel->setSharedCameraViewModel(m_sharedCamera);
    m_viewModel->setImageListViewModel(m_imageList);
    m_viewModel->setImageProcessingService(m_processing);
    m_viewModel->setOutputService(m_output);
    m_viewModel->setSettingsViewModel(m_settings);
    m_viewModel->setDocumentDetector(m_detector);
    m_viewModel->setSelectionViewModel(m_selection);
    m_viewModel->setCaptureProcessor(m_processor);
}

bool PhotoModule::handleShortcut(int key, int modifiers)
{
    Q_UNUSED(modifiers);
    if (!isActive() || !m_viewModel)
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
        m_viewModel->capture();
        return true;
    case Qt::Key_C:
        if (m_viewModel->continuousMode())
            m_viewModel->stopContinuousCapture();
        else
            m_viewModel->startContinuousCapture();
        return true;
    case Qt::Key_T:
        m_viewModel->captureWithCountdown();
        return true;
    default:
        return false;
    }
}

void PhotoModule::connectSignals()
{
    if (!m_viewModel || !m_overlay)
        return;
    connect(m_viewModel, &PhotoViewModel::captureCompleted, m_overlay, &PhotoOverlay::showCaptureAnimation);
    connect(m_viewModel, &PhotoViewModel::countdownTick, m_overlay, &PhotoOverlay::showCountdown);
    connect(m_viewModel, &PhotoViewModel::guideLinesVisibleChanged, this,
            [this] { m_overlay->setGuideLinesVisible(m_viewModel->guideLinesVisible()); });
    connect(m_overlay, &BaseOverlayWidget::overlayAction, this, [this](const QString& action) {
        if (action == QLatin1String("captureNow"))
            m_viewModel->capture();
    });
}

void PhotoModule::onActivate()
{
    if (m_overlay)
        m_overlay->setGuideLinesVisible(m_viewModel->guideLinesVisible());
}

void PhotoModule::onDeactivate()
{
    if (!m_viewModel)
        return;
    m_viewModel->cancelCountdown();
    m_viewModel->stopContinuousCapture();
    m_viewModel->stopAutoCapture();
}
