/*
 * Turns an image into one checked document quadrilateral. detect() takes the whole image and
 * refine() a region around an existing candidate; both reach infer(), which runs the network under
 * the engine's mutex and decodes four heatmaps into corners, while inferWithContext() repeats that
 * on a padded image when one or two corners are missing. Complete corners are then moved onto the
 * visible page border by sourceEdgeRefine() where possible, and must pass validQuad() to be
 * accepted. Results travel in a QuadResult whose reason equals kFourCorners only after a run that
 * found all four corners, so later steps test that string before they use the corners.
 */
#include <algorithm>
#include <chrono>
#include <cmath>

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "common/log.h"
#include "imaging/docaligner.h"

namespace folica::doc_aligner {

namespace {

constexpr const char* kTag = "DocAligner";
// These two sizes repeat the 256 and 128 that Engine::prepare checks as literals, so a model of
// another size needs a change in both places.
constexpr int kInputSide = 256;
constexpr int kHeatmapSide = 128;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One heatmap channel to a corner: the centroid of its unique largest blob.
bool decodeChannel(const cv::Mat& map, int width, int height, cv::Point2f& corner) {
  // The map is enlarged to the image size first, so the centroid comes out directly in image
  // pixels.
  cv::Mat full;
  cv::resize(map, full, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
  cv::Mat mask(full.size(), CV_8U);
  for (int y = 0; y < full.rows; ++y) {
    const float* src = full.ptr<float>(y);
    uchar* dst = mask.ptr<uchar>(y);
    // Values under 0.3 become 0 and the others are scaled and truncated, so 0.5 becomes 127. Otsu
    // then picks the cut from this histogram. A channel that stays below 0.3 gives an empty mask,
    // no contour and so a missing corner.
    for (int x = 0; x < full.cols; ++x) dst[x] = src[x] < 0.3f ? 0 : static_cast<uchar>(src[x] * 255.0f);
  }
  cv::threshold(mask, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  double best = -1;
  int holders = 0;
  cv::Moments bestMoments;
  for (const auto& contour : contours) {
    if (contour.size() < 3) continue;
    const cv::Moments m = cv::moments(contour);
    if (m.m00 > best) {
      best = m.m00;
      bestMoments = m;
      holders = 1;
    } else if (m.m00 == best) {
      ++holders;
    }
  }
  // Zero holders means no usable blob, two or more means a tie for the largest area. Both count as
  // missing, because choosing among equals would depend on contour order.
  if (holders != 1) return false;
  // The small term keeps the division defined when the winning contour has zero area.
  corner = {static_cast<float>(bestMoments.m10 / (bestMoments.m00 + 0.00001)),
            static_cast<float>(bestMoments.m01 / (bestMoments.m00 + 0.00001))};
  return true;
}

// Shoelace sum. With y pointing down, a positive result means the points run clockwise on screen:
// (0,0), (1,0), (1,1), (0,1) gives +1.
double signedArea(const cv::Point2f* p, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const cv::Point2f& prev = p[(i + n - 1) % n];
    sum += static_cast<double>(prev.x) * p[i].y - static_cast<double>(prev.y) * p[i].x;
  }
  return sum / 2;
}

// Requires the turn at each corner to have the same non-zero sign. A crossed quad mixes signs, and
// three corners in line or a repeated corner give a zero turn, so both are refused.
bool isConvex(const cv::Point2f c[4]) {
  int sign = 0;
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f e1 = c[(i + 1) % 4] - c[i];
    const cv::Point2f e2 = c[(i + 2) % 4] - c[(i + 1) % 4];
    const double cross = static_cast<double>(e1.x) * e2.y - static_cast<double>(e1.y) * e2.x;
    const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
    if (s == 0 || (sign != 0 && s != sign)) return false;
    sign = s;
  }
  return true;
}

// Reads the pixel at (x, y) and its right and lower neighbours without a bounds check. The caller
// must keep x in [0, cols - 1) and y in [0, rows - 1), which the usable() test in sourceEdgeRefine
// does.
float bilinear(const cv::Mat& grey, float x, float y) {
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const float fx = x - x0, fy = y - y0;
  const uchar* r0 = grey.ptr<uchar>(y0);
  const uchar* r1 = grey.ptr<uchar>(y0 + 1);
  return (1 - fy) * ((1 - fx) * r0[x0] + fx * r0[x0 + 1]) + fy * ((1 - fx) * r1[x0] + fx * r1[x0 + 1]);
}

}  // namespace

double polygonArea(const cv::Point2f* p, int n) { return std::abs(signedArea(p, n)); }

// Works on copies brought to the same winding, so the caller's corner order is neither restricted
// nor changed.
double convexIntersectionArea(const cv::Point2f* a, int na, const cv::Point2f* b, int nb) {
  std::vector<cv::Point2f> pa(a, a + na), pb(b, b + nb);
  if (signedArea(pa.data(), na) < 0) std::reverse(pa.begin(), pa.end());
  if (signedArea(pb.data(), nb) < 0) std::reverse(pb.begin(), pb.end());
  std::vector<cv::Point2f> out;
  const float area = cv::intersectConvexConvex(pa, pb, out, true);
  return area > 0 ? area : 0.0;
}

// Exceptions do not leave this function: they set runtime_failed and put their text in reason. A
// bad image or a model that is not ready returns with model_inferred false and runtime_failed
// false, so callers can tell the cases apart.
QuadResult infer(const cv::Mat& image) {
  QuadResult r;
  try {
    r.model_path = modelPath();
    if (image.empty() || image.type() != CV_8UC3) {
      r.reason = "expected-nonempty-BGR8-source";
      return r;
    }
    Engine& e = engine();
    // Held until the function returns, decoding included. The mutex is not recursive, so a caller
    // must not already hold it.
    std::lock_guard<std::mutex> lock(e.mutex);
    if (!e.prepare(r.model_path)) {
      r.reason = e.status;
      return r;
    }
    cv::Mat resized;
    cv::resize(image, resized, cv::Size(kInputSide, kInputSide), 0, 0, cv::INTER_LINEAR);
    // Scales bytes to 0..1 and keeps the BGR channel order, giving a 1x3x256x256 float blob. The
    // resize above ignores the aspect ratio, which decodeChannel undoes by stretching each map to
    // the source width and height.
    const cv::Mat blob = cv::dnn::blobFromImage(resized, 1.0 / 255.0, cv::Size(), cv::Scalar(), false, false, CV_32F);

    const auto runStart = Clock::now();
    std::vector<cv::Mat> outputs = e.session->run({{"img", blob}}, {"heatmap"});
    r.inference_ms = msSince(runStart);
    // Set before the output is checked, so a run with a bad heatmap has both model_inferred and
    // runtime_failed true.
    r.model_inferred = true;
    r.model_calls = 1;

    const cv::Mat& heatmap = outputs.at(0);
    // Engine::prepare also accepts a model whose batch or heatmap size is dynamic, so the real
    // shape is known only here. The pointer arithmetic below relies on it.
    if (heatmap.type() != CV_32F || heatmap.dims != 4 || heatmap.size[0] != 1 || heatmap.size[1] != 4 ||
        heatmap.size[2] != kHeatmapSide || heatmap.size[3] != kHeatmapSide)
      throw std::runtime_error("runtime-heatmap-schema-mismatch");

    const auto decodeStart = Clock::now();
    for (int c = 0; c < 4; ++c) {
      cv::Mat map(kHeatmapSide, kHeatmapSide, CV_32F,
                  const_cast<float*>(heatmap.ptr<float>()) + c * kHeatmapSide * kHeatmapSide);
      // The clone gives the clamp below its own memory; without it the writes would go through the
      // const_cast into the session's output.
      map = map.clone();
      float* v = map.ptr<float>();
      float peak = 0;
      for (int i = 0; i < kHeatmapSide * kHeatmapSide; ++i) {
        // Tolerates rounding just outside 0..1, which the clamp removes. Any larger deviation or a
        // NaN ends the whole run, not just this channel.
        if (!std::isfinite(v[i]) || v[i] < -0.000001f || v[i] > 1.000001f) {
          folica_log_emit(FOLICA_LOG_WARNING, kTag, "invalid_heatmap channel=%d index=%d value=%.9g", c, i,
                          static_cast<double>(v[i]));
          throw std::runtime_error("nonfinite-or-nonprobability-heatmap");
        }
        v[i] = std::clamp(v[i], 0.0f, 1.0f);
        peak = std::max(peak, v[i]);
      }
      r.peaks[c] = peak;
      if (!decodeChannel(map, image.cols, image.rows, r.model_corners[c])) {
        // One bit per channel: with channels 1 and 3 missing the mask is 2 + 8 = 10, and the
        // reason text ends in 10.
        r.missing_channels |= 1u << c;
        r.model_corners[c] = {0, 0};
      }
    }
    for (int i = 0; i < 4; ++i) r.corners[i] = r.model_corners[i];
    r.postprocess_ms = msSince(decodeStart);
    r.reason = r.missing_channels == 0 ? std::string(kFourCorners)
                                       : "missing-or-tied-corner-channels-mask-" + std::to_string(r.missing_channels);
  } catch (const std::exception& ex) {
    r.runtime_failed = true;
    r.reason = ex.what();
  }
  return r;
}

cv::Scalar cornerColour(const cv::Mat& image) {
  const int w = image.cols, h = image.rows;
  // A 640x480 image gives squares of side 15, so 900 samples per channel; images under 64 pixels
  // on the short side use one pixel per corner. The image must not be empty.
  const int b = std::max(1, std::min(w, h) / 32);
  cv::Scalar colour;
  for (int ch = 0; ch < 3; ++ch) {
    std::vector<uchar> values;
    for (const cv::Point origin : {cv::Point(0, 0), cv::Point(w - b, 0), cv::Point(0, h - b), cv::Point(w - b, h - b)})
      for (int y = origin.y; y < origin.y + b; ++y)
        for (int x = origin.x; x < origin.x + b; ++x) values.push_back(image.at<cv::Vec3b>(y, x)[ch]);
    std::sort(values.begin(), values.end());
    colour[ch] = values[values.size() / 2];
  }
  return colour;
}

QuadResult inferWithContext(const cv::Mat& image) {
  const QuadResult r0 = infer(image);
  const int missing = __builtin_popcount(r0.missing_channels);
  // Only one or two missing corners earn a second run. With three or four missing, the first
  // result goes back as it is, and refine() may still try another crop.
  if (!r0.model_inferred || r0.missing_channels == 0 || missing > 2) return r0;
  folica_log_emit(FOLICA_LOG_INFO, kTag, "context_attempt=0 model_inferred=1 missing_channels=%u peaks=%.6f,%.6f,%.6f,%.6f",
                  r0.missing_channels, r0.peaks[0], r0.peaks[1], r0.peaks[2], r0.peaks[3]);

  // Pad with the colour of the image's corners so that a page running off
  // the frame gets a visible border.
  const int w = image.cols, h = image.rows;
  const cv::Scalar colour = cornerColour(image);
  // An eighth of the size on each side, at least 4 pixels: 1000x800 is padded by 125 and 100, so
  // the source then fills 80% of the network input in each direction.
  const int padX = std::max(4, static_cast<int>(std::lrint(w * 0.125)));
  const int padY = std::max(4, static_cast<int>(std::lrint(h * 0.125)));
  cv::Mat padded;
  cv::copyMakeBorder(image, padded, padY, padY, padX, padX, cv::BORDER_CONSTANT, colour);

  QuadResult r = infer(padded);
  // The second result replaces the first; only the call count, the times and the fact that a run
  // happened are carried over. Peaks, missing channels and reason describe the padded run.
  r.model_calls += r0.model_calls;
  r.context_retries = 1;
  r.inference_ms += r0.inference_ms;
  r.postprocess_ms += r0.postprocess_ms;
  r.model_inferred = r.model_inferred || r0.model_inferred;
  // Corners come back in padded coordinates and are shifted to the source here. They may then lie
  // outside the image, which validQuad refuses. An incomplete result is not shifted, so its
  // corners must not be used.
  if (r.missing_channels == 0 && r.reason == kFourCorners) {
    for (int i = 0; i < 4; ++i) {
      r.model_corners[i] -= cv::Point2f(static_cast<float>(padX), static_cast<float>(padY));
      r.corners[i] = r.model_corners[i];
    }
  }
  folica_log_emit(FOLICA_LOG_INFO, kTag,
                  "context_attempt=1 model_inferred=%d missing_channels=%u padding=%d,%d source=%dx%d reason=%s",
                  r.model_inferred ? 1 : 0, r.missing_channels, padX, padY, w, h, r.reason.c_str());
  return r;
}

bool validQuad(cv::Point2f corners[4], int width, int height, const folica_rect_detect_config& config,
               std::string& reason) {
  // Corners must lie on pixel centres' range, 0 to size - 1. On failure reason is set and the
  // corners stay untouched; on success they are reordered in place and reason is left alone.
  const float maxX = static_cast<float>(width - 1), maxY = static_cast<float>(height - 1);
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f& p = corners[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.x > maxX || p.y < 0 || p.y > maxY) {
      reason = "nonfinite-or-outside-source-corner";
      return false;
    }
  }
  if (!isConvex(corners)) {
    reason = "nonconvex-or-crossed-channel-quadrilateral";
    return false;
  }
  const int32_t imageArea = width * height;
  // Written as a negated comparison so that a NaN ratio fails too. A ratio of 0.1 on a 1000x800
  // image asks for more than 80000 square pixels.
  if (!(polygonArea(corners, 4) > static_cast<double>(config.min_area_ratio) * imageArea)) {
    reason = "quadrilateral-below-minimum-area";
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f d = corners[(i + 1) % 4] - corners[i];
    if (std::sqrt(d.dot(d)) < 3.0f) {
      reason = "degenerate-quadrilateral-edge";
      return false;
    }
  }
  // Makes the order clockwise on screen, starting at the corner with the smallest x + y. For
  // example (10,10), (10,200), (300,200), (300,10) has a negative area, is reversed, and is
  // rotated to (10,10), (300,10), (300,200), (10,200).
  if (signedArea(corners, 4) < 0) std::reverse(corners, corners + 4);
  int first = 0;
  for (int i = 1; i < 4; ++i)
    if (corners[i].x + corners[i].y < corners[first].x + corners[first].y) first = i;
  std::rotate(corners, corners + first, corners + 4);
  return true;
}

