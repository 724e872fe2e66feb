#include <algorithm>
#include <cmath>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/bands/rigid_bands.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

namespace {

double boxCenterX(int left, int width) { return left + (width - 1) / 2.0; }

bool sameGlyph(const SurfaceGlyph& a, const SurfaceGlyph& b, double H) {
  return std::abs(a.x - b.x) < 0.15 * H &&
         std::abs((a.top + a.bottom) / 2.0 - (b.top + b.bottom) / 2.0) < 0.2 * H;
}

bool rowsQualify(const SurfaceEvidence& e, size_t i, size_t j, double H) {
  const SurfaceRow& a = e.rows[i];
  const SurfaceRow& b = e.rows[j];
  const double dy = std::abs(a.y - b.y);
  if (dy > 0.9 * H) return false;
  const double gap = std::max(a.left, b.left) - std::min(a.right, b.right);
  if (gap >= 0 && gap < 2.8 * H && dy < 0.6 * H) {
    const double m = (std::max(a.left, b.left) + std::min(a.right, b.right)) / 2.0;
    int nL = 0, nR = 0;
    for (const SurfaceRow& r : e.rows) {
      nL += r.right < m;
      nR += r.left > m;
    }
    if (!(nL >= 6 && nR >= 6)) return true;
  }
  size_t matches = 0;
  for (const SurfaceGlyph& ga : a.glyphs)
    for (const SurfaceGlyph& gb : b.glyphs)
      if (sameGlyph(ga, gb, H)) {
        ++matches;
        break;
      }
  return matches >= 2 &&
         static_cast<double>(matches) >= 0.2 * static_cast<double>(std::min(a.glyphs.size(), b.glyphs.size()));
}

void mergeRows(SurfaceEvidence& e, size_t i, size_t j, double H) {
  SurfaceRow& a = e.rows[i];
  const SurfaceRow b = e.rows[j];
  for (const SurfaceGlyph& gb : b.glyphs) {
    auto found = std::find_if(a.glyphs.begin(), a.glyphs.end(),
                              [&](const SurfaceGlyph& ga) { return sameGlyph(ga, gb, H); });
    if (found == a.glyphs.end())
      a.glyphs.push_back(gb);
    else if (gb.bottom - gb.top > found->bottom - found->top)
      *found = gb;
  }
  std::sort(a.glyphs.begin(), a.glyphs.end(),
            [](const SurfaceGlyph& l, const SurfaceGlyph& r) { return l.x < r.x; });
  a.left = std::min(a.left, b.left);
  a.right = std::max(a.right, b.right);
  settleRowLine(a);
  e.rows.erase(e.rows.begin() + static_cast<std::ptrdiff_t>(j));
}

}  // namespace

void settleRowLine(SurfaceRow& row) {
  std::vector<double> tops, bottoms;
  for (const SurfaceGlyph& g : row.glyphs) {
    tops.push_back(g.top);
    bottoms.push_back(g.bottom);
  }
  row.top = quantile(tops, 0.5);
  row.bottom = quantile(bottoms, 0.5);
  row.y = (row.top + row.bottom) / 2.0;
}

PageInk pageInk(const cv::Mat& page) {
  PageInk ink;
  ink.count = surfaceInk(page, ink.mask, ink.labels, ink.stats);
  return ink;
}

int glyphComponent(const PageInk& ink, const SurfaceGlyph& glyph) {
  for (int k = 1; k < ink.count; ++k) {
    const int* st = ink.stats.ptr<int>(k);
    if (std::abs(boxCenterX(st[cv::CC_STAT_LEFT], st[cv::CC_STAT_WIDTH]) - glyph.x) < 0.1 &&
        st[cv::CC_STAT_TOP] == glyph.top && st[cv::CC_STAT_HEIGHT] == glyph.bottom - glyph.top + 1)
      return k;
  }
  return -1;
}

void deduplicateSurfaceRows(SurfaceEvidence& evidence) {
  if (evidence.rows.empty()) return;
  const double H = evidence.glyphHeight;
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < evidence.rows.size() && !merged; ++i)
      for (size_t j = i + 1; j < evidence.rows.size() && !merged; ++j)
        if (rowsQualify(evidence, i, j, H)) {
          mergeRows(evidence, i, j, H);
          merged = true;
        }
  }
  std::sort(evidence.rows.begin(), evidence.rows.end(),
            [](const SurfaceRow& a, const SurfaceRow& b) { return a.y < b.y; });
}

