// zv_bookscan_render_effect: the final look of a corrected book page.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/control/processing.h"
#include "bookscan/tone/border_strokes.h"
#include "bookscan/tone/stamp_detector.h"
#include "bookscan/tone/stamp_ink.h"
#include "bookscan/tone/valley_rows.h"
#include "imaging/banded_filter.h"
#include "imaging/color_document_tone.h"
#include "varnel/bookscan/book_effect.h"
#include "varnel/bookscan/book_page_enhancer.h"

namespace varnel::bookscan {

namespace {

using detail::oddRound;
using detail::roundEven;

constexpr int kDirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

void checkStrengths(const BinarizationConfig& config) {
  for (float v : {config.faintInkRetention, config.speckleRemoval, config.bleedthroughSuppression}) {
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
      throw std::invalid_argument("Book binarization strengths must be finite and within [0,1]");
    }
  }
}

// Paper level of the normalised page, and the depth under it that the scan
// binary's cores take for print (a core reaches 180).
constexpr float kPaperLevel = 245.0f;
constexpr float kPrintDepth = 65.0f;
constexpr float kCoreBar = kPaperLevel - kPrintDepth;
// The most the page analysis raises a dim paper towards that level.
constexpr float kPaperGainLimit = 1.5f;
// The print of ordinary book and invoice photographs, black or grey, well or
// poorly lit, stands about 55 levels or more under its local mean by the
// measure below (the palest: grey print on cheap paper); only print clearly
// paler than that is deepened, fully under 45, not at all from 55 on, so
// that two photographs of one page a few levels apart come out alike.
constexpr float kPaleFrom = 55.0f;
constexpr float kPaleFully = 45.0f;
// The most the print is deepened: paler print than half the depth is left to
// the faint-print check after the binary, which sees the page as a reader does.
constexpr float kMaxPrintGain = 2.0f;
// Paper under this level after the paper gain is a dim page's; marks without
// a core of their own paler than this share of its print are its grain.
constexpr float kDimPaper = 238.0f;
constexpr float kGrainShare = 0.45f;
// Show-through beside the print: a mark without a core of its own lighter
// than this share of the print around it on average, and at its darkest
// than this share of that print's darkest.
constexpr float kSoakShare = 0.4f;
constexpr float kPeakShare = 0.35f;

// How much the print of a page must be deepened for the scan binary's bars:
// 1 unless the page holds text (the analysis found glyph-sized marks) whose
// typical stroke contrast against the local mean `m`, measured as the ink
// contrast of the ink-evidence binariser (the 0.85-quantile of the contrasts
// above 10 on a 4-pixel lattice of well-covered pixels), lies clearly under
// that of ordinary print.
float palePrintGain(const cv::Mat& grey, const cv::Mat& cov, const cv::Mat& m, float textEvidence) {
  if (textEvidence < 0.5f) return 1.0f;
  std::vector<float> samples;
  for (int y = 0; y < grey.rows; y += 4) {
    const uchar* gr = grey.ptr<uchar>(y);
    const float* cr = cov.ptr<float>(y);
    const float* mr = m.ptr<float>(y);
    for (int x = 0; x < grey.cols; x += 4) {
      const float c = mr[x] - static_cast<float>(gr[x]);
      if (cr[x] >= 0.9f && c > 10.0f) samples.push_back(c);
    }
  }
  if (samples.size() < 32) return 1.0f;
  const float contrast = detail::quantile(samples, 0.85);
  if (contrast >= kPaleFrom) return 1.0f;
  const float share = std::min(1.0f, (kPaleFrom - contrast) / (kPaleFrom - kPaleFully));
  return 1.0f + share * (std::min(kPrintDepth / contrast, kMaxPrintGain) - 1.0f);
}

// A grid of gains over the page, `tile` pixels a side; empty where the
// whole page takes one gain.
struct PrintGainMap {
  cv::Mat tiles;  // CV_32FC1
  int tile = 0;
  float at(int x, int y) const {
    // Bilinear between the tiles' centres.
    const float fx = std::clamp((static_cast<float>(x) + 0.5f) / tile - 0.5f, 0.0f, tiles.cols - 1.0f);
    const float fy = std::clamp((static_cast<float>(y) + 0.5f) / tile - 0.5f, 0.0f, tiles.rows - 1.0f);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, tiles.cols - 1), y1 = std::min(y0 + 1, tiles.rows - 1);
    const float ax = fx - x0, ay = fy - y0;
    const float top = (1 - ax) * tiles.at<float>(y0, x0) + ax * tiles.at<float>(y0, x1);
    const float bottom = (1 - ax) * tiles.at<float>(y1, x0) + ax * tiles.at<float>(y1, x1);
    return (1 - ay) * top + ay * bottom;
  }
};

// How far a pale page's print must be deepened, region by region, for most
// of its glyphs to reach the scan binary's core bar. The contrast measure
// above is one quantile of the whole page's pixels, and a page that holds a
// picture or a darker paragraph beside its palest print reads less pale than
// that print: most words of a lamp-lit recipe's top paragraph then stayed
// white beside a dark engraving. Each glyph-sized mark (0.4 to 3 text
// heights, clearly under the local mean) needs the gain that brings its
// darkest pixel to the bar under its paper; a region never takes less than
// the page's own gain.
PrintGainMap paleGlyphGains(const cv::Mat& grey, const cv::Mat& cov, const cv::Mat& m, const cv::Mat& background,
                            float T, float pageGain) {
  PrintGainMap map;
  if (T <= 0.0f) return map;
  // The marks: well-covered pixels clearly under the local mean, as the
  // contrast measure samples them.
  cv::Mat marks(grey.size(), CV_8UC1);
  folica::banded::forEachRowBand(grey.rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* gr = grey.ptr<uchar>(y);
      const float* cr = cov.ptr<float>(y);
      const float* mr = m.ptr<float>(y);
      uchar* out = marks.ptr<uchar>(y);
      for (int x = 0; x < grey.cols; ++x)
        out[x] = (cr[x] >= 0.9f && mr[x] - static_cast<float>(gr[x]) > 12.0f) ? 255 : 0;
    }
  });
  cv::Mat lab, st, cen;
  const int n = folica::banded::connectedComponentsWithStats(marks, lab, st, cen, 8);
  if (n < 33) return map;
  // Each mark's depth under its paper at its darkest pixel, and that paper.
  std::vector<float> depth(static_cast<size_t>(n), 0.0f), paperOf(static_cast<size_t>(n), kPaperLevel);
  {
    std::mutex merge;
    folica::banded::forEachRowBand(grey.rows, [&](int y0, int y1) {
      std::vector<float> own(static_cast<size_t>(n), 0.0f), ownPaper(static_cast<size_t>(n), kPaperLevel);
      for (int y = y0; y < y1; ++y) {
        const int* lr = lab.ptr<int>(y);
        const uchar* gr = grey.ptr<uchar>(y);
        const uchar* br = background.ptr<uchar>(y);
        for (int x = 0; x < grey.cols; ++x) {
          const size_t l = static_cast<size_t>(lr[x]);
          if (l == 0) continue;
          const float paper = std::min(kPaperLevel, kPaperGainLimit * static_cast<float>(br[x]));
          const float d = paper - static_cast<float>(gr[x]);
          if (d > own[l]) own[l] = d, ownPaper[l] = paper;
        }
      }
      const std::lock_guard<std::mutex> lock(merge);
      for (size_t i = 0; i < own.size(); ++i) {
        // Ties go to the paler paper, so that the bands' order does not matter.
        if (own[i] > depth[i] || (own[i] == depth[i] && ownPaper[i] > paperOf[i])) depth[i] = own[i], paperOf[i] = ownPaper[i];
      }
    });
  }
  // Glyphs by tile of about eight text heights: a tile of print holds
  // glyphs of one depth (its quartiles within 0.4 of its median), a picture's
  // strokes range from its lightest hatching to its solid shadows. In a tile
  // of print, marks far paler than its typical glyph are specks.
  const int tile = std::max(16, static_cast<int>(std::lround(8.0f * T)));
  const int tx = (grey.cols + tile - 1) / tile, ty = (grey.rows + tile - 1) / tile;
  std::vector<std::vector<int>> byTile(static_cast<size_t>(tx * ty));
  for (int i = 1; i < n; ++i) {
    const int h = st.at<int>(i, cv::CC_STAT_HEIGHT), wd = st.at<int>(i, cv::CC_STAT_WIDTH);
    if (h < 0.4f * T || h > 3.0f * T || wd > 3.0f * T || st.at<int>(i, cv::CC_STAT_AREA) < 12) continue;
    const int cx = static_cast<int>(cen.at<double>(i, 0)) / tile, cy = static_cast<int>(cen.at<double>(i, 1)) / tile;
    byTile[static_cast<size_t>(cy * tx + cx)].push_back(i);
  }
  std::vector<float> typical(byTile.size(), 0.0f), need(byTile.size(), 0.0f);
  std::vector<float> typicals;
  for (size_t t = 0; t < byTile.size(); ++t) {
    const std::vector<int>& in = byTile[t];
    if (in.size() < 12) continue;
    std::vector<float> d;
    for (int i : in) d.push_back(depth[static_cast<size_t>(i)]);
    const float q25 = detail::quantile(d, 0.25), q50 = detail::quantile(d, 0.5), q75 = detail::quantile(d, 0.75);
    if (q50 <= 0.0f || q75 - q25 > 0.4f * q50) continue;
    std::vector<float> needed;
    for (int i : in) {
      if (depth[static_cast<size_t>(i)] < 0.6f * q50) continue;
      needed.push_back((paperOf[static_cast<size_t>(i)] - kCoreBar) / std::max(1.0f, depth[static_cast<size_t>(i)]));
    }
    if (needed.size() < 8) continue;
    typical[t] = q50;
    need[t] = detail::quantile(needed, 0.85);
    typicals.push_back(q50);
  }
  if (typicals.size() < 4) return map;
  const float pageTypical = detail::quantile(typicals, 0.5);
  cv::Mat own(ty, tx, CV_32FC1, cv::Scalar(0.0f));
  int raised = 0;
  for (size_t t = 0; t < byTile.size(); ++t) {
    // Tiles far paler than the page's print hold show-through, not print.
    if (typical[t] <= 0.0f || typical[t] < 0.5f * pageTypical) continue;
    const float g = std::clamp(need[t], pageGain, kMaxPrintGain);
    if (g > pageGain) ++raised;
    own.at<float>(static_cast<int>(t) / tx, static_cast<int>(t) % tx) = g;
  }
  if (raised == 0) return map;
  // A tile too sparse to measure (a column's ragged edge, a short last
  // line) takes the most its measured neighbours need: between tile
  // centres the gains blend, and the page's own would pale the print at
  // the edge of a pale paragraph again.
  map.tile = tile;
  map.tiles.create(ty, tx, CV_32FC1);
  for (int y = 0; y < ty; ++y) {
    for (int x = 0; x < tx; ++x) {
      float g = own.at<float>(y, x);
      if (g <= 0.0f) {
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (y + dy >= 0 && y + dy < ty && x + dx >= 0 && x + dx < tx) g = std::max(g, own.at<float>(y + dy, x + dx));
      }
      map.tiles.at<float>(y, x) = std::max(g, pageGain);
    }
  }
  return map;
}