bool sourceEdgeRefine(const cv::Mat& image, cv::Point2f corners[4], const folica_rect_detect_config& config) {
  // Refinement is all or nothing: each false return leaves the caller's corners as they were, and
  // they are written only by the copy at the end.
  if (!config.refine_edges || image.empty()) return false;
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  const int width = grey.cols, height = grey.rows;
  const float m = static_cast<float>(std::min(width, height));
  // Search distance and probe spacing grow with the short side. At 1000 pixels the range is 25 and
  // the step 4, so 101 offsets run from -25 to +25 in half pixels. The 1e-4 below keeps rounding
  // from losing the last offset.
  const float range = std::max(3.0f, 0.025f * m);
  const float step = std::max(1.0f, 0.004f * m);
  cv::Point2f c(0, 0);
  for (int i = 0; i < 4; ++i) c += corners[i];
  c *= 0.25f;
  auto usable = [&](cv::Point2f p) {
    return p.x >= 0 && p.x < static_cast<float>(width - 1) && p.y >= 0 && p.y < static_cast<float>(height - 1);
  };
  const int offsets = static_cast<int>(std::floor(2 * range / 0.5f + 1e-4f)) + 1;

  cv::Vec4f lines[4];
  for (int k = 0; k < 4; ++k) {
    const cv::Point2f a = corners[k];
    const cv::Point2f d = corners[(k + 1) % 4] - a;
    const float len = std::sqrt(d.dot(d));
    if (!std::isfinite(len) || len < 3) return false;
    const cv::Point2f u = d / len;
    const cv::Point2f mid = a + 0.5f * d;
    const cv::Point2f inward(-u.y, u.x);
    // Whatever the winding of the corners, n ends up pointing away from their centre, so positive
    // offsets lie outside the page.
    const cv::Point2f n = inward.dot(c - mid) > 0 ? cv::Point2f(u.y, -u.x) : inward;
    const cv::Point2f delta = step * n;
    std::vector<cv::Point2f> points;
    for (int j = 0; j < 32; ++j) {
      // The 32 samples cover t from 0.1125 to 0.8875, keeping clear of the corners where the
      // neighbouring edge would disturb the brightness differences.
      const float t = (static_cast<float>(j) + 0.5f) * 0.8f / 32.0f + 0.1f;
      const cv::Point2f base = a + t * d;
      float best = 8.0f;
      bool found = false;
      cv::Point2f bestPoint;
      for (int i = 0; i < offsets; ++i) {
        const float o = -range + 0.5f * static_cast<float>(i);
        const cv::Point2f p = base + o * n;
        float g[3];
        bool ok = true;
        const int ks[3] = {1, 2, 4};
        for (int q = 0; q < 3 && ok; ++q) {
          const cv::Point2f pin = p - static_cast<float>(ks[q]) * delta;
          const cv::Point2f pout = p + static_cast<float>(ks[q]) * delta;
          if (!usable(pin) || !usable(pout)) {
            ok = false;
            break;
          }
          // Inside minus outside, so only a page brighter than its surroundings scores.
          g[q] = bilinear(grey, pin.x, pin.y) - bilinear(grey, pout.x, pout.y);
        }
        if (!ok) continue;
        // The weakest of the three distances counts, which rules out thin lines and noise that
        // show at one scale only. Distance from the model's edge costs 0.15 per pixel: differences
        // of 30, 28 and 26 at offset 10 score 26 - 1.5 = 24.5, and more than 8 is needed.
        const float response = std::min({g[0], g[1], g[2]}) - 0.15f * std::abs(o);
        if (response > best) {
          best = response;
          bestPoint = p;
          found = true;
        }
      }
      if (found) points.push_back(bestPoint);
    }
    // At least half of the samples must have found an edge, or the line would rest on too little
    // of the side.
    if (points.size() < 16) return false;
    cv::Vec4f line;
    cv::fitLine(points, line, cv::DIST_HUBER, 0, 0.01, 0.01);
    // The fitted direction may point either way, hence the absolute value. A cosine under 0.98
    // means a tilt of more than about 11 degrees from the model's edge.
    if (std::abs(u.x * line[0] + u.y * line[1]) < 0.98f) return false;
    std::vector<float> distances;
    for (const auto& p : points)
      distances.push_back(std::abs((p.x - line[2]) * line[1] - (p.y - line[3]) * line[0]));
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    // The median distance to the line must stay within one step, so scattered points that do not
    // form a straight border are refused.
    if (distances[distances.size() / 2] > step) return false;
    lines[k] = line;
  }

  cv::Point2f fresh[4];
  for (int i = 0; i < 4; ++i) {
    // Edge k runs from corner k to corner k + 1, so corner i is where edge i - 1 meets edge i. A
    // determinant near zero means the two lines are almost parallel.
    const cv::Vec4f& prev = lines[(i + 3) % 4];
    const cv::Vec4f& next = lines[i];
    const float det = next[1] * prev[0] - next[0] * prev[1];
    if (std::abs(det) < 0.00001f) return false;
    const float qx = next[2] - prev[2], qy = next[3] - prev[3];
    const float t = (qx * next[1] - qy * next[0]) / det;
    fresh[i] = {prev[2] + t * prev[0], prev[3] + t * prev[1]};
    const cv::Point2f moved = fresh[i] - corners[i];
    // Also refuses NaN, because the comparison is negated.
    if (!(std::sqrt(moved.dot(moved)) <= 2 * range)) return false;
  }
  std::string scratch;
  // The reason is discarded, since a failed refinement only means that the model's corners are
  // kept.
  if (!validQuad(fresh, width, height, config, scratch)) return false;
  const double oldArea = polygonArea(corners, 4), newArea = polygonArea(fresh, 4);
  // An area of 100000 may become 85000 to 115000, no more or less.
  if (newArea < 0.85 * oldArea || newArea > 1.15 * oldArea) return false;
  std::copy(fresh, fresh + 4, corners);
  return true;
}

