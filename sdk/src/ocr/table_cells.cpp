// Merged cells, word assignment, cell text and the run of the table analysis.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>

#include <opencv2/imgproc.hpp>

#include "ocr/table_analysis.h"

namespace folica::ocr {

namespace table_detail {

namespace {

struct DisjointSet {
  std::vector<int> parent;
  explicit DisjointSet(int n) : parent(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) parent[static_cast<size_t>(i)] = i;
  }
  int root(int i) {
    int r = i;
    while (parent[static_cast<size_t>(r)] != r) r = parent[static_cast<size_t>(r)];
    while (parent[static_cast<size_t>(i)] != r) {
      const int next = parent[static_cast<size_t>(i)];
      parent[static_cast<size_t>(i)] = r;
      i = next;
    }
    return r;
  }
  void join(int a, int b) { parent[static_cast<size_t>(root(a))] = root(b); }
};

std::array<cv::Point2f, 4> transformQuad(const std::array<cv::Point2f, 4>& quad, const cv::Mat& matrix) {
  std::vector<cv::Point2f> in(quad.begin(), quad.end()), out;
  cv::perspectiveTransform(in, out, matrix);
  return {out[0], out[1], out[2], out[3]};
}

// Code point of the UTF-8 sequence starting at byte `start`; false when the
// sequence runs past the end.
bool decodeAt(const std::string& text, size_t start, uint32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(text[start]);
  size_t len = 1;
  uint32_t cp = lead;
  if ((lead & 0xE0) == 0xC0) {
    len = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4;
    cp = lead & 0x07;
  }
  if (start + len > text.size()) return false;
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[start + k]) & 0x3F);
  codePoint = cp;
  return true;
}

bool firstIsCjk(const std::string& text) {
  uint32_t cp = 0;
  return !text.empty() && decodeAt(text, 0, cp) && cjkLike(cp);
}

bool lastIsCjk(const std::string& text) {
  if (text.empty()) return false;
  size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  uint32_t cp = 0;
  return decodeAt(text, start, cp) && cjkLike(cp);
}

struct Line {
  std::vector<AssignedWord> words;
  float centerY = 0;
  float height = 0;
};

