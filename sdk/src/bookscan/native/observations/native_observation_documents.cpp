/*
 * Turns the rows, glyphs and measurements held in an Observations into cv::FileStorage documents
 * and into a GuardInput. The field and guard outputs pass through Scales, which carries positions
 * from the o.gray raster to the page of o.width by o.height; the surface and diagnostic outputs
 * stay in raster pixels. makeGuardInput also needs a document node holding knots and coefficients,
 * and writeGuardInput then serialises its result. Row numbers in the documents are indexes into
 * o.rows, so they hold only as long as that list is unchanged.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "bookscan/native/observations/native_observations.h"
#include "bookscan/native/observations/native_unicode.h"
#include "bookscan/native/process_documents.h"

namespace native_observation {

namespace {

std::string rowText(const Row& row) {
  std::string text;
  for (const std::string& c : row.recognition.characters) text += c;
  return text;
}

// Pixel centres sit on whole numbers, so half a pixel is added before scaling and taken off
// afterwards. With sx = 2, raster column 0 covers page columns 0 and 1 and maps to 0.5, the point
// between them.
struct Scales {
  double sx, sy;
  double x(double u) const { return (u + 0.5) * sx - 0.5; }
  double y(double v) const { return (v + 0.5) * sy - 0.5; }
};

Scales scalesOf(const Observations& o) {
  return {static_cast<double>(o.width) / o.gray.cols, static_cast<double>(o.height) / o.gray.rows};
}

// Linear interpolation at position (n - 1) * q of an ascending list.
double interpolated(const std::vector<double>& sorted, double q) {
  // The list must not be empty, as size 0 would give a negative position. For 10, 20, 40, 80 and q
  // = 0.5, p is 1.5 and the result 20 + 20 * 0.5 = 30.
  const double p = (static_cast<double>(sorted.size()) - 1.0) * q;
  const auto lo = static_cast<std::size_t>(std::floor(p)), hi = static_cast<std::size_t>(std::ceil(p));
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (p - std::floor(p));
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return interpolated(values, 0.5);
}

// Matches interpolated() on the sorted pixels, but counts grey levels instead of sorting. The
// region has to be 8-bit, single channel and non-empty.
double percentile(const cv::Mat& region, double q) {
  int hist[256] = {0};
  for (int y = 0; y < region.rows; ++y)
    for (int x = 0; x < region.cols; ++x) ++hist[region.at<uchar>(y, x)];
  const long n = static_cast<long>(region.total());
  // Returns the k-th smallest pixel, counted from 0. With 10 pixels and q = 0.9, p is 8.1, so the
  // result lies a tenth of the way from at(8) to at(9).
  const auto at = [&](long k) {
    long cumulative = 0;
    for (int g = 0; g < 256; ++g) {
      cumulative += hist[g];
      if (cumulative > k) return static_cast<double>(g);
    }
    return 255.0;
  };
  const double p = (n - 1) * q;
  const double lo = at(static_cast<long>(std::floor(p))), hi = at(static_cast<long>(std::ceil(p)));
  return lo + (hi - lo) * (p - std::floor(p));
}

// Bright level minus dark level; percentiles keep a few stray pixels from deciding it. The box may
// reach past the raster, and one wholly outside counts as contrast 0.
double contrast(const cv::Mat& gray, const cv::Rect& rect) {
  const cv::Rect r = rect & cv::Rect(0, 0, gray.cols, gray.rows);
  if (r.empty()) return 0.0;
  const cv::Mat region = gray(r);
  return percentile(region, 0.9) - percentile(region, 0.05);
}

// Stricter than the 0.94 and 0.035 that cutCells asks of a font point, so a measurement can give a
// font point and still be passed over here.
bool reliable(const varnel::bookscan::GeometryGlyphMeasurement& m) { return m.score >= 0.95 && m.error <= 0.025; }

void numbers(cv::FileStorage& out, const char* key, const std::vector<double>& values) {
  out << key << "[";
  for (double v : values) out << v;
  out << "]";
}

}  // namespace

// The quotes matter to FileStorage, which takes a bare string starting with a bracket or brace as
// structure: a row reading [1] would otherwise open a sequence.
std::string quotedJson(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (b < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u00%02x", b);
      out += buf;
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

void writeFieldInput(const Observations& o, cv::FileStorage& out) {
  const Scales s = scalesOf(o);
  out << "width" << o.width << "height" << o.height << "multicolumn" << (o.multicolumn ? 1 : 0);
  out << "glyphs" << "[";
  for (std::size_t r = 0; r < o.rows.size(); ++r) {
    const Row& row = o.rows[r];
    const std::vector<std::uint32_t> t = trimmed(rowText(row));
    // The share is taken over trimmed code points: 17 Hanzi out of 20 give 0.85 and pass, 16 give
    // 0.80 and fail.
    const auto k = std::count_if(t.begin(), t.end(), isHanzi);
    if (t.empty() || !(row.recognition.score >= 0.9 &&
                       static_cast<double>(k) / static_cast<double>(std::max<std::size_t>(t.size(), 1)) >= 0.85))
      continue;
    for (std::size_t i = 0; i < row.measurements.size(); ++i) {
      const auto& m = row.measurements[i];
      if (!reliable(m)) continue;
      const ReferencePoint ref = referencePoint(m);
      const double x = s.x(ref.x), y = s.y(ref.y);
      const double a = ref.A * s.sx, b = ref.B * s.sy, c = ref.C * s.sx, d = ref.D * s.sy;
      // (a, b) and (c, d) are the page vectors of one reference step across and one down. A
      // determinant of zero or less means a collapsed or mirrored match, and the negated test also
      // drops NaN.
      const double det = a * d - b * c;
      if (!(det > 0 && x > 2 && y > 2 && x < o.width - 3 && y < o.height - 3)) continue;
      const double s1 = std::hypot(a, b), s2 = std::hypot(c, d);
      // Compares the matrix with a pure scaling along the axes, for which all four terms are 0.
      // With a = d = 1, b = 0 and a shear of c = 0.25, the second term is 0.25 and the glyph is
      // skipped.
      const double e = std::max({std::abs(s1 * d / det - 1), std::abs(s1 * c / det), std::abs(s2 * b / det),
                                 std::abs(s2 * a / det - 1)});
      if (e > 0.2) continue;
      // A measurement carries no slot, so it is traced back to its cell by code and exact box; -1
      // records that no cell matched.
      int slot = -1;
      for (const GlyphCell& cell : row.glyphs)
        if (cell.character == m.code && cell.box == m.box) {
          slot = cell.slot;
          break;
        }
      // The holdout choice depends only on the indexes, so it repeats from run to run. Row 0 holds
      // out i = 0, 5, 10 and row 1 holds out i = 3, 8; skipped measurements still use up an index.
      out << "{" << "row" << static_cast<int>(r) << "slot" << slot << "x" << x << "y" << y << "holdout"
          << ((static_cast<int>(i) + 2 * static_cast<int>(r)) % 5 == 0 ? 1 : 0) << "}";
    }
  }
  out << "]";
}

GuardInput makeGuardInput(const Observations& o, const cv::FileNode& fields) {
  const Scales s = scalesOf(o);
  std::vector<double> contrasts;
  for (const Row& row : o.rows)
    for (const auto& m : row.measurements)
      if (reliable(m)) contrasts.push_back(contrast(o.gray, m.box));
  double threshold = 25.0;
  // Half the usual contrast of reliable glyphs, but at least 25: a median of 120 gives 60, a
  // median of 40 still gives 25.
  if (!contrasts.empty()) threshold = std::max(25.0, median(contrasts) / 2.0);

  GuardInput g;
  g.width = o.width;
  g.height = o.height;
  g.x_knots = readNumbers(fields["x_knots"]);
  g.y_knots = readNumbers(fields["y_knots"]);
  // An axis whose node is not a map, or whose applied flag is 0, leaves its coefficients
  // untouched.
  const auto applied = [](const cv::FileNode& field) { return field.isMap() && static_cast<int>(field["applied"]) != 0; };
  if (applied(fields["x"])) g.x = readNumbers(fields["x"]["coefficients"]);
  if (applied(fields["y"])) g.y = readNumbers(fields["y"]["coefficients"]);
  g.raw_contrast_threshold = threshold;

  const auto clampBand = [&](double v) {
    // Written as a negation so that NaN also becomes 0.
    if (!(v >= 0)) return 0.0;
    return std::min(v, static_cast<double>(g.height - 1));
  };
  for (const Row& row : o.rows) {
    std::vector<std::vector<cv::Point_<double>>> candidates;
    std::vector<double> heights;
    // cutCells fills guardCells in legacy mode only; for other observations each row takes the
    // fallback band below.
    for (const GlyphCell& cell : row.guardCells) {
      const cv::Rect b = cell.box & cv::Rect(0, 0, o.ink.cols, o.ink.rows);
      if (b.empty() || contrast(o.gray, b) < threshold) continue;
      std::vector<cv::Point_<double>> points;
      for (int v = 0; v < b.height; ++v)
        for (int u = 0; u < b.width; ++u)
          if (o.ink.at<uchar>(b.y + v, b.x + u) != 0) points.emplace_back(s.x(b.x + u), s.y(b.y + v));
      if (points.size() < 8) continue;
      const auto [lo, hi] = std::minmax_element(points.begin(), points.end(),
                                                [](const auto& p, const auto& q) { return p.y < q.y; });
      // Pushed together with the points, so heights[i] always describes candidates[i]. The height
      // is in page pixels.
      heights.push_back(hi->y - lo->y + 1);
      candidates.push_back(std::move(points));
    }
    GuardInputRow out;
    if (!candidates.empty()) {
      // Drops glyphs much shorter than their row. Heights 60, 62, 40 and 61 have median 60.5, so
      // the cut is 49.61 and the 40 goes.
      const double cut = 0.82 * median(heights);
      std::vector<std::vector<cv::Point_<double>>> kept;
      for (std::size_t i = 0; i < candidates.size(); ++i)
        if (heights[i] >= cut) kept.push_back(std::move(candidates[i]));
      candidates = std::move(kept);
    }
    if (candidates.size() >= 3) {
      double top = candidates[0][0].y, bottom = top;
      for (const auto& glyph : candidates)
        for (const auto& p : glyph) {
          top = std::min(top, p.y);
          bottom = std::max(bottom, p.y);
        }
      out.glyphs = std::move(candidates);
      out.lo = top - 3;
      out.hi = bottom + 3;
    } else {
      // With fewer than three glyphs the list stays empty and the band comes from the row itself.
      // Since bottom is exclusive, its last line is bottom - 1, hence the -0.5. For top 100,
      // bottom 140 and sy = 2 the band is 197.5 to 281.5.
      out.lo = (row.top + 0.5) * s.sy - 0.5 - 3;
      out.hi = (row.bottom - 0.5) * s.sy - 0.5 + 3;
    }
    out.lo = clampBand(out.lo);
    out.hi = clampBand(out.hi);
    g.rows.push_back(std::move(out));
  }
  return g;
}

void writeGuardInput(const GuardInput& g, cv::FileStorage& out) {
  out << "width" << g.width << "height" << g.height;
  numbers(out, "x_knots", g.x_knots);
  numbers(out, "y_knots", g.y_knots);
  numbers(out, "x", g.x);
  numbers(out, "y", g.y);
  out << "raw_contrast_threshold" << g.raw_contrast_threshold << "rows" << "[";
  for (const GuardInputRow& row : g.rows) {
    out << "{" << "lo" << row.lo << "hi" << row.hi << "glyphs" << "[";
    for (const auto& glyph : row.glyphs) {
      out << "[";
      for (const auto& p : glyph) out << "[:" << p.x << p.y << "]";
      out << "]";
    }
    out << "]" << "}";
  }
  out << "]";
}

// Writes into a map the caller has opened and must close, so callers can add their own keys after
// it.
void rowBase(cv::FileStorage& out, const Row& row, int index) {
  out << "row" << index << "proposal" << row.proposal << "top" << row.top << "bottom" << row.bottom << "left"
      << row.left << "right" << row.right << "centre" << row.centre << "text" << quotedJson(rowText(row)) << "score"
      << row.recognition.score << "numeric" << (row.numeric ? 1 : 0);
}

void box(cv::FileStorage& out, const cv::Rect& rect) {
  out << "[:" << rect.x << rect.y << rect.width << rect.height << "]";
}

// Both layout checks throw before anything is written, so a refused page leaves the storage as it
// was. Numeric rows are not counted in the checks but are still written.
void writeSurfaceInput(const Observations& o, int side, cv::FileStorage& out) {
  int n = 0, foreign = 0;
  for (const Row& row : o.rows) {
    if (row.numeric) continue;
    ++n;
    int a = 0, k = 0;
    for (std::uint32_t cp : native_unicode::decode(rowText(row)))
      if (native_unicode::alnum(cp)) {
        ++a;
        if (isHanzi(cp)) ++k;
      }
    // Rows with seven or fewer letters and digits are too short to judge. Ten with 7 Hanzi give
    // 0.70 and count as foreign.
    if (a > 7 && static_cast<double>(k) / a < 0.72) ++foreign;
  }
  if (n <= 4) throw std::runtime_error("too little reliable body text");
  // For 22 text rows the limit is ceil(4.4) = 5; for 10 rows it is 3, not 2.
  if (foreign >= std::max(3, static_cast<int>(std::ceil(0.2 * n))))
    throw std::runtime_error("mixed table/multiple-field layout requires a separate geometry model");

  out << "threshold" << o.threshold << "em" << o.em << "side" << side << "frozen_axes" << 1 << "preserve_heading" << 0;
  out << "rows" << "[";
  for (std::size_t i = 0; i < o.rows.size(); ++i) {
    const Row& row = o.rows[i];
    out << "{";
    rowBase(out, row, static_cast<int>(i));
    out << "font_points" << "[";
    for (const FontPoint& p : row.fontPoints) {
      out << "{" << "x" << p.x << "y" << p.y << "box";
      box(out, p.box);
      out << "}";
    }
    out << "]" << "ink_boxes" << "[";
    for (const GlyphCell& c : row.glyphs) box(out, c.box);
    out << "]" << "}";
  }
  out << "]";
}

// Takes width and height from o.gray rather than o.width and o.height, so that they share a frame
// with the boxes written below.
void writeDiagnostic(const Observations& o, cv::FileStorage& out) {
  out << "width" << o.gray.cols << "height" << o.gray.rows << "em" << o.em << "pitch" << o.pitch << "threshold"
      << o.threshold << "multicolumn" << (o.multicolumn ? 1 : 0) << "rows" << "[";
  for (std::size_t i = 0; i < o.rows.size(); ++i) {
    const Row& row = o.rows[i];
    out << "{";
    rowBase(out, row, static_cast<int>(i));
    out << "glyphs" << "[";
    for (const GlyphCell& c : row.glyphs) {
      out << "{" << "character" << c.character << "slot" << c.slot << "confidence" << c.confidence << "box";
      box(out, c.box);
      out << "}";
    }
    out << "]" << "font_points" << "[";
    for (const FontPoint& p : row.fontPoints) {
      out << "{" << "x" << p.x << "y" << p.y << "character" << p.character << "box";
      box(out, p.box);
      out << "}";
    }
    out << "]" << "measurements" << "[";
    for (const auto& m : row.measurements) {
      out << "{" << "character" << m.code << "cosine" << m.score << "mse" << m.error << "pose" << "[:";
      for (double v : m.warp) out << v;
      out << "]" << "box";
      box(out, m.box);
      out << "}";
    }
    out << "]" << "}";
  }
  out << "]";
}

}  // namespace native_observation