QuadResult detect(const cv::Mat& image, const folica_rect_detect_config& config) {
  QuadResult r = inferWithContext(image);
  if (r.model_inferred && r.reason == kFourCorners) {
    // The validity check follows even when refinement returned false, because the corners are then
    // still unchecked model output. It may reorder corners, so their indices need not match those
    // in model_corners, which keep channel order.
    r.edge_refined = sourceEdgeRefine(image, r.corners, config);
    r.model_accepted = validQuad(r.corners, image.cols, image.rows, config, r.reason);
    if (r.model_accepted) r.reason = "accepted-complete-single-document-quad";
  }
  return r;
}

namespace {

QuadResult regionAttempt(const cv::Mat& image, const cv::Point2f* p, const cv::Rect& box, double padFraction,
                         bool contextRetry, float gain, const folica_rect_detect_config& config) {
  int px = static_cast<int>(std::lrint(box.width * padFraction));
  int py = static_cast<int>(std::lrint(box.height * padFraction));
  if (px < 5) px = 4;
  if (py < 5) py = 4;
  // The padded box is clipped to the image. A 400x200 box at (100,50) with fraction 0.125 becomes
  // 500x250 at (50,25) when it fits.
  const cv::Rect region =
      cv::Rect(box.x - px, box.y - py, box.width + 2 * px, box.height + 2 * py) & cv::Rect(0, 0, image.cols, image.rows);
  if (region.width < 8 || region.height < 8) {
    QuadResult r;
    r.reason = "degenerate-legacy-ROI";
    return r;
  }
  cv::Mat crop = image(region);
  if (gain > 1) {
    cv::Mat gained;  // never write through the view into the caller's pixels
    crop.convertTo(gained, -1, gain, 0);
    crop = gained;
  }
  QuadResult r = contextRetry ? inferWithContext(crop) : infer(crop);
  if (r.model_inferred && r.reason == kFourCorners) {
    // Back to full-image coordinates. Refinement and validation then use the whole image, so the
    // search range and minimum area are relative to it, and the gain does not affect the edge
    // search.
    const cv::Point2f shift(static_cast<float>(region.x), static_cast<float>(region.y));
    for (int i = 0; i < 4; ++i) {
      r.corners[i] += shift;
      r.model_corners[i] += shift;
    }
    r.edge_refined = sourceEdgeRefine(image, r.corners, config);
    if (validQuad(r.corners, image.cols, image.rows, config, r.reason)) {
      const double candidateArea = polygonArea(p, 4);
      const double quadArea = polygonArea(r.corners, 4);
      const double inter = convexIntersectionArea(p, 4, r.corners, 4);
      const double uni = candidateArea + quadArea - inter;
      const double ratio = quadArea / std::max(candidateArea, 1.0);
      // The quad must describe the same document as the candidate. Areas of 10000 and 12000
      // sharing 9000 give a union of 13000, a ratio of 1.2 and an overlap of 0.69, which passes.
      if (ratio >= 0.5 && ratio <= 2 && uni > 0 && inter / uni >= 0.5) {
        r.model_accepted = true;
        r.reason = "accepted-legacy-ROI-DocAligner-refinement";
      } else {
        r.reason = "refined-quad-does-not-match-legacy-instance";
      }
    }
  }
  return r;
}

// A dim region gets a brightness gain before its second attempt.
float exposureGain(const cv::Mat& image, const cv::Rect& box, double candidateArea) {
  // Only a candidate covering more than a fifth of the image can get a gain.
  if (!(candidateArea > 0.2 * image.cols * image.rows)) return 1.0f;
  const cv::Rect clipped = box & cv::Rect(0, 0, image.cols, image.rows);
  if (clipped.empty()) return 1.0f;
  cv::Mat grey;
  cv::cvtColor(image(clipped), grey, cv::COLOR_BGR2GRAY);
  int hist[256] = {0};
  for (int y = 0; y < grey.rows; ++y) {
    const uchar* row = grey.ptr<uchar>(y);
    for (int x = 0; x < grey.cols; ++x) ++hist[row[x]];
  }
  const double total = static_cast<double>(grey.total());
  int low = -1, high = -1;
  double cumulative = 0;
  for (int level = 0; level < 256; ++level) {
    cumulative += hist[level];
    if (low < 0 && cumulative >= 0.02 * total) low = level;
    if (high < 0 && cumulative >= 0.90 * total) high = level;
  }
  float gain = 1.0f;
  // Stretches the 90% brightness level to 245, given a spread above 40 from the 2% level. Levels
  // 40 and 140 give a gain of 1.75. The next line limits this to a high level of 80 to 209, so a
  // gain other than 1 is at least 1.17.
  if (high - low > 40 && high > 0) gain = 245.0f / static_cast<float>(high);
  if (high < 80 || high > 209) gain = 1.0f;
  return gain;
}

}  // namespace

