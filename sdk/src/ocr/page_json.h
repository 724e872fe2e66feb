#pragma once

#include <string>

#include "ocr/ocr_page.h"

namespace folica::ocr {

// Compact JSON of the page, keys sorted; throws on text that is not UTF-8.
std::string serialize(const Page& page);

}  // namespace folica::ocr
