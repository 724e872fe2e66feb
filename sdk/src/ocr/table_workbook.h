#pragma once

#include <string>
#include <vector>

#include "ocr/ocr_page.h"

namespace folica::ocr {

// Well-formed UTF-8 without control characters other than tab, line feed
// and carriage return, at most 32,767 UTF-16 code units.
bool validText(const std::string& text);

// The tables of the pages as one workbook with a final Review sheet. 0, -1
// (bad input), -7003 (a page without a table) or -7004 (not written).
int writeTablesXlsx(const std::vector<const Page*>& pages, const std::string& path);

}  // namespace folica::ocr
