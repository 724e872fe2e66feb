#pragma once

// A photographed open book drawn with its truth: a textured dark desk, two
// pages as one sheet whose top and bottom edges bow and dip into a curved
// gutter, paper that rolls into a narrow dark crease, rows of word-like
// strokes inside the margins, a perspective view, uneven light, camera blur,
// sensor noise and JPEG. The truth is in the pixels of the returned photo.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace book_spread {

using Quad = std::array<cv::Point2f, 4>;  // top-left, top-right, bottom-right, bottom-left

struct Options {
  cv::Size size{1600, 1200};
  double spreadWidth = 0.74;   // share of the photo width the spread spans
  double aspect = 1.42;        // spread width / height in the book's own frame
  double perspective = 0.05;   // top side shorter than the bottom by twice this share
  double tiltDegrees = 2.5;
  cv::Point2f shift{0, 0};     // of the spread centre, in shares of the photo size
  double bow = 0.014;          // top and bottom edges bow outward, share of the height
  double dip = 0.022;          // and dip into the gutter, share of the height
  double gutterCurve = 0.012;  // sideways bulge of the gutter, share of the width
  double crease = 1.0;         // strength of the rolled-paper shading and crease, 0 = flat sheet
  double sheetGap = 0.0;       // > 0 draws two separate sheets this share of the width apart
  bool onePage = false;        // only the left page
  bool colourKeyed = false;    // red left page, blue right page, green gutter on a grey desk
  bool greyDesk = false;       // a neutral grey desk mat instead of the wooden desk
  bool rotate90 = false;       // the photo turned a quarter clockwise
  bool text = true;
  double blur = 1.1;
  double noise = 3.0;
  int jpegQuality = 90;  // 0 = no JPEG round trip
  uint64_t seed = 11;
  double creaseCore = 0.011;   // half-width of the dark crease core, share of a page width
  bool printedRule = false;    // a printed rule across the crease at mid-height
  double textInset = 1.0;      // scales the text margins; 0 = print reaches the paper edge
  // Draws a page's print into `area` of the flat BGR sheet instead of the
  // word-like strokes (side 0 left page, 1 right page).
  std::function<void(cv::Mat& flat, const cv::Rect& area, int side)> textPainter;
};

struct Truth {
  std::vector<Quad> corners;                     // per page, physical page corners
  std::vector<std::vector<cv::Point2f>> outlines;  // per page, closed polygon
  std::vector<cv::Point2f> gutter;               // top to bottom (empty for one page)
  cv::Mat labels;                                // CV_8U: 0 desk, 1 left page, 2 right page
};

struct Spread {
  cv::Mat image;  // BGR8
  Truth truth;
};

// A dark wooden desk: grain along a slanted direction, knots of darker
// wood, blotchy stain and fine noise. Neutral grey when `neutral`.
inline cv::Mat desk(cv::Size size, uint64_t seed, bool neutral) {
  cv::RNG rng(seed * 7919 + 3);
  cv::Mat low(std::max(4, size.height / 60), std::max(4, size.width / 60), CV_32F);
  rng.fill(low, cv::RNG::UNIFORM, -1.0, 1.0);
  cv::Mat blotch;
  cv::resize(low, blotch, size, 0, 0, cv::INTER_CUBIC);
  cv::GaussianBlur(blotch, blotch, cv::Size(0, 0), std::max(2.0, size.width / 200.0));
  const double phase = rng.uniform(0.0, 6.28);
  const double scale = 1600.0 / size.width;
  cv::Mat out(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    cv::Vec3b* row = out.ptr<cv::Vec3b>(y);
    const float* b = blotch.ptr<float>(y);
    for (int x = 0; x < size.width; ++x) {
      const double s = (0.93 * y + 0.37 * x) * scale;
      const double grain = 9.0 * std::sin(s * 0.05 + 2.2 * std::sin(x * scale * 0.004 + phase)) +
                           4.0 * std::sin(s * 0.31 + phase);
      const double v = 52.0 + grain + 10.0 * b[x];
      if (neutral)
        row[x] = cv::Vec3b(cv::saturate_cast<uchar>(v), cv::saturate_cast<uchar>(v), cv::saturate_cast<uchar>(v));
      else
        row[x] = cv::Vec3b(cv::saturate_cast<uchar>(v * 0.72), cv::saturate_cast<uchar>(v * 0.92),
                           cv::saturate_cast<uchar>(v * 1.18));
    }
  }
  return out;
}

