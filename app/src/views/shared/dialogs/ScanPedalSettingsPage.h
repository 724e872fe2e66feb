#pragma once

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class ScanPedalInput;

// The pose of the animated pedal of the learning panel at a phase of its
// 3600 ms cycle: how far the plate is pressed (0..1) and which of the three
// steps ("踩下", "松开", "确认") is active (1..3).
struct PedalDemoPose {
    double depth = 0.0;
    int step = 1;
};
PedalDemoPose pedalDemoPose(double phase, bool ready);

// The "脚踏板" page of the settings dialog: the pedal's state in plain words,
// the on/off switch, removing the binding and learning a new one in a small
// panel with an animated pedal.
class ScanPedalSettingsPage : public QWidget {
    Q_OBJECT
public:
    ScanPedalSettingsPage(ScanPedalInput* input, QWidget* parent);

    void refresh();
    void learn();

signals:
    void systemPermissionsRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void clearError();

    QPointer<ScanPedalInput> m_input;
    QCheckBox* m_enable = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_deviceCaption = nullptr;
    QLabel* m_keyCaption = nullptr;
    QLabel* m_stateCaption = nullptr;
    QLabel* m_device = nullptr;
    QLabel* m_key = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_learn = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_permission = nullptr;
    QFrame* m_card = nullptr;
    QFrame* m_separator = nullptr;
};
