// The Excel export of the output service. The workbook writer cannot edit an
// existing file, so appending reads every sheet's cell values back from the
// package and writes the whole workbook again beside it, then renames it over
// the old file. Of a cell's formatting only a bold font is carried over.

#include "services/OutputService.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>

namespace {

constexpr zip_uint64_t kMaxPartBytes = 256ULL * 1024 * 1024;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

struct Cell {
    enum Kind { Text, Number, Boolean } kind = Text;
    QString text;
    double number = 0;
    bool bold = false; // the one piece of formatting carried over
};

struct Sheet {
    QString name;
    QMap<QPair<int, int>, Cell> cells; // (row, column), 0-based
    int lastRow = -1;                   // 0-based, -1 when empty
};

struct Workbook {
    QList<Sheet> sheets;
    int activeSheet = 0;
};

bool readPart(zip_t* archive, const QString& name, QByteArray* out)
{
    const QByteArray utf8 = name.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, utf8.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartBytes)
        return false;
    zip_file_t* file = zip_fopen(archive, utf8.constData(), 0);
    if (!file)
        return false;
    out->resize(static_cast<qsizetype>(st.size));
    const zip_int64_t got = zip_fread(file, out->data(), st.size);
    zip_fclose(file);
    return got == static_cast<zip_int64_t>(st.size);
}

QString attribute(const QXmlStreamReader& xml, const QString& qualifiedName)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.qualifiedName() == qualifiedName)
            return a.value().toString();
    }
    return {};
}

// "BC12" → row 11, column 54 (both 0-based); false for anything else.
bool parseCellReference(const QString& reference, int* row, int* column)
{
    int i = 0;
    int col = 0;
    while (i < reference.size() && reference[i].isLetter()) {
        col = col * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        if (col > kMaxColumns)
            return false;
        ++i;
    }
    bool ok = false;
    const int r = reference.mid(i).toInt(&ok);
    if (i == 0 || !ok || r < 1 || r > kMaxRows)
        return false;
    *row = r - 1;
    *column = col - 1;
    return true;
}

bool readSharedStrings(const QByteArray& bytes, QStringList* strings)
{
    QXmlStreamReader xml(bytes);
    QString current;
    bool inItem = false;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (xml.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (xml.name() == QLatin1String("t") && inItem && phonetic == 0) {
                current += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("si")) {
                strings->append(current);
                inItem = false;
            } else if (xml.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    return !xml.hasError();
}

// For each cell style index: whether its font is bold.
QList<bool> readBoldStyles(const QByteArray& bytes)
{
    QList<bool> fontBold;
    QList<bool> styleBold;
    QXmlStreamReader xml(bytes);
    enum { None, Fonts, CellXfs } section = None;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("fonts"))
                section = Fonts;
            else if (xml.name() == QLatin1String("cellXfs"))
                section = CellXfs;
            else if (section == Fonts && xml.name() == QLatin1String("font"))
                fontBold.append(false);
            else if (section == Fonts && xml.name() == QLatin1String("b") && !fontBold.isEmpty())
                fontBold.last() = attribute(xml, QStringLiteral("val")) != QLatin1String("0");
            else if (section == CellXfs && xml.name() == QLatin1String("xf"))
                styleBold.append(fontBold.value(attribute(xml, QStringLiteral("fontId")).toInt(), false));
        } else if (xml.isEndElement()
                   && (xml.name() == QLatin1String("fonts") || xml.name() == QLatin1String("cellXfs"))) {
            section = None;
        }
    }
    return styleBold;
}

