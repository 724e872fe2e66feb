/*
 * Checks how OCR output files are validated and how fonts in DOCX files are patched. Small OOXML
 * packages are zipped from parts held in memory, then passed to OutputService or DocxFontFix, and
 * the result is judged by reason texts, counters, or the parts read back from the package. Reason
 * texts also select the hint shown to the user, so their wording is part of what is tested.
 * Failures of the archive tool are produced by changing PATH, which affects the whole process
 * while a FakeArchiveTool exists.
 */
#include "services/output/OutputService.h"
#include "support/message_capture.h"
#include "support/qt_test_env.h"
#include "support/zip_part.h"
#include "utils/ArchiveTool.h"
#include "utils/DocxFontFix.h"
#include "utils/ZipCreator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so compare with known
// content when the difference matters.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A minimal OOXML package from a map of part names to contents.
QString makePackage(const QTemporaryDir& dir, const QString& name, const QMap<QString, QByteArray>& parts)
{
    // The parts folder is named after the package and is not emptied first, so packages in one
    // temporary folder need different names or old parts would be zipped again.
    const QString folder = dir.filePath(name + "-parts");
    for (auto it = parts.cbegin(); it != parts.cend(); ++it)
        writeFile(folder + "/" + it.key(), it.value());
    const QString path = dir.filePath(name);
    EXPECT_TRUE(ZipCreator::createFromDirectory(path, folder));
    return path;
}

const QByteArray kContentTypes = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";

// The text goes in without escaping, so it must not contain characters such as < or &.
QByteArray documentXml(const QString& text, const QByteArray& runProps = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"w\"><w:body><w:p><w:r>" + runProps
        + "<w:t>" + text.toUtf8() + "</w:t></w:r></w:p></w:body></w:document>";
}

// The font table names Times New Roman so that the font patch has something to replace there as
// well as in the styles.
QMap<QString, QByteArray> docxParts(const QString& text, const QByteArray& styles, const QByteArray& runProps = {})
{
    return {{"[Content_Types].xml", kContentTypes},
            {"_rels/.rels", "<Relationships/>"},
            {"word/document.xml", documentXml(text, runProps)},
            {"word/styles.xml", styles},
            {"word/fontTable.xml", "<w:fonts xmlns:w=\"w\"><w:font w:name=\"Times New Roman\"/></w:fonts>"}};
}

