#pragma once

// The development set of real photographs of open books and curled pages
// (sdk/tests/data/real/book): SOURCES.tsv names every photo with its origin,
// licence and the page corners marked by hand. One photo is run through the
// default Book capture (single page, no models) and measured against a plain
// perspective crop of the marked page.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "bookscan/surface/page_surface.h"
#include "varnel/bookscan/book_effect.h"
#include "support/flatness.h"
#include "varnel/bookscan/book_pipeline.h"
#include "support/single_page_choice.h"

namespace devset {

struct Photo {
  std::string file;  // path of the image
  std::string name;
  std::array<cv::Point2f, 4> corners{};  // marked page, top-left first, clockwise
  std::string kind;
  // The marked gutter, top end first: where the page meets the facing page.
  // Empty when no facing page is in view.
  std::vector<cv::Point2f> gutter;
  // The language of the page's print as tesseract names it ("jpn_vert",
  // "frk+deu", "chi_sim"); empty where the set does not say.
  std::string language;
};

// LEAFWRIGHT_DEVSET_DIR names another folder of the same layout (photos
// and a SOURCES.tsv): the photos kept apart from tuning (book_unseen) or
// others outside the tree.
inline std::string folder() {
  if (const char* other = std::getenv("LEAFWRIGHT_DEVSET_DIR"); other != nullptr && *other != '\0') return other;
  return std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/book";
}

// The book development set: photos of open printed books only, each with the
// page single-page capture keeps and the gutter marked (openbook). The
// folder above holds the older set, mostly curled invoices.
inline std::string bookFolder() { return std::string(LEAFWRIGHT_SOURCE_DIR) + "/sdk/tests/data/real/openbook"; }

namespace detail {

inline std::vector<cv::Point2f> points(const std::string& text) {
  std::vector<cv::Point2f> out;
  std::stringstream in(text);
  std::string pair;
  while (in >> pair) {
    float x = 0, y = 0;
    if (std::sscanf(pair.c_str(), "%f,%f", &x, &y) == 2) out.emplace_back(x, y);
  }
  return out;
}

}  // namespace detail

// Columns are found by the header row: file, corners ("x,y x,y x,y x,y"),
// kind and, where the set marks it, gutter ("x,y x,y", "-" when no facing
// page is in view) and language (tesseract's name for the print's language,
// "-" or absent when not named). Without a header naming them the older column order
// applies: file, repository, path, licence, corners, kind. A file may lie in
// another set's folder ("../book/name.jpg"); the photo is named by its file
// name alone.
inline std::vector<Photo> photos(const std::string& from) {
  std::vector<Photo> out;
  std::ifstream in(from + "/SOURCES.tsv");
  std::string line;
  const auto split = [](const std::string& text) {
    std::vector<std::string> cells;
    std::stringstream row(text);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    return cells;
  };
  if (!std::getline(in, line)) return out;
  const std::vector<std::string> header = split(line);
  const auto column = [&header](const char* name, int otherwise) {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return static_cast<int>(i);
    return otherwise;
  };
  const int fileAt = column("file", 0), cornersAt = column("corners", 4), kindAt = column("kind", 5),
            gutterAt = column("gutter", -1), languageAt = column("language", -1);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cells = split(line);
    if (static_cast<int>(cells.size()) <= std::max({fileAt, cornersAt, kindAt, gutterAt})) continue;
    Photo p;
    p.file = from + "/" + cells[fileAt];
    p.name = cells[fileAt].substr(cells[fileAt].find_last_of('/') + 1);
    const std::vector<cv::Point2f> corners = detail::points(cells[cornersAt]);
    if (corners.size() != 4) continue;
    std::copy(corners.begin(), corners.end(), p.corners.begin());
    p.kind = cells[kindAt];
    if (gutterAt >= 0) {
      p.gutter = detail::points(cells[gutterAt]);
      if (p.gutter.size() != 2) p.gutter.clear();
    }
    if (languageAt >= 0 && languageAt < static_cast<int>(cells.size()) && cells[languageAt] != "-")
      p.language = cells[languageAt];
    out.push_back(p);
  }
  return out;
}

