#pragma once

// The analysed page and its ruled table, shared by the page analysis, the
// table analysis, the page JSON and the table review workbook.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace folica::ocr {

struct Point {
  double x = 0;
  double y = 0;
};

using Quad = std::array<Point, 4>;

struct Word {
  std::string text;
  float confidence = 0;
  int32_t block_id = 0;
  int32_t paragraph_id = 0;
  int32_t line_id = 0;
  Quad box{};
};

struct Cell {
  int32_t row = 0;
  int32_t column = 0;
  int32_t row_span = 1;
  int32_t column_span = 1;
  std::string text;
  float confidence = -1;
  Quad box{};
  std::vector<std::string> reasons;
};

struct Table {
  int32_t rows = 0;
  int32_t columns = 0;
  Quad corners{};
  std::vector<Cell> cells;
  std::vector<Word> outside_words;
  std::vector<double> column_widths;
  std::vector<double> row_heights;
  std::vector<std::string> warnings;
};

struct Page {
  int32_t width = 0;
  int32_t height = 0;
  int32_t rotation_clockwise = 0;
  std::string text;
  std::string language;
  std::string engine = "tesseract";
  std::string status = "ok";
  std::vector<Word> words;
  std::optional<Table> table;
  std::vector<std::string> warnings;
  std::map<std::string, double> timings_ms;
};

}  // namespace folica::ocr
