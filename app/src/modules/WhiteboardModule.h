#pragma once

#include "modules/BaseModule.h"

#include <QPointer>

class ConfigService;
class OutputService;
class RecordingService;
class WhiteboardSettingsPanel;
class WhiteboardView;
class WhiteboardViewModel;

class WhiteboardModule : public BaseModule {
    Q_OBJECT
public:
    explicit WhiteboardModule(QObject* parent = nullptr);
    ~WhiteboardModule() override;

    QString moduleId() const override { return QStringLiteral("whiteboard"); }
    QString moduleName() const override;
    QIcon moduleIcon() const override;
    QString moduleDescription() const override;
    bool initialize() override;
    QWidget* overlayWidget() override;
    QWidget* toolbarWidget() override { return nullptr; }
    BaseViewModel* viewModel() override;
    bool handleShortcut(int key, int modifiers) override;

    WhiteboardViewModel* whiteboardViewModel() const { return m_viewModel; }
    WhiteboardView* whiteboardView() const;
    WhiteboardSettingsPanel* settingsPanel() const;

    void setRecordingService(RecordingService* s) { m_recording = s; }
    void setOutputService(OutputService* s) { m_output = s; }
    void setConfigService(ConfigService* s) { m_config = s; }
    void setSavePath(const QString& path) { m_savePath = path; }

protected:
    void onActivate() override;
    void onDeactivate() override;

private:
    void connectSignals();

    WhiteboardViewModel* m_viewModel = nullptr;
    // Guarded: the window that shows them may be gone first.
    QPointer<WhiteboardView> m_view;
    QPointer<WhiteboardSettingsPanel> m_settingsPanel;
    RecordingService* m_recording = nullptr;
    OutputService* m_output = nullptr;
    ConfigService* m_config = nullptr;
    QString m_savePath;
};