// Inverted print: light letters on a solid dark field, the header band of an
// invoice's table, a total's shaded cell. The local threshold takes such a
// field wider than its window for paper, so it came out as a black frame
// round outlined letters, or as noise where the field was halftoned. A field
// darker than the paper around it by kFieldDepth, solid over a third of a
// text height, a block, flat but for the marks in it, and holding rows of
// glyph-sized light marks (kFieldLift over its level around), is given black
// with its letters white. A gutter's shade, a picture or a drawing holds no
// such rows or is no flat block, and stays as the threshold gave it. Dark
// print on the field (kFieldPrint under it, in rows as well) keeps the
// threshold's look around it: a block of shaded cells holds both.
constexpr float kFieldDepth = 45.0f;
constexpr float kFieldLift = 30.0f;
constexpr float kFieldPrint = 15.0f;

void invertedFields(const BookPageAnalysis& a, float T, cv::Mat& ink, cv::Mat& labels) {
  if (T <= 0.0f) return;
  const cv::Mat& cov = a.coverage;
  const int rows = cov.rows, cols = cov.cols;
  // The analysis' paper level follows a field as wide as a cell down, so
  // the field is read against the brightest paper within three text heights
  // of it, found on a page an eighth the size.
  cv::Mat paper(a.background.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* br = a.background.ptr<uchar>(y);
      const float* cr = cov.ptr<float>(y);
      uchar* pr = paper.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) pr[x] = cr[x] >= 0.5f ? br[x] : 0;
    }
  });
  cv::Mat small;
  folica::banded::resizeArea(paper, small, cv::Size(), 0.125, 0.125);
  const int reach = std::max(3, oddRound(0.75 * T));
  cv::dilate(small, small, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, reach)));
  cv::resize(small, paper, cov.size(), 0.0, 0.0, cv::INTER_LINEAR);
  cv::Mat grey(cov.size(), CV_8UC1), dark(cov.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* nr = a.normalized.ptr<uchar>(y);
      const uchar* br = a.background.ptr<uchar>(y);
      const uchar* pr = paper.ptr<uchar>(y);
      const float* cr = cov.ptr<float>(y);
      uchar* gr = grey.ptr<uchar>(y);
      uchar* dr = dark.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        const float level = cr[x] >= 0.5f && pr[x] > 0
                                ? static_cast<float>(nr[x]) * std::min(1.0f, static_cast<float>(br[x]) / pr[x])
                                : 255.0f;
        gr[x] = cv::saturate_cast<uchar>(level);
        dr[x] = level < kPaperLevel - kFieldDepth ? 255 : 0;
      }
    }
  });
  paper.release();
  const int s = std::max(5, oddRound(0.35 * T));
  const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(s, s));
  cv::Mat solid;
  folica::banded::erode(dark, solid, square);
  if (cv::countNonZero(solid) == 0) return;
  folica::banded::dilate(solid, solid, square);
  cv::Mat stats, centres;
  const int n = folica::banded::connectedComponentsWithStats(solid, labels, stats, centres, 8);
  const float minArea = 4.0f * T * T;
  const auto boxOf = [](const cv::Mat& st, int i) {
    return cv::Rect(st.at<int>(i, cv::CC_STAT_LEFT), st.at<int>(i, cv::CC_STAT_TOP), st.at<int>(i, cv::CC_STAT_WIDTH),
                    st.at<int>(i, cv::CC_STAT_HEIGHT));
  };
  // What reaches the page's border is the desk or the shade beyond it.
  const auto atBorder = [&](const cv::Rect& b) { return b.x <= 1 || b.y <= 1 || b.br().x >= cols - 1 || b.br().y >= rows - 1; };
  // A field is a component of `labels`, or a part of one that its mask
  // holds.
  struct Field {
    cv::Rect box;
    int label = 0;
    cv::Mat part;
  };
  std::vector<Field> fields;
  for (int i = 1; i < n; ++i) {
    if (stats.at<int>(i, cv::CC_STAT_AREA) < minArea) continue;
    const cv::Rect box = boxOf(stats, i);
    if (!atBorder(box)) {
      fields.push_back({box, i, cv::Mat()});
      continue;
    }
    // A band in the shade of a hand across the page runs into that shade,
    // which the paper around reads as dark too, and on out to the border.
    // Against the analysis' paper level, which follows the broad shade
    // down but not a band a text height or two high, the shade lies about
    // as far under the paper as a field must, the band twice as far.
    cv::Mat inked = (labels(box) == i) & (a.normalized(box) < kPaperLevel - 2.0f * kFieldDepth);
    cv::erode(inked, inked, square);
    if (cv::countNonZero(inked) == 0) continue;
    cv::dilate(inked, inked, square);
    cv::Mat subLabels, subStats, subCentres;
    const int m = cv::connectedComponentsWithStats(inked, subLabels, subStats, subCentres, 8, CV_32S);
    for (int j = 1; j < m; ++j) {
      if (subStats.at<int>(j, cv::CC_STAT_AREA) < minArea) continue;
      const cv::Rect sub = boxOf(subStats, j);
      const cv::Rect inPage = sub + box.tl();
      if (!atBorder(inPage)) fields.push_back({inPage, 0, subLabels(sub) == j});
    }
  }
  for (const Field& field : fields) {
    processingCheckpoint();
    const cv::Rect& box = field.box;
    const cv::Mat own = field.part.empty() ? labels(box) == field.label : field.part;
    // The field reaches beyond its solid part by the opening's square,
    // between letters set closer than the square and round their ends.
    cv::Mat near;
    cv::dilate(own, near, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * s + 1, 2 * s + 1)));
    const cv::Mat g = grey(box);
    const cv::Mat fieldPx = near & dark(box);
    // The field's level and its letters' level are read around each place:
    // a band's ink fades along it, and its halftoned end stands paler.
    const auto around = [&](const cv::Mat& where, int side, cv::Mat& mean) {
      cv::Mat weight, sum, values;
      where.convertTo(weight, CV_32F, 1.0 / 255.0);
      g.convertTo(values, CV_32F);
      values = values.mul(weight);
      cv::boxFilter(weight, weight, CV_32F, cv::Size(side, side), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
      cv::boxFilter(values, sum, CV_32F, cv::Size(side, side), cv::Point(-1, -1), false, cv::BORDER_CONSTANT);
      mean = sum / cv::max(weight, 1e-3f);
      return weight;
    };
    cv::Mat fieldLevel;
    const cv::Mat fieldWeight = around(own & dark(box), std::max(3, oddRound(2.0 * T)), fieldLevel);
    // Light and dark marks within the field: glyph-sized, and ringed by it.
    // A halftoned field's dots would come out as noise round its letters.
    cv::Mat smooth;
    cv::GaussianBlur(g, smooth, cv::Size(0, 0), std::max(0.8, 0.04 * T));
    cv::Mat lifted(box.size(), CV_8UC1), sunk(box.size(), CV_8UC1);
    for (int y = 0; y < box.height; ++y) {
      const uchar* gr = smooth.ptr<uchar>(y);
      const uchar* nr = near.ptr<uchar>(y);
      const float* fr = fieldLevel.ptr<float>(y);
      const float* wr = fieldWeight.ptr<float>(y);
      uchar* lr = lifted.ptr<uchar>(y);
      uchar* sr = sunk.ptr<uchar>(y);
      for (int x = 0; x < box.width; ++x) {
        const bool known = nr[x] != 0 && wr[x] >= 1.0f;
        lr[x] = known && gr[x] > fr[x] + kFieldLift ? 255 : 0;
        sr[x] = known && gr[x] < fr[x] - kFieldPrint ? 255 : 0;
      }
    }
    struct Mark {
      cv::Rect box;    // the mark's own bounds
      cv::Rect reach;  // those bounds and two pixels round, within the field's box
      cv::Mat mask;    // the mark's pixels within `reach`
      float contrast;  // how far it lies off the field around, on average
    };
    cv::Mat lightMarks = cv::Mat::zeros(box.size(), CV_8UC1), darkMarks = cv::Mat::zeros(box.size(), CV_8UC1);
    const cv::Mat ringKernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
    const auto marks = [&](const cv::Mat& m, bool light) {
      cv::Mat ml, ms, mc;
      const int mn = cv::connectedComponentsWithStats(m, ml, ms, mc, 8, CV_32S);
      const float leastArea = (light ? 0.03f : 0.1f) * T * T;
      std::vector<Mark> found;
      for (int j = 1; j < mn; ++j) {
        const int wide = ms.at<int>(j, cv::CC_STAT_WIDTH), high = ms.at<int>(j, cv::CC_STAT_HEIGHT);
        const int area = ms.at<int>(j, cv::CC_STAT_AREA);
        if (std::max(wide, high) < 0.3f * T || std::max(wide, high) > 4.0f * T || area < leastArea) continue;
        const cv::Rect own = cv::Rect(ms.at<int>(j, cv::CC_STAT_LEFT), ms.at<int>(j, cv::CC_STAT_TOP), wide, high);
        // A mark the field's bounds cut lies beside the field, not within it.
        if (own.x == 0 || own.y == 0 || own.br().x >= box.width || own.br().y >= box.height) continue;
        const cv::Rect mb = cv::Rect(own.x - 2, own.y - 2, wide + 4, high + 4) & cv::Rect(0, 0, box.width, box.height);
        const cv::Mat mark = ml(mb) == j;
        cv::Mat ring;
        cv::dilate(mark, ring, ringKernel);
        ring &= ~mark;
        const int ringPx = cv::countNonZero(ring);
        // Within the field all round: paper hugging the field's edge is no letter.
        if (ringPx == 0 || cv::countNonZero(ring & fieldPx(mb)) < 0.6 * ringPx ||
            cv::countNonZero(ring & near(mb)) < 0.95 * ringPx)
          continue;
        double off = 0.0;
        for (int y = 0; y < mb.height; ++y) {
          const uchar* mr = mark.ptr<uchar>(y);
          const uchar* gr = smooth(mb).ptr<uchar>(y);
          const float* fr = fieldLevel(mb).ptr<float>(y);
          for (int x = 0; x < mb.width; ++x)
            if (mr[x] != 0) off += std::abs(static_cast<float>(gr[x]) - fr[x]);
        }
        found.push_back({own, mb, mark, static_cast<float>(off / area)});
      }
      return found;
    };
    // Letters stand in rows: a mark beside another of about its height,
    // level with it, less than one and a half heights away.
    const auto paired = [](const std::vector<Mark>& found) {
      std::vector<uchar> inRow(found.size(), 0);
      int pairs = 0;
      for (size_t p = 0; p < found.size(); ++p)
        for (size_t r = p + 1; r < found.size(); ++r) {
          const cv::Rect& one = found[p].box;
          const cv::Rect& two = found[r].box;
          const int tall = std::max(one.height, two.height);
          const int gap = std::max(one.x, two.x) - std::min(one.x + one.width, two.x + two.width);
          if (tall <= 1.6 * std::min(one.height, two.height) &&
              std::abs((one.y + 0.5 * one.height) - (two.y + 0.5 * two.height)) <= 0.5 * tall && gap <= 1.5 * tall) {
            ++pairs;
            inRow[p] = inRow[r] = 1;
          }
        }
      return std::make_pair(pairs, inRow);
    };
    // A sharpened photograph rings its letters with a halo of the other
    // polarity, lighter round dark print, darker round light: of two marks
    // that touch, the one lying nearer the field's level is the halo.
    std::vector<Mark> letters = marks(lifted, true);
    std::vector<Mark> print = marks(sunk, false);
    const auto dropHalos = [&](std::vector<Mark>& these, const std::vector<Mark>& others) {
      cv::Mat strength = cv::Mat::zeros(box.size(), CV_32FC1);
      for (const Mark& k : others) strength(k.reach).setTo(k.contrast, k.mask);
      std::vector<Mark> kept;
      for (Mark& k : these) {
        cv::Mat ring;
        cv::dilate(k.mask, ring, ringKernel);
        double strongest = 0.0;
        cv::minMaxLoc(strength(k.reach), nullptr, &strongest, nullptr, nullptr, ring);
        if (strongest <= k.contrast) kept.push_back(std::move(k));
      }
      these = std::move(kept);
    };
    {
      const std::vector<Mark> lightBefore = letters;
      dropHalos(letters, print);
      dropHalos(print, lightBefore);
    }
    // The highlights of a picture or a drawing lie about at random.
    const int pairs = paired(letters).first;
    if (pairs < 2 || pairs < 0.3 * static_cast<double>(letters.size())) continue;
    for (const Mark& k : letters) lightMarks(k.reach).setTo(255, k.mask);
    // A band or a cell is a block; a drawing's shade follows its shapes.
    if (cv::countNonZero(own) + cv::countNonZero(lightMarks) < 0.7 * box.area()) continue;
    // Nor is a picture's field flat ground: beside its marks, more than a
    // quarter of it lies 20 levels off the level around.
    cv::Mat marked = lightMarks.clone();
    for (const Mark& k : print) marked(k.reach).setTo(255, k.mask);
    cv::dilate(marked, marked, cv::Mat::ones(7, 7, CV_8U));
    int ground = 0, rough = 0;
    for (int y = 0; y < box.height; ++y) {
      const uchar* mk = marked.ptr<uchar>(y);
      const uchar* orow = own.ptr<uchar>(y);
      const uchar* dr = dark(box).ptr<uchar>(y);
      const uchar* gr = smooth.ptr<uchar>(y);
      const float* fr = fieldLevel.ptr<float>(y);
      const float* wr = fieldWeight.ptr<float>(y);
      for (int x = 0; x < box.width; ++x) {
        if (orow[x] == 0 || dr[x] == 0 || wr[x] < 1.0f || mk[x] != 0) continue;
        ++ground;
        if (std::abs(static_cast<float>(gr[x]) - fr[x]) > 20.0f) ++rough;
      }
    }
    if (rough > 0.25 * ground) continue;
    cv::Mat letterLevel;
    const cv::Mat letterWeight = around(lightMarks, std::max(3, oddRound(3.0 * T)), letterLevel);
    // A block of shaded cells can hold dark print in some and light in
    // others: each part of the field takes the look of the marks nearest it.
    // Dark print, as faint as it may be on a dark band, stands in rows too;
    // a darker spot of the band's ink stands alone.
    const std::vector<uchar> printInRow = paired(print).second;
    bool printed = false;
    for (size_t k = 0; k < print.size(); ++k) {
      if (!printInRow[k]) continue;
      darkMarks(print[k].reach).setTo(255, print[k].mask);
      printed = true;
    }
    cv::Mat toLight, toDark;
    if (printed) {
      cv::distanceTransform(~lightMarks, toLight, cv::DIST_L2, 3);
      cv::distanceTransform(~darkMarks, toDark, cv::DIST_L2, 3);
    }
    cv::Mat out = ink(box);
    for (int y = 0; y < box.height; ++y) {
      const uchar* rr = fieldPx.ptr<uchar>(y);
      const uchar* gr = smooth.ptr<uchar>(y);
      const float* fr = fieldLevel.ptr<float>(y);
      const float* wr = fieldWeight.ptr<float>(y);
      const float* lr = letterLevel.ptr<float>(y);
      const float* lw = letterWeight.ptr<float>(y);
      uchar* outr = out.ptr<uchar>(y);
      for (int x = 0; x < box.width; ++x) {
        if (rr[x] == 0 || wr[x] < 1.0f) continue;
        if (printed && toDark.at<float>(y, x) <= toLight.at<float>(y, x)) continue;
        // Halfway to the letters around, no further than the lift that
        // told them from the field: a pale figure beside whiter words keeps
        // its strokes.
        const float lift = lw[x] >= 1.0f ? std::min(kFieldLift, 0.5f * (lr[x] - fr[x])) : kFieldLift;
        outr[x] = gr[x] < fr[x] + lift ? 255 : 0;
      }
    }
  }
}

