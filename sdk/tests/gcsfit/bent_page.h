#pragma once

// A printed hanzi page photographed while curled: the flat page (Noto Serif
// CJK rows on shaded paper) is seen through a known GCS camera, pixel by
// pixel, and laid onto a textured desk with uneven light, noise and JPEG.
// The per-pixel flat-page coordinates come back with the photograph, so any
// camera map can be checked against the drawn truth without reading ink.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bookscan/native/gcs/gcs_surface_model.h"
#include "../support/text_render.h"

namespace gcsfit {

struct TruthRow {
  double v = 0.0;               // surface v of the row's ink centre
  double uLeft = 0.0, uRight = 0.0;  // surface u of its first and last glyph
};

struct BentPage {
  cv::Mat image;     // BGR photograph
  cv::Mat U, V;      // CV_32F, surface (u, v) every photograph pixel shows
  cv::Mat theta;     // the camera
  double cx = 0, cy = 0, scale = 1;
  double em = 0;     // glyph size in photograph pixels (about)
  std::vector<TruthRow> rows;
};

inline const char* kHanzi =
    "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜金生丽水玉出昆冈剑号巨阙"
    "珠称夜光果珍李柰菜重芥姜海咸河淡鳞潜羽翔龙师火帝鸟官人皇始制文字乃服衣裳推位让国有虞陶唐吊民伐罪周发殷汤";

// Photograph of `imageSize` of a flat page of `pageSize` curled by the
// camera (profile a0..a3, rotation r, focal length f).
inline BentPage makeBentPage(cv::Size imageSize, cv::Size pageSize, const cv::Vec4d& profile,
                             const cv::Vec3d& rotation, double focal, int glyphPixels = 30, unsigned seed = 3) {
  BentPage page;
  page.theta = (cv::Mat_<double>(8, 1) << profile[0], profile[1], profile[2], profile[3], rotation[0], rotation[1],
                rotation[2], std::log(focal));
  page.cx = imageSize.width / 2.0;
  page.cy = imageSize.height / 2.0;
  page.scale = std::max(imageSize.width, imageSize.height);
  page.em = glyphPixels;

  // The flat page: shaded paper, justified rows with a short last line in
  // every paragraph.
  cv::RNG rng(seed);
  cv::Mat flat(pageSize, CV_8U);
  for (int y = 0; y < flat.rows; ++y)
    for (int x = 0; x < flat.cols; ++x)
      flat.at<uchar>(y, x) = cv::saturate_cast<uchar>(238 - 10.0 * x / flat.cols - 6.0 * y / flat.rows);
  folica_test::TextRenderer renderer("Noto Serif CJK SC");
  const std::string all = kHanzi;
  const int pitch = glyphPixels * 17 / 10;
  const int margin = pageSize.width / 10;
  const int perRow = (pageSize.width - 2 * margin) / glyphPixels;
  int glyph = 0;
  for (int y = pageSize.height / 10 + glyphPixels, r = 0; y < pageSize.height * 9 / 10; y += pitch, ++r) {
    const bool last = r % 6 == 5;
    const int count = last ? perRow / 3 + rng.uniform(0, perRow / 3) : perRow;
    std::string text;
    for (int k = 0; k < count; ++k, ++glyph) text += all.substr((glyph % (all.size() / 3)) * 3, 3);
    renderer.draw(flat, text, {margin, y}, glyphPixels);
    TruthRow row;
    row.v = y - 0.4 * glyphPixels - pageSize.height / 2.0;
    row.uLeft = margin + 0.5 * glyphPixels - pageSize.width / 2.0;
    row.uRight = margin + (count - 0.5) * glyphPixels - pageSize.width / 2.0;
    page.rows.push_back(row);
  }
  cv::Mat noise(flat.size(), CV_16S);
  rng.fill(noise, cv::RNG::NORMAL, 0, 3);
  cv::Mat flatWide;
  flat.convertTo(flatWide, CV_16S);
  flatWide += noise;
  flatWide.convertTo(flat, CV_8U);

  // Every photograph pixel through the camera onto the page surface.
  const native_gcs::Camera camera(page.theta, page.cx, page.cy, page.scale);
  page.U.create(imageSize, CV_32F);
  page.V.create(imageSize, CV_32F);
  for (int y = 0; y < imageSize.height; ++y) {
    native_gcs::Observations row;
    for (int x = 0; x < imageSize.width; ++x) row.points.emplace_back(x, y);
    const auto uv = camera.project(row, false, true);
    for (int x = 0; x < imageSize.width; ++x) {
      page.U.at<float>(y, x) = static_cast<float>(uv[x].first.value);
      page.V.at<float>(y, x) = static_cast<float>(uv[x].second.value);
    }
  }

  // Desk: dark wood-like bands with grain.
  cv::Mat desk(imageSize, CV_8UC3);
  for (int y = 0; y < imageSize.height; ++y)
    for (int x = 0; x < imageSize.width; ++x) {
      const double grain = 12 * std::sin(x * 0.045 + 3 * std::sin(y * 0.011));
      desk.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uchar>(50 + grain), cv::saturate_cast<uchar>(62 + grain),
                                           cv::saturate_cast<uchar>(84 + grain));
    }
  cv::Mat mapX = page.U + pageSize.width / 2.0, mapY = page.V + pageSize.height / 2.0;
  // Rays that miss the surface show the desk.
  for (int y = 0; y < imageSize.height; ++y)
    for (int x = 0; x < imageSize.width; ++x)
      if (!std::isfinite(mapX.at<float>(y, x)) || !std::isfinite(mapY.at<float>(y, x)))
        mapX.at<float>(y, x) = mapY.at<float>(y, x) = -1e5f;
  cv::Mat flatColour;
  cv::cvtColor(flat, flatColour, cv::COLOR_GRAY2BGR);
  page.image = desk.clone();
  cv::remap(flatColour, page.image, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);

