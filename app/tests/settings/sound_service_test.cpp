#include "support/qt_test_env.h"

#include "services/system/ConfigService.h"
#include "services/system/SoundService.h"

#include <QFile>
#include <QSoundEffect>
#include <QTest>

#include <gtest/gtest.h>

TEST(SoundServiceTest, SingletonLifecycleAndSetting)
{
    EXPECT_EQ(SoundService::instance(), nullptr);
    ConfigService config;
    SoundService::initialize(&config);
    SoundService* first = SoundService::instance();
    ASSERT_NE(first, nullptr);
    SoundService::initialize(&config);
    EXPECT_EQ(SoundService::instance(), first);

    EXPECT_EQ(first->soundEffect()->source(), QUrl("qrc:/sounds/Capture.wav"));
    EXPECT_DOUBLE_EQ(first->soundEffect()->volume(), 1.0);
    EXPECT_TRUE(first->soundEnabled()); // no "General/Sound": on
    first->setSoundEnabled(false);
    EXPECT_FALSE(first->soundEnabled());
    EXPECT_FALSE(config.value("General/Sound", true).toBool());
    first->setSoundEnabled(true);
    // Without an audio device playing is harmless.
    first->playCaptureSound();
    QTest::qWait(20);

    SoundService::destroy();
    EXPECT_EQ(SoundService::instance(), nullptr);
    SoundService::initialize(nullptr);
    ASSERT_NE(SoundService::instance(), nullptr);
    EXPECT_TRUE(SoundService::instance()->soundEnabled());
    SoundService::instance()->setSoundEnabled(false); // no store: nothing
    EXPECT_TRUE(SoundService::instance()->soundEnabled());
    SoundService::destroy();
    EXPECT_EQ(SoundService::instance(), nullptr);
}

TEST(SoundServiceTest, CaptureSoundIsHalfASecondOfMonoPcm)
{
    QFile wav(":/sounds/Capture.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    ASSERT_GE(bytes.size(), 44);
    auto u16 = [&](int at) { return quint16(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)); };
    auto u32 = [&](int at) { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); };
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 4), "WAVE");
    EXPECT_EQ(u16(20), 1);     // PCM
    EXPECT_EQ(u16(22), 1);     // mono
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(bytes.mid(36, 4), "data");
    EXPECT_EQ(u32(40), 21888u * 2u);
}
