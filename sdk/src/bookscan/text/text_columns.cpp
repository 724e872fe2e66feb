// Pages set in two columns. No text row runs across such a page, so the row
// stages refuse it whole; each column is a block of running text of its own,
// though, and the page's bend shows in its rows as it does across a
// one-column page.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "bookscan/text/text_lines.h"

namespace varnel::bookscan {

namespace {

// The row stages read renders 1000 columns wide and at most this tall.
constexpr int kRenderWidth = 1000;
constexpr int kMaxRenderRows = 2500;
constexpr int kMinRenderRows = 400;

// One column of the page on a render of its own: page columns [x0, x1)
// scaled to fill the render's width as far as its height allows, the rest
// of the render filled with the gutter's blank paper.
struct ColumnRender {
  int x0 = 0;
  double sx = 1.0, sy = 1.0;  // render pixels per page pixel (as cv::resize maps them)
  int offset = 0;             // render column where page column x0 lands
  cv::Mat image;
  TextLineRefinement refinement;

  cv::Point2d toRender(double x, double y) const {
    return {(x - x0 + 0.5) * sx - 0.5 + offset, (y + 0.5) * sy - 0.5};
  }
  cv::Point2d toPage(cv::Point2d p) const { return {(p.x - offset + 0.5) / sx - 0.5 + x0, (p.y + 0.5) / sy - 0.5}; }

