#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "barcode/barcode_engine.h"
#include "common/boundary.h"
#include "common/image.h"
#include "folica/folica_barcode.h"

// The records are part of the interface: hosts lay them out themselves.
static_assert(sizeof(folica_barcode_config) == 12);
static_assert(sizeof(folica_barcode_item) == 4164);

namespace {

// What folica_scan_barcodes allocates: the record the host sees, then what
// only the library reads (the raw texts, which the fixed item has no room
// for). The host's pointer is the record's first member, so it is the
// address of the whole block.
struct ResultBlock {
  folica_barcode_result result;
  char** rawTexts;  // `result.count` strings
};
static_assert(std::is_standard_layout_v<ResultBlock>);

void freeBlock(ResultBlock* block) {
  if (!block) return;
  if (block->rawTexts)
    for (int32_t i = 0; i < block->result.count; ++i) std::free(block->rawTexts[i]);
  std::free(block->rawTexts);
  std::free(block->result.items);
  std::free(block);
}

char* copyText(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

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

    auto* block = static_cast<ResultBlock*>(std::calloc(1, sizeof(ResultBlock)));
    if (!block) return nullptr;
    block->result.items = static_cast<folica_barcode_item*>(std::calloc(items.size(), sizeof(folica_barcode_item)));
    block->rawTexts = static_cast<char**>(std::calloc(items.size(), sizeof(char*)));
    block->result.count = static_cast<int32_t>(items.size());
    if (!block->result.items || !block->rawTexts) {
      freeBlock(block);
      return nullptr;
    }
    for (size_t i = 0; i < items.size(); ++i) {
      folica::barcode::fillBarcodeItem(block->result.items[i], items[i]);
      block->rawTexts[i] = copyText(items[i].rawText);
      if (!block->rawTexts[i]) {
        freeBlock(block);
        return nullptr;
      }
    }
    return &block->result;
  });
}

FOLICA_API void folica_free_barcode_results(folica_barcode_result* result) {
  freeBlock(reinterpret_cast<ResultBlock*>(result));
}

FOLICA_API const char* folica_barcode_raw_text(const folica_barcode_result* result, int32_t index) {
  if (!result || index < 0 || index >= result->count) return nullptr;
  return reinterpret_cast<const ResultBlock*>(result)->rawTexts[index];
}

}  // extern "C"
