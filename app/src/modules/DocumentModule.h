#pragma once

#include "modules/BaseModule.h"

#include <QPointer>

class CacheListViewModel;
class CaptureProcessor;
class DocumentOverlay;
class DocumentSettingsPanel;
class ConfigService;
class DocumentDetector;
class DocumentViewModel;
class ImageProcessingService;
class OutputService;
class PhotoSettingsViewModel;
class SelectionViewModel;

class DocumentModule : public BaseModule {
    Q_OBJECT
public:
    explicit DocumentModule(QObject* parent = nullptr);
    ~DocumentModule() override;

    QString moduleId() const override { return QStringLiteral("document"); }
    QString moduleName() const override;
    QIcon moduleIcon() const override;
    QString moduleDescription() const override;
    bool initialize() override;
    QWidget* overlayWidget() override;
    QWidget* toolbarWidget() override { return nullptr; }
    BaseViewModel* viewModel() override;
    bool handleShortcut(int key, int modifiers) override;

    DocumentViewModel* documentViewModel() const { return m_viewModel; }
    CacheListViewModel* cacheListViewModel() const { return m_cacheList; }
    CacheListViewModel* mergeCacheListViewModel() const { return m_mergeCacheList; }
    DocumentSettingsPanel* settingsPanel() const;

    void setImageProcessingService(ImageProcessingService* s) { m_processing = s; }
    void setOutputService(OutputService* s) { m_output = s; }
    void setDocumentDetector(DocumentDetector* s) { m_detector = s; }
    void setSelectionViewModel(SelectionViewModel* s) { m_selection = s; }
    void setCaptureProcessor(CaptureProcessor* s) { m_processor = s; }
    void setPhotoSettingsViewModel(PhotoSettingsViewModel* s) { m_photoSettings = s; }
    void setConfigService(ConfigService* s) { m_config = s; }

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    void createViewModel();

    DocumentViewModel* m_viewModel = nullptr;
    CacheListViewModel* m_cacheList = nullptr;
    CacheListViewModel* m_mergeCacheList = nullptr;
    // The window takes both widgets and deletes them, possibly before the module.
    QPointer<DocumentOverlay> m_overlay;
    QPointer<DocumentSettingsPanel> m_settingsPanel;
    ImageProcessingService* m_processing = nullptr;
    OutputService* m_output = nullptr;
    DocumentDetector* m_detector = nullptr;
    SelectionViewModel* m_selection = nullptr;
    CaptureProcessor* m_processor = nullptr;
    PhotoSettingsViewModel* m_photoSettings = nullptr;
    ConfigService* m_config = nullptr;
};