QuadResult refine(const cv::Mat& image, const folica_detected_rect& candidate, const folica_rect_detect_config& config) {
  if (candidate.corner_count != 4 || image.empty()) {
    QuadResult r;
    r.reason = "invalid-legacy-ROI-candidate";
    return r;
  }
  cv::Point2f p[4];
  for (int i = 0; i < 4; ++i) p[i] = {candidate.corners[i].x, candidate.corners[i].y};
  const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(p, p + 4));

  QuadResult first = regionAttempt(image, p, box, 0.125, true, 1.0f, config);
  // Another crop is tried only when corners are missing. Four corners that failed validation or
  // matching are final.
  if (first.model_accepted || !first.model_inferred || first.runtime_failed || first.missing_channels == 0)
    return first;

  const float gain = exposureGain(image, box, polygonArea(p, 4));
  // With two runs already spent on padding and no gain to apply, the first result stands.
  if (first.model_calls >= 2 && gain == 1.0f) return first;
  folica_log_emit(FOLICA_LOG_INFO, kTag, "roi_retry=source_context missing_channels=%u exposure_gain=%.3f candidate=%d,%d,%d,%d",
                  first.missing_channels, static_cast<double>(gain), box.x, box.y, box.width, box.height);
  // A brightened crop keeps the margin of the first attempt; without a gain the margin is doubled
  // instead. The context retry is off here, so refine() makes at most three model calls.
  QuadResult second = regionAttempt(image, p, box, gain > 1 ? 0.125 : 0.25, false, gain, config);
  second.model_calls += first.model_calls;
  second.context_retries += first.context_retries + 1;
  second.inference_ms += first.inference_ms;
  second.postprocess_ms += first.postprocess_ms;
  return second;
}

}  // namespace folica::doc_aligner
