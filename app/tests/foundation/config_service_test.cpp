#include "support/message_capture.h"
#include "support/qt_test_env.h"

#include "services/system/ConfigService.h"
#include "utils/AppPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

void writeSettings(const QByteArray& bytes)
{
    QDir().mkpath(AppPaths::configPath());
    QFile file(AppPaths::configFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readSettings()
{
    QFile file(AppPaths::configFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject readSettingsObject() { return QJsonDocument::fromJson(readSettings()).object(); }

class ConfigServiceTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(AppPaths::configFile()); }
};

TEST_F(ConfigServiceTest, FirstStartUsesDefaultsAndTheFirstSaveWritesTheVersion)
{
    ConfigService config;
    EXPECT_TRUE(QFileInfo(AppPaths::configPath()).isDir()) << "the constructor creates the folder";
    EXPECT_FALSE(config.load());
    EXPECT_EQ(config.value("config_version").toInt(), 1);
    EXPECT_EQ(config.value("UI/Theme", "light").toString(), "light");
    EXPECT_EQ(config.jpgCompressionQuality(), 85);
    EXPECT_TRUE(config.wifiRecentIps().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AppPaths::configFile()));
    ASSERT_TRUE(config.save());
    EXPECT_EQ(readSettingsObject().value("config_version").toInt(), 1);
    EXPECT_TRUE(readSettings().contains("\n    \"config_version\"")) << "indented format";
}

TEST_F(ConfigServiceTest, InvalidJsonIsReportedAndReplacedAtTheNextSave)
{
    writeSettings("{ \"UI\": { \"Theme\": ");
    ConfigService config;
    {
        testsupport::MessageCapture capture;
        EXPECT_FALSE(config.load());
        ASSERT_EQ(capture.messages().size(), 1);
        EXPECT_EQ(capture.messages()[0].type, QtWarningMsg);
        EXPECT_TRUE(capture.messages()[0].text.startsWith("Config parse error:"));
    }
    EXPECT_FALSE(config.value("config_version").isValid()) << "the tree is empty until the next save";
    EXPECT_EQ(readSettings(), QByteArray("{ \"UI\": { \"Theme\": ")) << "the damaged file stays until saved";
    config.setValue("UI/Theme", "dark");
    ASSERT_TRUE(config.save());
    const QJsonObject saved = readSettingsObject();
    EXPECT_EQ(saved.value("config_version").toInt(), 1);
    EXPECT_EQ(saved.value("UI").toObject().value("Theme").toString(), "dark");
}

TEST_F(ConfigServiceTest, TopLevelTypeAndVersionHandling)
{
    struct Case {
        const char* file;
        bool loaded;
        int version;
    };
    const Case cases[] = {
        {"[1, 2, 3]", true, 1},
        {"{\"config_version\": 7, \"a\": 1}", true, 7},
        {"{\"a\": 1}", true, 1},
    };
    for (const Case& c : cases) {
        writeSettings(c.file);
        ConfigService config;
        EXPECT_EQ(config.load(), c.loaded) << c.file;
        EXPECT_EQ(config.value("config_version").toInt(), c.version) << c.file;
        ASSERT_TRUE(config.save());
        EXPECT_EQ(readSettingsObject().value("config_version").toInt(), c.version) << c.file;
    }
}

TEST_F(ConfigServiceTest, ValueFallsBackOnNullsAndNonObjects)
{
    writeSettings(R"({"a": null, "n": 5, "s": "text", "o": {"k": null, "v": false, "deep": {"x": 3}}})");
    ConfigService config;
    ASSERT_TRUE(config.load());
    struct Case {
        const char* key;
        QVariant expected;
    };
    const Case cases[] = {
        {"a", "dflt"},       {"n/x", "dflt"},      {"s/x", "dflt"},  {"o/k", "dflt"},
        {"o/v", false},      {"o/deep/x", 3},      {"missing", "dflt"}, {"o//x", "dflt"},
        {"", "dflt"},        {"n", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(config.value(c.key, "dflt"), c.expected) << c.key;
}

TEST_F(ConfigServiceTest, SetValueSignalsOnlyRealChangesAndNeverSaves)
{
    writeSettings(R"({"config_version": 1, "UI": {"Theme": "light"}, "Str": "x"})");
    const QByteArray before = readSettings();
    ConfigService config;
    ASSERT_TRUE(config.load());
    QSignalSpy spy(&config, &ConfigService::configChanged);

    config.setValue("UI/Theme", "light");
    EXPECT_EQ(spy.count(), 0);

    config.setValue("UI//Theme", "dark");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst().at(0).toString(), "UI//Theme") << "the key path exactly as passed";
    EXPECT_EQ(config.value("UI//Theme").toString(), "dark");
    EXPECT_EQ(config.value("UI/Theme").toString(), "light");

    config.setValue("Str/inner", 4);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(config.value("Str/inner").toInt(), 4) << "a string intermediate becomes an object";
    EXPECT_EQ(config.value("Str").toMap().size(), 1);

    config.setValue("A/B/C/D", "deep");
    EXPECT_EQ(config.value("A/B/C/D").toString(), "deep");
    config.setValue("A/B/C/D", "deep");
    EXPECT_EQ(spy.count(), 2);

    EXPECT_EQ(readSettings(), before) << "setValue changes memory only";
    ASSERT_TRUE(config.save());
    EXPECT_EQ(readSettingsObject().value("Str").toObject().value("inner").toInt(), 4);
}

TEST_F(ConfigServiceTest, ModuleSectionsAlwaysSignal)
{
    writeSettings(R"({"Modules": 3})");
    ConfigService config;
    ASSERT_TRUE(config.load());
    EXPECT_TRUE(config.moduleConfig("Photo").isEmpty());
    QSignalSpy spy(&config, &ConfigService::configChanged);
    const QJsonObject section{{"save_path", "/tmp/x"}};
    config.setModuleConfig("Photo", section);
    config.setModuleConfig("Photo", section);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), "Modules/Photo");
    EXPECT_EQ(config.moduleConfig("Photo"), section);
    config.setModuleConfig("Book", QJsonObject{{"a", 1}});
    EXPECT_EQ(config.moduleConfig("Photo"), section) << "other sections are kept";
    EXPECT_EQ(config.value("Modules/Book/a").toInt(), 1);
}

