#include "ocr/page_json.h"

#include <nlohmann/json.hpp>

namespace folica::ocr {

namespace {

using nlohmann::json;

json quadJson(const Quad& quad) {
  json out = json::array();
  for (const auto& p : quad) out.push_back(json::array({p.x, p.y}));
  return out;
}

json wordJson(const Word& word) {
  return json{{"block_id", word.block_id},
              {"box", quadJson(word.box)},
              {"confidence", static_cast<double>(word.confidence)},
              {"line_id", word.line_id},
              {"paragraph_id", word.paragraph_id},
              {"text", word.text}};
}

json tableJson(const Table& table) {
  json cells = json::array();
  for (const auto& cell : table.cells) {
    cells.push_back(json{{"box", quadJson(cell.box)},
                         {"column", cell.column},
                         {"column_span", cell.column_span},
                         {"confidence", static_cast<double>(cell.confidence)},
                         {"reasons", cell.reasons},
                         {"row", cell.row},
                         {"row_span", cell.row_span},
                         {"text", cell.text}});
  }
  json outside = json::array();
  for (const auto& word : table.outside_words) outside.push_back(wordJson(word));
  return json{{"cells", std::move(cells)},
              {"column_widths", table.column_widths},
              {"columns", table.columns},
              {"corners", quadJson(table.corners)},
              {"outside_words", std::move(outside)},
              {"row_heights", table.row_heights},
              {"rows", table.rows},
              {"warnings", table.warnings}};
}

}  // namespace

std::string serialize(const Page& page) {
  json words = json::array();
  for (const auto& word : page.words) words.push_back(wordJson(word));
  json timings = json::object();
  for (const auto& [key, value] : page.timings_ms) timings[key] = value;
  json root{{"engine", page.engine},
            {"height", page.height},
            {"language", page.language},
            {"rotation_clockwise", page.rotation_clockwise},
            {"schema_version", 1},
            {"status", page.status},
            {"table", page.table ? tableJson(*page.table) : json(nullptr)},
            {"text", page.text},
            {"timings_ms", std::move(timings)},
            {"warnings", page.warnings},
            {"width", page.width},
            {"words", std::move(words)}};
  return root.dump();
}

}  // namespace folica::ocr
