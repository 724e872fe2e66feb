#pragma once

// A photographed spread with a large drawn picture on the left page that
// reaches towards the outer margin, and a detection of it whose left page
// outline recedes around the picture's outer part, as a detector does when
// it follows the picture's border instead of the paper edge.

#include <array>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "support/book_spread.h"
#include "varnel/bookscan/book_pipeline.h"

namespace illustrated_spread {

using namespace varnel::bookscan;

// Point (u, v) of a page in shares of its width (from its left side) and
// height, through its four drawn corners.
inline cv::Point2f onPage(const book_spread::Quad& q, double u, double v) {
  const cv::Point2f top = q[0] + (q[1] - q[0]) * static_cast<float>(u);
  const cv::Point2f bottom = q[3] + (q[2] - q[3]) * static_cast<float>(u);
  return top + (bottom - top) * static_cast<float>(v);
}

inline std::vector<cv::Point2f> pageQuad(const book_spread::Quad& q, double u0, double v0, double u1, double v1) {
  return {onPage(q, u0, v0), onPage(q, u1, v0), onPage(q, u1, v1), onPage(q, u0, v1)};
}

struct Scene {
  book_spread::Spread spread;
  std::vector<cv::Point2f> picture;  // its four corners in the photograph
  DetectionResult detected;          // as the detector found the spread
  DetectionResult receding;          // left outline cut around the picture
};

// A colour illustration: sky, hills and a sun, with fine texture.
inline cv::Mat illustration(cv::Size size, cv::RNG& rng) {
  cv::Mat art(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y)
    for (int x = 0; x < size.width; ++x) {
      const double hill = size.height * (0.55 + 0.12 * std::sin(x * 0.02) + 0.05 * std::sin(x * 0.071));
      art.at<cv::Vec3b>(y, x) = y < hill ? cv::Vec3b(cv::saturate_cast<uchar>(200 - y * 0.3), 150, 90)
                                         : cv::Vec3b(40, cv::saturate_cast<uchar>(110 + 30 * std::sin(x * 0.05)), 60);
    }
  cv::circle(art, cv::Point(size.width * 3 / 4, size.height / 4), size.height / 8, cv::Scalar(60, 200, 240),
             cv::FILLED, cv::LINE_AA);
  cv::Mat grain(size, CV_8UC3);
  rng.fill(grain, cv::RNG::UNIFORM, 0, 25);
  art -= grain;
  return art;
}

inline Scene draw() {
  Scene s;
  book_spread::Options o;
  o.size = cv::Size(1600, 1200);
  o.seed = 23;
  s.spread = book_spread::draw(o);
  const book_spread::Quad& left = s.spread.truth.corners[0];
  s.picture = pageQuad(left, 0.07, 0.3, 0.8, 0.62);

  // The picture printed on the page (drawn into the photograph through the
  // page's perspective, softened like the rest of the photograph).
  cv::RNG rng(5);
  const cv::Mat art = illustration(cv::Size(600, 400), rng);
  const std::vector<cv::Point2f> artCorners = {cv::Point2f(0, 0), cv::Point2f(599, 0), cv::Point2f(599, 399),
                                               cv::Point2f(0, 399)};
  const cv::Mat h = cv::getPerspectiveTransform(artCorners, s.picture);
  cv::Mat warped, mask;
  cv::warpPerspective(art, warped, h, o.size, cv::INTER_LINEAR);
  cv::warpPerspective(cv::Mat(art.size(), CV_8U, cv::Scalar(255)), mask, h, o.size, cv::INTER_LINEAR);
  cv::GaussianBlur(warped, warped, cv::Size(0, 0), 1.0);
  warped.copyTo(s.spread.image, mask > 128);

  BookPipeline pipeline(PipelineConfig{});
  s.detected = pipeline.detect(s.spread.image, Layout::Spread);
  s.receding = s.detected;
  if (!s.detected.ok || s.detected.pages.size() != 2) return s;

  // Cut the picture's outer quarter (and the margin beside it) out of the
  // left page outline.
  cv::Mat page = cv::Mat::zeros(o.size, CV_8U);
  std::vector<cv::Point> outline;
  for (const cv::Point2f& p : s.detected.pages[0].outline) outline.emplace_back(cvRound(p.x), cvRound(p.y));
  cv::fillPoly(page, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
  std::vector<cv::Point> notch;
  for (const cv::Point2f& p : pageQuad(left, -0.1, 0.3, 0.22, 0.62)) notch.emplace_back(cvRound(p.x), cvRound(p.y));
  cv::fillConvexPoly(page, notch, cv::Scalar(0));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(page, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  size_t best = 0;
  for (size_t i = 1; i < contours.size(); ++i)
    if (cv::contourArea(contours[i]) > cv::contourArea(contours[best])) best = i;
  std::vector<cv::Point2f> cut;
  for (size_t i = 0; i < contours[best].size(); i += 4) cut.emplace_back(contours[best][i]);
  s.receding.pages[0].outline = cut;
  for (PageGeometry& p : s.receding.pages) {
    for (auto& edge : p.edges) edge.clear();
    p.analysisInnerEdge.clear();
    p.analysisInnerEdgeIndex = -1;
  }
  std::string reason;
  if (!BookPipeline::preparePageGeometry(s.spread.image, s.receding, reason)) s.receding = DetectionResult{};
  return s;
}

inline const Scene& scene() {
  static const Scene s = draw();
  return s;
}

// Share of the picture's pixels inside a page outline.
inline double pictureShareInside(const std::vector<cv::Point2f>& outline, const std::vector<cv::Point2f>& picture,
                                 cv::Size size) {
  cv::Mat page = cv::Mat::zeros(size, CV_8U), pic = cv::Mat::zeros(size, CV_8U);
  std::vector<cv::Point> a, b;
  for (const auto& p : outline) a.emplace_back(cvRound(p.x), cvRound(p.y));
  for (const auto& p : picture) b.emplace_back(cvRound(p.x), cvRound(p.y));
  cv::fillPoly(page, std::vector<std::vector<cv::Point>>{a}, cv::Scalar(255));
  cv::fillConvexPoly(pic, b, cv::Scalar(255));
  return static_cast<double>(cv::countNonZero(page & pic)) / cv::countNonZero(pic);
}

}  // namespace illustrated_spread