// Puts a program named like the archive tool first on the search path for
// the scope of one test.
class FakeArchiveTool {
public:
    // With a script, the private folder holds an executable under the tool's name and goes ahead
    // of the old PATH, so commands used by the script are still found. With only set, PATH is that
    // folder alone; combined with an empty script, the tool cannot be found at all.
    explicit FakeArchiveTool(const QByteArray& script, bool only = false)
    {
        m_old = qgetenv("PATH");
        if (!script.isEmpty()) {
            const QString tool = m_dir.filePath(ArchiveTool::kProgram);
            writeFile(tool, script);
            QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QByteArray path = only ? QFile::encodeName(m_dir.path()) : QFile::encodeName(m_dir.path()) + ":" + m_old;
        setenv("PATH", path.constData(), 1);
    }
    // Objects must end in reverse order of creation, because each puts back the PATH it found. The
    // body runs before m_dir is removed, so PATH does not point to a deleted folder.
    ~FakeArchiveTool() { setenv("PATH", m_old.constData(), 1); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

TEST(OcrValidation, TextFilesAndScriptMismatch)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* language;
        bool ok;
        const char* reasonStart;
    };
    // These probe the script check for Russian. 40 CJK letters without Cyrillic are refused, while
    // 19 are too few to judge. The mixed text has 20 CJK, 2 Cyrillic and 8 Latin letters and
    // passes although CJK dominates.
    const QString cjk40 = QString(40, QChar(0x4E2D));
    const QString cjk19 = QString(19, QChar(0x6587));
    const QString mixed30 = QString(20, QChar(0x5B57)) + QString(2, QChar(0x0416)) + QString(8, QLatin1Char('a'));
    // The BOM-only file has bytes but no text, so it gets another reason than the empty one.
    // Naming ChinesePRC beside Russian makes the same 40 letters acceptable.
    const std::vector<Case> cases = {
        {"bom-only.txt", "\xEF\xBB\xBF\n\n  \r\n", "English", false, "OCR text output contains no recognized text"},
        {"empty.txt", "", "English", false, "output file is empty"},
        {"cjk-russian.txt", cjk40.toUtf8(), "Russian", false, "recognized script contradicts requested language (letters=40, cyrillic=0, cjk=40)"},
        {"cjk-russian-chinese.txt", cjk40.toUtf8(), "Russian,ChinesePRC", true, ""},
        {"cjk19-russian.txt", cjk19.toUtf8(), "russian", true, ""},
        {"mixed-russian.txt", mixed30.toUtf8(), "Russian", true, ""},
        {"english.txt", "\xEF\xBB\xBFThe quick brown fox 42\n", "English", true, ""},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        writeFile(path, c.bytes);
        const OcrOutputValidation v = OutputService::validateOcrOutput(path, FormatTxt, c.language);
        EXPECT_EQ(v.ok, c.ok) << c.name << " " << v.reason.toStdString();
        if (c.ok)
            EXPECT_TRUE(v.reason.isEmpty()) << c.name << " " << v.reason.toStdString();
        else
            EXPECT_TRUE(v.reason.startsWith(c.reasonStart)) << c.name << " " << v.reason.toStdString();
    }
    const OcrOutputValidation v =
        OutputService::validateOcrOutput(dir.filePath("english.txt"), FormatTxt, "English");
    // Bytes include the BOM and the newline: 3 + 22 + 1 = 26. Characters leave out the BOM and
    // white space: 3 + 5 + 5 + 3 letters and 2 digits make 18.
    EXPECT_EQ(v.contentBytes, 26);
    EXPECT_EQ(v.characters, 18);
    EXPECT_EQ(v.letters, 16);
    EXPECT_EQ(v.latin, 16);
    EXPECT_EQ(v.digits, 2);
    EXPECT_EQ(OutputService::validateOcrOutput(dir.filePath("missing.txt"), FormatTxt, "English").reason,
              "output file does not exist");
    EXPECT_EQ(OutputService::validateOcrOutput(dir.path(), FormatTxt, "English").reason,
              "output path is not a regular file");
}

TEST(OcrValidation, TextStatisticsCountScripts)
{
    OcrOutputValidation v;
    // Latin, Cyrillic, CJK, accented, kana, Arabic-Indic digit, no-break space, next line, emoji.
    OutputService::collectTextStatistics(QString::fromUtf8("Ab Жж 中文 é カ ٣\u00A0\u0085😀 7"), v);
    // The accented letter and the kana count as letters but in none of the three scripts, so 2 + 2
    // + 2 + 2 = 8 letters. The Arabic-Indic digit counts beside the 7.
    EXPECT_EQ(v.latin, 2);
    EXPECT_EQ(v.cyrillic, 2);
    EXPECT_EQ(v.cjk, 2);
    EXPECT_EQ(v.letters, 8);
    EXPECT_EQ(v.digits, 2);
    EXPECT_EQ(v.characters, 12); // the emoji counts twice, its halves nowhere else
}

TEST(OcrValidation, PackagesAreCheckedByTheirParts)
{
    QTemporaryDir dir;
    const QString docx = makePackage(dir, "ok.docx", docxParts("Hello world", "<w:styles xmlns:w=\"w\"/>"));
    const QString noDocument = makePackage(dir, "nodoc.docx",
                                           {{"[Content_Types].xml", kContentTypes}, {"word/styles.xml", "<x/>"}});
    const QString numbers = makePackage(
        dir, "numbers.xlsx",
        {{"[Content_Types].xml", kContentTypes},
         {"xl/workbook.xml", "<workbook/>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>12</v></c><c r=\"B1\"><v>3.5</v></c></row></sheetData></worksheet>"}});
    const QString emptyCells = makePackage(
        dir, "empty.xlsx",
        {{"[Content_Types].xml", kContentTypes},
         {"xl/workbook.xml", "<workbook/>"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"}});
    // The content types part is absent here too, yet the reason reported is the broken XML. Text
    // from the XML parser may follow, so just the start is compared.
    const QString badXml = makePackage(dir, "bad.docx", {{"word/document.xml", "<w:document><w:body>"}});
    const QString notZip = dir.filePath("plain.docx");
    writeFile(notZip, "This is not a package");

    struct Case {
        QString path;
        OutputFormat format;
        bool ok;
        QString reasonStart;
        QString hint;
    };
    const std::vector<Case> cases = {
        {docx, FormatDocx, true, "", ""},
        {noDocument, FormatDocx, false, "DOCX is missing word/document.xml", QString::fromUtf8("生成的 Word/Excel 文件无效")},
        {numbers, FormatXlsx, true, "", ""},
        {emptyCells, FormatXlsx, false, "OOXML contains no recognized text or cell values", QString::fromUtf8("未识别到有效文字")},
        {badXml, FormatDocx, false, "invalid OCR content XML: ", QString::fromUtf8("导出结果未通过校验")},
        {notZip, FormatDocx, false, "OOXML ZIP signature is missing", QString::fromUtf8("生成的 Word/Excel 文件无效")},
        {docx, FormatPdf, false, "unsupported OCR validation format", QString::fromUtf8("导出结果未通过校验")},
    };
    for (const Case& c : cases) {
        const OcrOutputValidation v = OutputService::validateOcrOutput(c.path, c.format, "English");
        EXPECT_EQ(v.ok, c.ok) << c.path.toStdString() << " " << v.reason.toStdString();
        if (c.ok)
            continue;
        EXPECT_TRUE(v.reason.startsWith(c.reasonStart)) << v.reason.toStdString();
        EXPECT_EQ(OutputService::ocrValidationUserHint(v.reason), c.hint) << v.reason.toStdString();
    }
    const OcrOutputValidation numbersCheck = OutputService::validateOcrOutput(numbers, FormatXlsx, "English");
    // The digits come from the cell values 12 and 3.5, giving 2 + 2 = 4; those in the references
    // A1 and B1 are not counted. The entries are the three parts.
    EXPECT_EQ(numbersCheck.digits, 4);
    EXPECT_EQ(numbersCheck.entries, 3);

    {
        // The non-ZIP file never reaches the tool: a failing tool changes nothing.
        FakeArchiveTool failing("#!/bin/sh\necho broken >&2\nexit 3\n");
        EXPECT_EQ(OutputService::validateOcrOutput(notZip, FormatDocx, "English").reason, "OOXML ZIP signature is missing");
        const OcrOutputValidation v = OutputService::validateOcrOutput(docx, FormatDocx, "English");
        // The reason carries the exit code and the error output, without the newline that echo
        // adds.
        EXPECT_EQ(v.reason, "cannot inspect OOXML package: tar exit=3: broken");
        EXPECT_EQ(OutputService::ocrValidationUserHint(v.reason), QString::fromUtf8("生成的 Word/Excel 文件无效"));
    }
    {
        FakeArchiveTool absent(QByteArray(), true);
        const OcrOutputValidation v = OutputService::validateOcrOutput(docx, FormatDocx, "English");
        EXPECT_TRUE(v.reason.startsWith("cannot inspect OOXML package: cannot start tar: ")) << v.reason.toStdString();
        EXPECT_EQ(OutputService::ocrValidationUserHint(v.reason), QString::fromUtf8("生成的 Word/Excel 文件无效"));
    }
}

TEST(OcrValidation, HintsAndLanguageSettings)
{
    // Hints are chosen by the wording of the reason, so rewording one in the validator can change
    // what the user sees. The last two rows show near misses: a missing file and a workbook
    // without a worksheet get the general text.
    const std::vector<std::pair<const char*, const char*>> hints = {
        {"OCR text output contains no recognized text", "未识别到有效文字"},
        {"output file is empty", "输出文件为空"},
        {"recognized script contradicts requested language (letters=40, cyrillic=0, cjk=40)", "识别结果与所选 OCR 语言不一致"},
        {"XLSX is missing workbook or worksheet XML", "生成的 Word/Excel 文件无效"},
        {"cannot open output: Permission denied", "无法读取输出文件"},
        {"output file does not exist", "导出结果未通过校验"},
        {"XLSX contains no worksheet", "导出结果未通过校验"},
    };
    for (const auto& [reason, hint] : hints)
        EXPECT_EQ(OutputService::ocrValidationUserHint(reason), QString::fromUtf8(hint)) << reason;
    // Blanks between commas are not languages; one real name among them is enough.
    EXPECT_FALSE(OutputService::isOcrLanguageConfigured(" , ,, "));
    EXPECT_FALSE(OutputService::isOcrLanguageConfigured(""));
    EXPECT_TRUE(OutputService::isOcrLanguageConfigured(" ,English"));
    EXPECT_EQ(OutputService::ocrFormatCode(FormatTxt), 0);
    EXPECT_EQ(OutputService::ocrFormatCode(FormatXlsx), 2);
    EXPECT_EQ(OutputService::ocrFormatCode(FormatDocx), 1);
    // Formats without OCR output of their own share the code of plain text, as PNG does here.
    EXPECT_EQ(OutputService::ocrFormatCode(FormatPng), 0);
}

TEST(DocxFontFix, PatchesFontsByLanguage)
{
    QTemporaryDir dir;
    // Two of the three lang elements name th-TH, one with its attributes in another order, so a
    // match that relies on attribute order would miss it.
    const QByteArray styles =
        R"(<w:styles xmlns:w="w"><w:rFonts w:ascii="Times New Roman" w:eastAsia="Times New Roman"/>)"
        R"(<w:lang w:val="en-US" w:eastAsia="en-US" w:bidi="en-US"/><w:lang w:val="en-US" w:eastAsia="th-TH" w:bidi="en-US"/>)"
        R"(<w:lang w:eastAsia="th-TH" w:val="en-US" w:bidi="th-TH"/><w:rFonts w:hAnsi="Default Metrics Font"/></w:styles>)";
    struct Case {
        const char* language;
        const char* eastAsia;
        int thaiLangs;
    };
    // With two languages one font is chosen, MS Gothic for Japanese with Korean, and the
    // lower-case name shows that case does not matter. Thai also rewrites language tags.
    const std::vector<Case> cases = {
        {"ChinesePRC,English", R"(w:eastAsia="Microsoft YaHei")", 0},
        {"Japanese,Korean", R"(w:eastAsia="MS Gothic")", 0},
        {"korean", R"(w:eastAsia="Malgun Gothic")", 0},
        {"Thai", R"(w:eastAsia="Tahoma")", 2},
    };
    for (const Case& c : cases) {
        const QString path = makePackage(dir, QString::fromLatin1(c.language).remove(',') + ".docx",
                                         docxParts("Text", styles));
        // Leftovers under both working names must neither stop the patch nor remain afterwards.
        writeFile(path + ".tmp", "stale package");
        writeFile(path + ".fontfix.bak", "stale backup");
        ASSERT_TRUE(DocxFontFix::patchOcrDocxFonts(path, c.language)) << c.language;
        const QString patched = QString::fromUtf8(testsupport::zipPart(path, "word/styles.xml"));
        EXPECT_FALSE(patched.contains("Times New Roman")) << c.language;
        EXPECT_FALSE(patched.contains("Default Metrics Font")) << c.language;
        EXPECT_TRUE(patched.contains(QString::fromLatin1(c.eastAsia))) << c.language << patched.toStdString();
        // The search string has a fixed attribute order, so for Thai the reordered element must
        // have been rewritten as well to reach 2.
        EXPECT_EQ(patched.count(R"(w:val="th-TH" w:eastAsia="th-TH" w:bidi="th-TH")"), c.thaiLangs) << c.language;
        EXPECT_TRUE(QString::fromUtf8(testsupport::zipPart(path, "word/fontTable.xml")).contains("Tahoma"));
        // The patch does not concern this part; it must survive the repacking.
        EXPECT_FALSE(testsupport::zipPart(path, "_rels/.rels").isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path + ".tmp"));
        EXPECT_FALSE(QFileInfo::exists(path + ".fontfix.bak"));
        EXPECT_TRUE(OutputService::validateOcrOutput(path, FormatDocx, c.language).ok);
    }
}

TEST(DocxFontFix, LeavesFilesAloneWhenNothingOrNothingSafeCanBeDone)
{
    QTemporaryDir dir;
    // Arial needs no replacement and there is no font table, so the patch reports success and
    // leaves the bytes as they were.
    const QString english = makePackage(
        dir, "english.docx",
        {{"[Content_Types].xml", kContentTypes}, {"word/document.xml", documentXml("Plain text")},
         {"word/styles.xml", R"(<w:styles xmlns:w="w"><w:rFonts w:ascii="Arial"/></w:styles>)"}});
    const QByteArray before = readFile(english);
    // Must exist before the patch call to catch its message.
    testsupport::MessageCapture messages;
    EXPECT_TRUE(DocxFontFix::patchOcrDocxFonts(english, "English"));
    EXPECT_EQ(readFile(english), before);
    EXPECT_TRUE(messages.texts().join('\n').contains("[DocxFontFix] no font patch needed:"));

    const QString notZip = dir.filePath("plain.docx");
    writeFile(notZip, "not a package at all");
    EXPECT_FALSE(DocxFontFix::patchOcrDocxFonts(notZip, "ChinesePRC"));
    EXPECT_EQ(readFile(notZip), QByteArray("not a package at all"));
    EXPECT_FALSE(DocxFontFix::patchOcrDocxFonts(dir.filePath("missing.docx"), "ChinesePRC"));

    // A tool that hangs is stopped at the limit and fails; nothing changes.
    const QString chinese = makePackage(dir, "chinese.docx", docxParts("x", "<w:styles>Times New Roman</w:styles>"));
    const QByteArray chineseBefore = readFile(chinese);
    // The script uses exec, so the process to be stopped is sleep itself and not a shell waiting
    // for it. The object lasts to the end of the test, so a tool call added below would hang as
    // well.
    FakeArchiveTool hanging("#!/bin/sh\nexec sleep 30\n");
    QElapsedTimer clock;
    clock.start();
    QString error;
    // The limit is 500 ms and the script sleeps 30 s; finishing within 10 s proves the stop while
    // leaving room for a slow machine.
    EXPECT_FALSE(ArchiveTool::run({"-xf", chinese}, nullptr, &error, 500));
    EXPECT_EQ(error, "tar timed out");
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(readFile(chinese), chineseBefore);
}
