#pragma once

// Rewrites the font names and language attributes of a recognised DOCX file
// for its OCR language, in place, keeping a backup until the new package is
// in place.

#include <QString>

namespace DocxFontFix {

// True when the file was patched or needed no patch. On false the file is as
// it was (unless restoring it after a failed swap failed too, which is logged).
bool patchOcrDocxFonts(const QString& docxPath, const QString& language);

// The language string names `name` (case-insensitive substring).
bool containsLang(const QString& language, const QString& name);

} // namespace DocxFontFix
