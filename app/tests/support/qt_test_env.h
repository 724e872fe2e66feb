#pragma once

// Included by every application test program: before the first test it
// points HOME and the XDG folders at a fresh temporary folder (so no test
// touches the real home) and creates the QApplication.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace testsupport {

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/leafwright-home-XXXXXX");
        ASSERT_TRUE(m_home->isValid());
        const QByteArray home = m_home->path().toUtf8();
        setenv("HOME", home.constData(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        QDir().mkpath(m_home->path() + "/.runtime");
        QFile::setPermissions(m_home->path() + "/.runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", (home + "/.runtime").constData(), 1);
        if (!getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "leafwright-tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Leafwright"));
        QApplication::setApplicationVersion(QStringLiteral("2.0.0"));
    }

    void TearDown() override
    {
        m_app.reset();
        m_home.reset();
    }

    static QString homePath() { return QString::fromLocal8Bit(getenv("HOME")); }

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QApplication> m_app;
};

inline ::testing::Environment* const kQtAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

} // namespace testsupport
