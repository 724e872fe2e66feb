#pragma once

#include "modules/BaseModule.h"

#include <QPointer>

class CaptureProcessor;
class ConfigService;
class DocumentDetector;
class ImageProcessingService;
class OutputService;
class PhotoSettingsViewModel;
class PhotoOverlay;
class PhotoSettingsPanel;
class PhotoViewModel;
class SelectionViewModel;

class PhotoModule : public BaseModule {
    Q_OBJECT
public:
    explicit PhotoModule(QObject* parent = nullptr);
    ~PhotoModule() override;

    QString moduleId() const override { return QStringLiteral("photo"); }
    QString moduleName() const override;
    QIcon moduleIcon() const override;
    QString moduleDescription() const override;
    bool initialize() override;
    QWidget* overlayWidget() override;
    QWidget* toolbarWidget() override { return nullptr; }
    BaseViewModel* viewModel() override;
    bool handleShortcut(int key, int modifiers) override;

    PhotoViewModel* photoViewModel() const { return m_viewModel; }
    PhotoSettingsPanel* settingsPanel() const;

    void setImageProcessingService(ImageProcessingService* s) { m_processing = s; }
    void setOutputService(OutputService* s) { m_output = s; }
    void setPhotoSettingsViewModel(PhotoSettingsViewModel* s) { m_settings = s; }
    void setDocumentDetector(DocumentDetector* s) { m_detector = s; }
    void setSelectionViewModel(SelectionViewModel* s) { m_selection = s; }
    void setCaptureProcessor(CaptureProcessor* s) { m_processor = s; }
    void setConfigService(ConfigService* s) { m_config = s; }

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    void createViewModel();
    void connectSignals();

    PhotoViewModel* m_viewModel = nullptr;
    // Guarded: the window that shows them may be gone first.
    QPointer<PhotoOverlay> m_overlay;
    QPointer<PhotoSettingsPanel> m_settingsPanel;
    ImageProcessingService* m_processing = nullptr;
    OutputService* m_output = nullptr;
    PhotoSettingsViewModel* m_settings = nullptr;
    DocumentDetector* m_detector = nullptr;
    SelectionViewModel* m_selection = nullptr;
    CaptureProcessor* m_processor = nullptr;
    ConfigService* m_config = nullptr;
};