inline std::vector<Photo> photos() { return photos(folder()); }

// The photo of that file name in the set at `from`; nullopt when the set
// does not hold it.
inline std::optional<Photo> photo(const std::string& from, const std::string& name) {
  for (const Photo& p : photos(from))
    if (p.name == name) return p;
  return std::nullopt;
}

inline std::optional<Photo> photo(const std::string& name) { return photo(folder(), name); }

// `photo` as a camera moved by a pixel or two gives it: cut by `dx` columns
// at its left and `dy` rows at its top, coded again as JPEG at quality 95
// into `dir`, its marked corners and gutter moved with it. Empty file name
// where the photo cannot be read or written.
inline Photo moved(const Photo& photo, int dx, int dy, const std::string& dir) {
  Photo out = photo;
  out.file.clear();
  const cv::Mat image = cv::imread(photo.file, cv::IMREAD_COLOR);
  if (image.empty() || dx < 0 || dy < 0 || dx >= image.cols || dy >= image.rows) return out;
  const std::string file = dir + "/" + photo.name + ".moved" + std::to_string(dx) + "_" + std::to_string(dy) + ".jpg";
  if (!cv::imwrite(file, image(cv::Rect(dx, dy, image.cols - dx, image.rows - dy)), {cv::IMWRITE_JPEG_QUALITY, 95}))
    return out;
  out.file = file;
  const cv::Point2f by(static_cast<float>(dx), static_cast<float>(dy));
  for (cv::Point2f& c : out.corners) c = cv::Point2f(std::max(0.f, c.x - by.x), std::max(0.f, c.y - by.y));
  for (cv::Point2f& g : out.gutter) g -= by;
  return out;
}

