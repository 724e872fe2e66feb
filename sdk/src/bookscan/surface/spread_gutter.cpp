// Whether a real physical crease runs between the two inner edges of a
// spread, judged from cross-sections of the photograph: a narrow dark centre
// flanked by bright paper that rolls into the binding, continuous along the
// spread, wandering slowly and not crossed by print.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/control/book_math.h"
#include "bookscan/surface/page_surface_internal.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan {

float gutterMedian(std::vector<float> values) {
  if (values.empty()) return 0.f;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

namespace {

using detail::roundEven;

float greyBilinear(const cv::Mat& g, float x, float y) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const uchar* r0 = g.ptr<uchar>(y0);
  const uchar* r1 = g.ptr<uchar>(y0 + 1);
  return (r0[x0] * (1 - fx) + r0[x0 + 1] * fx) * (1 - fy) + (r1[x0] * (1 - fx) + r1[x0 + 1] * fx) * fy;
}

cv::Point2f unitNormal(cv::Point2f T, cv::Point2f c) {
  const double len = cv::norm(T);
  if (len <= 0) return cv::Point2f(0, 0);
  const cv::Point2f t = T * static_cast<float>(1.0 / len);
  cv::Point2f n(t.y, -t.x);
  if (n.dot(c) < 0) n = -n;
  return n;
}

void fillQuad(cv::Mat& m, cv::Point2f a, cv::Point2f b, cv::Point2f c, cv::Point2f d, double value) {
  const std::vector<cv::Point> q = {cv::Point(roundEven(a.x), roundEven(a.y)), cv::Point(roundEven(b.x), roundEven(b.y)),
                                    cv::Point(roundEven(c.x), roundEven(c.y)), cv::Point(roundEven(d.x), roundEven(d.y))};
  cv::fillConvexPoly(m, q, cv::Scalar(value), cv::LINE_8);
}

}  // namespace

