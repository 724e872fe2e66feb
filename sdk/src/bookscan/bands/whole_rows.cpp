#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/bands/rigid_bands.h"
#include "bookscan/control/processing.h"
#include "bookscan/text/text_flatness.h"
#include "bookscan/text/text_lines.h"

namespace varnel::bookscan {

namespace {

// The whole-row bow (character heights) above which a row counts as bowed;
// a flat scan's rows read 0.2 to 0.35.
constexpr double kBowedRow = 0.4;

// One row as the field moves it: the straight line it is brought to and, per
// column over the span it moves, how far below that line its centre runs.
struct MovedRow {
  int from = 0, to = 0;            // columns the field reaches, inclusive
  int solidFrom = 0, solidTo = 0;  // columns it holds the row on its line
  double slope = 0.0, icpt = 0.0;
  std::vector<double> offset;  // per column from..to
  double lineAt(double x) const { return icpt + slope * x; }
  // How fully the row's own offset holds at a column: whole over its span,
  // easing to none over the run beyond an end that stops short of the text
  // block's side.
  double weight(int col) const {
    if (col < solidFrom) return smoothStep(static_cast<double>(col - from + 1) / (solidFrom - from + 1));
    if (col > solidTo) return smoothStep(static_cast<double>(to - col + 1) / (to - solidTo + 1));
    return 1.0;
  }
};

}  // namespace

TextLineRefinement straightenWholeRows(const cv::Mat& page) {
  std::vector<RowCentreLine> centres;
  const TextFlatness measured =
      page.empty() || page.cols < kNarrowestWholeRowPage ? TextFlatness() : measureRowFlatness(page, &centres);
  return straightenWholeRows(page, measured, centres);
}

TextLineRefinement straightenWholeRows(const cv::Mat& page, const TextFlatness& measured,
                                       const std::vector<RowCentreLine>& centres) {
  TextLineRefinement result;
  result.note = "whole-row straightening retained: too few long rows";
  if (page.empty() || page.cols < kNarrowestWholeRowPage) return result;
  if (centres.size() < 8 || measured.charHeight <= 0.0) return result;
  const double ch = measured.charHeight;
  const int W = page.cols, H = page.rows;

  // A row's centre runs below its straight fit by an offset per column. The
  // quadratic the envelope repair bends a row by misreads a row straight
  // from the outer margin that droops over its last fifth into the gutter;
  // the offset itself does not, once smoothed over two character heights so
  // that the run of ascenders and descenders in a word does not move it.
  const double sigma = 2.0 * ch;
  const int reach = static_cast<int>(std::ceil(3.0 * sigma));
  std::vector<double> kernel(static_cast<size_t>(2 * reach + 1));
  double kernelSum = 0.0;
  for (int k = -reach; k <= reach; ++k)
    kernelSum += kernel[static_cast<size_t>(k + reach)] = std::exp(-0.5 * (k / sigma) * (k / sigma));
  for (double& k : kernel) k /= kernelSum;

  int blockLeft = W, blockRight = 0;
  for (const RowCentreLine& c : centres) {
    blockLeft = std::min(blockLeft, static_cast<int>(c.x.front()));
    blockRight = std::max(blockRight, static_cast<int>(c.x.back()));
  }
  // Rows that reach the text block's side carry their end's offset on to
  // it; a paragraph's short last row leaves the columns past its end to the
  // rows around it.
  const double fullReach = 3.0 * ch;
  std::vector<MovedRow> rows;
  int moving = 0;
  for (size_t r = 0; r < centres.size(); ++r) {
    const RowCentreLine& c = centres[r];
    MovedRow m;
    m.slope = c.slope;
    m.icpt = c.icpt;
    // Where a glyph far taller than the row's own joins it (a numeral in
    // the margin beside two rows, a drop capital), the centre follows the
    // glyph, not the paper: those columns take the centre of the columns
    // beside them.
    std::vector<double> keptX, keptY;
    {
      std::vector<double> heights = c.filled;
      const double typical = flatnessQuantile(heights, 0.5);
      for (size_t i = 0; i < c.x.size(); ++i)
        if (c.filled[i] <= 1.6 * typical) {
          keptX.push_back(c.x[i]);
          keptY.push_back(c.y[i]);
        }
      if (keptX.size() * 2 < c.x.size()) {
        keptX = c.x;
        keptY = c.y;
      }
    }
    const int first = static_cast<int>(c.x.front()), last = static_cast<int>(c.x.back());
    std::vector<double> raw(static_cast<size_t>(last - first + 1));
    size_t k = 0;
    for (int x = first; x <= last; ++x) {
      while (k + 1 < keptX.size() && keptX[k + 1] <= x) ++k;
      const double y = x <= keptX.front()  ? keptY.front()
                       : k + 1 < keptX.size() && keptX[k + 1] > keptX[k]
                           ? keptY[k] + (keptY[k + 1] - keptY[k]) * (x - keptX[k]) / (keptX[k + 1] - keptX[k])
                           : keptY[k];
      raw[static_cast<size_t>(x - first)] = y - m.lineAt(x);
    }
    // A row that stops short of the side (an indented first row, a
    // paragraph's last, a row beside a figure) eases its offset into what the
    // rows around it give over the same reach: cut off at its first glyph,
    // the field would step there and tear that glyph apart.
    m.solidFrom = first - blockLeft <= fullReach ? 0 : first;
    m.solidTo = blockRight - last <= fullReach ? W - 1 : last;
    m.from = m.solidFrom == 0 ? 0 : std::max(0, first - static_cast<int>(fullReach));
    m.to = m.solidTo == W - 1 ? W - 1 : std::min(W - 1, last + static_cast<int>(fullReach));
    m.offset.resize(static_cast<size_t>(m.to - m.from + 1));
    const int n = static_cast<int>(raw.size());
    for (int x = m.from; x <= m.to; ++x) {
      double s = 0.0;
      for (int d = -reach; d <= reach; ++d) {
        const int i = std::clamp(x + d - first, 0, n - 1);
        s += kernel[static_cast<size_t>(d + reach)] * raw[static_cast<size_t>(i)];
      }
      m.offset[static_cast<size_t>(x - m.from)] = s;
    }
    if (measured.bows[r] > kBowedRow) ++moving;
    rows.push_back(std::move(m));
  }
  if (moving == 0) {
    result.note = "whole-row straightening retained: no row bowed";
    return result;
  }
  std::sort(rows.begin(), rows.end(),
            [&](const MovedRow& a, const MovedRow& b) { return a.lineAt(0.5 * W) < b.lineAt(0.5 * W); });

  // The margins beyond the text block ease the field back to none, so the
  // page's outline stays where it is.
  const auto sideTaper = [&](double x) {
    if (x < blockLeft) return smoothStep(x / std::max(1.0, static_cast<double>(blockLeft)));
    if (x > blockRight) return smoothStep((W - 1 - x) / std::max(1.0, static_cast<double>(W - 1 - blockRight)));
    return 1.0;
  };

  const int meshRows = static_cast<int>(std::min(2.0 * H + 1.0, 4097.0));
  cv::Mat mesh(meshRows, 257, CV_32FC2);
  std::vector<double> S, T;
  int dropped = 0;
  for (int j = 0; j <= 256; ++j) {
    processingCheckpoint();
    const double x = j / 256.0 * (W - 1);
    const int col = std::clamp(static_cast<int>(std::lround(x)), 0, W - 1);
    const double taper = j == 0 || j == 256 ? 0.0 : sideTaper(x);
    S.assign(1, 0.0);
    T.assign(1, 0.0);
    // Rows held whole at this column are laid first; a row easing in or out
    // is then blended with what they give at its line.
    for (const MovedRow& m : rows) {
      if (col < m.from || col > m.to || m.weight(col) < 1.0) continue;
      const double t = m.lineAt(x), s = t + taper * m.offset[static_cast<size_t>(col - m.from)];
      // A knot that would fold the column or squeeze the gap to its
      // neighbour below a quarter of what it was is left out: the rows
      // around it then carry that stretch.
      const double dT = t - T.back(), dS = s - S.back();
      if (t <= 0.0 || t >= H - 1 || s <= 0.0 || s >= H - 1 || dT <= 1.0 || dS < 0.25 * dT || dS > 3.0 * dT) {
        ++dropped;
        continue;
      }
      S.push_back(s);
      T.push_back(t);
    }
    S.push_back(H - 1.0);
    T.push_back(H - 1.0);
    for (const MovedRow& m : rows) {
      const double w = col < m.from || col > m.to ? 1.0 : m.weight(col);
      if (w >= 1.0) continue;
      const double t = m.lineAt(x);
      const size_t at = static_cast<size_t>(std::upper_bound(T.begin(), T.end(), t) - T.begin());
      if (at == 0 || at >= T.size()) continue;
      const double a = (t - T[at - 1]) / std::max(1e-9, T[at] - T[at - 1]);
      const double around = S[at - 1] + a * (S[at] - S[at - 1]);
      const double s = around + w * (t + taper * m.offset[static_cast<size_t>(col - m.from)] - around);
      const double dT0 = t - T[at - 1], dS0 = s - S[at - 1], dT1 = T[at] - t, dS1 = S[at] - s;
      if (dT0 <= 1.0 || dT1 <= 1.0 || dS0 < 0.25 * dT0 || dS0 > 3.0 * dT0 || dS1 < 0.25 * dT1 || dS1 > 3.0 * dT1) {
        ++dropped;
        continue;
      }
      S.insert(S.begin() + static_cast<std::ptrdiff_t>(at), s);
      T.insert(T.begin() + static_cast<std::ptrdiff_t>(at), t);
    }
    // The last knot to the page's foot may still be squeezed; its rows give way.
    while (S.size() > 2 && (S.back() - S[S.size() - 2]) < 0.25 * (T.back() - T[T.size() - 2])) {
      S.erase(S.end() - 2);
      T.erase(T.end() - 2);
      ++dropped;
    }
    const float nx = static_cast<float>(j / 128.0 - 1.0);
    size_t c = 1;
    for (int i = 0; i < meshRows; ++i) {
      const double y = static_cast<double>(i) / (meshRows - 1) * (H - 1);
      while (c < T.size() - 1 && T[c] < y) ++c;
      const double a = std::clamp((y - T[c - 1]) / (T[c] - T[c - 1]), 0.0, 1.0);
      const double sy = S[c - 1] + (S[c] - S[c - 1]) * a;
      mesh.at<cv::Vec2f>(i, j) = cv::Vec2f(nx, static_cast<float>(2.0 * sy / (H - 1) - 1.0));
    }
  }
  result.applied = true;
  result.localApplied = true;
  result.correctedRows = moving;
  result.mesh = mesh;
  result.note = "whole-row straightening rows=" + std::to_string(rows.size()) + " bowed=" + std::to_string(moving) +
                " knotsLeftOut=" + std::to_string(dropped) + " smoothing=" + fixed6(sigma);
  return result;
}

}  // namespace varnel::bookscan