  // Uneven light falling off from one corner, sensor noise, JPEG.
  cv::Mat lit;
  page.image.convertTo(lit, CV_32FC3);
  for (int y = 0; y < imageSize.height; ++y)
    for (int x = 0; x < imageSize.width; ++x) {
      const double fall = 1.0 - 0.18 * (double(x) / imageSize.width) * (double(y) / imageSize.height);
      lit.at<cv::Vec3f>(y, x) *= static_cast<float>(fall);
    }
  cv::Mat grain(imageSize, CV_32FC3);
  rng.fill(grain, cv::RNG::NORMAL, 0, 2.5);
  lit += grain;
  lit.convertTo(page.image, CV_8UC3);
  std::vector<uchar> jpeg;
  cv::imencode(".jpg", page.image, jpeg, {cv::IMWRITE_JPEG_QUALITY, 88});
  page.image = cv::imdecode(jpeg, cv::IMREAD_COLOR);
  return page;
}

// The y at which the surface v of column x of `V` (CV_32F) crosses `v`,
// searched downwards; NaN when it does not.
inline double crossing(const cv::Mat& V, int x, double v) {
  for (int y = 0; y + 1 < V.rows; ++y) {
    const double a = V.at<float>(y, x), b = V.at<float>(y + 1, x);
    if (std::isfinite(a) && std::isfinite(b) && (a - v) * (b - v) <= 0 && a != b) return y + (v - a) / (b - a);
  }
  return std::nan("");
}

// Largest distance of a row from the chord through its ends, in pixels of
// the image whose surface coordinates are U, V: the row's bow.
inline double rowBow(const cv::Mat& U, const cv::Mat& V, const TruthRow& row) {
  std::vector<cv::Point2d> curve;
  for (int x = 0; x < V.cols; ++x) {
    const double y = crossing(V, x, row.v);
    if (!std::isfinite(y)) continue;
    const int yi = std::clamp(static_cast<int>(std::lround(y)), 0, U.rows - 1);
    const double u = U.at<float>(yi, x);
    if (u >= row.uLeft && u <= row.uRight) curve.emplace_back(x, y);
  }
  if (curve.size() < 10) return std::nan("");
  const cv::Point2d a = curve.front(), b = curve.back();
  double bow = 0.0;
  for (const auto& p : curve) {
    const double chord = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
    bow = std::max(bow, std::abs(p.y - chord));
  }
  return bow;
}

}  // namespace gcsfit