TEST_F(ConfigServiceTest, CompressionQualityMap)
{
    struct Case {
        QJsonValue stored;
        int quality;
    };
    const Case cases[] = {{QJsonValue(), 85}, {0, 85}, {1, 95}, {2, 60}, {3, 85},
                          {-1, 85},           {"1", 95}, {"abc", 85}, {2.0, 60}, {QJsonArray{1}, 85}};
    for (const Case& c : cases) {
        QJsonObject settings;
        if (!c.stored.isNull())
            settings.insert("Settings", QJsonObject{{"jpg_compression", c.stored}, {"pdf_img_compression", c.stored}});
        writeSettings(QJsonDocument(settings).toJson());
        ConfigService config;
        ASSERT_TRUE(config.load());
        EXPECT_EQ(config.jpgCompressionQuality(), c.quality) << QJsonDocument(settings).toJson().constData();
        EXPECT_EQ(config.pdfImgCompressionQuality(), c.quality);
    }
}

TEST_F(ConfigServiceTest, RecentIpsAreTrimmedDeduplicatedAndCapped)
{
    writeSettings(R"({"Wifi": {"RecentIps": [" 10.0.0.2 ", "", "10.0.0.2", 42, "10.0.0.3", "  "], "Other": 1}})");
    ConfigService config;
    ASSERT_TRUE(config.load());
    EXPECT_EQ(config.wifiRecentIps(), QStringList({"10.0.0.2", "10.0.0.3"}));
    EXPECT_TRUE(readSettings().contains("42")) << "reading does not rewrite";

    QSignalSpy spy(&config, &ConfigService::configChanged);
    config.addWifiRecentIp("  10.0.0.3\t");
    EXPECT_EQ(config.wifiRecentIps(), QStringList({"10.0.0.3", "10.0.0.2"}));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Wifi/RecentIps");
    QJsonObject wifi = readSettingsObject().value("Wifi").toObject();
    EXPECT_EQ(wifi.value("RecentIps").toArray(), QJsonArray({"10.0.0.3", "10.0.0.2"})) << "saved cleaned";
    EXPECT_EQ(wifi.value("Other").toInt(), 1);

    for (int i = 0; i < 10; ++i)
        config.addWifiRecentIp(QString("192.168.1.%1").arg(i));
    const QStringList ips = config.wifiRecentIps();
    ASSERT_EQ(ips.size(), 10);
    EXPECT_EQ(ips.first(), "192.168.1.9");
    EXPECT_EQ(ips.last(), "192.168.1.0");
    EXPECT_FALSE(ips.contains("10.0.0.2"));

    spy.clear();
    const QByteArray saved = readSettings();
    config.addWifiRecentIp("   ");
    config.removeWifiRecentIp("172.16.0.1");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(readSettings(), saved);

    config.removeWifiRecentIp(" 192.168.1.5 ");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(config.wifiRecentIps().contains("192.168.1.5"));
    EXPECT_EQ(readSettingsObject().value("Wifi").toObject().value("RecentIps").toArray().size(), 9);
}