bool readSheet(const QByteArray& bytes, const QStringList& shared, const QList<bool>& boldStyles, Sheet* sheet)
{
    QXmlStreamReader xml(bytes);
    int row = -1;
    int column = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = attribute(xml, QStringLiteral("r")).toInt(&ok);
            row = ok && r >= 1 && r <= kMaxRows ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (xml.name() != QLatin1String("c"))
            continue;
        const QString reference = attribute(xml, QStringLiteral("r"));
        if (reference.isEmpty() || !parseCellReference(reference, &row, &column))
            ++column;
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
            return false;
        const QString type = attribute(xml, QStringLiteral("t"));
        const bool bold = boldStyles.value(attribute(xml, QStringLiteral("s")).toInt(), false);
        QString value;
        bool hasValue = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("t")) {
                value += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                hasValue = true;
            }
        }
        if (!hasValue)
            continue;
        Cell cell;
        cell.bold = bold;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= shared.size())
                return false;
            cell.text = shared.at(index);
        } else if (type == QLatin1String("b")) {
            cell.kind = Cell::Boolean;
            cell.number = value.trimmed() == QLatin1String("1") ? 1 : 0;
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            bool ok = false;
            cell.number = value.toDouble(&ok);
            if (ok)
                cell.kind = Cell::Number;
            else
                cell.text = value;
        } else {
            cell.text = value;
        }
        sheet->cells.insert({row, column}, cell);
        sheet->lastRow = std::max(sheet->lastRow, row);
    }
    return !xml.hasError();
}

// Every sheet's values, in workbook order; false when the file is not a
// workbook this export can read completely.
bool readWorkbook(const QString& path, Workbook* workbook, QString* reason)
{
    int errorCode = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &errorCode);
    if (!archive) {
        *reason = QStringLiteral("not a ZIP package (libzip error %1)").arg(errorCode);
        return false;
    }
    struct Closer {
        zip_t* a;
        ~Closer() { zip_discard(a); }
    } closer{archive};

    QByteArray workbookXml;
    QByteArray relsXml;
    if (!readPart(archive, QStringLiteral("xl/workbook.xml"), &workbookXml)
        || !readPart(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), &relsXml)) {
        *reason = QStringLiteral("workbook parts missing");
        return false;
    }
    QMap<QString, QString> targets;
    {
        QXmlStreamReader xml(relsXml);
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
                targets.insert(attribute(xml, QStringLiteral("Id")), attribute(xml, QStringLiteral("Target")));
        }
        if (xml.hasError()) {
            *reason = QStringLiteral("relationships: %1").arg(xml.errorString());
            return false;
        }
    }
    QList<QPair<QString, QString>> sheetParts; // name, part
    {
        QXmlStreamReader xml(workbookXml);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("workbookView")) {
                bool ok = false;
                const int active = attribute(xml, QStringLiteral("activeTab")).toInt(&ok);
                if (ok)
                    workbook->activeSheet = active;
            } else if (xml.name() == QLatin1String("sheet")) {
                QString target = targets.value(attribute(xml, QStringLiteral("r:id")));
                if (target.isEmpty()) {
                    *reason = QStringLiteral("sheet without part");
                    return false;
                }
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                sheetParts.append({attribute(xml, QStringLiteral("name")), QDir::cleanPath(target)});
            }
        }
        if (xml.hasError() || sheetParts.isEmpty()) {
            *reason = xml.hasError() ? xml.errorString() : QStringLiteral("no sheet");
            return false;
        }
    }
    QStringList shared;
    QByteArray sharedXml;
    if (zip_name_locate(archive, "xl/sharedStrings.xml", 0) >= 0) {
        if (!readPart(archive, QStringLiteral("xl/sharedStrings.xml"), &sharedXml) || !readSharedStrings(sharedXml, &shared)) {
            *reason = QStringLiteral("shared strings unreadable");
            return false;
        }
    }
    QList<bool> boldStyles;
    QByteArray stylesXml;
    if (zip_name_locate(archive, "xl/styles.xml", 0) >= 0 && readPart(archive, QStringLiteral("xl/styles.xml"), &stylesXml))
        boldStyles = readBoldStyles(stylesXml);
    for (const auto& [name, part] : sheetParts) {
        QByteArray sheetXml;
        Sheet sheet;
        sheet.name = name;
        if (!readPart(archive, part, &sheetXml) || !readSheet(sheetXml, shared, boldStyles, &sheet)) {
            *reason = QStringLiteral("sheet %1 unreadable").arg(part);
            return false;
        }
        workbook->sheets.append(sheet);
    }
    if (workbook->activeSheet < 0 || workbook->activeSheet >= workbook->sheets.size())
        workbook->activeSheet = 0;
    return true;
}

