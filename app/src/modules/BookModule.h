#pragma once

#include "modules/BaseModule.h"

#include <QPointer>
#include <QString>

#include "views/modules/book/BookOverlay.h"
#include "views/modules/book/BookSettingsPanel.h"

class BookScanService;
class BookViewModel;
class CacheListViewModel;
class CaptureProcessor;
class ConfigService;
class ImageProcessingService;
class OutputService;

// The Book capture module: its view model with the scan cache, the overlay
// that dims the preview around the detected pages, and the settings panel.
class BookModule : public BaseModule {
    Q_OBJECT
public:
    explicit BookModule(QObject* parent = nullptr);
    ~BookModule() override;

    QString moduleId() const override { return QStringLiteral("book"); }
    QString moduleName() const override;
    QIcon moduleIcon() const override;
    QString moduleDescription() const override;
    bool initialize() override;
    QWidget* overlayWidget() override;
    QWidget* toolbarWidget() override { return nullptr; }
    BaseViewModel* viewModel() override;
    bool handleShortcut(int key, int modifiers) override;

    BookViewModel* bookViewModel() const { return m_viewModel; }
    CacheListViewModel* cacheListViewModel() const { return m_cacheList; }
    BookOverlay* overlay() const { return m_overlay; }
    BookSettingsPanel* settingsPanel() const { return m_settingsPanel; }

    void setBookScanService(BookScanService* s) { m_bookScan = s; }
    void setCaptureProcessor(CaptureProcessor* s) { m_processor = s; }
    void setOutputService(OutputService* s) { m_output = s; }
    void setImageProcessingService(ImageProcessingService* s) { m_processing = s; }
    void setSavePath(const QString& path) { m_savePath = path; }
    void setConfigService(ConfigService* s) { m_config = s; }

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    void createViewModel();

    BookViewModel* m_viewModel = nullptr;
    CacheListViewModel* m_cacheList = nullptr;
    // The window owns both once it shows them, and may go first.
    QPointer<BookOverlay> m_overlay;
    QPointer<BookSettingsPanel> m_settingsPanel;
    BookScanService* m_bookScan = nullptr;
    CaptureProcessor* m_processor = nullptr;
    OutputService* m_output = nullptr;
    ImageProcessingService* m_processing = nullptr;
    QString m_savePath;
    ConfigService* m_config = nullptr;
};
