#pragma once

#include "views/shared/panels/ModalPanel.h"

class ConfigService;
class DiagnosticsService;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class ScanPedalInput;
class SystemPermissionService;

// The settings window: image compression and book originals, the foot
// pedal, system permissions, device diagnostics and about. Every change is
// stored and the settings file saved at once.
class SettingsDialog : public ModalPanel {
    Q_OBJECT
public:
    SettingsDialog(ConfigService* config, QWidget* parent, SystemPermissionService* permissions,
                   DiagnosticsService* diagnostics, ScanPedalInput* pedal);

    void showDiagnostics();
    void onCloseRequested() override;

    QStackedWidget* pageStack() const { return m_stack; }
    int diagnosticsPageIndex() const { return m_diagnosticsIndex; }
    int permissionPageIndex() const { return m_permissionIndex; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void loadSettings();
    void saveSettings();
    void retranslateUI();
    void restoreDefaults();

    ConfigService* m_config;
    SystemPermissionService* m_permissions;
    DiagnosticsService* m_diagnostics;
    ScanPedalInput* m_pedal;
    QPushButton* m_pedalNav = nullptr;
    QPushButton* m_permissionNav = nullptr;
    QPushButton* m_diagnosticsNav = nullptr;
    int m_diagnosticsIndex = -1;
    int m_permissionIndex = -1;
    QLabel* m_compressionTitle = nullptr;
    QLabel* m_jpgLabel = nullptr;
    QLabel* m_pdfLabel = nullptr;
    QLabel* m_bookTitle = nullptr;
    QLabel* m_originalsHint = nullptr;
    QCheckBox* m_keepOriginals = nullptr;
    QComboBox* m_jpg = nullptr;
    QComboBox* m_pdf = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_imageNav = nullptr;
    QPushButton* m_aboutNav = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_version = nullptr;
};
