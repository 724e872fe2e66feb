#pragma once

// The classical document detector, one file per stage: tools.cpp (working
// images, masks, point tests), looks.cpp and looks_pale.cpp (candidate
// outlines), selection.cpp
// (filtering and de-duplication), evidence.cpp (what an outline shows),
// judging.cpp (the rules preferring one outline over another), refine.cpp
// (the chosen sides moved onto the paper's edge) and driver.cpp, which runs
// them in order. Internal to the library.

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "imaging/rect_detector.h"

namespace folica {
namespace rect_detail {

// Point tests against one convex quadrilateral, as cv::pointPolygonTest
// answers them but without its per-call overhead: the scoring and the
// page-growth grids ask thousands of them per frame.
class ConvexQuad {
 public:
  explicit ConvexQuad(const std::vector<cv::Point>& quad) {
    double twiceArea = 0;
    for (int k = 0; k < 4; ++k) {
      a_[k] = cv::Point2d(quad[k]);
      const cv::Point2d b(quad[(k + 1) % 4]);
      d_[k] = b - a_[k];
      len_[k] = std::sqrt(d_[k].dot(d_[k]));
      inverseLen_[k] = len_[k] > 0 ? 1 / len_[k] : 0.0;
      twiceArea += a_[k].x * b.y - b.x * a_[k].y;
    }
    orientation_ = twiceArea > 0 ? 1.0 : twiceArea < 0 ? -1.0 : 0.0;
  }

  // Inside or on the outline.
  bool contains(double x, double y) const {
    if (orientation_ == 0) return false;
    for (int k = 0; k < 4; ++k)
      if (orientation_ * (d_[k].x * (y - a_[k].y) - d_[k].y * (x - a_[k].x)) < 0) return false;
    return true;
  }

  // The whole-number x from `low` to `high` with (x, y) inside or on an
  // outline of whole-number corners: [first, last], empty when first > last.
  // The same points as contains() takes one by one, each side's test solved
  // for x.
  void rowSpan(int y, int low, int high, int& first, int& last) const {
    first = low;
    last = high;
    if (orientation_ == 0) {
      first = 1;
      last = 0;
      return;
    }
    for (int k = 0; k < 4; ++k) {
      // orientation (d.x (y - a.y) - d.y (x - a.x)) >= 0, i.e. e (x - a.x) <= c.
      const double c = orientation_ * d_[k].x * (y - a_[k].y), e = orientation_ * d_[k].y;
      if (e > 0) last = static_cast<int>(std::min<double>(last, a_[k].x + std::floor(c / e)));
      else if (e < 0) first = static_cast<int>(std::max<double>(first, a_[k].x + std::ceil(c / e)));
      else if (c < 0) last = first - 1;
    }
    // Guards against rounding in the quotients: the ends agree with contains().
    if (first > last) return;
    while (first <= last && !contains(first, y)) ++first;
    while (last >= first && !contains(last, y)) --last;
    if (first > last) return;
    while (first > low && contains(first - 1, y)) --first;
    while (last < high && contains(last + 1, y)) ++last;
  }

  // The x from `low` to `high` whose point (x, y) lies inside, farther than
  // `distance` from every side's line: [first, last], empty when first >
  // last. Only points within a rounding error of that distance can differ
  // from what distanceBound() says of them.
  void deepSpan(int y, double distance, int low, int high, int& first, int& last) const {
    first = low;
    last = high;
    for (int k = 0; k < 4 && first <= last; ++k) {
      if (orientation_ == 0 || !(len_[k] > 0)) {
        first = 1;
        last = 0;
        return;
      }
      // orientation (d.x (y - a.y) - d.y (x - a.x)) > distance len, i.e. e (x - a.x) < c.
      const double c = orientation_ * d_[k].x * (y - a_[k].y) - distance * len_[k], e = orientation_ * d_[k].y;
      if (e > 0) last = static_cast<int>(std::min<double>(last, a_[k].x + std::ceil(c / e) - 1));
      else if (e < 0) first = static_cast<int>(std::max<double>(first, a_[k].x + std::floor(c / e) + 1));
      else if (c <= 0) last = first - 1;
    }
  }

  // Distance to the outline, positive inside and negative outside.
  double signedDistance(double x, double y) const {
    const double best = std::sqrt(squaredDistance(x, y));
    return contains(x, y) ? best : -best;
  }

