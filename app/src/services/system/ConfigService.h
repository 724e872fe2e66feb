#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// A network that a Wi-Fi camera joins, as the Wi-Fi device dialog saves it.
struct WifiStaProfile {
    QString ssid;
    QString staticIp;
    QString password; // in memory only
    bool passwordProtected = false;
};

// Protection of small secrets. There is no protection store on this
// platform, so both directions yield nothing and no password ever reaches
// the settings file.
class SecureStorage {
public:
    static QString protectUtf8(const QString& plain);
    static QString unprotectUtf8(const QString& protectedText);
};

// All settings as one JSON object in memory, read from and written to the
// settings file. Keys are '/'-separated paths. Only save(), the destructor and
// the Wi-Fi list edits write the file.
class ConfigService : public QObject {
    Q_OBJECT
public:
    explicit ConfigService(QObject* parent = nullptr);
    ~ConfigService() override;

    bool load();
    bool save();

    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);

    QJsonObject moduleConfig(const QString& moduleName) const;
    void setModuleConfig(const QString& moduleName, const QJsonObject& config);

    int jpgCompressionQuality() const;
    int pdfImgCompressionQuality() const;

    QJsonObject wifiSection() const;
    void setWifiSection(const QJsonObject& section);
    QStringList wifiRecentIps() const;
    void addWifiRecentIp(const QString& address);
    void removeWifiRecentIp(const QString& address);
    QList<WifiStaProfile> wifiStaProfiles() const;
    void removeWifiStaProfile(const QString& ssid);

    QString filePath() const { return m_filePath; }

signals:
    void configChanged(const QString& key);

private:
    QJsonValue getNestedValue(const QString& key) const;
    void setNestedValue(const QString& key, const QJsonValue& value);
    void writeRecentIps(const QStringList& ips);

    QJsonObject m_root;
    QString m_filePath;
};