namespace detail {

// Rows of word-like strokes on a flat page of `size`, inside its margins.
inline void drawText(cv::Mat& flat, const cv::Rect& area, cv::RNG& rng) {
  const double pitch = std::max(8.0, area.height / 30.0);
  const int xHeight = std::max(3, static_cast<int>(pitch * 0.42));
  const int stroke = std::max(1, xHeight / 4);
  for (double y = area.y + pitch; y < area.y + area.height - 2; y += pitch) {
    int x = area.x;
    const int lineEnd = area.x + area.width - (rng.uniform(0, 6) == 0 ? area.width / 3 : 0);
    while (x < lineEnd) {
      const int letters = rng.uniform(2, 10);
      const int letterWidth = std::max(3, static_cast<int>(xHeight * 0.62));
      if (x + letters * (letterWidth + stroke) > lineEnd) break;
      for (int l = 0; l < letters; ++l) {
        const int lx = x + l * (letterWidth + stroke);
        const int top = static_cast<int>(y) - xHeight - (rng.uniform(0, 4) == 0 ? xHeight / 2 : 0);
        const int bottom = static_cast<int>(y) + (rng.uniform(0, 7) == 0 ? xHeight / 3 : 0);
        const cv::Scalar ink(rng.uniform(25, 60), rng.uniform(25, 55), rng.uniform(25, 55));
        cv::rectangle(flat, cv::Point(lx, top), cv::Point(lx + stroke - 1, bottom), ink, cv::FILLED);
        switch (rng.uniform(0, 3)) {
          case 0:
            cv::rectangle(flat, cv::Point(lx + letterWidth - stroke, static_cast<int>(y) - xHeight),
                          cv::Point(lx + letterWidth - 1, bottom), ink, cv::FILLED);
            break;
          case 1:
            cv::rectangle(flat, cv::Point(lx, static_cast<int>(y) - xHeight),
                          cv::Point(lx + letterWidth - 1, static_cast<int>(y) - xHeight + stroke - 1), ink,
                          cv::FILLED);
            break;
          default:
            cv::rectangle(flat, cv::Point(lx, static_cast<int>(y) - stroke),
                          cv::Point(lx + letterWidth - 1, static_cast<int>(y) - 1), ink, cv::FILLED);
        }
      }
      x += letters * (letterWidth + stroke) + rng.uniform(2 * stroke + 2, 4 * stroke + 6);
    }
  }
}

inline std::vector<cv::Point2f> mapped(const std::vector<cv::Point2f>& points, const cv::Mat& h) {
  std::vector<cv::Point2f> out;
  cv::perspectiveTransform(points, out, h);
  return out;
}

}  // namespace detail