// `photo` as a camera turned by `degrees` (anticlockwise) gives it: turned
// about its centre and cut to the largest frame of its own shape inside,
// coded again as JPEG at quality 92 into `dir`, its marked corners and
// gutter turned with it. Empty file name where the photo cannot be read or
// written.
inline Photo turned(const Photo& photo, double degrees, const std::string& dir) {
  Photo out = photo;
  out.file.clear();
  const cv::Mat image = cv::imread(photo.file, cv::IMREAD_COLOR);
  if (image.empty()) return out;
  const double a = degrees * CV_PI / 180.0, c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
  const double w = image.cols, h = image.rows;
  const double k = std::min(w / (w * c + h * s), h / (w * s + h * c));
  const cv::Size size(static_cast<int>(w * k), static_cast<int>(h * k));
  cv::Mat M = cv::getRotationMatrix2D(cv::Point2f(static_cast<float>(w / 2), static_cast<float>(h / 2)), degrees, 1.0);
  M.at<double>(0, 2) += size.width / 2.0 - w / 2;
  M.at<double>(1, 2) += size.height / 2.0 - h / 2;
  cv::Mat view;
  cv::warpAffine(image, view, M, size, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
  const std::string file = dir + "/" + photo.name + ".turned" + std::to_string(static_cast<int>(std::lround(degrees * 10))) + ".jpg";
  if (!cv::imwrite(file, view, {cv::IMWRITE_JPEG_QUALITY, 92})) return out;
  out.file = file;
  std::vector<cv::Point2f> corners;
  cv::transform(std::vector<cv::Point2f>(photo.corners.begin(), photo.corners.end()), corners, M);
  std::copy(corners.begin(), corners.end(), out.corners.begin());
  if (!photo.gutter.empty()) cv::transform(photo.gutter, out.gutter, M);
  return out;
}

// `photo` as a camera exposed for less light gives it: every channel scaled
// by `exposure` (below 1), coded again as JPEG at quality 92 into `dir`. Empty
// file name where the photo cannot be read or written.
inline Photo darker(const Photo& photo, double exposure, const std::string& dir) {
  Photo out = photo;
  out.file.clear();
  const cv::Mat image = cv::imread(photo.file, cv::IMREAD_COLOR);
  if (image.empty()) return out;
  cv::Mat view;
  image.convertTo(view, CV_8U, exposure);
  const std::string file = dir + "/" + photo.name + ".exposed" + std::to_string(static_cast<int>(std::lround(exposure * 100))) + ".jpg";
  if (!cv::imwrite(file, view, {cv::IMWRITE_JPEG_QUALITY, 92})) return out;
  out.file = file;
  return out;
}

// The same photo as a camera tilted toward one edge of the frame would
// take it: that edge nearer, its side of the frame magnified. The frame
// shows the part of the photo a trapezoid spans, `share` of the frame's
// width (or height) narrower along the near edge, halved at each of its
// ends; the marked corners and gutter move with it, the corners held in
// the frame where the copy cuts them. JPEG at 92, as a camera writes it.
enum class NearEdge { Top, Bottom, Left, Right };
// The frame mapped onto itself narrowed by `share` along `edge`, halved at
// each of its ends; `tag` names the edge.
inline cv::Mat narrowedFrame(cv::Size size, NearEdge edge, double share, const char** tag) {
  const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
  const float a = static_cast<float>(share) * w / 2, b = static_cast<float>(share) * h / 2;
  const cv::Point2f frame[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  cv::Point2f seen[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  switch (edge) {
    case NearEdge::Top: seen[0].x = a, seen[1].x = w - a, *tag = "top"; break;
    case NearEdge::Bottom: seen[3].x = a, seen[2].x = w - a, *tag = "bottom"; break;
    case NearEdge::Left: seen[0].y = b, seen[3].y = h - b, *tag = "left"; break;
    case NearEdge::Right: seen[1].y = b, seen[2].y = h - b, *tag = "right"; break;
  }
  return cv::getPerspectiveTransform(frame, seen);
}
inline Photo seenAtASlant(const Photo& photo, NearEdge near, double share, const std::string& dir) {
  Photo out = photo;
  out.file.clear();
  const cv::Mat image = cv::imread(photo.file, cv::IMREAD_COLOR);
  if (image.empty()) return out;
  const float w = static_cast<float>(image.cols), h = static_cast<float>(image.rows);
  const char* tag = "";
  const cv::Mat toPhoto = narrowedFrame(image.size(), near, share, &tag);
  cv::Mat view;
  cv::warpPerspective(image, view, toPhoto, image.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  const cv::Mat toFrame = toPhoto.inv();
  std::vector<cv::Point2f> corners(photo.corners.begin(), photo.corners.end());
  cv::perspectiveTransform(corners, corners, toFrame);
  for (size_t i = 0; i < 4; ++i)
    out.corners[i] = {std::clamp(corners[i].x, 0.f, w - 1), std::clamp(corners[i].y, 0.f, h - 1)};
  if (!photo.gutter.empty()) cv::perspectiveTransform(photo.gutter, out.gutter, toFrame);
  const std::string file = dir + "/" + photo.name + ".near" + tag + std::to_string(static_cast<int>(std::lround(share * 100))) + ".jpg";
  if (!cv::imwrite(file, view, {cv::IMWRITE_JPEG_QUALITY, 92})) return out;
  out.file = file;
  return out;
}

// The same photo as a camera tilted away from one edge of the frame would
// take it: that edge farther, the photo `share` of the frame's width (or
// height) narrower along it, halved at each of its ends. Beside it the frame
// shows the photo's own border drawn out, as a copy made of the photo must;
// the marked corners and gutter move with it. JPEG at 92.
inline Photo narrowedAlong(const Photo& photo, NearEdge edge, double share, const std::string& dir) {
  Photo out = photo;
  out.file.clear();
  const cv::Mat image = cv::imread(photo.file, cv::IMREAD_COLOR);
  if (image.empty()) return out;
  const char* tag = "";
  const cv::Mat toFrame = narrowedFrame(image.size(), edge, share, &tag);
  cv::Mat view;
  cv::warpPerspective(image, view, toFrame, image.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  std::vector<cv::Point2f> corners(photo.corners.begin(), photo.corners.end());
  cv::perspectiveTransform(corners, corners, toFrame);
  for (size_t i = 0; i < 4; ++i) out.corners[i] = corners[i];
  if (!photo.gutter.empty()) cv::perspectiveTransform(photo.gutter, out.gutter, toFrame);
  const std::string file = dir + "/" + photo.name + ".far" + tag + std::to_string(static_cast<int>(std::lround(share * 100))) + ".jpg";
  if (!cv::imwrite(file, view, {cv::IMWRITE_JPEG_QUALITY, 92})) return out;
  out.file = file;
  return out;
}

// The page of `corners` as a plain perspective crop: what the user gets
// without any flattening.
inline cv::Mat perspectiveCrop(const cv::Mat& image, const std::array<cv::Point2f, 4>& c) {
  const double w = 0.5 * (cv::norm(c[1] - c[0]) + cv::norm(c[2] - c[3]));
  const double h = 0.5 * (cv::norm(c[3] - c[0]) + cv::norm(c[2] - c[1]));
  const cv::Point2f to[4] = {{0, 0}, {static_cast<float>(w - 1), 0}, {static_cast<float>(w - 1), static_cast<float>(h - 1)},
                             {0, static_cast<float>(h - 1)}};
  const cv::Point2f from[4] = {c[0], c[1], c[2], c[3]};
  cv::Mat out;
  cv::warpPerspective(image, out, cv::getPerspectiveTransform(from, to), cv::Size(cvRound(w), cvRound(h)),
                      cv::INTER_AREA, cv::BORDER_REPLICATE);
  return out;
}

// The pipeline configuration of the default Book capture (single page).
inline varnel::bookscan::PipelineConfig bookCaptureConfig() {
  varnel::bookscan::PipelineConfig config;
  config.threads = 2;
  config.analysisSize = 960;
  config.pixelBudget = 12000000;
  config.glyphWarmup = true;
  return config;
}

// The Book module's default capture (single page, automatic side, no page
// range confirmed) runs the engine in automatic layout and then keeps the
// page the single-page choice picks; this is its configuration.
inline varnel::bookscan::PipelineConfig automaticCaptureConfig() {
  varnel::bookscan::PipelineConfig config = bookCaptureConfig();
  config.automatic = true;
  return config;
}


// What tesseract reads on a page: its mean word confidence (-1: nothing
// read), the words it found and those it is sure of (confidence 80 or more).
// The mean alone can fall when a page gets more readable: words it did not
// find before count in it with a lower confidence than the few it found.
struct Reading {
  int meanConfidence = -1;
  int words = 0;
  int sureWords = 0;
  float glyphHeight = 0.0f;  // the print's height in pixels the black-and-white effect measured; 0 unmeasured
};

// The page as the user's default black-and-white output gives it: the book
// scan binary effect, as grey; by default without the page's coverage, which
// a plain crop does not have, or with `coverage` (the capture's, as the Book
// module passes it). Empty when the effect fails.
// `glyphHeight`, when given, receives the print's height in pixels as the
// effect measured it on the page.
inline cv::Mat blackAndWhite(const cv::Mat& bgr, float* glyphHeight = nullptr, const cv::Mat& coverage = cv::Mat()) {
  if (bgr.empty()) return {};
  varnel::bookscan::BookEffectRequest request;
  request.image = bgr;
  request.coverage = coverage;
  request.preset = 2;
  varnel::bookscan::BookEffectResult result;
  if (zv_bookscan_render_effect(&request, &result) != 0 || result.image.empty()) return {};
  if (glyphHeight != nullptr) *glyphHeight = result.metrics.textHeight;
  cv::Mat grey = result.image;
  if (grey.channels() == 3) cv::cvtColor(grey, grey, cv::COLOR_BGR2GRAY);
  // The effect may give the page at a multiple of its size; it is read at
  // the page's own size, as the colour page is.
  if (grey.size() != bgr.size()) cv::resize(grey, grey, bgr.size(), 0, 0, cv::INTER_AREA);
  return grey;
}

// The page read at a width of at most `width` pixels (reduced by area), or
// with `enlarge` at exactly that width (a smaller page enlarged cubically),
// so that a crop and a flattened page of different sizes are read at one
// resolution; `binary` first gives it the black-and-white effect, as the
// default capture does (with `coverage`, when given, as the effect's page
// coverage); `read`, when given, receives the image read.
inline Reading readPage(tesseract::TessBaseAPI& api, const cv::Mat& bgr, int width = 1200, bool binary = false,
                        bool enlarge = false, cv::Mat* read = nullptr, const cv::Mat& coverage = cv::Mat()) {
  Reading out;
  if (bgr.empty()) return out;
  cv::Mat grey;
  if (binary) {
    grey = blackAndWhite(bgr, &out.glyphHeight, coverage);
    if (grey.empty()) return out;
  } else {
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  }
  if (grey.cols > width || (enlarge && grey.cols < width))
    cv::resize(grey, grey, cv::Size(width, std::max(1, cvRound(grey.rows * static_cast<double>(width) / grey.cols))), 0,
               0, grey.cols > width ? cv::INTER_AREA : cv::INTER_CUBIC);
  if (read != nullptr) *read = grey;
  api.SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
  api.SetSourceResolution(300);
  if (api.Recognize(nullptr) != 0) return out;
  // The mean over the words read, as the page ruler takes it: tesseract's
  // own mean counts blank "words" too, which a line or a stroke along the
  // border gives it with a high confidence.
  double confidence = 0.0;
  int readWords = 0;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (it) {
    do {
      std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
      if (!word) continue;
      ++out.words;
      const float sure = it->Confidence(tesseract::RIL_WORD);
      if (sure >= 80.0f) ++out.sureWords;
      const std::string text(word.get());
      if (sure >= 0.0f && text.find_first_not_of(" \t\n") != std::string::npos) {
        confidence += sure;
        ++readWords;
      }
    } while (it->Next(tesseract::RIL_WORD));
  }
  out.meanConfidence = readWords > 0 ? static_cast<int>(std::lround(confidence / readWords)) : 0;
  return out;
}

inline int meanWordConfidence(tesseract::TessBaseAPI& api, const cv::Mat& bgr, int width = 1200) {
  return readPage(api, bgr, width).meanConfidence;
}

// Intersection over union of two polygons, rasterised at the photo's size.
inline double polygonOverlap(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b, cv::Size size) {
  const auto fill = [size](const std::vector<cv::Point2f>& polygon) {
    std::vector<cv::Point> points;
    for (const cv::Point2f& p : polygon) points.emplace_back(cvRound(p.x), cvRound(p.y));
    cv::Mat mask = cv::Mat::zeros(size, CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
    return mask;
  };
  const cv::Mat ma = fill(a), mb = fill(b);
  const double either = cv::countNonZero(ma | mb);
  return either > 0 ? cv::countNonZero(ma & mb) / either : 0.0;
}

// The glyph-sized marks of print within `where`: dark against their
// surroundings, as tall as letters of a page of `width` x `height`.
inline int glyphMarks(const cv::Mat& image, const cv::Mat& where, double width, double height) {
  cv::Mat grey, ink;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  const int block = std::max(15, static_cast<int>(height / 40) | 1);
  cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, 20);
  ink &= where;
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  int marks = 0;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h >= 0.004 * height && h <= 0.06 * height && w <= 0.08 * width && stats.at<int>(i, cv::CC_STAT_AREA) >= 6) ++marks;
  }
  return marks;
}

// Print of the facing page taken into a page: the glyph-sized marks of the
// photo inside `found` that lie beyond the marked gutter by more than a
// margin (2 % of the marked page's width, for the shading of the fold and
// the marking's own error). Marks are dark blobs between 0.4 % and 6 % of the
// page's height tall and at most 8 % of its width wide, so the fold's long
// shadow, the desk and the stacked edges do not count. 0 when no gutter is
// marked.
inline int inkBeyondGutter(const cv::Mat& image, const std::vector<cv::Point2f>& found, const Photo& photo) {
  if (photo.gutter.size() != 2 || found.size() < 3 || image.empty()) return 0;
  const cv::Point2f a = photo.gutter[0], b = photo.gutter[1];
  const cv::Point2f along = (b - a) * (1.0f / std::max(1.0f, static_cast<float>(cv::norm(b - a))));
  cv::Point2f normal(-along.y, along.x);
  const cv::Point2f centre = 0.25f * (photo.corners[0] + photo.corners[1] + photo.corners[2] + photo.corners[3]);
  if ((centre - a).dot(normal) > 0) normal = -normal;  // normal points to the facing page
  const double width = 0.5 * (cv::norm(photo.corners[1] - photo.corners[0]) + cv::norm(photo.corners[2] - photo.corners[3]));
  const double height = 0.5 * (cv::norm(photo.corners[3] - photo.corners[0]) + cv::norm(photo.corners[2] - photo.corners[1]));
  const float margin = static_cast<float>(0.02 * width), far = static_cast<float>(image.cols + image.rows);
  const cv::Point2f a0 = a + margin * normal - far * along, b0 = b + margin * normal + far * along;
  const std::vector<cv::Point> beyond = {a0, b0, b0 + far * normal, a0 + far * normal};
  cv::Mat region = cv::Mat::zeros(image.size(), CV_8U), side = cv::Mat::zeros(image.size(), CV_8U);
  std::vector<cv::Point> outline;
  for (const cv::Point2f& q : found) outline.emplace_back(cvRound(q.x), cvRound(q.y));
  cv::fillPoly(region, std::vector<std::vector<cv::Point>>{outline}, cv::Scalar(255));
  cv::fillPoly(side, std::vector<std::vector<cv::Point>>{beyond}, cv::Scalar(255));
  region &= side;
  if (cv::countNonZero(region) == 0) return 0;
  return glyphMarks(image, region, width, height);
}

// Print of the page left out of it: the glyph-sized marks (as
// inkBeyondGutter counts them) of the photo inside the marked page, further
// than a margin (2 % of the marked page's width, for the marking's own error
// and the shade at the page's edge) inside its outline, that `found` leaves
// out.
inline int inkCutOff(const cv::Mat& image, const std::vector<cv::Point2f>& found, const Photo& photo) {
  if (found.size() < 3 || image.empty()) return 0;
  const double width = 0.5 * (cv::norm(photo.corners[1] - photo.corners[0]) + cv::norm(photo.corners[2] - photo.corners[3]));
  const double height = 0.5 * (cv::norm(photo.corners[3] - photo.corners[0]) + cv::norm(photo.corners[2] - photo.corners[1]));
  const auto fill = [&](const auto& polygon) {
    std::vector<cv::Point> points;
    for (const cv::Point2f& q : polygon) points.emplace_back(cvRound(q.x), cvRound(q.y));
    cv::Mat mask = cv::Mat::zeros(image.size(), CV_8U);
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
    return mask;
  };
  cv::Mat marked = fill(photo.corners);
  const int margin = std::max(1, static_cast<int>(0.02 * width));
  cv::erode(marked, marked, cv::getStructuringElement(cv::MORPH_RECT, {2 * margin + 1, 2 * margin + 1}));
  const cv::Mat left = marked & ~fill(found);
  if (cv::countNonZero(left) == 0) return 0;
  return glyphMarks(image, left, width, height);
}

struct Row {
  std::string name;
  bool page = false;
  double overlap = 0.0;  // detected page corners against the marked ones
  int pages = 0;
  std::string route;
  flatness::PageFlatness before, after;
  cv::Mat crop, flat;
  cv::Mat coverage;  // the flattened page's coverage (CV_32F), as the capture gives it
  std::string message;
  std::string method;       // how the page was found
  std::string pageMessage;  // the first page's record: route and stages
  std::string textNote;     // why text-line refinement ran or declined
  std::string geometryNote; // what each stage of the page's geometry did
  std::array<cv::Point2f, 4> found{};  // the page's corners as detected
  int beyondGutter = -1;               // inkBeyondGutter of the page found; -1 without a page or a marked gutter
};

// Single-page layout (singlePage) runs the engine on the one page it frames,
// to tell what processing a page as one of a pair changes.
inline Row run(const Photo& photo, varnel::bookscan::BookPipeline& pipeline, bool singlePage = false) {
  Row row;
  row.name = photo.name;
  const cv::Mat image = cv::imread(photo.file, cv::IMREAD_COLOR);
  if (image.empty()) {
    row.message = "unreadable";
    return row;
  }
  row.crop = perspectiveCrop(image, photo.corners);
  row.before = flatness::measure(row.crop);
  // As the Book module captures by default: automatic layout, the side left
  // to the single-page choice, then the page that choice keeps.
  const auto result = singlePage ? pipeline.process(image, varnel::bookscan::Layout::SinglePage, nullptr)
                                 : pipeline.process(image, varnel::bookscan::Layout::Automatic, nullptr, -1);
  const int kept = !result.success ? -1 : singlePage ? 0 : capturedPage(result.detection, image.size());
  const size_t chosen = kept < 0 ? result.pages.size() : static_cast<size_t>(kept);
  row.message = result.message;
  row.method = result.detection.method;
  row.page = chosen < result.pages.size() && !result.pages[chosen].image.empty();
  row.pages = row.page ? static_cast<int>(result.pages.size()) : 0;
  if (row.page && result.detection.pages.size() > chosen) {
    const auto& corners = result.detection.pages[chosen].corners;
    std::copy(corners.begin(), corners.end(), row.found.begin());
    row.overlap = polygonOverlap({corners.begin(), corners.end()}, {photo.corners.begin(), photo.corners.end()},
                                 image.size());
    if (!photo.gutter.empty()) row.beyondGutter = inkBeyondGutter(image, {corners.begin(), corners.end()}, photo);
  }
  if (row.page) {
    const auto& page = result.pages[chosen];
    row.flat = page.image;
    row.coverage = page.coverage;
    row.pageMessage = page.message;
    row.textNote = page.textRefinement.status + ": " + page.textRefinement.note;
    row.geometryNote = page.geometryNote;
    row.after = flatness::measure(page.image);
    row.route = page.usedModel ? "model"
                : page.message.find(varnel::bookscan::kPlainPerspectivePage) != std::string::npos ? "plain crop"
                : page.message.find("Classical text-surface flattening") == std::string::npos ? "geometry-only"
                : page.textRefinement.applied                                                   ? "text-surface"
                                                                                                : "boundary";
  }
  return row;
}

// The plain crop and the flattened page of `row` read as the evaluation
// reads them: with their print at one size (the crop enlarged or reduced to
// `width`, the flattened page by the same factor from the width its page
// has in the photograph, since it may hold more than the marked page and
// comes at the capture's own output size), both through the default
// black-and-white effect unless `binary` is off. `enlargeCrop` and
// `enlargeFlat` first enlarge either page (cubic), to tell how much of a
// reading is the scale the print is binarised at. `cropRead`/`flatRead`,
// when given, receive what tesseract was given. `pageCoverage` gives the
// flattened page's effect its coverage, as the Book module does (the crop
// has none: all of it is page). The page's reading is empty where the row
// has no page.
struct PairReading {
  Reading crop, flat;
};

inline PairReading readAtOnePrintSize(tesseract::TessBaseAPI& api, const Row& row, bool binary = true,
                                      double enlargeCrop = 1.0, double enlargeFlat = 1.0, int width = 1200,
                                      cv::Mat* cropRead = nullptr, cv::Mat* flatRead = nullptr,
                                      bool pageCoverage = false) {
  const double scale = row.crop.empty() ? 1.0 : static_cast<double>(width) / row.crop.cols;
  const double foundWidth = 0.5 * (cv::norm(row.found[1] - row.found[0]) + cv::norm(row.found[2] - row.found[3]));
  const int flatWidth = std::max(16, static_cast<int>(std::lround(foundWidth * scale)));
  const auto enlarged = [](const cv::Mat& page, double f, int interpolation = cv::INTER_CUBIC) {
    if (f == 1.0 || page.empty()) return page;
    cv::Mat out;
    cv::resize(page, out, cv::Size(), f, f, interpolation);
    return out;
  };
  PairReading out;
  out.crop = readPage(api, enlarged(row.crop, enlargeCrop), width, binary, true, cropRead);
  const cv::Mat coverage =
      pageCoverage && row.coverage.size() == row.flat.size() ? enlarged(row.coverage, enlargeFlat, cv::INTER_LINEAR) : cv::Mat();
  if (row.page)
    out.flat = readPage(api, enlarged(row.flat, enlargeFlat), flatWidth, binary, true, flatRead, coverage);
  return out;
}

}  // namespace devset