float upperMedian(std::vector<float> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

cv::Rect cellRect(const Grid& grid, const Cell& cell) {
  const int left = grid.xs[static_cast<size_t>(cell.column)];
  const int top = grid.ys[static_cast<size_t>(cell.row)];
  return cv::Rect(left, top, grid.xs[static_cast<size_t>(cell.column + cell.column_span)] - left,
                  grid.ys[static_cast<size_t>(cell.row + cell.row_span)] - top);
}

bool finiteBox(const Quad& box) {
  for (const auto& p : box)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

}  // namespace

bool cjkLike(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
         (cp >= 0x20000 && cp <= 0x3134F);
}

void reason(Cell& cell, const std::string& text) {
  if (std::find(cell.reasons.begin(), cell.reasons.end(), text) == cell.reasons.end()) cell.reasons.push_back(text);
}

void resolveMerges(Grid& grid) {
  const int R = grid.table.rows, C = grid.table.columns;
  auto hEdge = [&](int r, int c) -> const Edge& { return grid.horizontal[static_cast<size_t>(r * C + c)]; };
  auto vEdge = [&](int r, int c) -> const Edge& { return grid.vertical[static_cast<size_t>(r * (C + 1) + c)]; };
  DisjointSet set(R * C);
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      if (r > 0 && hEdge(r, c).absent) set.join((r - 1) * C + c, r * C + c);
      if (c > 0 && vEdge(r, c).absent) set.join(r * C + c - 1, r * C + c);
    }
  std::map<int, std::vector<int>> groups;
  for (int i = 0; i < R * C; ++i) groups[set.root(i)].push_back(i);
  grid.owner.assign(static_cast<size_t>(R * C), -1);
  cv::Mat inverse;
  cv::invert(grid.transform, inverse, cv::DECOMP_LU);

  auto makeCell = [&](int r0, int c0, int r1, int c1, bool ambiguous) {
    Cell cell;
    cell.row = r0;
    cell.column = c0;
    cell.row_span = r1 - r0 + 1;
    cell.column_span = c1 - c0 + 1;
    const float x0 = static_cast<float>(grid.xs[static_cast<size_t>(c0)]);
    const float x1 = static_cast<float>(grid.xs[static_cast<size_t>(c1 + 1)]);
    const float y0 = static_cast<float>(grid.ys[static_cast<size_t>(r0)]);
    const float y1 = static_cast<float>(grid.ys[static_cast<size_t>(r1 + 1)]);
    const auto box = transformQuad({cv::Point2f(x0, y0), cv::Point2f(x1, y0), cv::Point2f(x1, y1), cv::Point2f(x0, y1)},
                                   inverse);
    for (size_t i = 0; i < 4; ++i) cell.box[i] = Point{box[i].x, box[i].y};
    if (ambiguous) reason(cell, "ambiguous_merge_kept_separate");
    bool weak = false;
    for (int r = r0; r <= r1; ++r)
      if (vEdge(r, c0).coverage < 0.8f || vEdge(r, c1 + 1).coverage < 0.8f) weak = true;
    for (int c = c0; c <= c1; ++c)
      if (hEdge(r0, c).coverage < 0.8f || hEdge(r1 + 1, c).coverage < 0.8f) weak = true;
    if (weak) reason(cell, "weak_or_broken_border");
    const int index = static_cast<int>(grid.table.cells.size());
    for (int r = r0; r <= r1; ++r)
      for (int c = c0; c <= c1; ++c) grid.owner[static_cast<size_t>(r * C + c)] = index;
    grid.table.cells.push_back(std::move(cell));
  };

  for (const auto& [root, members] : groups) {
    int r0 = R, r1 = -1, c0 = C, c1 = -1;
    for (int i : members) {
      r0 = std::min(r0, i / C);
      r1 = std::max(r1, i / C);
      c0 = std::min(c0, i % C);
      c1 = std::max(c1, i % C);
    }
    bool accepted = (r1 - r0 + 1) * (c1 - c0 + 1) == static_cast<int>(members.size());
    for (int r = r0 + 1; accepted && r <= r1; ++r)
      for (int c = c0; c <= c1; ++c)
        if (!hEdge(r, c).absent) accepted = false;
    for (int r = r0; accepted && r <= r1; ++r)
      for (int c = c0 + 1; c <= c1; ++c)
        if (!vEdge(r, c).absent) accepted = false;
    if (accepted && members.size() > 1) {
      for (int r = r0; r <= r1; ++r)
        if (vEdge(r, c0).coverage < 0.7f || vEdge(r, c1 + 1).coverage < 0.7f) accepted = false;
      for (int c = c0; c <= c1; ++c)
        if (hEdge(r0, c).coverage < 0.7f || hEdge(r1 + 1, c).coverage < 0.7f) accepted = false;
    }
    if (accepted) {
      makeCell(r0, c0, r1, c1, false);
      continue;
    }
    if (grid.table.warnings.empty()) grid.table.warnings.push_back("ambiguous_merges_kept_separate");
    for (int i : members) makeCell(i / C, i % C, i / C, i % C, true);
  }
}