// Sauvola with stroke evidence, cores and speckle clean-up.
BinarizationResult scanBinary(const BookEffectRequest& request, const BinarizationConfig& config) {
  checkStrengths(config);
  processingStage("book-binarization");
  const auto start = std::chrono::steady_clock::now();
  const BookPageAnalysis a = BookPageEnhancer::analyze(request.image, request.coverage);
  const cv::Mat& repair = request.paperRepair;
  if (!repair.empty()) {
    if (repair.type() != CV_8UC1 || repair.size() != request.image.size() ||
        cv::countNonZero((repair != 0) & (a.coverage > 0.0f)) > 0) {
      throw std::invalid_argument("Paper presentation repair cannot replace observed ink coverage");
    }
  }
  BinarizationResult result;
  result.normalized = a.normalized;
  result.method = "book-scan-ink-v2";
  result.metrics.textHeight = a.textHeight;
  result.metrics.strokeWidth = a.strokeWidth;
  result.metrics.textEvidence = a.textEvidence;

  const float s0 = config.faintInkRetention;
  const float s1 = config.speckleRemoval;
  const float s2 = config.bleedthroughSuppression;
  const float T = a.textHeight;
  const float w = a.strokeWidth;
  const int rows = request.image.rows;
  const int cols = request.image.cols;
  const cv::Mat& cov = a.coverage;
  // The page's grey levels are read as floats where the arithmetic needs
  // them; a float copy of the page would be one more whole-page plane.
  cv::Mat grey = a.normalized;
  const auto greyAt = [&](int x, int y) { return static_cast<float>(grey.at<uchar>(y, x)); };

  const int k = std::max(3, oddRound(std::clamp(1.15 * T, 15.0, 151.0)));
  // The weighted grey levels and their squares, g * c and (g * g) * c in
  // float as the element-wise products give them, in one pass over bands
  // of rows. Their local means are then filtered in place: each whole-page
  // float plane is fresh memory the system must clear, a good part of the
  // effect's time on a 12 MP page.
  cv::Mat W, m(grey.size(), CV_32F), q(grey.size(), CV_32F);
  const auto localStatistics = [&]() {
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const uchar* gr = grey.ptr<uchar>(y);
        const float* cr = cov.ptr<float>(y);
        float* wg = m.ptr<float>(y);
        float* ws = q.ptr<float>(y);
        for (int x = 0; x < cols; ++x) {
          const float gx = static_cast<float>(gr[x]);
          wg[x] = gx * cr[x];
          ws[x] = (gx * gx) * cr[x];
        }
      }
    });
    // The three local sums are independent whole-page filters, so they run
    // side by side. (Split into bands, a float box filter would restart its
    // running sums at every band and round differently.)
    processingParallelFor(
        3,
        [&](int i) {
          if (i == 0) {
            cv::boxFilter(cov, W, CV_32F, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
            cv::max(W, 0.00001f, W);
          } else if (i == 1) {
            cv::boxFilter(m, m, CV_32F, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
          } else {
            cv::boxFilter(q, q, CV_32F, cv::Size(k, k), cv::Point(-1, -1), true, cv::BORDER_REFLECT);
          }
        },
        3);
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      const cv::Mat w = W.rowRange(y0, y1);
      cv::Mat mb = m.rowRange(y0, y1), qb = q.rowRange(y0, y1);
      cv::divide(mb, w, mb);
      cv::divide(qb, w, qb);
    });
  };
  localStatistics();

  // The bars below are grey levels: the Sauvola threshold sits a fixed share
  // of the paper level under the local mean and a core must reach 180, so
  // they take a print whose strokes lie at least 65 levels under the paper.
  // Small print under a warm lamp or on a pale photograph lies far less deep
  // (its strokes 20 to 50 levels), and most of its glyphs then came out as
  // fragments or not at all while the headings beside them survived. Such a
  // page has its print deepened towards that depth before the same steps.
  const float gain = palePrintGain(grey, cov, m, a.textEvidence);
  const PrintGainMap gains = gain > 1.0f ? paleGlyphGains(grey, cov, m, a.background, T, gain) : PrintGainMap{};
  if (gain > 1.0f) {
    // Deepened under the paper's own normalised level: 245 unless the light
    // was too dim for the paper gain's limit. A fresh plane: the analysis'
    // own stays the result's normalised grey.
    cv::Mat deeper(grey.size(), CV_8UC1);
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const uchar* gr = a.normalized.ptr<uchar>(y);
        const uchar* br = a.background.ptr<uchar>(y);
        uchar* dr = deeper.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
          const float paper = std::min(kPaperLevel, kPaperGainLimit * static_cast<float>(br[x]));
          const float g = gains.tiles.empty() ? gain : gains.at(x, y);
          dr[x] = cv::saturate_cast<uchar>(paper - g * (paper - static_cast<float>(gr[x])));
        }
      }
    });
    grey = deeper;
    localStatistics();
  }

  const float kS = 0.18f + 0.12f * (0.55f - s0);
  const int R = std::clamp(roundEven(w), 2, 4);
  const float cS = 18.0f - 12.0f * s0;
  const float vS = 10.0f - 6.0f * s0;
  const float dS = 18.0f - 10.0f * s0;

  auto inPage = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < cols && y < rows && cov.at<float>(y, x) >= 0.5f;
  };
  auto valleyAt = [&](int x, int y, int dx, int dy) {
    float best = 0.0f;
    const float g0 = greyAt(x, y);
    for (int rho : {1, R}) {
      const int ax = x + rho * dx, ay = y + rho * dy;
      const int bx = x - rho * dx, by = y - rho * dy;
      if (!inPage(ax, ay) || !inPage(bx, by)) continue;
      best = std::max(best, (greyAt(ax, ay) + greyAt(bx, by)) * 0.5f - g0);
    }
    return best;
  };

  cv::Mat sauvola = folica::banded::zeros(request.image.size(), CV_8UC1);
  cv::Mat strong = folica::banded::zeros(request.image.size(), CV_8UC1);
  // Every valley is written below, on the page or off it, into the plane
  // of the local weights, which nothing reads any more.
  cv::Mat v = W;
  W.release();
  // Each pixel's threshold, valley and strength read only the inputs and
  // write only that pixel, so bands of rows run side by side.
  const Control control = currentControl();
  const tone::InkLimits limits{kS, cS, vS, dS};
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    const ScopedControl scope(control);
    std::vector<float> greyRow(static_cast<size_t>(cols));
    for (int y = y0; y < y1; ++y) {
      if (y % 32 == 0) processingCheckpoint();
      float* vr = v.ptr<float>(y);
      // Valleys first, the whole row at once: away from the borders every
      // tap lies inside the page's frame and is read through row pointers.
      int from = cols, to = cols;
      if (y >= R && y < rows - R) {
        from = std::min(R, cols);
        to = std::max(from, cols - R);
      }
      const auto edgeValleys = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
          float best = 0.0f;
          for (const auto& d : kDirs) best = std::max(best, valleyAt(x, y, d[0], d[1]));
          vr[x] = best;
        }
      };
      edgeValleys(0, from);
      if (to > from) {
        tone::ValleyRows around;
        for (int d = -R; d <= R; ++d) {
          around.grey[tone::kMaxValleyReach + d] = grey.ptr<uchar>(y + d);
          around.cover[tone::kMaxValleyReach + d] = cov.ptr<float>(y + d);
        }
        tone::interiorValleys(around, R, from, to, vr);
      }
      edgeValleys(to, cols);
      const uchar* gr = grey.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) greyRow[static_cast<size_t>(x)] = static_cast<float>(gr[x]);
      tone::inkTests(cov.ptr<float>(y), greyRow.data(), m.ptr<float>(y), q.ptr<float>(y), vr, sauvola.ptr<uchar>(y),
                     strong.ptr<uchar>(y), cols, limits);
    }
  });

  // The three labellings below follow one another, so they share one
  // whole-page buffer, the plane of the local means, which nothing reads
  // any more, instead of mapping fresh memory for each.
  cv::Mat labels(m.size(), CV_32S, m.data, m.step[0]);
  // Cores: Sauvola components dark and large enough to be real glyphs.
  cv::Mat& sl = labels;
  cv::Mat ss, sc;
  const int sn = folica::banded::connectedComponentsWithStats(sauvola, sl, ss, sc, 8);
  // The passes over labels below run in bands of rows, each with its own
  // tallies, summed afterwards: minima, counts and the sums of `Evidence`
  // (whole and half grey levels) come out the same in any order.
  std::vector<float> minG(static_cast<size_t>(sn), 255.0f);
  std::vector<double> sDark(static_cast<size_t>(sn), 0.0);
  {
    std::mutex merge;
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      std::vector<float> own(static_cast<size_t>(sn), 255.0f);
      std::vector<double> ownDark(static_cast<size_t>(sn), 0.0);
      for (int y = y0; y < y1; ++y) {
        const int* lr = sl.ptr<int>(y);
        const uchar* gr = grey.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
          if (lr[x] > 0) {
            own[static_cast<size_t>(lr[x])] = std::min(own[static_cast<size_t>(lr[x])], static_cast<float>(gr[x]));
            ownDark[static_cast<size_t>(lr[x])] += 245.0f - static_cast<float>(gr[x]);
          }
        }
      }
      const std::lock_guard<std::mutex> lock(merge);
      for (size_t i = 0; i < own.size(); ++i) {
        minG[i] = std::min(minG[i], own[i]);
        sDark[i] += ownDark[i];
      }
    });
  }
  // A piece of a pale rule lies straight along a row or a column; a piece
  // of a pencilled underline is thicker, but still a thin bar along a row.
  const int ruleThin = std::max(4, static_cast<int>(std::lround(2.0f * w)));
  auto ruleShape = [ruleThin](int wide, int high) {
    return (wide >= 4 * high && high <= ruleThin) || (high >= 4 * wide && wide <= ruleThin);
  };
  auto lineShape = [&](int wide, int high) {
    return ruleShape(wide, high) || (2 * wide >= 5 * high && high <= 0.35f * T && wide >= 0.5f * T);
  };
  std::vector<uchar> isCore(static_cast<size_t>(sn), 0);
  int cores = 0;
  for (int i = 1; i < sn; ++i) {
    if (i % 256 == 0) processingCheckpoint();
    const float maxDim = static_cast<float>(std::max(ss.at<int>(i, cv::CC_STAT_WIDTH), ss.at<int>(i, cv::CC_STAT_HEIGHT)));
    const float area = static_cast<float>(ss.at<int>(i, cv::CC_STAT_AREA));
    if (minG[static_cast<size_t>(i)] <= kCoreBar && maxDim >= std::max(0.25f * T, 5.0f) &&
        area >= std::max(2.0f * w * w, 5.0f)) {
      isCore[static_cast<size_t>(i)] = 1;
      ++cores;
    }
  }
  // The cores are looked up by cells of 2.5 text heights.
  const float cell = 2.5f * std::max(T, 1.0f);
  const int gx = std::max(1, static_cast<int>(std::ceil(cols / cell)));
  const int gy = std::max(1, static_cast<int>(std::ceil(rows / cell)));
  auto cellOf = [&](double x, double y) {
    return cv::Point(std::clamp(static_cast<int>(x / cell), 0, gx - 1),
                     std::clamp(static_cast<int>(y / cell), 0, gy - 1));
  };
  {
    // On a dim page a speck of dust can reach the core bar, and the grain
    // within reach of it stays with it. A core far smaller than a glyph with
    // no other core beside it along a row is such a speck: a full stop, a
    // comma or an accent lies beside its word's glyphs.
    std::vector<float> paperLevels;
    for (int y = 0; y < rows; y += 8) {
      const uchar* br = a.background.ptr<uchar>(y);
      const float* cr = cov.ptr<float>(y);
      for (int x = 0; x < cols; x += 8)
        if (cr[x] >= 0.9f) paperLevels.push_back(std::min(kPaperLevel, kPaperGainLimit * static_cast<float>(br[x])));
    }
    if (!paperLevels.empty() && detail::quantile(paperLevels, 0.5) < kDimPaper && T > 0.0f) {
      std::vector<std::vector<int>> grid(static_cast<size_t>(gx) * gy);
      for (int i = 1; i < sn; ++i) {
        if (!isCore[static_cast<size_t>(i)]) continue;
        const cv::Point c = cellOf(sc.at<double>(i, 0), sc.at<double>(i, 1));
        grid[static_cast<size_t>(c.y) * gx + c.x].push_back(i);
      }
      const float small = 4.0f * std::max(2.0f * w * w, 5.0f);
      std::vector<int> specks;
      for (int i = 1; i < sn; ++i) {
        if (!isCore[static_cast<size_t>(i)] || ss.at<int>(i, cv::CC_STAT_AREA) >= small) continue;
        const double x = sc.at<double>(i, 0), y = sc.at<double>(i, 1);
        const cv::Point c = cellOf(x, y);
        const int cx = c.x, cy = c.y;
        bool beside = false;
        for (int yy = std::max(0, cy - 1); yy <= std::min(gy - 1, cy + 1) && !beside; ++yy)
          for (int xx = std::max(0, cx - 1); xx <= std::min(gx - 1, cx + 1) && !beside; ++xx)
            for (const int j : grid[static_cast<size_t>(yy) * gx + xx]) {
              if (j == i) continue;
              if (std::abs(sc.at<double>(j, 0) - x) <= 2.5 * T && std::abs(sc.at<double>(j, 1) - y) <= 1.0 * T) {
                beside = true;
                break;
              }
            }
        if (!beside) specks.push_back(i);
      }
      for (const int i : specks) isCore[static_cast<size_t>(i)] = 0, --cores;
    }
  }
  // How dark the print around each place typically is: the median darkness
  // of the glyph-sized cores within a cell of 2.5 text heights and its eight
  // neighbours, 0 where fewer than four lie there. Small print comes out
  // paler than the page's headings, so paler than what lies beside it is
  // what tells show-through from it.
  cv::Mat localPrint(gy, gx, CV_32FC1, cv::Scalar(0.0f));
  cv::Mat localPeak(gy, gx, CV_32FC1, cv::Scalar(0.0f));
  {
    std::vector<std::vector<float>> byCell(static_cast<size_t>(gx) * gy);
    std::vector<std::vector<float>> peakByCell(static_cast<size_t>(gx) * gy);
    for (int i = 1; i < sn; ++i) {
      const float area = static_cast<float>(ss.at<int>(i, cv::CC_STAT_AREA));
      if (!isCore[static_cast<size_t>(i)] || area < std::max(8.0f * w * w, 20.0f)) continue;
      const cv::Point c = cellOf(sc.at<double>(i, 0), sc.at<double>(i, 1));
      byCell[static_cast<size_t>(c.y) * gx + c.x].push_back(static_cast<float>(sDark[static_cast<size_t>(i)] / area));
      peakByCell[static_cast<size_t>(c.y) * gx + c.x].push_back(245.0f - minG[static_cast<size_t>(i)]);
    }
    std::vector<float> near, nearPeak;
    for (int y = 0; y < gy; ++y)
      for (int x = 0; x < gx; ++x) {
        near.clear();
        nearPeak.clear();
        for (int yy = std::max(0, y - 1); yy <= std::min(gy - 1, y + 1); ++yy)
          for (int xx = std::max(0, x - 1); xx <= std::min(gx - 1, x + 1); ++xx) {
            const auto& v = byCell[static_cast<size_t>(yy) * gx + xx];
            near.insert(near.end(), v.begin(), v.end());
            const auto& pv = peakByCell[static_cast<size_t>(yy) * gx + xx];
            nearPeak.insert(nearPeak.end(), pv.begin(), pv.end());
          }
        if (near.size() >= 4) {
          localPrint.at<float>(y, x) = detail::quantile(near, 0.5);
          localPeak.at<float>(y, x) = detail::quantile(nearPeak, 0.5);
        }
      }
  }
  auto printNear = [&](double x, double y) {
    const cv::Point c = cellOf(x, y);
    return localPrint.at<float>(c.y, c.x);
  };
  auto peakNear = [&](double x, double y) {
    const cv::Point c = cellOf(x, y);
    return localPeak.at<float>(c.y, c.x);
  };
  if (s2 > 0.0f && T > 0.0f) {
    // The show-through of an old page's back can reach the core bar where
    // its ink soaked through, and the rest of it, within reach of that core,
    // then stays as print. A core far paler than the glyphs around it and no
    // longer than a glyph and a half is such a soaked spot.
    for (int i = 1; i < sn; ++i) {
      if (!isCore[static_cast<size_t>(i)]) continue;
      const int wide = ss.at<int>(i, cv::CC_STAT_WIDTH), high = ss.at<int>(i, cv::CC_STAT_HEIGHT);
      const float area = static_cast<float>(ss.at<int>(i, cv::CC_STAT_AREA));
      const float around = printNear(sc.at<double>(i, 0), sc.at<double>(i, 1));
      if (around > 0.0f && sDark[static_cast<size_t>(i)] / area < kSoakShare * around &&
          std::max(wide, high) < 1.5f * T && !lineShape(wide, high))
        isCore[static_cast<size_t>(i)] = 0, --cores;
    }
  }
  // The zone within reach of a core is marked 128; a core's own pixels and
  // those a hair's breadth from them 255, as a glyph's stroke broken off by
  // blur lies there.
  cv::Mat coreZone = folica::banded::zeros(request.image.size(), CV_8UC1);
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int* lr = sl.ptr<int>(y);
      uchar* zr = coreZone.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (lr[x] > 0 && isCore[static_cast<size_t>(lr[x])]) zr[x] = 255;
      }
    }
  });
  cv::Mat atCore;
  const int hair = 2 * std::max(2, static_cast<int>(std::lround(0.15f * T))) + 1;
  folica::banded::dilate(coreZone, atCore, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(hair, hair)));
  folica::banded::dilate(coreZone, coreZone,
                         cv::getStructuringElement(cv::MORPH_RECT, cv::Size(std::max(3, oddRound(2.4 * T)),
                                                                            std::max(3, oddRound(0.7 * T)))));
  folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uchar* ar = atCore.ptr<uchar>(y);
      uchar* zr = coreZone.ptr<uchar>(y);
      for (int x = 0; x < cols; ++x) {
        if (zr[x] != 0 && ar[x] == 0) zr[x] = 128;
      }
    }
  });
  atCore.release();
  cv::Mat inkZone;
  folica::banded::dilate(sauvola, inkZone, cv::Mat::ones(3, 3, CV_8U));
  cv::Mat C = folica::banded::copy(sauvola);

  struct Evidence {
    int inCore = 0;
    int atCore = 0;
    float peak = 0.0f;
    double darkSum = 0.0;
    double valleySum = 0.0;
    double paperSum = 0.0;
  };
  auto gather = [&](const cv::Mat& lab, int count) {
    std::vector<Evidence> ev(static_cast<size_t>(count));
    std::mutex merge;
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      const ScopedControl scope(control);
      std::vector<Evidence> own(static_cast<size_t>(count));
      for (int y = y0; y < y1; ++y) {
        if (y % 32 == 0) processingCheckpoint();
        const int* lr = lab.ptr<int>(y);
        const uchar* zr = coreZone.ptr<uchar>(y);
        const uchar* gr = grey.ptr<uchar>(y);
        const uchar* br = a.background.ptr<uchar>(y);
        const float* vr = v.ptr<float>(y);
        for (int x = 0; x < cols; ++x) {
          if (lr[x] == 0) continue;
          Evidence& e = own[static_cast<size_t>(lr[x])];
          if (zr[x] != 0) ++e.inCore;
          if (zr[x] == 255) ++e.atCore;
          e.darkSum += 245.0f - static_cast<float>(gr[x]);
          e.peak = std::max(e.peak, 245.0f - static_cast<float>(gr[x]));
          e.valleySum += vr[x];
          e.paperSum += std::min(kPaperLevel, kPaperGainLimit * static_cast<float>(br[x]));
        }
      }
      const std::lock_guard<std::mutex> lock(merge);
      for (size_t i = 0; i < own.size(); ++i) {
        ev[i].inCore += own[i].inCore;
        ev[i].atCore += own[i].atCore;
        ev[i].peak = std::max(ev[i].peak, own[i].peak);
        ev[i].darkSum += own[i].darkSum;
        ev[i].valleySum += own[i].valleySum;
        ev[i].paperSum += own[i].paperSum;
      }
    });
    return ev;
  };

  cv::Mat& tl = labels;
  cv::Mat ts, tc;
  const int tn = folica::banded::connectedComponentsWithStats(strong, tl, ts, tc, 8);
  const std::vector<Evidence> strongEv = gather(tl, tn);
  if (s0 > 0.0f) {
    std::vector<uchar> qualifies(static_cast<size_t>(tn), 0);
    for (int i = 1; i < tn; ++i) {
      if (i % 256 == 0) processingCheckpoint();
      const Evidence& e = strongEv[static_cast<size_t>(i)];
      const float area = static_cast<float>(ts.at<int>(i, cv::CC_STAT_AREA));
      const float maxDim = static_cast<float>(std::max(ts.at<int>(i, cv::CC_STAT_WIDTH), ts.at<int>(i, cv::CC_STAT_HEIGHT)));
      const bool thin = maxDim >= 0.75f * T && area <= 6.0f * w * maxDim;
      const bool cored = e.inCore >= 1 &&
                         ((area >= 4.0f && maxDim >= std::max(0.25f * T, 4.0f)) ||
                          (s0 >= 0.8f && area <= std::max(9.0f * w * w, 9.0f) &&
                           e.valleySum >= 0.8 * e.darkSum));
      qualifies[static_cast<size_t>(i)] = thin || cored;
    }
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        const int* lr = tl.ptr<int>(y);
        const uchar* ir = inkZone.ptr<uchar>(y);
        uchar* cr = C.ptr<uchar>(y);
        for (int x = 0; x < cols; ++x) {
          const int l = lr[x];
          if (l == 0 || !qualifies[static_cast<size_t>(l)]) continue;
          if (ir[x] != 0 || strongEv[static_cast<size_t>(l)].inCore == 0 || s0 >= 0.4f) cr[x] = 255;
        }
      }
    });
  }
  const cv::Mat candidate = folica::banded::copy(C);
  result.metrics.candidatePixels = cv::countNonZero(candidate);
  processingCheckpoint();

  cv::Mat& cl = labels;
  cv::Mat cs, cc;
  const int cn = folica::banded::connectedComponentsWithStats(C, cl, cs, cc, 8);
  const std::vector<Evidence> cEv = gather(cl, cn);
  if (cores >= 6) {
    std::vector<uchar> remove(static_cast<size_t>(cn), 0);
    bool any = false;
    // How dark the page's print typically is: the marks within reach of a
    // core.
    std::vector<float> printDark;
    for (int i = 1; i < cn; ++i) {
      const Evidence& e = cEv[static_cast<size_t>(i)];
      const float area = static_cast<float>(cs.at<int>(i, cv::CC_STAT_AREA));
      if (e.inCore > 0 && area >= std::max(8.0f * w * w, 20.0f)) printDark.push_back(static_cast<float>(e.darkSum / area));
    }
    const float printTypical = printDark.size() >= 20 ? detail::quantile(printDark, 0.5) : 0.0f;
    for (int i = 1; i < cn; ++i) {
      if (i % 256 == 0) processingCheckpoint();
      const Evidence& e = cEv[static_cast<size_t>(i)];
      const float area = static_cast<float>(cs.at<int>(i, cv::CC_STAT_AREA));
      const float maxDim = static_cast<float>(std::max(cs.at<int>(i, cv::CC_STAT_WIDTH), cs.at<int>(i, cv::CC_STAT_HEIGHT)));
      const int wide = cs.at<int>(i, cv::CC_STAT_WIDTH), high = cs.at<int>(i, cv::CC_STAT_HEIGHT);
      if (e.inCore != 0) {
        // Show-through beside a row lies within reach of its glyphs' cores
        // without a core of its own; far paler than the print around it, it
        // joined the row as a smudge between or after its words. A glyph's
        // own thin strokes, pale as they may be, reach as dark at their
        // darkest as the glyphs beside them nearly.
        const double x = cc.at<double>(i, 0), y = cc.at<double>(i, 1);
        const float around = printNear(x, y);
        if (s2 > 0.0f && e.atCore == 0 && around > 0.0f && !lineShape(wide, high) && maxDim < 1.5f * T &&
            e.darkSum / area < kSoakShare * around && e.peak < kPeakShare * peakNear(x, y)) {
          remove[static_cast<size_t>(i)] = 1;
          any = true;
        }
        continue;
      }
      const bool speckle = s1 > 0.0f &&
                           area < std::max((3.0f * s1 + 1.0f) * w * w, 0.012f * s1 * T * T) &&
                           maxDim < std::max(0.16f * T, 3.0f);
      const bool showThrough = s2 > 0.0f &&
                               e.darkSum / area < (1.0f - 0.6f * s0) * 32.0f * s2 + 20.0f &&
                               e.valleySum / area < 18.0f * s2 + 4.0f &&
                               e.valleySum < 0.75 * e.darkSum;
      // A page photographed in dim light keeps its paper under 245 after the
      // paper gain's limit, and the grain and the show-through of its blank
      // parts reach as far under 245 as faint print would: over the blank
      // half of a paperback page they came out as a field of short black
      // strokes. Far paler than the page's own print, away from any core and
      // shorter than a glyph and a half, they are not its print; a piece of a
      // pale rule lies straight along a row or a column and stays.
      const bool dimGrain = printTypical > 0.0f && !ruleShape(wide, high) && e.paperSum / area < kDimPaper &&
                            e.darkSum / area < kGrainShare * printTypical && maxDim < 1.5f * T;
      if (speckle || showThrough || dimGrain) {
        remove[static_cast<size_t>(i)] = 1;
        any = true;
      }
    }
    if (any) {
      folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          const int* lr = cl.ptr<int>(y);
          uchar* cr = C.ptr<uchar>(y);
          for (int x = 0; x < cols; ++x) {
            if (lr[x] > 0 && remove[static_cast<size_t>(lr[x])]) cr[x] = 0;
          }
        }
      });
    }
  }
  result.metrics.rejectedPixels = folica::banded::countSetOnlyInFirst(candidate, C);
  processingCheckpoint();
  cv::Mat repaired = folica::banded::copy(C);

  if (config.repairStrokes) {
    const int L = std::clamp(roundEven(0.8 * w), 1, 3);
    const float darkBar = 14.0f - 8.0f * s0;
    auto isC = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < cols && y < rows && C.at<uchar>(y, x) != 0;
    };
    // Bands of rows side by side: a repair reads only `C` and the page, and
    // marks up to L rows above or below its own; marks outside its band are
    // kept and set after all bands end.
    std::vector<cv::Point> spilled;
    std::mutex merge;
    folica::banded::forEachRowBand(rows, [&](int y0, int y1) {
      const ScopedControl scope(control);
      std::vector<cv::Point> own;
      for (int y = y0; y < y1; ++y) {
        if (y % 32 == 0) processingCheckpoint();
        const uchar* here = C.ptr<uchar>(y);
        const uchar* above = y > 0 ? C.ptr<uchar>(y - 1) : nullptr;
        const uchar* below = y + 1 < rows ? C.ptr<uchar>(y + 1) : nullptr;
        const uchar* zone = coreZone.ptr<uchar>(y);
        const float* cover = cov.ptr<float>(y);
        for (int x = 0; x < cols; ++x) {
          if (here[x] != 0 || zone[x] == 0 || cover[x] < 0.5f) continue;
          // A repair starts right after ink along its direction: the pixel
          // to the left, above, above left or below left is in C.
          const bool behind = (above != nullptr && above[x] != 0) ||
                              (x > 0 && (here[x - 1] != 0 || (above != nullptr && above[x - 1] != 0) ||
                                         (below != nullptr && below[x - 1] != 0)));
          if (!behind) continue;
          for (const auto& d : kDirs) {
            const int dx = d[0];
            const int dy = d[1];
            if (!isC(x - dx, y - dy)) continue;
            for (int kk = 1; kk <= L; ++kk) {
              if (!isC(x + kk * dx, y + kk * dy)) continue;
              bool ok = true;
              for (int i = 0; i < kk && ok; ++i) {
                const int qx = x + i * dx;
                const int qy = y + i * dy;
                if (!inPage(qx, qy)) {
                  ok = false;
                  break;
                }
                const float D = 245.0f - greyAt(qx, qy);
                ok = D >= darkBar && valleyAt(qx, qy, -dy, dx) >= std::max(0.4f * D, 4.0f);
              }
              if (ok) {
                for (int i = 0; i < kk; ++i) {
                  const int ry = y + i * dy;
                  if (ry >= y0 && ry < y1)
                    repaired.at<uchar>(ry, x + i * dx) = 255;
                  else
                    own.emplace_back(x + i * dx, ry);
                }
              }
            }
          }
        }
      }
      const std::lock_guard<std::mutex> lock(merge);
      spilled.insert(spilled.end(), own.begin(), own.end());
    });
    for (const cv::Point& p : spilled) repaired.at<uchar>(p) = 255;
  }
  processingCheckpoint();
  result.metrics.repairedPixels = folica::banded::countSetOnlyInFirst(repaired, C);
  sauvola.release();
  strong.release();
  inkZone.release();
  coreZone.release();
  v.release();
  q.release();
  invertedFields(a, T, repaired, labels);
  result.binary = folica::banded::inverted(repaired);
  result.metrics.elapsedMs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                     std::chrono::steady_clock::now() - start)
                                                     .count()) /
                             1e6;
  return result;
}