SpreadGutterEvidence analyzeSpreadGutterImpl(const cv::Mat& image, const DetectionResult& detection, bool verified) {
  SpreadGutterEvidence ev;
  if (image.empty() || image.type() != CV_8UC3) return ev;
  if (detection.pages.size() != 2 || detection.spine.size() < 4) return ev;
  const int idx0 = detection.pages[0].analysisInnerEdgeIndex < 0 ? 1 : detection.pages[0].analysisInnerEdgeIndex;
  const int idx1 = detection.pages[1].analysisInnerEdgeIndex < 0 ? 3 : detection.pages[1].analysisInnerEdgeIndex;
  if (idx0 > 3 || idx1 > 3) return ev;
  std::vector<cv::Point2f> E0 = detection.pages[0].edges[static_cast<size_t>(idx0)];
  std::vector<cv::Point2f> E1 = detection.pages[1].edges[static_cast<size_t>(idx1)];
  const cv::Point2f s0 = detection.spine.front();
  for (auto* e : {&E0, &E1}) {
    if (e->size() < 2) return ev;
    if (cv::norm(e->back() - s0) < cv::norm(e->front() - s0)) std::reverse(e->begin(), e->end());
  }
  cv::Point2f m0(0, 0), m1(0, 0);
  for (const auto& p : detection.pages[0].corners) m0 += p * 0.25f;
  for (const auto& p : detection.pages[1].corners) m1 += p * 0.25f;
  const cv::Point2f c = m1 - m0;
  if (!(cv::norm(c) >= 4.0)) return ev;
  const double L = (pageEdgeLength(E0) + pageEdgeLength(E1)) / 2.0;
  if (!(L >= 100.0)) return ev;

  std::vector<cv::Point2f> A(65), B(65), M(65);
  for (int k = 0; k <= 64; ++k) {
    A[k] = samplePageEdge(E0, static_cast<float>(k) / 64.f);
    B[k] = samplePageEdge(E1, static_cast<float>(k) / 64.f);
    M[k] = (A[k] + B[k]) * 0.5f;
    if (!(cv::norm(A[k] - B[k]) <= 0.035 * L)) return ev;
  }
  if (!(pageEdgeLength(detection.spine) >= 0.65 * L)) return ev;
  for (int k = 6; k <= 58; ++k) {
    double best = 1e300;
    for (const auto& p : detection.spine) best = std::min(best, cv::norm(M[k] - p));
    if (!(best <= 0.04 * L)) return ev;
  }

  const int h = std::clamp(roundEven(0.025 * L), 10, 64);
  const int a = std::clamp(roundEven(0.008 * L), 3, 20);
  const int m = std::max(a / 2, 2);
  const int nWin = std::max(roundEven(0.6 * h), 3);
  const int dMin = std::clamp(roundEven(0.003 * L), 4, 10), dMax = std::clamp(roundEven(0.006 * L), 8, 18);
  const double drift = std::max(0.007 * L, 5.0), widthLimit = std::max(0.012 * L, 6.0);
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);

  std::vector<cv::Point2f> N(65);
  std::vector<float> lo(65), hi(65), paper(65), valley(65);
  std::vector<bool> accepted(65, false);
  int acceptedCount = 0, rolledCount = 0, missRun = 0, longestMiss = 0;
  const int P = 2 * h + 1;
  std::vector<float> profile(P), taps(static_cast<size_t>(2 * m + 1));
  for (int k = 1; k <= 63; ++k) {
    const cv::Point2f T0 = M[k + 1] - M[k - 1];
    const double tl = cv::norm(T0);
    if (tl < 1.0) continue;
    const cv::Point2f T = T0 * static_cast<float>(1.0 / tl);
    N[k] = unitNormal(T0, c);
    bool miss = false;
    for (int o = -h; o <= h && !miss; ++o) {
      for (int j = -m; j <= m; ++j) {
        const cv::Point2f q = M[k] + N[k] * static_cast<float>(o) + T * static_cast<float>(j * a / m);
        if (!(q.x >= 0.f && q.y >= 0.f && q.x < static_cast<float>(grey.cols) && q.y < static_cast<float>(grey.rows))) {
          miss = true;
          break;
        }
        const int fx = static_cast<int>(std::floor(q.x)), fy = static_cast<int>(std::floor(q.y));
        if (fx < 0 || fy < 0 || fx + 1 >= grey.cols || fy + 1 >= grey.rows) {
          miss = true;
          break;
        }
        taps[static_cast<size_t>(j + m)] = greyBilinear(grey, q.x, q.y);
      }
      if (!miss) profile[static_cast<size_t>(o + h)] = gutterMedian(taps);
    }
    bool ok = false;
    int first = 0, last = 0, vIndex = 0;
    float Pk = 0.f;
    bool rolled = false;
    if (!miss) {
      const int third = h / 3;
      std::vector<float> head(profile.begin(), profile.begin() + third), tail(profile.end() - third, profile.end());
      std::sort(head.begin(), head.end());
      std::sort(tail.begin(), tail.end());
      const auto q85 = [](const std::vector<float>& v) {
        return v[static_cast<size_t>(std::floor((v.size() - 1) * 0.85))];
      };
      Pk = std::min(q85(head), q85(tail));
      cv::Mat raw(1, P, CV_32F, profile.data()), smooth;
      cv::GaussianBlur(raw, smooth, cv::Size(9, 1), 1.5, 0.0);
      const float* S = smooth.ptr<float>(0);
      vIndex = h - nWin;
      for (int i = h - nWin; i <= h + nWin; ++i)
        if (S[i] < S[vIndex]) vIndex = i;
      const float V = S[vIndex];
      first = last = vIndex;
      while (first - 1 >= 0 && S[first - 1] < Pk - 40.f) --first;
      while (last + 1 < P && S[last + 1] < Pk - 40.f) ++last;
      const int width = last - first + 1;
      double sumPlus = 0, sumMinus = 0;
      int count = 0;
      for (int d = dMin; d <= dMax; ++d) {
        if (vIndex - d < 0 || vIndex + d >= P) continue;
        sumPlus += Pk - profile[static_cast<size_t>(vIndex + d)];
        sumMinus += Pk - profile[static_cast<size_t>(vIndex - d)];
        ++count;
      }
      const double D = count ? std::max(sumPlus, sumMinus) / count : 0.0;
      rolled = D >= 8 && D < 65;
      const bool deep = verified && D >= -4 && D < 8 && Pk - V >= 90 && V <= 0.47 * Pk;
      ok = Pk >= 140 && Pk - V >= 65 && (verified ? V <= 0.6 * Pk : V <= 105) && std::abs(vIndex - h) <= drift &&
           width <= widthLimit && first >= 2 && last <= 2 * h - 2 && (rolled || deep);
    }
    if (ok) {
      accepted[k] = true;
      lo[k] = static_cast<float>(first - h);
      hi[k] = static_cast<float>(last - h);
      paper[k] = Pk;
      valley[k] = static_cast<float>(vIndex - h);
      ++acceptedCount;
      if (rolled) ++rolledCount;
      missRun = 0;
    } else {
      ++missRun;
      longestMiss = std::max(longestMiss, missRun);
    }
  }
  ev.creaseSupport = acceptedCount / 63.0;
  if (ev.creaseSupport < 0.85 || longestMiss > 3 || (verified && rolledCount < 21)) {
    ev.message = "Dark center lacks continuous rolled-paper and bright-paper support; physical edges retained";
    return ev;
  }
  int k0 = -1, k1 = -1;
  for (int k = 0; k <= 64; ++k)
    if (accepted[k]) {
      if (k0 < 0) k0 = k;
      k1 = k;
    }
  for (int k = 0; k <= 64; ++k) {
    if (accepted[k]) continue;
    int before = -1, after = -1;
    for (int i = k - 1; i >= 0; --i)
      if (accepted[i]) {
        before = i;
        break;
      }
    for (int i = k + 1; i <= 64; ++i)
      if (accepted[i]) {
        after = i;
        break;
      }
    if (before < 0) before = after;
    if (after < 0) after = before;
    const float f = after == before ? 0.f : static_cast<float>(k - before) / static_cast<float>(after - before);
    const auto lerp = [&](const std::vector<float>& v) { return v[before] * (1 - f) + v[after] * f; };
    lo[k] = lerp(lo);
    hi[k] = lerp(hi);
    paper[k] = lerp(paper);
    valley[k] = lerp(valley);
    N[k] = unitNormal(M[std::min(k + 1, 64)] - M[std::max(k - 1, 0)], c);
  }
  for (int k = 4; k <= 60; ++k)
    if (std::abs(valley[k] - valley[k - 1]) > std::max(0.004 * L, 5.0)) return ev;

  cv::Mat band = cv::Mat::zeros(grey.size(), CV_8U);
  cv::Mat threshold = cv::Mat::zeros(grey.size(), CV_32F);
  for (int k = k0; k < k1; ++k) {
    const cv::Point2f q0 = M[k] + N[k] * (lo[k] - 1), q1 = M[k] + N[k] * (hi[k] + 1);
    const cv::Point2f q2 = M[k + 1] + N[k + 1] * (hi[k + 1] + 1), q3 = M[k + 1] + N[k + 1] * (lo[k + 1] - 1);
    fillQuad(band, q0, q1, q2, q3, 255);
    fillQuad(threshold, q0, q1, q2, q3, std::min(paper[k], paper[k + 1]) - 35.0);
  }
  cv::Mat greyF;
  grey.convertTo(greyF, CV_32F);
  cv::Mat C = (greyF < threshold) & band;
  if (cv::countNonZero(C) < 0.5 * L) return ev;

  const int kc = std::max(detail::oddRound(0.008 * L), 7);
  cv::Mat closed, blackHat;
  cv::morphologyEx(grey, closed, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kc, kc)));
  cv::subtract(closed, grey, blackHat);
  cv::Mat ink = blackHat > 22;
  if (!verified) {
    const int b = std::max(detail::oddRound(std::max(grey.rows, grey.cols) * 31.0 / 1200.0), 31);
    cv::Mat mean;
    cv::boxFilter(grey, mean, CV_32F, cv::Size(b, b), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
    ink &= greyF < (mean - 24.0f);
  }
  const int r = std::max(roundEven(0.001 * L), 2);
  cv::Mat dilatedBand;
  cv::dilate(band, dilatedBand, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1)));
  const int pad = std::max(roundEven(0.008 * L), 8);

  if (!verified) {
    cv::Mat approach = cv::Mat::zeros(grey.size(), CV_8U);
    for (int k = k0; k < k1; ++k)
      fillQuad(approach, M[k] + N[k] * (lo[k] - pad), M[k] + N[k] * (hi[k] + pad), M[k + 1] + N[k + 1] * (hi[k + 1] + pad),
               M[k + 1] + N[k + 1] * (lo[k + 1] - pad), 255);
    ink.setTo(0, dilatedBand);
    cv::Mat labels, stats, centroids;
    const int count = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
    std::vector<bool> marked(static_cast<size_t>(count), false);
    for (int y = 0; y < labels.rows; ++y) {
      const int* l = labels.ptr<int>(y);
      const uchar* z = approach.ptr<uchar>(y);
      for (int x = 0; x < labels.cols; ++x)
        if (l[x] > 0 && z[x]) marked[static_cast<size_t>(l[x])] = true;
    }
    for (int label = 1; label < count; ++label) {
      if (!marked[static_cast<size_t>(label)]) continue;
      const int area = stats.at<int>(label, cv::CC_STAT_AREA);
      const int w = stats.at<int>(label, cv::CC_STAT_WIDTH), hh = stats.at<int>(label, cv::CC_STAT_HEIGHT);
      if (area > std::max(0.003 * L, 4.0) && std::max(w, hh) >= std::max(0.006 * L, 8.0)) {
        ev.message = "Text or a printed crossing approaches the candidate crease; physical edges retained at " +
                     std::to_string(stats.at<int>(label, cv::CC_STAT_LEFT)) + "," +
                     std::to_string(stats.at<int>(label, cv::CC_STAT_TOP)) + " " + std::to_string(w) + "x" +
                     std::to_string(hh);
        return ev;
      }
    }
  } else {
    cv::Mat labels, stats, centroids;
    const int count = folica::banded::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
    cv::Mat core = cv::Mat::zeros(grey.size(), CV_8U), outer = cv::Mat::zeros(grey.size(), CV_8U);
    const float coreHalf = static_cast<float>(std::max(0.012 * L, 6.0)), outerHalf = static_cast<float>(h);
    for (int k = k0; k < k1; ++k) {
      const cv::Point2f v0 = M[k] + N[k] * valley[k], v1 = M[k + 1] + N[k + 1] * valley[k + 1];
      fillQuad(core, v0 - N[k] * coreHalf, v0 + N[k] * coreHalf, v1 + N[k + 1] * coreHalf, v1 - N[k + 1] * coreHalf, 255);
      fillQuad(outer, v0 - N[k] * outerHalf, v0 + N[k] * outerHalf, v1 + N[k + 1] * outerHalf, v1 - N[k + 1] * outerHalf,
               255);
    }
    const cv::Point2f ud = M[64] - M[0];
    const cv::Point2f u = ud * static_cast<float>(1.0 / std::max(1e-9, cv::norm(ud)));
    std::vector<bool> touching(static_cast<size_t>(count), false);
    std::vector<std::vector<float>> projections(static_cast<size_t>(count));
    for (int y = 0; y < labels.rows; ++y) {
      const int* l = labels.ptr<int>(y);
      const uchar* cr = C.ptr<uchar>(y);
      const uchar* co = core.ptr<uchar>(y);
      const uchar* ou = outer.ptr<uchar>(y);
      for (int x = 0; x < labels.cols; ++x) {
        if (l[x] <= 0) continue;
        if (cr[x]) touching[static_cast<size_t>(l[x])] = true;
        if (ou[x] && !co[x])
          projections[static_cast<size_t>(l[x])].push_back(u.dot(cv::Point2f(static_cast<float>(x), static_cast<float>(y)) - M[0]));
      }
    }
    for (auto& p : projections) std::sort(p.begin(), p.end());
    std::vector<bool> shortTouch(static_cast<size_t>(count), false);
    for (int label = 1; label < count; ++label) {
      const double extent = stats.at<int>(label, cv::CC_STAT_WIDTH) * std::abs(u.x) +
                            stats.at<int>(label, cv::CC_STAT_HEIGHT) * std::abs(u.y);
      shortTouch[static_cast<size_t>(label)] = touching[static_cast<size_t>(label)] && extent < 0.1 * L;
    }
    const float reach = 2.f * static_cast<float>(kc);
    for (int y = 0; y < labels.rows; ++y) {
      const int* l = labels.ptr<int>(y);
      uchar* cr = C.ptr<uchar>(y);
      for (int x = 0; x < labels.cols; ++x) {
        if (!cr[x] || l[x] <= 0) continue;
        const size_t label = static_cast<size_t>(l[x]);
        if (shortTouch[label]) {
          cr[x] = 0;
          continue;
        }
        const auto& p = projections[label];
        if (p.empty()) continue;
        const float own = u.dot(cv::Point2f(static_cast<float>(x), static_cast<float>(y)) - M[0]);
        const auto it = std::lower_bound(p.begin(), p.end(), own - reach);
        if (it != p.end() && *it <= own + reach) cr[x] = 0;
      }
    }
    if (cv::countNonZero(C) == 0) {
      ev.message = "Source ink attached to the crease remains protected";
      return ev;
    }
  }

  std::vector<double> wanted0(65), wanted1(65);
  for (int k = 0; k <= 64; ++k) {
    wanted0[k] = std::min(lo[k] - 1.0 - (A[k] - M[k]).dot(N[k]), 0.0);
    wanted1[k] = std::max(hi[k] + 1.0 - (B[k] - M[k]).dot(N[k]), 0.0);
  }
  const double weights[9] = {0.0285655, 0.13533528, 0.41111228, 0.8007374, 1.0, 0.8007374, 0.41111228, 0.13533528, 0.0285655};
  const auto smooth = [&](const std::vector<double>& v) {
    std::vector<double> out(65);
    for (int k = 0; k <= 64; ++k) {
      double sum = 0;
      for (int d = -4; d <= 4; ++d) sum += weights[d + 4] * v[static_cast<size_t>(std::clamp(k + d, 0, 64))];
      out[k] = sum / 3.7515008;
    }
    return out;
  };
  const std::vector<double> s0v = smooth(wanted0), s1v = smooth(wanted1);
  const double tStart = (k0 + 1) / 64.0, tEnd = (k1 - 1) / 64.0;
  const auto separate = [&](std::vector<cv::Point2f> edge, const std::vector<double>& value) {
    const std::vector<cv::Point2f> original = edge;
    const size_t n = original.size();
    const double total = pageEdgeLength(original);
    double arc = 0.0;
    for (size_t j = 0; j < n; ++j) {
      if (j > 0) arc += cv::norm(original[j] - original[j - 1]);
      const double s = total > 0 ? arc / total : 0.0;
      const double pos = static_cast<double>(j) / static_cast<double>(n - 1);
      if (!(pos > tStart && pos < tEnd)) continue;
      double w = std::clamp(64.0 * std::min(tEnd - s, s - tStart), 0.0, 1.0);
      w = w * w * (3 - 2 * w);
      if (w == 0.0) continue;
      const int i = std::clamp(static_cast<int>(64.0 * s), 0, 63);
      const double f = 64.0 * s - i;
      const double offset = (1 - f) * value[i] + f * value[i + 1];
      cv::Point2d dir((1 - f) * N[i].x + f * N[i + 1].x, (1 - f) * N[i].y + f * N[i + 1].y);
      const double dl = std::hypot(dir.x, dir.y);
      if (dl <= 0) continue;
      dir *= 1.0 / dl;
      edge[j] = cv::Point2f(static_cast<float>(original[j].x + dir.x * w * offset),
                            static_cast<float>(original[j].y + dir.y * w * offset));
    }
    return edge;
  };
  ev.firstInnerEdge = separate(E0, s0v);
  ev.secondInnerEdge = separate(E1, s1v);
  ev.creaseMask = C;
  ev.ok = true;
  ev.message = "Two source-supported paper inner edges separated from a continuous narrow physical crease";
  return ev;
}

SpreadGutterEvidence analyzeSpreadGutter(const cv::Mat& image, const DetectionResult& detection) {
  return analyzeSpreadGutterImpl(image, detection, false);
}

cv::Mat verifiedSamplingCreaseMask(const cv::Mat& image, const DetectionResult& detection) {
  const SpreadGutterEvidence ev = analyzeSpreadGutterImpl(image, detection, true);
  return ev.ok ? ev.creaseMask.clone() : cv::Mat();
}

}  // namespace varnel::bookscan