void composeCell(Cell& cell, const std::vector<AssignedWord>& words) {
  std::map<std::tuple<int, int, int>, std::vector<AssignedWord>> groups;
  for (const auto& w : words) groups[{w.word->block_id, w.word->paragraph_id, w.word->line_id}].push_back(w);
  std::vector<Line> lines;
  for (auto& [key, groupWords] : groups) {
    Line line;
    std::vector<float> centres, heights;
    for (const auto& w : groupWords) {
      centres.push_back(w.y + 0.5f * w.height);
      heights.push_back(w.height);
    }
    line.centerY = upperMedian(centres);
    line.height = upperMedian(heights);
    line.words = std::move(groupWords);
    lines.push_back(std::move(line));
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.centerY < b.centerY; });
  std::vector<Line> merged;
  for (auto& line : lines) {
    if (!merged.empty()) {
      Line& last = merged.back();
      const float limit = std::max(2.0f, 0.4f * std::min(line.height, last.height));
      if (std::fabs(line.centerY - last.centerY) <= limit) {
        last.words.insert(last.words.end(), line.words.begin(), line.words.end());
        continue;
      }
    }
    merged.push_back(std::move(line));
  }
  for (auto& line : merged) {
    std::stable_sort(line.words.begin(), line.words.end(),
                     [](const AssignedWord& a, const AssignedWord& b) { return a.x < b.x; });
    if (!cell.text.empty()) cell.text += '\n';
    const std::string* previous = nullptr;
    for (const auto& w : line.words) {
      const std::string& text = w.word->text;
      if (previous && !previous->empty() && !lastIsCjk(*previous) && !firstIsCjk(text)) cell.text += ' ';
      cell.text += text;
      previous = &text;
    }
    for (const auto& w : line.words) {
      const float c = w.word->confidence;
      if (c >= 0) cell.confidence = cell.confidence < 0 ? c : std::min(cell.confidence, c);
    }
  }
  if (cell.confidence >= 0 && cell.confidence < 60.0f) reason(cell, "low_ocr_confidence_below_60");
}

void assignWords(Grid& grid, const std::vector<Word>& words) {
  Table& table = grid.table;
  std::vector<std::vector<AssignedWord>> perCell(table.cells.size());
  for (const Word& word : words) {
    if (!finiteBox(word.box)) {
      table.outside_words.push_back(word);
      table.warnings.push_back("invalid_word_geometry_preserved_outside");
      continue;
    }
    std::array<cv::Point2f, 4> corners;
    for (size_t i = 0; i < 4; ++i)
      corners[i] = cv::Point2f(static_cast<float>(word.box[i].x), static_cast<float>(word.box[i].y));
    const auto mapped = transformQuad(corners, grid.transform);
    float minX = mapped[0].x, maxX = mapped[0].x, minY = mapped[0].y, maxY = mapped[0].y;
    for (const auto& p : mapped) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    const float width = maxX - minX, height = maxY - minY;
    const float cx = minX + 0.5f * width, cy = minY + 0.5f * height;
    auto countAtMost = [](const std::vector<int>& bounds, float v) {
      return static_cast<int>(std::count_if(bounds.begin(), bounds.end(),
                                            [&](int b) { return static_cast<float>(b) <= v; }));
    };
    const int kc = countAtMost(grid.xs, cx), kr = countAtMost(grid.ys, cy);
    if (!(kc >= 1 && kc <= table.columns && kr >= 1 && kr <= table.rows && width * height > 0)) {
      table.outside_words.push_back(word);
      continue;
    }
    const int index = grid.owner[static_cast<size_t>((kr - 1) * table.columns + (kc - 1))];
    Cell& cell = table.cells[static_cast<size_t>(index)];
    const cv::Rect r = cellRect(grid, cell);
    const cv::Rect2f wordRect(minX, minY, width, height);
    const cv::Rect2f cellArea(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                              static_cast<float>(r.height));
    const cv::Rect2f overlap = wordRect & cellArea;
    if (overlap.area() < 0.8f * width * height) reason(cell, "word_crosses_cell_border");
    perCell[static_cast<size_t>(index)].push_back(AssignedWord{&word, minX, minY, width, height});
  }
  for (size_t i = 0; i < table.cells.size(); ++i) {
    Cell& cell = table.cells[i];
    composeCell(cell, perCell[i]);
    if (!cell.text.empty()) continue;
    const cv::Rect r = cellRect(grid, cell);
    const int ix = std::min(r.width / 4, std::max(6, static_cast<int>(0.05 * r.width)));
    const int iy = std::min(r.height / 4, std::max(6, static_cast<int>(0.08 * r.height)));
    const cv::Rect inner(r.x + ix, r.y + iy, r.width - 2 * ix, r.height - 2 * iy);
    if (inner.width < 4 || inner.height < 5) continue;
    const cv::Rect clipped = inner & cv::Rect(0, 0, grid.ink.cols, grid.ink.rows);
    if (clipped.area() <= 0) continue;
    const cv::Mat region = grid.ink(clipped);
    const int count = cv::countNonZero(region);
    const int bound = std::max(15, static_cast<int>(0.0015 * inner.width * inner.height));
    if (count < bound) continue;
    std::vector<cv::Point> points;
    cv::findNonZero(region, points);
    const cv::Rect box = cv::boundingRect(points);
    if (box.width >= 4 && box.height >= 5) reason(cell, "visible_content_without_ocr_words");
  }
  std::sort(table.cells.begin(), table.cells.end(), [](const Cell& a, const Cell& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
}

}  // namespace table_detail

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count()) /
         1e6;
}