bool writeWorkbook(const QString& path, const Workbook& workbook, int headerRow, const QStringList& headers,
                   int firstDataRow, const QList<QStringList>& rows)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_format* bold = workbook_add_format(book);
    if (bold)
        format_set_bold(bold);
    bool ok = bold != nullptr;
    for (int s = 0; s < workbook.sheets.size() && ok; ++s) {
        const Sheet& sheet = workbook.sheets.at(s);
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
        if (!ws) {
            ok = false;
            break;
        }
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend() && ok; ++it) {
            const auto row = static_cast<lxw_row_t>(it.key().first);
            const auto col = static_cast<lxw_col_t>(it.key().second);
            lxw_error rc = LXW_NO_ERROR;
            lxw_format* format = it->bold ? bold : nullptr;
            switch (it->kind) {
            case Cell::Number: rc = worksheet_write_number(ws, row, col, it->number, format); break;
            case Cell::Boolean: rc = worksheet_write_boolean(ws, row, col, it->number != 0, format); break;
            case Cell::Text: {
                const QByteArray text = it->text.toUtf8();
                rc = worksheet_write_string(ws, row, col, text.constData(), format);
                break;
            }
            }
            ok = rc == LXW_NO_ERROR;
        }
        if (s != workbook.activeSheet)
            continue;
        worksheet_activate(ws);
        if (headerRow >= 0) {
            for (int c = 0; c < headers.size() && ok; ++c) {
                const QByteArray text = headers.at(c).toUtf8();
                ok = worksheet_write_string(ws, static_cast<lxw_row_t>(headerRow), static_cast<lxw_col_t>(c),
                                            text.constData(), bold)
                    == LXW_NO_ERROR;
            }
        }
        for (int r = 0; r < rows.size() && ok; ++r) {
            const QStringList& values = rows.at(r);
            for (int c = 0; c < values.size() && ok; ++c) {
                const QByteArray text = values.at(c).toUtf8();
                // Always a text cell: "=1+1" stays the text it was.
                ok = worksheet_write_string(ws, static_cast<lxw_row_t>(firstDataRow + r), static_cast<lxw_col_t>(c),
                                            text.constData(), nullptr)
                    == LXW_NO_ERROR;
            }
        }
    }
    const lxw_error closed = workbook_close(book);
    return ok && closed == LXW_NO_ERROR;
}

} // namespace

bool OutputService::exportToExcel(const QStringList& headers, const QList<QStringList>& rows, const QString& filePath)
{
    if (!ensureFolderReported(QFileInfo(filePath).absolutePath()))
        return false;
    if (!writeExcel(headers, rows, filePath)) {
        emit saveError(tr("Excel 导出失败: %1").arg(filePath));
        return false;
    }
    emit imageSaved(filePath);
    return true;
}

bool OutputService::writeExcel(const QStringList& headers, const QList<QStringList>& rows, const QString& filePath)
{
    Workbook workbook;
    int headerRow = 0;
    int firstDataRow = 1;
    if (QFileInfo::exists(filePath)) {
        QString reason;
        if (!readWorkbook(filePath, &workbook, &reason)) {
            // Replacing it would lose whatever the user kept there.
            qWarning().noquote() << "[Excel] existing workbook unreadable, left untouched:" << filePath << reason;
            return false;
        }
        const Sheet& active = workbook.sheets.at(workbook.activeSheet);
        if (active.lastRow >= 0) {
            headerRow = -1;
            firstDataRow = active.lastRow + 1;
        }
    } else {
        workbook.sheets.append(Sheet{});
    }
    if (static_cast<qint64>(firstDataRow) + rows.size() > kMaxRows) {
        qWarning().noquote() << "[Excel] worksheet row limit reached:" << filePath;
        return false;
    }

    // Written beside the target and renamed over it, so a failed write never
    // leaves a damaged workbook behind.
    QString temporary;
    {
        QTemporaryFile probe(QFileInfo(filePath).absolutePath() + QStringLiteral("/.excel-XXXXXX.xlsx"));
        if (!probe.open())
            return false;
        temporary = probe.fileName();
        probe.setAutoRemove(false);
    }
    if (!writeWorkbook(temporary, workbook, headerRow, headers, firstDataRow, rows)) {
        QFile::remove(temporary);
        return false;
    }
    // A temporary file is private to its owner; the workbook keeps the old
    // file's permissions, or ordinary ones.
    const QFileDevice::Permissions permissions = QFileInfo::exists(filePath)
        ? QFile::permissions(filePath)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temporary, permissions);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(filePath).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    return true;
}
