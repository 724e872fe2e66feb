// Every language of the language menu ships a complete translation: each file
// holds exactly the texts of the English file, all finished, with the
// placeholders, accelerators, markup and line breaks of their source text,
// and its compiled form answers with those translations.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

struct Message {
    QString source;
    QString translation;
    QString type;  // "unfinished", "vanished", "obsolete" or empty
};

struct TsFile {
    QString language;
    QMap<QPair<QString, QString>, Message> messages;  // (context, source)
    int duplicates = 0;
    QString error;
};

TsFile readTs(const QString& path)
{
    TsFile ts;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ts.error = "cannot open";
        return ts;
    }
    QXmlStreamReader xml(&f);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("TS")) {
            ts.language = xml.attributes().value("language").toString();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            current = Message{};
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            current.type = xml.attributes().value("type").toString();
            current.translation = xml.readElementText();
            const auto key = qMakePair(context, current.source);
            if (ts.messages.contains(key))
                ++ts.duplicates;
            ts.messages.insert(key, current);
        }
    }
    if (xml.hasError())
        ts.error = xml.errorString();
    return ts;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList placeholders(const QString& s)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("%(\\d|n|L\\d)"));
    for (auto it = re.globalMatch(s); it.hasNext();)
        out << it.next().captured(0);
    return sorted(out);
}

QStringList markup(const QString& s)
{
    QStringList out;
    static const QRegularExpression re(QStringLiteral("<[^<>]+>"));
    for (auto it = re.globalMatch(s); it.hasNext();)
        out << it.next().captured(0);
    return sorted(out);
}

int accelerators(const QString& s)
{
    int n = 0;
    for (int i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == QLatin1Char('&')) {
            if (s[i + 1] == QLatin1Char('&'))
                ++i;
            else if (s[i + 1].isLetterOrNumber())
                ++n;
        }
    }
    return n;
}

// The files of the language menu, with the language each must declare.
struct Shipped {
    const char* file;
    const char* language;
};
const Shipped kShipped[] = {
    {"en", "en_US"},    {"zh_TW", "zh_TW"}, {"jp", "ja_JP"},    {"ru_RU", "ru_RU"},
    {"de_DE", "de_DE"}, {"it_IT", "it_IT"}, {"fr", "fr_FR"},    {"es_ES", "es_ES"},
    {"nl_NL", "nl_NL"}, {"pl_PL", "pl_PL"}, {"pt_PT", "pt_PT"}, {"sv_SE", "sv_SE"},
    {"cs_CZ", "cs_CZ"}, {"ro_RO", "ro_RO"}, {"tr_TR", "tr_TR"}, {"ko_KR", "ko_KR"},
};

QString tsPath(const char* name)
{
    return QStringLiteral(LEAFWRIGHT_SOURCE_DIR "/app/translations/%1.ts").arg(QLatin1String(name));
}

class TranslationFile : public ::testing::TestWithParam<Shipped> {};

TEST_P(TranslationFile, IsCompleteAndKeepsTheShapeOfEverySourceText)
{
    const Shipped shipped = GetParam();
    const TsFile reference = readTs(tsPath("en"));
    ASSERT_TRUE(reference.error.isEmpty()) << reference.error.toStdString();
    ASSERT_GT(reference.messages.size(), 400);

    const TsFile ts = readTs(tsPath(shipped.file));
    ASSERT_TRUE(ts.error.isEmpty()) << shipped.file << ": " << ts.error.toStdString();
    EXPECT_EQ(ts.language, QLatin1String(shipped.language));
    EXPECT_EQ(ts.duplicates, 0) << shipped.file;

    // Exactly the texts of the reference: nothing missing, nothing left over.
    for (auto it = reference.messages.cbegin(); it != reference.messages.cend(); ++it)
        EXPECT_TRUE(ts.messages.contains(it.key()))
            << shipped.file << " lacks [" << it.key().first.toStdString() << "] " << it.key().second.toStdString();
    for (auto it = ts.messages.cbegin(); it != ts.messages.cend(); ++it)
        EXPECT_TRUE(reference.messages.contains(it.key()))
            << shipped.file << " has a text the program no longer uses: " << it.key().second.toStdString();

    for (const Message& m : ts.messages) {
        const std::string where = std::string(shipped.file) + ": " + m.source.toStdString();
        EXPECT_TRUE(m.type.isEmpty()) << where << " is " << m.type.toStdString();
        EXPECT_FALSE(m.translation.trimmed().isEmpty()) << where;
        EXPECT_EQ(placeholders(m.translation), placeholders(m.source)) << where << " -> " << m.translation.toStdString();
        EXPECT_EQ(markup(m.translation), markup(m.source)) << where;
        EXPECT_EQ(accelerators(m.translation), accelerators(m.source)) << where;
        EXPECT_EQ(m.translation.count(QLatin1Char('\n')), m.source.count(QLatin1Char('\n'))) << where;
    }
}

TEST_P(TranslationFile, CompiledFileAnswersWithItsTranslations)
{
    const Shipped shipped = GetParam();
    const QString qm = QStringLiteral(LEAFWRIGHT_BINARY_DIR "/app/%1.qm").arg(QLatin1String(shipped.file));
    QTranslator translator;
    ASSERT_TRUE(translator.load(qm)) << qm.toStdString();
    const TsFile ts = readTs(tsPath(shipped.file));
    for (auto it = ts.messages.cbegin(); it != ts.messages.cend(); ++it) {
        const QByteArray context = it.key().first.toUtf8();
        const QByteArray source = it.key().second.toUtf8();
        EXPECT_EQ(translator.translate(context.constData(), source.constData()), it->translation)
            << shipped.file << ": [" << context.constData() << "] " << source.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, TranslationFile, ::testing::ValuesIn(kShipped),
                         [](const ::testing::TestParamInfo<Shipped>& info) { return std::string(info.param.file); });

}  // namespace