SurfaceEvidence assembledEvidence(const cv::Mat& page, bool keepRowExtents) {
  SurfaceEvidence e = surfaceEvidence(page);
  if (e.rows.empty()) return e;
  return assembledEvidence(e, pageInk(page), keepRowExtents);
}

SurfaceEvidence assembledEvidence(const SurfaceEvidence& base, const PageInk& ink, bool keepRowExtents) {
  SurfaceEvidence e = base;
  const double H = e.glyphHeight;
  if (e.rows.empty()) return e;
  std::vector<double> pitches;
  for (const SurfaceRow& row : e.rows)
    for (size_t k = 1; k < row.glyphs.size(); ++k) {
      const double d = row.glyphs[k].x - row.glyphs[k - 1].x;
      if (d > 0.8 * H && d < 1.8 * H) pitches.push_back(d);
    }
  if (pitches.size() < 80) return e;
  const double P = quantile(pitches, 0.5);
  const double D = std::min(0.75 * H, 0.62 * P), Wmax = 1.15 * P;
  for (SurfaceRow& row : e.rows) {
    std::vector<cv::Rect> merged;
    for (const SurfaceGlyph& g : row.glyphs) {
      const int k = glyphComponent(ink, g);
      if (k < 0) continue;
      const int* st = ink.stats.ptr<int>(k);
      const cv::Rect b(st[cv::CC_STAT_LEFT], st[cv::CC_STAT_TOP], st[cv::CC_STAT_WIDTH],
                       st[cv::CC_STAT_HEIGHT]);
      if (!merged.empty()) {
        cv::Rect& L = merged.back();
        const cv::Rect u = L | b;
        if (boxCenterX(b.x, b.width) - boxCenterX(L.x, L.width) < D && u.width < Wmax) {
          L = u;
          continue;
        }
      }
      merged.push_back(b);
    }
    row.glyphs.clear();
    for (const cv::Rect& b : merged)
      row.glyphs.push_back({boxCenterX(b.x, b.width), static_cast<double>(b.y),
                            static_cast<double>(b.y + b.height - 1), 0});
    settleRowLine(row);
    if (!keepRowExtents && !row.glyphs.empty()) {
      row.left = row.glyphs.front().x;
      row.right = row.glyphs.back().x;
    }
  }
  if (!keepRowExtents) deduplicateSurfaceRows(e);
  return e;
}

namespace {

cv::Mat glyphPatch(const cv::Mat& mask, const cv::Rect& box) {
  cv::Mat patch;
  folica::banded::resizeArea(mask(box), patch, cv::Size(24, 24));
  patch.convertTo(patch, CV_32F, 1.0 / 255.0);
  cv::GaussianBlur(patch, patch, cv::Size(3, 3), 0.8);
  return patch;
}

// The ink box inside the glyph's window (bounded by the midpoints to its
// neighbours and by 0.65 H) when no single component is the glyph.
cv::Rect windowInk(const cv::Mat& mask, const SurfaceRow& row, size_t g, double H) {
  const SurfaceGlyph& glyph = row.glyphs[g];
  double lo = glyph.x - 0.65 * H, hi = glyph.x + 0.65 * H;
  for (const SurfaceGlyph& o : row.glyphs) {
    if (o.x < glyph.x) lo = std::max(lo, (o.x + glyph.x) / 2.0);
    if (o.x > glyph.x) hi = std::min(hi, (o.x + glyph.x) / 2.0);
  }
  const int x0 = std::max(detail::roundEven(lo), 0);
  const int width = std::max(detail::roundEven(hi) - x0, 1);
  const cv::Rect window =
      cv::Rect(x0, static_cast<int>(glyph.top), width, static_cast<int>(glyph.bottom - glyph.top + 1)) &
      cv::Rect(0, 0, mask.cols, mask.rows);
  if (window.empty()) return {};
  std::vector<cv::Point> points;
  cv::findNonZero(mask(window), points);
  if (points.empty()) return {};
  return cv::boundingRect(points) + window.tl();
}

}  // namespace