// Draws one spread photograph and returns it with its truth.
inline Spread draw(const Options& o) {
  cv::RNG rng(o.seed);
  // The book's own frame: width Bw, height Bh, with a margin for the bows.
  const double Bw = o.spreadWidth * o.size.width;
  const double Bh = Bw / o.aspect;
  const double margin = (o.bow + o.dip) * Bh + 4.0;
  const cv::Size frame(static_cast<int>(Bw + 2 * margin), static_cast<int>(Bh + 2 * margin));
  const double half = Bw / 2.0;
  const auto gutterAt = [&](double t) { return half + o.gutterCurve * Bw * std::sin(CV_PI * t); };
  const auto edgeShape = [&](double u) {
    const double d = std::min(1.0, std::abs(u - half) / half);
    return std::pair<double, double>(o.bow * Bh * std::sin(CV_PI * std::sqrt(d)),
                                     o.dip * Bh * std::exp(-(d / 0.09) * (d / 0.09)));
  };
  const auto topAt = [&](double u) {
    const auto [bow, dip] = edgeShape(u);
    return -bow + dip;
  };
  const auto bottomAt = [&](double u) {
    const auto [bow, dip] = edgeShape(u);
    return Bh + bow - dip;
  };

  // The flat pages with their text.
  cv::Mat flat(static_cast<int>(Bh) + 1, static_cast<int>(Bw) + 1, CV_8UC3, cv::Scalar(222, 234, 241));
  if (o.text && !o.colourKeyed) {
    for (int side = 0; side < (o.onePage ? 1 : 2); ++side) {
      const double outer = 0.1 * half * o.textInset, inner = 0.13 * half * o.textInset;
      const int x0 = static_cast<int>(side == 0 ? outer : half + inner);
      const int x1 = static_cast<int>(side == 0 ? half - inner : Bw - outer);
      const int y0 = static_cast<int>(0.09 * Bh * o.textInset);
      const cv::Rect area(x0, y0, x1 - x0, static_cast<int>((0.82 + 0.18 * (1.0 - o.textInset)) * Bh));
      if (o.textPainter) {
        o.textPainter(flat, area, side);
      } else {
        detail::drawText(flat, area, rng);
      }
    }
  }
  if (o.printedRule) {
    const int y = static_cast<int>(0.5 * Bh);
    cv::rectangle(flat, cv::Point(static_cast<int>(0.7 * half), y), cv::Point(static_cast<int>(1.3 * half), y + 2),
                  cv::Scalar(40, 40, 40), cv::FILLED);
  }

  cv::Mat book(frame, CV_8UC3, cv::Scalar::all(0));
  cv::Mat alpha(frame, CV_32F, cv::Scalar(0));
  cv::Mat labelsFrame(frame, CV_8U, cv::Scalar(0));
  const double light0 = rng.uniform(0.86, 0.92);
  for (int y = 0; y < frame.height; ++y) {
    cv::Vec3b* out = book.ptr<cv::Vec3b>(y);
    float* a = alpha.ptr<float>(y);
    uchar* lab = labelsFrame.ptr<uchar>(y);
    for (int x = 0; x < frame.width; ++x) {
      const double u = x - margin + 0.5, v = y - margin + 0.5;
      if (u < 0 || u > Bw) continue;
      const double top = topAt(u), bottom = bottomAt(u);
      const double t = (v - top) / (bottom - top);
      if (t < 0 || t > 1) continue;
      const double g = gutterAt(t);
      const int side = u < g ? 1 : 2;
      if (o.onePage && side == 2) continue;
      const double d = std::abs(u - g) / half;
      if (o.sheetGap > 0 && std::abs(u - g) < o.sheetGap * Bw / 2) continue;
      // Anti-aliased edges: distance to the nearest page border in pixels.
      const double edge = std::min({u + 0.5, Bw - u + 0.5, (t) * (bottom - top) + 0.5, (1 - t) * (bottom - top) + 0.5});
      a[x] = static_cast<float>(std::clamp(edge, 0.0, 1.0));
      lab[x] = static_cast<uchar>(side);
      cv::Vec3d c;
      if (o.colourKeyed) {
        c = std::abs(u - g) < 0.012 * Bw ? cv::Vec3d(40, 200, 45) : side == 1 ? cv::Vec3d(45, 35, 205)
                                                                              : cv::Vec3d(205, 40, 45);
      } else {
        const cv::Vec3b f = flat.at<cv::Vec3b>(std::clamp(static_cast<int>(t * Bh), 0, flat.rows - 1),
                                               std::clamp(static_cast<int>(u), 0, flat.cols - 1));
        const double shade = 1.0 - o.crease * (0.38 * std::exp(-(d / 0.075) * (d / 0.075)) +
                                               0.42 * std::exp(-(d / o.creaseCore) * (d / o.creaseCore)));
        const double light = light0 + 0.1 * (u / Bw) + 0.04 * std::sin(CV_PI * t);
        c = cv::Vec3d(f[0], f[1], f[2]) * (shade * light);
      }
      out[x] = cv::Vec3b(cv::saturate_cast<uchar>(c[0]), cv::saturate_cast<uchar>(c[1]),
                         cv::saturate_cast<uchar>(c[2]));
    }
  }

  // Perspective: the book frame's nominal rectangle onto a keystoned quad.
  const double W = o.size.width, H = o.size.height;
  const cv::Point2d centre(W / 2 + o.shift.x * W, H / 2 + o.shift.y * H);
  const double sw = Bw, sh = Bh, k = o.perspective * sw;
  std::vector<cv::Point2f> target = {cv::Point2f(-sw / 2 + k, -sh / 2), cv::Point2f(sw / 2 - k, -sh / 2),
                                     cv::Point2f(sw / 2, sh / 2), cv::Point2f(-sw / 2, sh / 2)};
  const double angle = o.tiltDegrees * CV_PI / 180.0;
  for (auto& p : target) {
    const double x = p.x * std::cos(angle) - p.y * std::sin(angle);
    const double y = p.x * std::sin(angle) + p.y * std::cos(angle);
    p = cv::Point2f(static_cast<float>(x + centre.x), static_cast<float>(y + centre.y));
  }
  const std::vector<cv::Point2f> source = {
      cv::Point2f(margin, margin), cv::Point2f(margin + Bw, margin), cv::Point2f(margin + Bw, margin + Bh),
      cv::Point2f(margin, margin + Bh)};
  const cv::Mat h = cv::getPerspectiveTransform(source, target);

  Spread spread;
  cv::Mat warped, warpedAlpha;
  cv::warpPerspective(book, warped, h, o.size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  cv::warpPerspective(alpha, warpedAlpha, h, o.size, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  cv::warpPerspective(labelsFrame, spread.truth.labels, h, o.size, cv::INTER_NEAREST, cv::BORDER_CONSTANT);
  cv::Mat image = desk(o.size, o.seed, o.colourKeyed || o.greyDesk);
  for (int y = 0; y < o.size.height; ++y) {
    cv::Vec3b* d = image.ptr<cv::Vec3b>(y);
    const cv::Vec3b* b = warped.ptr<cv::Vec3b>(y);
    const float* a = warpedAlpha.ptr<float>(y);
    for (int x = 0; x < o.size.width; ++x) {
      if (a[x] <= 0) continue;
      // The paper's colour was premultiplied by the warp; undo that at edges.
      const float w = std::min(1.0f, a[x]);
      for (int c = 0; c < 3; ++c)
        d[x][c] = cv::saturate_cast<uchar>(b[x][c] / std::max(w, 1e-3f) * w + d[x][c] * (1 - w));
    }
  }

  // Truth in the book frame, then through the perspective.
  const int samples = 64;
  const auto bookPoint = [&](double u, double t) {
    const double v = topAt(u) + t * (bottomAt(u) - topAt(u));
    return cv::Point2f(static_cast<float>(u + margin), static_cast<float>(v + margin));
  };
  std::vector<cv::Point2f> gutterLine;
  for (int i = 0; i <= samples; ++i) {
    const double t = static_cast<double>(i) / samples;
    gutterLine.push_back(bookPoint(gutterAt(t), t));
  }
  for (int side = 0; side < (o.onePage ? 1 : 2); ++side) {
    const double outerU = side == 0 ? 0.0 : Bw;
    std::vector<cv::Point2f> outline;
    // Clockwise: top edge, inner or outer side, bottom edge, the other side.
    const double gTop = gutterAt(0), gBottom = gutterAt(1);
    const double shrink = o.sheetGap * Bw / 2;
    const double uTopInner = side == 0 ? gTop - shrink : gTop + shrink;
    const double uBottomInner = side == 0 ? gBottom - shrink : gBottom + shrink;
    const double a0 = side == 0 ? outerU : uTopInner, a1 = side == 0 ? uTopInner : outerU;
    for (int i = 0; i <= samples; ++i) outline.push_back(bookPoint(a0 + (a1 - a0) * i / samples, 0.0));
    Quad corners;
    if (side == 0) {
      corners[0] = bookPoint(outerU, 0.0);
      corners[1] = bookPoint(uTopInner, 0.0);
      for (int i = 1; i < samples; ++i) {
        const double t = static_cast<double>(i) / samples;
        outline.push_back(bookPoint(gutterAt(t) - shrink, t));
      }
      corners[2] = bookPoint(uBottomInner, 1.0);
      corners[3] = bookPoint(outerU, 1.0);
      for (int i = 0; i <= samples; ++i) outline.push_back(bookPoint(uBottomInner + (outerU - uBottomInner) * i / samples, 1.0));
    } else {
      corners[0] = bookPoint(uTopInner, 0.0);
      corners[1] = bookPoint(outerU, 0.0);
      corners[2] = bookPoint(outerU, 1.0);
      corners[3] = bookPoint(uBottomInner, 1.0);
      for (int i = 0; i <= samples; ++i) outline.push_back(bookPoint(outerU + (uBottomInner - outerU) * i / samples, 1.0));
      for (int i = samples - 1; i > 0; --i) {
        const double t = static_cast<double>(i) / samples;
        outline.push_back(bookPoint(gutterAt(t) + shrink, t));
      }
    }
    const std::vector<cv::Point2f> c = detail::mapped({corners.begin(), corners.end()}, h);
    spread.truth.corners.push_back({c[0], c[1], c[2], c[3]});
    spread.truth.outlines.push_back(detail::mapped(outline, h));
  }
  if (!o.onePage && o.sheetGap <= 0) spread.truth.gutter = detail::mapped(gutterLine, h);

  // The camera.
  cv::GaussianBlur(image, image, cv::Size(0, 0), o.blur * o.size.width / 1600.0);
  cv::Mat noise(image.size(), CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(o.noise));
  cv::Mat wide;
  image.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(image, CV_8UC3);
  if (o.jpegQuality > 0) {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", image, bytes, {cv::IMWRITE_JPEG_QUALITY, o.jpegQuality});
    image = cv::imdecode(bytes, cv::IMREAD_COLOR);
  }

  if (o.rotate90) {
    cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE);
    cv::rotate(spread.truth.labels, spread.truth.labels, cv::ROTATE_90_CLOCKWISE);
    const float oldH = static_cast<float>(o.size.height);
    const auto turn = [&](cv::Point2f& p) { p = cv::Point2f(oldH - 1 - p.y, p.x); };
    for (auto& q : spread.truth.corners)
      for (auto& p : q) turn(p);
    for (auto& outline : spread.truth.outlines)
      for (auto& p : outline) turn(p);
    for (auto& p : spread.truth.gutter) turn(p);
  }
  spread.image = image;
  return spread;
}

// Intersection over union of a polygon with the pixels labelled `label`.
inline double polygonIoU(const std::vector<cv::Point2f>& polygon, const cv::Mat& labels, int label) {
  cv::Mat drawn = cv::Mat::zeros(labels.size(), CV_8U);
  std::vector<cv::Point> p;
  for (const auto& q : polygon) p.emplace_back(cvRound(q.x), cvRound(q.y));
  cv::fillPoly(drawn, std::vector<std::vector<cv::Point>>{p}, cv::Scalar(255));
  const cv::Mat truth = labels == label;
  const double inter = cv::countNonZero(drawn & truth);
  const double uni = cv::countNonZero(drawn | truth);
  return uni > 0 ? inter / uni : 0.0;
}

// Largest distance from a detected corner to the nearest drawn corner of
// the same page (order-free, so a turned photo compares too).
inline double worstCornerError(const std::array<cv::Point2f, 4>& detected, const Quad& truth) {
  double worst = 0.0;
  for (const auto& c : detected) {
    double best = 1e30;
    for (const auto& t : truth) best = std::min(best, cv::norm(c - t));
    worst = std::max(worst, best);
  }
  return worst;
}

// Largest distance from a point of `line` to the polyline `truth` (pass the
// drawn gutter as `line`: a detected spine may run on past its ends).
inline double polylineDistance(const std::vector<cv::Point2f>& line, const std::vector<cv::Point2f>& truth) {
  double worst = 0.0;
  for (const auto& p : line) {
    double best = 1e30;
    for (size_t i = 0; i + 1 < truth.size(); ++i) {
      const cv::Point2f a = truth[i], b = truth[i + 1];
      const cv::Point2f ab = b - a;
      const double len2 = ab.dot(ab);
      const double t = len2 > 0 ? std::clamp((p - a).dot(ab) / len2, 0.0, 1.0) : 0.0;
      best = std::min(best, cv::norm(p - (a + ab * static_cast<float>(t))));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// One page of a drawn spread as the native route hands it to its page
// stages: the page's bounding box with a margin, only its own paper kept
// and everything else white.
inline cv::Mat pageCut(const Spread& spread, int side) {
  const cv::Mat page = spread.truth.labels == side + 1;
  const cv::Rect box = (cv::boundingRect(page) + cv::Size(40, 40) - cv::Point(20, 20)) &
                       cv::Rect(0, 0, page.cols, page.rows);
  cv::Mat cut(box.size(), CV_8UC3, cv::Scalar::all(255));
  spread.image(box).copyTo(cut, page(box));
  return cut;
}

}  // namespace book_spread