TEST_F(ConfigServiceTest, StationProfilesNeverCarryPasswordsInTheClear)
{
    writeSettings(R"({"Wifi": {"StaProfiles": [
        {"ssid": " Office ", "staticIp": " 10.1.1.9 ", "passwordProtected": "c2VjcmV0", "extra": 1},
        {"ssid": "   "},
        7,
        {"ssid": "office", "staticIp": ""},
        {"ssid": "Office", "staticIp": "10.1.1.10"},
        {"ssid": "Lab", "password": "plain-text-secret"}
    ]}})");
    ConfigService config;
    ASSERT_TRUE(config.load());
    const QList<WifiStaProfile> profiles = config.wifiStaProfiles();
    ASSERT_EQ(profiles.size(), 4);
    EXPECT_EQ(profiles[0].ssid, "Office");
    EXPECT_EQ(profiles[0].staticIp, "10.1.1.9");
    EXPECT_TRUE(profiles[0].password.isEmpty());
    EXPECT_FALSE(profiles[0].passwordProtected);
    EXPECT_TRUE(profiles[3].password.isEmpty()) << "a clear-text member is never read as a password";

    QSignalSpy spy(&config, &ConfigService::configChanged);
    config.removeWifiStaProfile("OFFICE");
    EXPECT_EQ(spy.count(), 0) << "names are compared case-sensitively";
    config.removeWifiStaProfile(" Office ");
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Wifi/StaProfiles");

    const QJsonArray stored = readSettingsObject().value("Wifi").toObject().value("StaProfiles").toArray();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].toObject(), QJsonObject({{"ssid", "office"}, {"staticIp", ""}}));
    EXPECT_EQ(stored[1].toObject(), QJsonObject({{"ssid", "Lab"}, {"staticIp", ""}}));
    EXPECT_FALSE(readSettings().contains("secret"));
    EXPECT_FALSE(readSettings().contains("c2VjcmV0"));
}

TEST_F(ConfigServiceTest, SaveReplacesTheFileInsteadOfOverwritingIt)
{
    // A reader that opened the old file keeps seeing complete old settings:
    // the new file is written beside it and renamed over it, so an
    // interrupted save can never leave a truncated settings file behind.
    writeSettings(R"({"config_version": 1, "keep": "old"})");
    const int oldFd = ::open(AppPaths::configFile().toUtf8().constData(), O_RDONLY);
    ASSERT_GE(oldFd, 0);
    {
        ConfigService config;
        ASSERT_TRUE(config.load());
        config.setValue("keep", "new");
        ASSERT_TRUE(config.save());
    }
    char buffer[256] = {0};
    const ssize_t n = ::pread(oldFd, buffer, sizeof(buffer) - 1, 0);
    ::close(oldFd);
    ASSERT_GT(n, 0);
    EXPECT_NE(QByteArray(buffer, n).indexOf("\"old\""), -1);
    EXPECT_EQ(readSettingsObject().value("keep").toString(), "new");
    const QStringList leftovers = QDir(AppPaths::configPath()).entryList(QDir::Files);
    EXPECT_EQ(leftovers, QStringList({"settings.json"}));
}

TEST_F(ConfigServiceTest, DestructionSavesAndUnwritableFileIsReported)
{
    {
        ConfigService config;
        config.load();
        config.setValue("Settings/jpg_compression", 2);
    }
    EXPECT_EQ(readSettingsObject().value("Settings").toObject().value("jpg_compression").toInt(), 2);

    // A folder in place of the file cannot be written by anyone, root included.
    QFile::remove(AppPaths::configFile());
    QDir().mkpath(AppPaths::configFile());
    ConfigService config;
    testsupport::MessageCapture capture;
    EXPECT_FALSE(config.save());
    ASSERT_FALSE(capture.messages().isEmpty());
    EXPECT_TRUE(capture.messages()[0].text.startsWith("Cannot save config:"));
    QDir().rmdir(AppPaths::configFile());
}

} // namespace