  // A lower bound of the distance to the outline from the sides' lines
  // alone, without the clamping to each side's ends: inside, the nearest
  // line; outside, the farthest line the point lies beyond. Cheap enough to
  // rule out most grid points before the exact distance is asked.
  double distanceBound(double x, double y) const {
    double inside = std::numeric_limits<double>::max(), outside = 0;
    for (int k = 0; k < 4; ++k) {
      const double d = orientation_ * (d_[k].x * (y - a_[k].y) - d_[k].y * (x - a_[k].x)) * inverseLen_[k];
      if (d < 0) outside = std::max(outside, -d);
      else inside = std::min(inside, d);
    }
    return outside > 0 ? outside : inside;
  }

  // Squared distance to the outline, inside or out: enough to compare with
  // a threshold, without the root.
  double squaredDistance(double x, double y) const {
    double best = std::numeric_limits<double>::max();
    for (int k = 0; k < 4; ++k) {
      const cv::Point2d pa(x - a_[k].x, y - a_[k].y);
      const double l2 = len_[k] * len_[k];
      const double t = l2 > 0 ? std::clamp(pa.dot(d_[k]) / l2, 0.0, 1.0) : 0.0;
      const cv::Point2d off = pa - t * d_[k];
      best = std::min(best, off.dot(off));
    }
    return best;
  }

 private:
  cv::Point2d a_[4], d_[4];
  double len_[4] = {0, 0, 0, 0};
  double inverseLen_[4] = {0, 0, 0, 0};
  double orientation_ = 0;
};

inline cv::Point roundClamp(cv::Point2f p, int cols, int rows) {
  const int x = static_cast<int>(std::round(p.x));
  const int y = static_cast<int>(std::round(p.y));
  return {std::clamp(x, 0, cols - 1), std::clamp(y, 0, rows - 1)};
}

// Large per-call images, kept between calls so that repeated detections (the
// live preview) reuse their buffers instead of faulting in fresh pages on
// every frame. Nothing in it carries meaning from one call to the next.
struct Workspace {
  cv::Mat scaled, work, grey, background, quarter, quarterBlurred, normalised, smooth, dx16, dy16, gradient,
      bright, edges, deepSaturated, greyIntegral, maskIntegral, halved, hsv, saturated, cleaned, eroded, brightest,
      plainBlurred, plainEdges, plainDx, plainDy, greyHalf, gradientHalf, edgesHalf, fineGrey;
  std::vector<cv::Mat> planes;
  // The edge maps' contours: a textured desk's map traces a few hundred of
  // them per look, and kept vectors keep their storage from frame to frame.
  std::vector<std::vector<cv::Point>> contours;
};

// How much further than the configured corner cosine an outline of the
// plain edges may lean (0.3 becomes 0.5, about 60 degrees).
inline constexpr double kSteepCosineAllowance = 0.2;
// How much further still the outline of a steep view of a rectangle may lean
// (0.5 becomes 0.65, about 130 degrees).
inline constexpr double kViewedCosineAllowance = 0.15;
// A crumpled sheet's outline is judged along the convex hull of its edges
// when the hull has this many corners at least and the outline overlaps it
// this much.
inline constexpr size_t kCrumpledHullCorners = 8;
inline constexpr double kCrumpledHullFit = 0.93;


class Detector {
 public:
  Detector(const folica_image& image, const folica_rect_detect_config& config, bool proposalMode)
      : config_(config), proposal_(proposalMode), lease_(takeWorkspace()), ws_(*lease_), grey_(ws_.grey),
        gradient_(ws_.gradient), bright_(ws_.bright) {
    buildWorkingImages(image);
  }
  ~Detector() { giveBackWorkspace(std::move(lease_)); }
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;
  std::vector<RectWithArea> run();

  float scale() const { return scale_; }

  // Whether any of the points lies within the border margin of the frame.
  bool touchesBorder(const std::vector<cv::Point>& points) const {
    for (const auto& p : points)
      if (p.x <= margin_ || p.y <= margin_ || p.x >= grey_.cols - 1 - margin_ || p.y >= grey_.rows - 1 - margin_)
        return true;
    return false;
  }

