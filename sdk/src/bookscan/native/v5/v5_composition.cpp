/*
 * Inverts a horizontal and a vertical displacement field read from a JSON document and samples a
 * map of source coordinates at the resulting positions. Columns are solved first, because the
 * horizontal field depends on x alone; each solved column then reduces the vertical field to 17
 * coefficients. With those, rows are solved per pixel in parallel bands and the source map is
 * interpolated. The file variants wrap the same computation around headerless float maps, and an
 * inversion that does not converge throws instead of returning a map.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bookscan/native/process_documents.h"
#include "bookscan/native/v5/v5_fields.h"

namespace {

// An unreadable file yields an empty string without an error, so callers have to validate the
// content; for the source map the byte count check does this.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// At least 2 in each direction, because the interpolation reads a neighbouring column and row.
// 6000 x 4000 is exactly the largest permitted area.
void checkDimensions(int W, int H) {
  if (W < 2 || W > 32766 || H < 2 || H > 32766 || static_cast<long long>(W) * H > 24000000LL)
    throw std::runtime_error("Invalid V5 chart dimensions");
}

}  // namespace

// An empty x or y coefficient list means no displacement along that axis, and its solve is
// skipped.
cv::Mat composeFields(const cv::FileStorage& doc, const cv::Mat& source) {
  const int W = static_cast<int>(doc["width"]);
  const int H = static_cast<int>(doc["height"]);
  const std::vector<double> cx = readNumbers(doc["x"]);
  const std::vector<double> cy = readNumbers(doc["y"]);
  const std::vector<double> xk = readNumbers(doc["x_knots"]);
  const std::vector<double> yk = readNumbers(doc["y_knots"]);
  const std::vector<double> gk = readNumbers(doc["gain_knots"]);
  const std::vector<double> gv = readNumbers(doc["gain_values"]);
  checkDimensions(W, H);
  // A cubic spline has four more knots than coefficients: 13 for 9 across the width, 21 for 17
  // down the height.
  if (!v5::validV5Knots(xk, 13, W - 1, 9) || !v5::validV5Knots(yk, 21, H - 1, 17))
    throw std::runtime_error("Invalid V5 spline knots");
  // 153 is 9 x 17: the 17 vertical coefficients of each horizontal basis function lie together.
  if (!((cx.empty() || (cx.size() == 9 && v5::allFinite(cx))) && (cy.empty() || (cy.size() == 153 && v5::allFinite(cy)))))
    throw std::runtime_error("Invalid V5 field coefficients");
  // Gains scale only the vertical field, so they are checked only when it exists. Their knots must
  // rise strictly.
  if (!cy.empty()) {
    bool ok = gk.size() >= 2 && gk.size() == gv.size() && v5::allFinite(gk) && v5::allFinite(gv);
    for (std::size_t i = 1; ok && i < gk.size(); ++i) ok = gk[i - 1] < gk[i];
    if (!ok) throw std::runtime_error("Invalid V5 ink gains");
  }
  if (source.rows != H || source.cols != W || source.type() != CV_32FC2 ||
      !cv::checkRange(source, true, nullptr, -DBL_MAX, DBL_MAX))
    throw std::runtime_error("Invalid V5 source coordinates");

  std::vector<double> u(static_cast<std::size_t>(W));
  std::vector<double> R(cy.empty() ? 0 : static_cast<std::size_t>(W) * 17);
  for (int c = 0; c < W; ++c) {
    // Newton's method on x + dx(x) = c, starting at the column itself. With a constant shift of 2
    // and c = 10, the first residual is 2 and x becomes 8, where the residual is 0.
    double x = c;
    if (!cx.empty()) {
      double lastF = std::numeric_limits<double>::infinity();
      for (int step = 0; step < 20; ++step) {
        const v5::Span s = v5::basis(xk, x, true);
        double dx = 0, ddx = 0;
        for (int a = 0; a < 4; ++a) {
          dx += s.values[a] * cx[s.first + a];
          ddx += s.derivatives[a] * cx[s.first + a];
        }
        const double f = x + dx - c;
        lastF = std::abs(f);
        if (lastF < 1e-6) break;
        const double d = 1 + ddx;
        // A derivative of zero or less means the field folds, so a column would have no unique
        // inverse.
        if (!(d > 0)) throw std::runtime_error("V5 horizontal field reverses direction");
        x -= f / d;
      }
      // Slightly looser than the 1e-6 that ends the loop, so a solve that used all 20 steps can
      // still pass. The negated comparison also catches NaN.
      if (!std::isfinite(x) || !(lastF < 1e-5)) throw std::runtime_error("V5 horizontal inverse failed");
    }
    u[c] = x;
    if (!cy.empty()) {
      // Evaluating the horizontal basis once per column leaves 4 terms per pixel for the vertical
      // solve instead of 16.
      const v5::Span s = v5::basis(xk, x);
      for (int j = 0; j < 17; ++j) {
        double v = 0;
        for (int a = 0; a < 4; ++a) v += s.values[a] * cy[(s.first + a) * 17 + j];
        R[static_cast<std::size_t>(c) * 17 + j] = v;
      }
    }
  }

  cv::Mat result(H, W, CV_32FC2);
  std::atomic<unsigned char> failed{0};
  // Rounds up, so 100 rows make 5 bands, the last with 4 rows. Bands write separate rows of result
  // and need no lock.
  const int bands = (H + 23) / 24;
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    std::vector<double> V, delta;
    for (int band = range.start; band < range.end; ++band) {
      const int r0 = 24 * band, r1 = std::min(r0 + 24, H);
      const std::size_t n = static_cast<std::size_t>(r1 - r0) * W;
      V.assign(n, 0.0);
      for (int r = r0; r < r1; ++r)
        for (int c = 0; c < W; ++c) V[static_cast<std::size_t>(r - r0) * W + c] = r;
      if (!cy.empty()) {
        delta.assign(n, 0.0);
        bool bad = false;
        double m = 0;
        // Newton's method again, on V + g(V) * dy(V) = r for all pixels of the band together. The
        // steps are stored in delta and applied after the full pass, so the band stops or
        // continues as a whole.
        for (int p = 0;; ++p) {
          m = 0;
          for (std::size_t k = 0; k < n && !bad; ++k) {
            const int c = static_cast<int>(k % W);
            const int r = r0 + static_cast<int>(k / W);
            const v5::Span s = v5::basis(yk, V[k], true);
            const double* Rc = &R[static_cast<std::size_t>(c) * 17];
            double dy = 0, ddy = 0;
            for (int b = 0; b < 4; ++b) {
              dy += s.values[b] * Rc[s.first + b];
              ddy += s.derivatives[b] * Rc[s.first + b];
            }
            const auto [g, slope] = v5::gainAt(gk, gv, V[k]);
            const double f = V[k] + g * dy - r;
            // Derivative of the left side by the product rule, since both the gain and the
            // displacement vary with V.
            const double d = 1 + g * ddy + slope * dy;
            if (!std::isfinite(f) || !(d > 0)) {
              bad = true;
              break;
            }
            delta[k] = f / d;
            m = std::max(m, std::abs(f));
          }
          // Leaves before delta is applied, so m is the residual of exactly the V that is kept.
          if (bad || m < 5e-4 || p == 30) break;
          for (std::size_t k = 0; k < n; ++k) V[k] -= delta[k];
        }
        if (bad || m >= 0.01) {
          // The flag carries the failure out of the parallel body; the exception follows once the
          // bands have ended, and the incomplete result is dropped.
          failed.exchange(1);
          return;
        }
      }
      for (int r = r0; r < r1; ++r) {
        cv::Vec2f* out = result.ptr<cv::Vec2f>(r);
        for (int c = 0; c < W; ++c) {
          const double uu = u[c], vv = V[static_cast<std::size_t>(r - r0) * W + c];
          // Capping the cell at W - 2 keeps c0 + 1 inside the map. Positions beyond the border
          // extend the edge cell linearly: uu = -0.5 gives fx = -0.5 and weights 1.5 and -0.5.
          const int c0 = std::clamp(static_cast<int>(std::floor(uu)), 0, W - 2);
          const int rr0 = std::clamp(static_cast<int>(std::floor(vv)), 0, H - 2);
          const double fx = uu - c0, fy = vv - rr0;
          const cv::Vec2f* s0 = source.ptr<cv::Vec2f>(rr0);
          const cv::Vec2f* s1 = source.ptr<cv::Vec2f>(rr0 + 1);
          for (int ch = 0; ch < 2; ++ch)
            out[c][ch] = static_cast<float>((1 - fy) * ((1 - fx) * s0[c0][ch] + fx * s0[c0 + 1][ch]) +
                                            fy * ((1 - fx) * s1[c0][ch] + fx * s1[c0 + 1][ch]));
        }
      }
    }
  });
  if (failed.load() != 0 || !cv::checkRange(result, true, nullptr, -DBL_MAX, DBL_MAX))
    throw std::runtime_error("V5 vertical inverse failed");
  return result;
}

cv::Mat composeFields(const std::filesystem::path& document, const cv::Mat& source) {
  return composeFields(openStrictJson(readFile(document)), source);
}

// The map files are raw rows of two floats per pixel in the machine's byte order, with dimensions
// taken from the document.
void composeFields(const std::filesystem::path& document, const std::filesystem::path& sourceMap,
                   const std::filesystem::path& output) {
  const cv::FileStorage doc = openStrictJson(readFile(document));
  const int W = static_cast<int>(doc["width"]);
  const int H = static_cast<int>(doc["height"]);
  // Must come before the size calculation and the allocation, which rely on positive, bounded
  // dimensions.
  checkDimensions(W, H);
  const std::string bytes = readFile(sourceMap);
  const std::size_t expected = static_cast<std::size_t>(W) * H * 8;
  if (bytes.size() != expected) throw std::runtime_error("Invalid V5 source coordinates");
  cv::Mat source(H, W, CV_32FC2);
  std::memcpy(source.data, bytes.data(), expected);
  if (!cv::checkRange(source, true, nullptr, -DBL_MAX, DBL_MAX)) throw std::runtime_error("Invalid V5 source coordinates");
  const cv::Mat result = composeFields(document, source);
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  // The result has the source's size and type and was allocated in one block, so the same byte
  // count covers it.
  file.write(reinterpret_cast<const char*>(result.data), static_cast<std::streamsize>(expected));
  if (!file) throw std::runtime_error("Cannot write composed V5 chart");
}
