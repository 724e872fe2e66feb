#pragma once

#include "modules/BaseModule.h"

#include <QPointer>

class BarcodeService;
class BarcodeViewModel;
class CaptureProcessor;
class BarcodeOverlay;
class BarcodeSettingsPanel;
class ConfigService;
class DocumentDetector;
class ImageProcessingService;
class OutputService;
class SelectionViewModel;

class BarcodeModule : public BaseModule {
    Q_OBJECT
public:
    explicit BarcodeModule(QObject* parent = nullptr);
    ~BarcodeModule() override;

    QString moduleId() const override { return QStringLiteral("barcode"); }
    QString moduleName() const override;
    QIcon moduleIcon() const override;
    QString moduleDescription() const override;
    bool initialize() override;
    QWidget* overlayWidget() override;
    QWidget* toolbarWidget() override { return nullptr; }
    BaseViewModel* viewModel() override;
    bool handleShortcut(int key, int modifiers) override;

    BarcodeViewModel* barcodeViewModel() const { return m_viewModel; }
    BarcodeSettingsPanel* settingsPanel() const;

    void setImageProcessingService(ImageProcessingService* s) { m_processing = s; }
    void setOutputService(OutputService* s) { m_output = s; }
    void setBarcodeService(BarcodeService* s) { m_barcodes = s; }
    void setDocumentDetector(DocumentDetector* s) { m_detector = s; }
    void setSelectionViewModel(SelectionViewModel* s) { m_selection = s; }
    void setCaptureProcessor(CaptureProcessor* s) { m_processor = s; }
    void setConfigService(ConfigService* s) { m_config = s; }

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    void createViewModel();

    BarcodeViewModel* m_viewModel = nullptr;
    // The window takes both widgets and deletes them, possibly before the module.
    QPointer<BarcodeOverlay> m_overlay;
    QPointer<BarcodeSettingsPanel> m_settingsPanel;
    ImageProcessingService* m_processing = nullptr;
    OutputService* m_output = nullptr;
    BarcodeService* m_barcodes = nullptr;
    DocumentDetector* m_detector = nullptr;
    SelectionViewModel* m_selection = nullptr;
    CaptureProcessor* m_processor = nullptr;
    ConfigService* m_config = nullptr;
};