  static std::vector<cv::Point> doubled(const std::vector<cv::Point>& points) {
    std::vector<cv::Point> out;
    out.reserve(points.size());
    for (const auto& p : points) out.emplace_back(2 * p.x, 2 * p.y);
    return out;
  }
  static std::vector<cv::Point> halved(const std::vector<cv::Point>& points) {
    std::vector<cv::Point> out;
    out.reserve(points.size());
    for (const auto& p : points) out.emplace_back(cvFloor(p.x * 0.5 + 0.5), cvFloor(p.y * 0.5 + 0.5));
    return out;
  }

 private:
  // Workspaces are lent from a few kept for the whole process, not one per
  // thread: the application detects on whichever worker of its pool is free
  // (the preview's frames, each capture), and a workspace on every worker
  // held some 14 MB per thread of a 7 MP frame's images for good. Two serve
  // the live preview and a capture at once; a further one at the same time
  // is made for its call and freed after it.
  static std::unique_ptr<Workspace> takeWorkspace();
  static void giveBackWorkspace(std::unique_ptr<Workspace> workspace);

  // The equaliser keeps its tables between frames; its settings never change.
  static cv::CLAHE& equaliser() {
    thread_local const cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(3.0, cv::Size(8, 8));
    return *clahe;
  }
  void buildWorkingImages(const folica_image& image);
  void edgeCandidates();

  // Corners near right angles and sides no more than eight times longer than
  // the ends: a slip cut from a form or a till receipt runs to about seven
  // times its width.
  bool pageShaped(const std::vector<cv::Point>& quad) const { return pageShaped(quad, config_.max_corner_cosine); }
  bool pageShaped(const std::vector<cv::Point>& quad, double cosineLimit) const;
  bool steepViewOfARectangle(const std::vector<cv::Point>& quad, double cosineLimit) const;
  bool acceptQuad(const std::vector<cv::Point>& quad, const std::vector<cv::Point>& hull);

  static double boxSum(const cv::Mat& integral, const cv::Rect& r) {
    const int64_t sum = static_cast<int64_t>(integral.at<int>(r.y + r.height, r.x + r.width)) -
                        integral.at<int>(r.y, r.x + r.width) - integral.at<int>(r.y + r.height, r.x) +
                        integral.at<int>(r.y, r.x);
    return static_cast<double>(sum);
  }
  double brightSum(const cv::Rect& box) const;
  void score(RectWithArea& c) const;

  // What the sides and the bands either side of an outline show, measured
  // on the plain grey image (and the saturation of the colour copy).
  struct Evidence {
    double minSupport = 0;   // worst side: share of its samples on a clear step across it
    double meanSupport = 0;  // over the sides inside the picture
    int borderSides = 0;     // sides along the picture's border, which show nothing
    double inside = 0, outside = 0;                   // grey of the bands just inside and outside
    double insideSaturation = 0, outsideSaturation = 0;
    bool paperLike = false;  // bright, and brighter or less coloured than its surround
    bool eligible = false;   // every side evidenced and paper inside
    double rank = 0;
    // The smallest step from the inside band to the outside band over the
    // sides inside the picture: a sheet is the whiter side of every one.
    double leastWhiterStep = 0;
    // Sides that step clearly at both ends but not in between, where
    // something lies across the paper's edge (a shadow as dark as the desk).
    int bridgedSides = 0;
  };
  static bool hiddenBetweenEnds(double support, bool rising, const int endValid[2], const int endPositive[2],
                                const int endNegative[2]);
  Evidence evidence(const std::vector<cv::Point>& quad) const;
  Evidence measureEvidence(const std::vector<cv::Point>& workQuad) const;
  void dropWhatIsNoPaper();
  std::vector<cv::Point> refined(const RectWithArea& c, std::vector<cv::Point>& fine) const;
  std::vector<RectWithArea> plainEdgeOutlines(size_t& firstFaint, std::vector<std::pair<size_t, RectWithArea>>& twins);
  bool clearSheetOnDarkDesk(const std::vector<RectWithArea>& clear) const;
  std::vector<cv::Point> completedAtBorder(const std::vector<cv::Point>& quad) const;
  static std::vector<cv::Point> fourCornersOf(const std::vector<cv::Point>& hull);
  std::vector<cv::Point> withoutCutCorner(const std::vector<cv::Point>& five) const;
  std::vector<cv::Point> fitSidesToSteps(const std::vector<cv::Point>& quad) const;
  std::vector<cv::Point> fitSidesToSteps(const cv::Mat& image, const std::vector<cv::Point>& quad) const;
  static double overlap(const std::vector<cv::Point>& a, const std::vector<cv::Point>& b);
  static bool encloses(const std::vector<cv::Point>& outer, const std::vector<cv::Point>& inner, double slack = 3);
  int sidesAlong(const std::vector<cv::Point>& a, const std::vector<cv::Point>& b) const;
  static bool largerIsSurface(const Evidence& small, const Evidence& large);
  bool panelOfFoldedSheet(const std::vector<cv::Point>& panel, const Evidence& pe, const std::vector<cv::Point>& sheet,
                          const Evidence& se) const;
  std::vector<cv::Point> hullWithoutDesk(const std::vector<cv::Point>& quad, const std::vector<cv::Point>& hull) const;

