#pragma once

#include <QList>
#include <QMetaType>
#include <QSize>
#include <QString>

// One camera as the application sees it.
struct DeviceInfo {
    int index = 0;            // position in the library's device list
    QString name;             // "Camera %1" when the library gives none
    QString id;               // "device_%1" when the library gives none
    QString description;
    bool available = true;
    QList<QSize> resolutions; // largest area first, as the library lists them
    int type = 0;             // 0 USB, 1 network
    QString wifiAddress;
    int wifiIndex = -1;
    int transport = 0;        // library transport: 1 USB, 2 network, 0 unknown
    int capabilities = 0;
};
Q_DECLARE_METATYPE(DeviceInfo)