// A page photographed in dim light can hold print a reader sees that the
// thresholds above leave white. Such a page gets the document look's raised
// print, or comes back as its clean grey where even that would be blank or
// speckled; a page whose black and white kept its print is left untouched.
void keepFaintPrint(const BookEffectRequest& request, BookEffectResult& result) {
  processingCheckpoint();
  cv::Mat grey;
  cv::cvtColor(request.image, grey, cv::COLOR_BGR2GRAY);
  // The coverage comes as grey levels or as shares of 1; the page tones read levels.
  cv::Mat page;
  if (request.coverage.empty()) {
    page = cv::Mat(grey.size(), CV_8UC1, cv::Scalar(255));
  } else if (request.coverage.type() == CV_32FC1) {
    request.coverage.convertTo(page, CV_8U, 255.0);
  } else {
    page = request.coverage;
  }
  const cv::Mat normalised = folica::document_tone::normalizePaper(grey, page);
  folica::document_tone::PrintBinary binary =
      folica::document_tone::legibleBinaryOf(normalised, page, std::move(result.image));
  result.image = std::move(binary.image);
  result.faintPrintGain = binary.gain;
  result.deliveredGrey = binary.grey;
  processingCheckpoint();
}

detail::StampDetection stampsFor(const BookEffectRequest& request) {
  if (!request.stamps.support.empty()) return request.stamps;
  return detail::detectBookStamps(request.image, request.coverage, request.sealModelPath);
}