  // A crumpled sheet's sides wave, so a straight side drawn through its
  // corners runs in and out of the paper, and with writing close to the
  // edge a band a few pixels inside reads ink rather than paper. Its edge
  // contour's convex hull still runs along the paper's rim: each side is
  // judged by the step across that hull where it runs along the side (the
  // hull bridges the waves' bays, so the step is looked for a few pixels
  // inside it too), and the paper's tone by the bright bulk of a deeper
  // strip inside each side (ink and creases are the minority) against the
  // middle of a strip outside. Supports of the worst and the mean side when
  // every side steps down from paper to a darker surround; empty otherwise.
  struct HullSupport {
    double minSupport = 0, meanSupport = 0;
  };
  std::optional<HullSupport> crumpledSheetSupport(const std::vector<cv::Point>& quad,
                                                  const std::vector<cv::Point>& contourHull) const;
  void addCreasedSheets(std::vector<RectWithArea>& plain, std::vector<Evidence>& ev, std::vector<size_t>& eligible);
  void preferEvidencedOutline();
  void lead(RectWithArea leader);
  void preferSheetOverTableTop();
  std::optional<std::vector<cv::Point>> paleSheetOutline() const;
  void preferPaleSheet();
  int knownPageGrowth(const RectWithArea& large, const RectWithArea& small);
  int pageGrowth(const RectWithArea& large, const RectWithArea& small) const;
  void addMaskCandidates(const cv::Mat& mask);
  std::vector<cv::Point> rectCorners(const cv::RotatedRect& r) const;
  void brightLevelPass();
  void unionCandidate();

  const folica_rect_detect_config config_;
  const bool proposal_;
  cv::Mat frame_;  // the frame as handed over, for the looks that need its detail
  std::unique_ptr<Workspace> lease_;
  Workspace& ws_;
  cv::Mat& grey_;
  cv::Mat& gradient_;
  cv::Mat& bright_;
  float scale_ = 1.0f;
  const cv::Mat* refineGradient_ = nullptr;  // the magnitude, at working or half size
  bool fine_ = false;
  bool frameEvidence_ = false;  // outlines are weighed on ws_.fineGrey, the frame's own grey
  int frameMargin_ = 4;
  bool halfEdges_ = false;  // the edge map was built on a half-size copy (ws_.greyHalf)
  double minArea_ = 0;
  int margin_ = 4;
  double imageArea_ = 0;
  mutable std::vector<std::pair<std::vector<cv::Point>, Evidence>> evidenceSeen_;
  // Every scored candidate before the choice, and the plain-edge outlines
  // weighed against its winner (normal mode).
  std::vector<RectWithArea> scored_, plainSeen_;
  // The plain outlines whose sides were fitted to the steps, as they were before.
  std::vector<RectWithArea> plainUnfitted_;
  std::vector<cv::Point> hullScratch_;
  mutable bool maskIntegralBuilt_ = false;  // ws_.maskIntegral holds this frame's mask
  mutable double maskPixelsCounted_ = 0;    // box pixels counted directly so far
  std::vector<RectWithArea> list_;
  RectWithArea union_;
  struct Growth {
    std::vector<cv::Point> large, small;
    int growth;
  };
  std::vector<Growth> growthSeen_;
};

}  // namespace rect_detail
}  // namespace folica
