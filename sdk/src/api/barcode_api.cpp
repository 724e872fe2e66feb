#include <cstdlib>

#include "barcode/barcode_engine.h"
#include "common/boundary.h"
#include "common/image.h"
#include "folica/folica_barcode.h"

// The records are part of the interface: hosts lay them out themselves.
static_assert(sizeof(folica_barcode_config) == 12);
static_assert(sizeof(folica_barcode_item) == 4164);

extern "C" {

FOLICA_API folica_barcode_config folica_create_default_barcode_config(void) {
  folica_barcode_config config{};
  config.try_harder = 1;
  config.max_symbols = 0;
  config.reserved = 0;
  return config;
}

FOLICA_API int folica_is_barcode_available(void) {
  return folica::guarded("folica_is_barcode_available", "barcode", 0,
                         [] { return folica::getBarcodeEngine()->isAvailable() ? 1 : 0; });
}

FOLICA_API folica_barcode_result* folica_scan_barcodes(const folica_image* image,
                                                       const folica_barcode_config* config) {
  return folica::guarded("folica_scan_barcodes", "barcode", static_cast<folica_barcode_result*>(nullptr),
                         [&]() -> folica_barcode_result* {
    if (!config) return nullptr;
    folica_image borrowed;  // destroyed on every path, dropping any RGB->BGR copy
    if (!folica::borrowImage(image, borrowed)) return nullptr;
    folica::IBarcodeEngine* engine = folica::getBarcodeEngine();
    if (!engine->isAvailable()) return nullptr;
    const folica::barcode::ScanBudget budget(config->reserved);
    const auto items = engine->scan(&borrowed, config->try_harder != 0, config->max_symbols);
    if (items.empty()) return nullptr;

    auto* result = static_cast<folica_barcode_result*>(std::malloc(sizeof(folica_barcode_result)));
    if (!result) return nullptr;
    result->items = static_cast<folica_barcode_item*>(std::calloc(items.size(), sizeof(folica_barcode_item)));
    if (!result->items) {
      std::free(result);
      return nullptr;
    }
    result->count = static_cast<int32_t>(items.size());
    for (size_t i = 0; i < items.size(); ++i) folica::barcode::fillBarcodeItem(result->items[i], items[i]);
    return result;
  });
}

FOLICA_API void folica_free_barcode_results(folica_barcode_result* result) {
  if (!result) return;
  std::free(result->items);
  std::free(result);
}

}  // extern "C"