// Print on tinted paper (under a warm lamp, on an aged leaf) stands out
// least in the grey a display shows: red-brown print on orange paper is
// nearly as light as its paper in red and in luminance, and dark in blue.
// Black and white keeps no colour, so it reads such a page with the channel
// in which its print lies furthest below its paper. A page whose paper is
// about neutral, or whose print stands out about as well in luminance, is
// read as it is.
cv::Mat printContrastPage(const cv::Mat& image, const cv::Mat& coverage) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  const bool weighed = !coverage.empty() && coverage.size() == image.size();
  std::vector<uchar> levels[4];
  for (int y = 0; y < image.rows; y += 3) {
    const cv::Vec3b* row = image.ptr<cv::Vec3b>(y);
    const uchar* g = grey.ptr<uchar>(y);
    for (int x = 0; x < image.cols; x += 3) {
      if (weighed && (coverage.type() == CV_32FC1 ? coverage.at<float>(y, x) < 0.5f : coverage.at<uchar>(y, x) < 128))
        continue;
      for (int c = 0; c < 3; ++c) levels[c].push_back(row[x][c]);
      levels[3].push_back(g[x]);
    }
  }
  if (levels[3].size() < 1000) return image;
  double contrast[4], paper[4];
  for (int c = 0; c < 4; ++c) {
    std::vector<uchar>& v = levels[c];
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() * 9 / 10), v.end());
    paper[c] = v[v.size() * 9 / 10];
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() * 3 / 100), v.end());
    contrast[c] = (paper[c] - v[v.size() * 3 / 100]) / std::max(1.0, paper[c]);
  }
  if (std::min({paper[0], paper[1], paper[2]}) >= 0.85 * std::max({paper[0], paper[1], paper[2]})) return image;
  const int best = static_cast<int>(std::max_element(contrast, contrast + 3) - contrast);
  if (contrast[best] < 1.25 * contrast[3]) return image;
  // Half and half with the luminance: the channel alone carries its own
  // noise (blue, under a warm lamp, is the dimmest and the noisiest).
  cv::Mat channel, blend;
  cv::extractChannel(image, channel, best);
  cv::addWeighted(grey, 0.5, channel, 0.5, 0.0, blend);
  cv::Mat read;
  cv::merge(std::vector<cv::Mat>{blend, blend, blend}, read);
  return read;
}