bool noTable(Page& page, Clock::time_point start, const std::string& warning) {
  if (!warning.empty()) page.warnings.push_back(warning);
  page.timings_ms["grid"] = msSince(start);
  page.timings_ms["assignment"] = 0.0;
  page.status = "no_table";
  page.table.reset();
  return false;
}

}  // namespace

bool analyzeRuledTable(const folica_image& image, Page& page) {
  using namespace table_detail;
  page.table.reset();
  const auto start = Clock::now();
  try {
    if (!image.data || image.width < 60 || image.height < 60) return noTable(page, start, "invalid_table_image");
    int channels = 0, conversion = -1;
    switch (image.format) {
      case 0:
        channels = image.channels;
        if (channels == 4) conversion = cv::COLOR_BGRA2GRAY;
        else if (channels == 3) conversion = cv::COLOR_BGR2GRAY;
        else if (channels != 1) return noTable(page, start, "invalid_table_pixel_format");
        break;
      case FOLICA_PIXEL_BGRA: channels = 4; conversion = cv::COLOR_BGRA2GRAY; break;
      case FOLICA_PIXEL_BGR: channels = 3; conversion = cv::COLOR_BGR2GRAY; break;
      case FOLICA_PIXEL_RGB: channels = 3; conversion = cv::COLOR_RGB2GRAY; break;
      case FOLICA_PIXEL_GRAY8: channels = 1; break;
      default: return noTable(page, start, "invalid_table_pixel_format");
    }
    const int64_t row = static_cast<int64_t>(channels) * image.width;
    const int64_t stride = image.stride == 0 ? row : image.stride;
    if (stride < row || stride > INT32_MAX || image.data_size < 0 ||
        (image.data_size != 0 && image.data_size < (static_cast<int64_t>(image.height) - 1) * stride + row))
      return noTable(page, start, "invalid_table_image_buffer");
    const cv::Mat source(image.height, image.width, CV_8UC(channels), image.data, static_cast<size_t>(stride));
    cv::Mat gray;
    if (conversion < 0) gray = source;
    else cv::cvtColor(source, gray, conversion);

    const std::vector<Outline> candidates = locateTables(gray);
    std::optional<Grid> found;
    for (const Outline& quad : candidates) {
      try {
        Grid grid = detectGrid(gray, quad);
        resolveMerges(grid);
        found = std::move(grid);
        break;
      } catch (const Rejection&) {
      } catch (const cv::Exception&) {
      }
    }
    if (!found) return noTable(page, start, "no_credible_ruled_table_minimum_2x2");
    page.timings_ms["grid"] = msSince(start);
    const auto assignmentStart = Clock::now();
    assignWords(*found, page.words);
    Table& table = found->table;
    bool needsReview = !table.warnings.empty();
    for (const Cell& cell : table.cells)
      if (!cell.reasons.empty()) needsReview = true;
    table.warnings.push_back("largest_ruled_table_only_no_borderless_or_nested_tables");
    page.timings_ms["assignment"] = msSince(assignmentStart);
    page.status = needsReview ? "needs_review" : "ok";
    page.table = std::move(table);
    return true;
  } catch (const std::exception& e) {
    return noTable(page, start, e.what());
  }
}

}  // namespace folica::ocr
