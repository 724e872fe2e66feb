#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "bookscan/glyph/glyph_geometry_internal.h"
#include "bookscan/control/processing.h"

namespace varnel::bookscan {

namespace {

constexpr int kBandInk = 20;
constexpr int kMinBand = 16;
constexpr int kMaxBand = 100;
constexpr int kColumnInk = 255;
constexpr int kMinRowSpan = 101;

void findRowsChecked(const cv::Mat& ink, std::vector<Row>& rows) {
  const int R = ink.rows, C = ink.cols;
  const int m = std::max(35, C / 25);
  int start = -1;
  for (int y = 0; y <= R; ++y) {
    int count = 0;
    if (y < R) {
      const uchar* p = ink.ptr<uchar>(y);
      for (int x = m; x < C - m; ++x) count += p[x] != 0;
    }
    if (count > kBandInk) {
      if (start < 0) start = y;
      continue;
    }
    if (start < 0) continue;
    const int s = start;
    start = -1;
    const int height = y - s;
    if (height < kMinBand || height > kMaxBand || !(s > 0.025 * R) || !(y < 0.96 * R)) continue;
    cv::Mat sums;
    cv::reduce(ink.rowRange(s, y), sums, 0, cv::REDUCE_SUM, CV_32S);
    const int* column = sums.ptr<int>(0);
    const int last = C - m - 1;
    int left = m, right = last;
    if (m < last) {
      left = last;
      for (int x = m; x < last; ++x) {
        if (column[x] > kColumnInk) {
          left = x;
          break;
        }
      }
      right = left;
      for (int x = last; x > left; --x) {
        if (column[x] > kColumnInk) {
          right = x;
          break;
        }
      }
    }
    if (right - left < kMinRowSpan) continue;
    rows.push_back(Row{s, y, left, right, {}});
  }
}

}  // namespace

std::vector<Row> findRows(const cv::Mat& ink) {
  std::vector<Row> rows;
  findRowsChecked(ink, rows);
  return rows;
}

std::vector<GeometryRowBounds> findGeometryRows(const cv::Mat& ink) {
  CV_Assert(ink.type() == CV_8UC1);
  std::vector<GeometryRowBounds> bounds;
  for (const Row& row : findRows(ink)) bounds.push_back({row.top, row.bottom, row.left, row.right});
  return bounds;
}

int guidedMeasurementWorkers(unsigned hardwareThreads, const char* setting) {
  const unsigned h = hardwareThreads <= 1 ? 1 : hardwareThreads;
  int workers = h < 8 ? 1 : (h < 16 ? static_cast<int>(h / 4) : 8);
  if (setting) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(setting, &end, 10);
    bool digits = false;
    for (const char* p = setting; p < end; ++p) digits = digits || (*p >= '0' && *p <= '9');
    if (digits && end && *end == '\0' && errno == 0 && value >= 1 && value <= 8)
      workers = static_cast<int>(value);
  }
  return workers;
}

std::vector<GeometryGlyphMeasurement> measureGeometryGlyphs(const cv::Mat& gray,
                                                            const std::vector<GeometryGlyphGuide>& guides,
                                                            const glyph_geometry::Atlas& atlas) {
  std::unordered_map<int, std::vector<int>> byCode;
  for (size_t i = 0; i < atlas.references.size(); ++i)
    byCode[atlas.references[i].code].push_back(static_cast<int>(i));
  std::vector<GeometryGlyphMeasurement> measurements(guides.size());
  const int workers = guidedMeasurementWorkers(static_cast<unsigned>(processingCores()),
                                               std::getenv("VARNEL_BOOKSCAN_GLYPH_WORKERS"));
  const cv::Rect frame(0, 0, gray.cols, gray.rows);
  processingParallelFor(
      static_cast<int>(guides.size()),
      [&](int index) {
        const GeometryGlyphGuide& guide = guides[index];
        if (guide.box.width <= 0 || guide.box.height <= 0 || (guide.box & frame) != guide.box)
          throw std::runtime_error("Invalid guided glyph bounds");
        const auto found = byCode.find(guide.code);
        if (found == byCode.end()) return;
        const cv::Mat crop = gray(guide.box);
        const PreparedGlyph prepared(crop);
        double bestCost = 1.0;
        GeometryGlyphMeasurement& out = measurements[index];
        for (int r : found->second) {
          const glyph_geometry::Reference& reference = atlas.references[r];
          const GlyphRegistration reg = registerGlyph(crop, reference, prepared);
          if (reg.score < 0.9 || reg.error > 0.04) continue;
          const double cost = 0.5 * reg.error + (1.0 - reg.score);
          if (!(cost < bestCost)) continue;
          bestCost = cost;
          out.found = true;
          out.row = guide.row;
          out.code = guide.code;
          out.reference = r;
          out.box = guide.box;
          out.referenceWidth = reference.image.cols;
          out.referenceHeight = reference.image.rows;
          out.referenceCentreX = reference.centreX;
          out.referenceCentreY = reference.centreY;
          std::copy(reg.warp, reg.warp + 6, out.warp);
          out.score = reg.score;
          out.error = reg.error;
        }
      },
      workers);
  return measurements;
}

std::vector<GeometryGlyphMeasurement> measureGeometryGlyphs(const cv::Mat& gray,
                                                            const std::vector<GeometryGlyphGuide>& guides) {
  CV_Assert(gray.type() == CV_8UC1);
  std::vector<int> codes;
  codes.reserve(guides.size());
  for (const GeometryGlyphGuide& guide : guides) codes.push_back(guide.code);
  return measureGeometryGlyphs(gray, guides, glyph_geometry::guidedMeasurementGlyphAtlas(codes));
}

}  // namespace varnel::bookscan