void render(const BookEffectRequest& request, BookEffectResult& result) {
  const cv::Mat& image = request.image;
  if (image.empty()) return;
  const int preset = request.preset;
  if (preset == 5 || preset == 6) {
    if (image.type() != CV_8UC1 || image.cols > 16383 || image.rows > 16383 ||
        static_cast<int64_t>(image.cols) * image.rows > 12000000) {
      throw std::invalid_argument("Compatible native binary requires bounded clean GRAY8 input");
    }
    if (!request.coverage.empty() || !request.paperRepair.empty()) {
      throw std::invalid_argument("Compatible native binary uses the already-cleaned native tone");
    }
    processingCheckpoint();
    cv::Mat tone;
    if (preset == 6) {
      tone = image.clone();
    } else {
      cv::resize(image, tone, cv::Size(image.cols * 2, image.rows * 2), 0, 0, cv::INTER_CUBIC);
    }
    result.image = folica::document_tone::standardBinary(tone);
    processingCheckpoint();
    result.algorithm = preset == 6 ? "accepted-standard-binary-v1" : "accepted-solid-binary600-v1";
    return;
  }
  if (image.type() != CV_8UC3) throw std::invalid_argument("Book effect requires BGR8 input");
  if (!request.coverage.empty() && request.coverage.size() != image.size()) {
    throw std::invalid_argument("Book effect coverage dimensions do not match page");
  }
  switch (preset) {
    case 0:
    case 1: {
      const ScanTone tone = preset == 0 ? ScanTone::Color : ScanTone::Gray;
      const ScanToneResult r =
          request.paperRepair.empty()
              ? BookPageEnhancer::render(image, request.coverage, tone)
              : BookPageEnhancer::renderRepaired(image, request.coverage, tone, request.paperRepair);
      result.image = r.image;
      result.inkFloor = r.inkFloor;
      result.textHeight = r.textHeight;
      result.algorithm = "book-scan-tone-v1";
      return;
    }
    case 2:
    case 3:
    case 4:
    case 7: {
      BinarizationConfig config;
      config.faintInkRetention = static_cast<float>(request.faintInkRetention);
      config.speckleRemoval = static_cast<float>(request.speckleRemoval);
      config.bleedthroughSuppression = static_cast<float>(request.bleedthroughSuppression);
      config.repairStrokes = request.repairStrokes;
      config.diagnosticLayers = false;
      if (preset == 4 || preset == 7) {
        config.speckleRemoval = static_cast<float>(std::min(1.0, request.speckleRemoval * 1.1));
        config.bleedthroughSuppression =
            static_cast<float>(std::min(1.0, request.bleedthroughSuppression * 1.25));
      }
      result.binarization = config;
      BinarizationResult b;
      BookEffectRequest read = request;
      if (preset == 2) {
        read.image = printContrastPage(image, request.coverage);
        b = scanBinary(read, config);
      } else {
        cv::Mat grey;
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
        b = BookBinarizer::process(grey, request.coverage, config);
      }
      result.image = b.binary;
      if (preset == 2) keepFaintPrint(read, result);
      // The coverage says the page was captured: its border runs along the
      // paper's edge, where what lay beyond binarises into strokes.
      if (!request.coverage.empty() && !result.deliveredGrey)
        result.borderStrokePixels = clearBorderStrokes(result.image);
      result.method = b.method;
      result.algorithm = b.method;
      result.metrics = b.metrics;
      result.textHeight = b.metrics.textHeight;
      result.binarized = true;
      if (preset == 4 || preset == 7) result.algorithm = "book-bleach-ink-v1";
      if (preset == 7) {
        const detail::StampDetection stamps = stampsFor(request);
        result.image = detail::preserveColoredStampInk(image, result.image, request.coverage, stamps.support);
        result.stampRegions = stamps.regions;
        result.stampElapsedMs = stamps.elapsedMs;
        result.algorithm = "book-bleach-seal-detection-v3";
      }
      return;
    }
    case 8: {
      const detail::StampDetection stamps = stampsFor(request);
      const cv::Mat white(image.size(), CV_8UC1, cv::Scalar(255));
      result.image = detail::preserveColoredStampInk(image, white, request.coverage, stamps.support);
      result.stampRegions = stamps.regions;
      result.stampElapsedMs = stamps.elapsedMs;
      result.algorithm = "book-stamp-ink-layer-v1";
      return;
    }
    default:
      throw std::invalid_argument("Unknown book effect preset");
  }
}

}  // namespace

}  // namespace varnel::bookscan

extern "C" FOLICA_API int zv_bookscan_render_effect(const varnel::bookscan::BookEffectRequest* request,
                                                    varnel::bookscan::BookEffectResult* result) {
  using namespace varnel::bookscan;
  if (request == nullptr || result == nullptr) return -1;
  try {
    *result = BookEffectResult{};
    render(*request, *result);
    return 0;
  } catch (const std::exception& e) {
    try {
      *result = BookEffectResult{};
      result->error = e.what();
    } catch (...) {
    }
    return -1;
  } catch (...) {
    // Nothing may cross the flat boundary.
    try {
      *result = BookEffectResult{};
      result->error = "Book effect failed";
    } catch (...) {
    }
    return -1;
  }
}