  // Where the column's field takes the page point (x, y) from, in page pixels.
  cv::Point2d source(double x, double y) const {
    if (!refinement.applied || refinement.mesh.empty()) return {x, y};
    const double W1 = image.cols - 1.0, H1 = image.rows - 1.0;
    const cv::Point2d r = toRender(x, y);
    const cv::Point_<float> q =
        residualAt(refinement.mesh, std::clamp(r.x / W1, 0.0, 1.0), std::clamp(r.y / H1, 0.0, 1.0));
    // Outside the render (never by more than half a pixel) the field is
    // read at its edge and carried along unchanged.
    const cv::Point2d moved((q.x + 1.0) * 0.5 * W1 + (r.x - std::clamp(r.x, 0.0, W1)),
                            (q.y + 1.0) * 0.5 * H1 + (r.y - std::clamp(r.y, 0.0, H1)));
    return toPage(moved);
  }
};

bool renderColumn(const cv::Mat& page, int x0, int x1, bool alignRight, ColumnRender& column) {
  const int width = x1 - x0, H = page.rows;
  const double scale = std::min(static_cast<double>(kRenderWidth) / width, static_cast<double>(kMaxRenderRows) / H);
  const int w = std::min(kRenderWidth, static_cast<int>(std::lround(width * scale)));
  const int h = std::min(kMaxRenderRows, static_cast<int>(std::lround(H * scale)));
  if (h < kMinRenderRows || w < 2) return false;
  cv::Mat scaled;
  cv::resize(page.colRange(x0, x1), scaled, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
  column.x0 = x0;
  column.sx = static_cast<double>(w) / width;
  column.sy = static_cast<double>(h) / H;
  column.offset = alignRight ? kRenderWidth - w : 0;
  // The crop ends in the gutter, so repeating its last column fills the
  // rest of the render with blank paper.
  cv::copyMakeBorder(scaled, column.image, 0, 0, alignRight ? kRenderWidth - w : 0, alignRight ? 0 : kRenderWidth - w,
                     cv::BORDER_REPLICATE);
  return true;
}

}  // namespace

TextLineRefinement refineTextColumns(const cv::Mat& page, const TextLineRefinement& refused) {
  TextLineRefinement declined = refused;
  if (page.type() != CV_8UC3 || page.cols != kRenderWidth) return declined;
  const ColumnGap gap = textColumnGap(page);
  if (gap.left < 0) {
    declined.note += "; no single gutter between two columns of text";
    return declined;
  }
  const int W = page.cols, H = page.rows;
  // Each column takes the whole gutter, which holds no print of the other.
  std::array<ColumnRender, 2> columns;
  if (!renderColumn(page, 0, gap.right, false, columns[0]) || !renderColumn(page, gap.left, W, true, columns[1])) {
    declined.note += "; the columns cannot be rendered for the row stages";
    return declined;
  }
  for (ColumnRender& column : columns) column.refinement = refineRunningText(column.image);
  const TextLineRefinement& left = columns[0].refinement;
  const TextLineRefinement& right = columns[1].refinement;
  if (!left.applied && !right.applied) {
    declined.note += "; text columns refined apart: left: " + left.note + "; right: " + right.note;
    return declined;
  }

  // The page's field: each column's own, blended linearly across the
  // gutter, where no print lies; the page's border stays where it is.
  constexpr int R = 641, C = 129;
  cv::Mat mesh(R, C, CV_32FC2);
  const double W1 = W - 1.0, H1 = H - 1.0;
  for (int k = 0; k < R; ++k) {
    const double v = static_cast<double>(k) / (R - 1), y = v * H1;
    auto* row = mesh.ptr<cv::Vec2f>(k);
    for (int l = 0; l < C; ++l) {
      const double u = static_cast<double>(l) / (C - 1), x = u * W1;
      if (k == 0 || l == 0 || k == R - 1 || l == C - 1) {
        row[l] = cv::Vec2f(static_cast<float>(2 * u - 1), static_cast<float>(2 * v - 1));
        continue;
      }
      const double t = std::clamp((x - gap.left) / std::max(1.0, gap.right - 1.0 - gap.left), 0.0, 1.0);
      cv::Point2d p(0.0, 0.0);
      if (t < 1.0) p += (1.0 - t) * columns[0].source(x, y);
      if (t > 0.0) p += t * columns[1].source(x, y);
      row[l] = cv::Vec2f(static_cast<float>(2 * p.x / W1 - 1), static_cast<float>(2 * p.y / H1 - 1));
    }
  }

  TextLineRefinement out = left.applied ? left : right;
  out.mesh = mesh;
  out.rows = left.rows + right.rows;
  out.rows2 = left.rows2 + right.rows2;
  out.correctedRows = (left.applied ? left.correctedRows : 0) + (right.applied ? right.correctedRows : 0);
  // Measures of the renders in page pixels; a column left as it was keeps
  // its rows as straight as they came.
  struct Measures {
    double medianBefore, medianAfter, p90Before, p90After, displacement;
  };
  const auto measures = [](const ColumnRender& c) {
    const TextLineRefinement& r = c.refinement;
    const double s = 1.0 / c.sy;
    return Measures{s * r.medianBefore, s * (r.applied ? r.medianAfter : r.medianBefore), s * r.p90Before,
                    s * (r.applied ? r.p90After : r.p90Before), r.applied ? s * r.displacement : 0.0};
  };
  const Measures a = measures(columns[0]), b = measures(columns[1]);
  const double n = std::max(1, left.rows + right.rows);
  out.medianBefore = (a.medianBefore * left.rows + b.medianBefore * right.rows) / n;
  out.medianAfter = (a.medianAfter * left.rows + b.medianAfter * right.rows) / n;
  out.p90Before = std::max(a.p90Before, b.p90Before);
  out.p90After = std::max(a.p90After, b.p90After);
  out.displacement = std::max(a.displacement, b.displacement);
  out.localApplied = left.localApplied || right.localApplied;
  out.alignmentModel = left.alignmentModel || right.alignmentModel;
  out.note = "Two text columns refined apart and joined across the gutter (columns " + std::to_string(gap.left) + "-" +
             std::to_string(gap.right) + " of 1000): left: " + (left.applied ? "" : "left as it was: ") + left.note +
             "; right: " + (right.applied ? "" : "left as it was: ") + right.note;
  return out;
}

}  // namespace varnel::bookscan
