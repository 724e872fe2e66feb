#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WhiteboardViewModel;

// Sidebar of the Whiteboard module: output options and one button that
// captures (image formats) or records (video containers).
class WhiteboardSettingsPanel : public QWidget {
    Q_OBJECT
public:
    explicit WhiteboardSettingsPanel(QWidget* parent = nullptr);

    void bindViewModel(WhiteboardViewModel* viewModel);
    void updateUIFromViewModel();
    void updateButtonAppearance();
    void resetState();
    void retranslateUI();
    QString formatDuration(long long ms) const;
    // The file a recording started now would write; an existing name gets
    // "_1" to "_999" so a second start within one second never overwrites.
    QString recordingFilePath() const;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onOutputEffectChanged(int index);
    void onOutputFormatChanged(int index);
    void onNamingMethodChanged(int index);
    void onNamePrefixChanged();
    void onActionButtonClicked();
    void onRecordingStateChanged();
    void onDurationChanged();

private:
    void setupUI();
    void initComboBoxItems();
    void setupConnections();
    void followOutputFormat(int index);

    QPointer<WhiteboardViewModel> m_viewModel;
    QLabel* m_effectLabel = nullptr;
    QComboBox* m_effectCombo = nullptr;
    QLabel* m_formatLabel = nullptr;
    QComboBox* m_formatCombo = nullptr;
    QLabel* m_namingLabel = nullptr;
    QComboBox* m_namingCombo = nullptr;
    QLabel* m_prefixLabel = nullptr;
    QLineEdit* m_prefixEdit = nullptr;
    QWidget* m_buttonWidget = nullptr;
    QPushButton* m_actionButton = nullptr;
    QLabel* m_durationLabel = nullptr;
    bool m_videoFormat = false;
    bool m_recording = false;
};
