#include "platform/FakePedalBackend.h"

bool FakePedalBackend::start(const Callbacks& callbacks)
{
    m_callbacks = callbacks;
    log << QStringLiteral("start");
    return m_startResult;
}

int FakePedalBackend::open(const QString& key)
{
    log << QStringLiteral("open ") + key;
    if (m_openError != 0)
        return m_openError;
    m_open.insert(key);
    return 0;
}

void FakePedalBackend::close(const QString& key)
{
    if (m_open.remove(key))
        log << QStringLiteral("close ") + key;
}

bool FakePedalBackend::heldUsages(const QString& key, QList<quint16>* usages)
{
    if (!m_open.contains(key))
        return false;
    *usages = m_held.value(key);
    return true;
}

void FakePedalBackend::plug(const PedalDeviceInfo& info, bool notify)
{
    m_devices.append(info);
    if (notify && m_callbacks.devicesChanged)
        m_callbacks.devicesChanged();
}

void FakePedalBackend::unplug(const QString& key)
{
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i).key == key) {
            m_devices.removeAt(i);
            m_open.remove(key);
            m_held.remove(key);
            if (m_callbacks.deviceRemoved)
                m_callbacks.deviceRemoved(key);
            return;
        }
    }
}

bool FakePedalBackend::key(const QString& key, quint16 usage, bool released, quint32 timeMs)
{
    QList<quint16>& held = m_held[key];
    if (released)
        held.removeAll(usage);
    else if (!held.contains(usage))
        held.append(usage);
    if (!m_open.contains(key) || !m_callbacks.sample)
        return false;
    m_callbacks.sample(key, PedalKeySample{usage, released, timeMs});
    return true;
}