GlyphClassEvidence glyphClasses(const cv::Mat& page, const SurfaceEvidence& evidence) {
  return glyphClasses(evidence, pageInk(page));
}

GlyphClassEvidence glyphClasses(const SurfaceEvidence& evidence, const PageInk& ink) {
  GlyphClassEvidence result;
  const double H = evidence.glyphHeight;
  for (const SurfaceRow& row : evidence.rows) {
    const size_t n = row.glyphs.size();
    std::vector<cv::Mat> patches(n);
    for (size_t g = 0; g < n; ++g) {
      cv::Rect box;
      const int k = ink.count >= 2 ? glyphComponent(ink, row.glyphs[g]) : -1;
      if (k >= 0) {
        const int* st = ink.stats.ptr<int>(k);
        box = {st[cv::CC_STAT_LEFT], st[cv::CC_STAT_TOP], st[cv::CC_STAT_WIDTH], st[cv::CC_STAT_HEIGHT]};
      } else {
        box = windowInk(ink.mask, row, g, H);
      }
      if (!box.empty() && cv::countNonZero(ink.mask(box)) > 0) patches[g] = glyphPatch(ink.mask, box);
    }
    std::vector<double> table(n * n, 10.0), nearest(n, 10.0);
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        if (patches[i].empty() || patches[j].empty()) continue;
        if (!(std::abs(row.glyphs[i].x - row.glyphs[j].x) > 80.0)) continue;
        const double diff = cv::norm(patches[i], patches[j], cv::NORM_L2SQR);
        const double si = cv::norm(patches[i], cv::NORM_L2SQR), sj = cv::norm(patches[j], cv::NORM_L2SQR);
        const double d = diff / std::max(si + sj, 1.0);
        table[i * n + j] = table[j * n + i] = d;
        nearest[i] = std::min(nearest[i], d);
        nearest[j] = std::min(nearest[j], d);
      }
    std::vector<size_t> parent(n);
    std::iota(parent.begin(), parent.end(), size_t{0});
    auto root = [&](size_t a) {
      while (parent[a] != a) a = parent[a] = parent[parent[a]];
      return a;
    };
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        const double d = table[i * n + j];
        if (d < 0.14 && d <= nearest[i] + 0.025 && d <= nearest[j] + 0.025) {
          const size_t ri = root(i), rj = root(j);
          if (ri != rj) parent[rj] = ri;
        }
      }
    std::vector<int> size(n, 0), id(n, -1), classes(n, -1);
    for (size_t g = 0; g < n; ++g) ++size[root(g)];
    for (size_t g = 0; g < n; ++g) {
      const size_t r = root(g);
      if (size[r] < 2) continue;
      if (id[r] < 0) id[r] = result.classCount++;
      classes[g] = id[r];
    }
    result.rowClasses.push_back(std::move(classes));
  }
  return result;
}

std::vector<cv::Rect> protectedInkBoxes(const cv::Mat& page, double glyphHeight) {
  return protectedInkBoxes(page, glyphHeight, pageInk(page));
}

std::vector<cv::Rect> protectedInkBoxes(const cv::Mat& page, double glyphHeight, const PageInk& ink) {
  const double W = page.cols, R = page.rows, H = glyphHeight;
  std::vector<cv::Rect> boxes;
  for (int k = 1; k < ink.count; ++k) {
    const int* st = ink.stats.ptr<int>(k);
    const cv::Rect b(st[cv::CC_STAT_LEFT], st[cv::CC_STAT_TOP], st[cv::CC_STAT_WIDTH], st[cv::CC_STAT_HEIGHT]);
    if (b.x >= 0.045 * W && b.x + b.width <= 0.96 * W && b.y >= 0.04 * R && b.y + b.height <= 0.98 * R &&
        b.width >= 3 && b.height >= 4 && b.width < 1.8 * H && b.height < 1.5 * H &&
        st[cv::CC_STAT_AREA] >= 21)
      boxes.push_back(b);
  }
  return boxes;
}

}  // namespace varnel::bookscan
