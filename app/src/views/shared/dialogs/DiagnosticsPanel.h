#pragma once

#include "services/diagnostics/DiagnosticsService.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;

// A read-only text box whose height follows its text, so the summary never
// needs a scroll bar.
class ContentSizedSummary : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ContentSizedSummary(QWidget* parent = nullptr);
    void scheduleFit();
    void fitContents();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_fitScheduled = false;
    bool m_fitting = false;
};

// The "设备诊断" page: system summary, the video devices the library probes,
// copying the report and exporting the diagnostics package.
class DiagnosticsPanel : public QWidget {
    Q_OBJECT
public:
    // Asks for the package's destination; empty when cancelled.
    using SaveDialog = std::function<QString(QWidget* parent, const QString& title, const QString& proposed,
                                             const QString& filter)>;
    static constexpr int kRefreshIntervalMs = 1500;

    DiagnosticsPanel(DiagnosticsService* service, QWidget* parent);

    void refresh();
    void render(bool devicesChanged);
    void retranslate();
    void exportPackage();

    void setSaveDialog(SaveDialog dialog) { m_saveDialog = std::move(dialog); }
    void setRefreshInterval(int ms);
    bool isExporting() const { return m_exporting; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void copyReport();

    QPointer<DiagnosticsService> m_service;
    DeviceDiagnosticsSnapshot m_snapshot;
    QString m_report;
    QTreeWidget* m_devices = nullptr;
    ContentSizedSummary* m_summary = nullptr;
    QTimer* m_timer = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_summaryTitle = nullptr;
    QLabel* m_devicesTitle = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_status = nullptr;
    bool m_exporting = false;
    SaveDialog m_saveDialog;
};
