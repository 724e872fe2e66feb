#include "services/system/SoundService.h"

#include "services/system/ConfigService.h"

#include <QSoundEffect>
#include <QUrl>

namespace {
const QString kSoundKey = QStringLiteral("General/Sound");
}

SoundService* SoundService::s_instance = nullptr;

SoundService::SoundService(ConfigService* config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_effect(new QSoundEffect(this))
{
    m_effect->setSource(QUrl(QStringLiteral("qrc:/sounds/Capture.wav")));
    m_effect->setVolume(1.0f);
}

SoundService::~SoundService() = default;

void SoundService::initialize(ConfigService* config)
{
    if (!s_instance)
        s_instance = new SoundService(config, nullptr);
}

SoundService* SoundService::instance() { return s_instance; }

void SoundService::destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

void SoundService::playCaptureSound()
{
    // A sound that cannot load or play stays silent; the capture goes on.
    if (soundEnabled() && m_effect)
        m_effect->play();
}

bool SoundService::soundEnabled() const
{
    if (!m_config)
        return true;
    return m_config->value(kSoundKey, true).toBool();
}

void SoundService::setSoundEnabled(bool on)
{
    if (m_config)
        m_config->setValue(kSoundKey, on);
}
