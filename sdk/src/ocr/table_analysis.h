#pragma once

// Ruled-table analysis of an analysed page: the largest credible ruled
// table, its grid, merged cells, border evidence and cell texts.

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "common/image.h"
#include "ocr/ocr_page.h"

namespace folica::ocr {

// Adds the page's ruled table; false (status "no_table") when none is found.
bool analyzeRuledTable(const folica_image& image, Page& page);

namespace table_detail {

using Outline = std::array<cv::Point2f, 4>;

struct Edge {
  float coverage = 0;
  bool absent = false;
};

struct Grid {
  Table table;
  cv::Mat transform;  // 3x3 CV_64F, source to rectified
  cv::Mat ink;
  std::vector<int> xs;
  std::vector<int> ys;
  std::vector<int> owner;
  std::vector<Edge> horizontal;
  std::vector<Edge> vertical;
};

// Gives up one candidate outline; the next one is tried.
struct Rejection : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct AssignedWord {
  const Word* word = nullptr;
  float x = 0, y = 0, width = 0, height = 0;
};

std::vector<Outline> locateTables(const cv::Mat& gray);
Outline orderedQuad(const std::vector<cv::Point>& polygon, double scale);
Grid detectGrid(const cv::Mat& gray, const Outline& quad);
cv::Mat lineMask(const cv::Mat& ink, bool horizontal, int length);
std::vector<int> boundaries(const cv::Mat& mask, bool horizontal);
std::vector<int> peaks(const std::vector<int>& profile, double threshold, int minDistance);
std::vector<int> gridBoundaries(const cv::Mat& mask, bool horizontal, const std::vector<int>& candidates,
                                const std::vector<int>& crossing);
// Scores every segment of the grid and throws Rejection when the borders are
// not those of a credible ruled table. Needs ink, xs, ys and the masks.
void evaluateBorders(Grid& grid, const cv::Mat& longH, const cv::Mat& longV, const cv::Mat& shortH,
                     const cv::Mat& shortV, int tolH, int tolV);
void resolveMerges(Grid& grid);
void assignWords(Grid& grid, const std::vector<Word>& words);
void composeCell(Cell& cell, const std::vector<AssignedWord>& words);
void reason(Cell& cell, const std::string& text);
bool cjkLike(uint32_t codePoint);

}  // namespace table_detail
}  // namespace folica::ocr
