#pragma once

#include <QObject>

class ConfigService;
class QSoundEffect;

// The shutter sound of captures. One instance per process, made and deleted
// by the module manager; "General/Sound" (default on) is read at every play.
class SoundService : public QObject {
    Q_OBJECT
public:
    SoundService(ConfigService* config, QObject* parent = nullptr);
    ~SoundService() override;

    static void initialize(ConfigService* config);
    static SoundService* instance();
    static void destroy();

    void playCaptureSound();
    bool soundEnabled() const;
    void setSoundEnabled(bool on);

    QSoundEffect* soundEffect() const { return m_effect; }

private:
    ConfigService* m_config = nullptr;
    QSoundEffect* m_effect = nullptr;

    static SoundService* s_instance;
};
