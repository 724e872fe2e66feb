// The sides of a page taken from the paper area, refined onto the book's
// own paper: the board or desk around it given up, the top sheet's edge
// found beside the stacked page edges, an outer side moved clear of the
// print it cut, a top or bottom moved in to the book's rim.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "bookscan/detection/classical/stages.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::classical {

// An old book photographed on a grey board (a ruler, a label card and a
// colour chart beside it) gives a paper area that fills the frame: the board
// is as pale and smooth as paper. The book's paper is told apart by its own
// colour: tinted paper against a neutral board, or clearly brighter. Each
// side of the region moves in to where the book's paper begins, found from
// outside inwards (so a figure, a gutter's shade or a stain on the page never
// ends it) in a dozen strips along the side, and the side's line is fitted
// through them. White paper on a white ground (unless the light clips the
// ground to flat white and leaves the paper its grain, or the book's dark
// rim runs between them), a page filling the frame or a side that already
// lies on paper stays where it is.
// `gutter`: the side of the page's quad at the gutter (1 right, 3 left) of
// the single page kept of a spread, -1 otherwise. `fold`: a side already
// ended at the fold beside a strip of the facing page (1 right, 3 left),
// which stays: the page curling down into the fold shades its paper there
// far below its own level, which the paper's colour would give up as desk.
// `rimOnly`: each side ends only at the book's dark rim past a pale ground,
// not where the paper's colour begins.
Quad paperOfTheBook(const cv::Mat& image, const Quad& quad, std::string* note, int gutter, int fold, bool rimOnly) {
  const cv::Size size = quadSize(quad);
  if (size.width < 100 || size.height < 100) return quad;
  const double scale = 600.0 / std::max(size.width, size.height);
  const int W = std::max(60, static_cast<int>(std::lround(size.width * scale)));
  const int H = std::max(60, static_cast<int>(std::lround(size.height * scale)));
  const cv::Matx33d toView(scale, 0, 0, 0, scale, 0, 0, 0, 1);
  const cv::Mat M = cv::Mat(toView) * quadHomography(quad);
  cv::Mat view, ground, lab;
  cv::warpPerspective(image, view, M, cv::Size(W, H), cv::INTER_AREA, cv::BORDER_REPLICATE);
  // The ground under the print: glyphs closed over by the paper around them.
  const int k = std::max(7, (std::min(W, H) / 40) | 1);
  cv::morphologyEx(view, ground, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
  cv::cvtColor(ground, lab, cv::COLOR_BGR2Lab);
  std::vector<cv::Mat> planes;
  cv::split(lab, planes);
  const cv::Rect middle(W / 4, H / 4, W / 2, H / 2);
  const auto medianOf = [&](const cv::Mat& plane) {
    const cv::Mat part = plane(middle);
    std::vector<uchar> v(part.begin<uchar>(), part.end<uchar>());
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return static_cast<double>(v[v.size() / 2]);
  };
  const double L0 = medianOf(planes[0]), a0 = medianOf(planes[1]), b0 = medianOf(planes[2]);
  // Paper in a page's shade still parts from its ground by colour: a page
  // held up against a window reads about 100 here, a curved page taken a
  // little darker 114. Only near-black paper is left as the area gave it.
  if (L0 < 90) return quad;
  // The paper's colour, at least `least` of its level.
  const auto paperDownTo = [&](double least) {
    cv::Mat m = cv::Mat::zeros(H, W, CV_8U);
    for (int y = 0; y < H; ++y) {
      const cv::Vec3b* row = lab.ptr<cv::Vec3b>(y);
      uchar* out = m.ptr<uchar>(y);
      for (int x = 0; x < W; ++x)
        out[x] = row[x][0] >= least * L0 && std::abs(row[x][1] - a0) <= 6 && std::abs(row[x][2] - b0) <= 6;
    }
    return m;
  };
  cv::Mat paper = paperDownTo(0.8);
  // A white board lit past what the camera holds is clipped flat white, a
  // shade above the page's own paper, which keeps the grain of its fibres
  // and the grey of its print: there the book's paper is what is not
  // clipped.
  bool clippedGround = false;
  cv::Mat clipped;
  {
    cv::Mat grey, lowest, mean;
    cv::cvtColor(view, grey, cv::COLOR_BGR2GRAY);
    cv::erode(grey, lowest, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    grey.convertTo(mean, CV_32F);
    cv::blur(mean, mean, {7, 7});
    clipped = (lowest >= 250) & (mean >= 252.5f);
    const cv::Mat part = grey(middle);
    std::vector<uchar> v(part.begin<uchar>(), part.end<uchar>());
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    const int own = v[v.size() / 2];
    clippedGround = own <= 249 && cv::countNonZero(clipped(middle)) < 0.05 * middle.area() &&
                    cv::countNonZero(clipped) >= 0.05 * W * H;
    if (clippedGround) paper &= ~clipped;
  }
  // Far darker than the paper: the desk or ground around the book.
  cv::Mat dark = planes[0] < 0.6 * L0;
  // The closing mixes the ground's channels into the paper's for up to half
  // its size beside the paper's edge, and further where print or the page's
  // dark edge lies by it: beside a pale ground of another colour than the
  // paper's (a grey board beside tinted paper) a strip turns to paper that
  // far inside the page, past the print along its side. From there outwards
  // the view itself tells the page from the ground, pixel by pixel: the
  // paper is nearer the paper's colour than the ground's (also where light
  // or age dims the page's edge; a camera blurs colour over a pixel or two
  // beyond its edge, halfway), its print far darker than the paper.
  cv::Mat viewLab, viewDark;
  cv::cvtColor(view, viewLab, cv::COLOR_BGR2Lab);
  cv::extractChannel(viewLab, viewDark, 0);
  viewDark = viewDark < 0.6 * L0;
  // The median colour (a, b) of a part of the view.
  const auto colourOf = [&](const cv::Mat& part) {
    std::vector<uchar> a, b;
    for (int y = 0; y < part.rows; ++y)
      for (int x = 0; x < part.cols; ++x) a.push_back(part.at<cv::Vec3b>(y, x)[1]), b.push_back(part.at<cv::Vec3b>(y, x)[2]);
    std::nth_element(a.begin(), a.begin() + a.size() / 2, a.end());
    std::nth_element(b.begin(), b.begin() + b.size() / 2, b.end());
    return cv::Vec2d(a[a.size() / 2], b[b.size() / 2]);
  };
  // The least-squares line of depth against position along a side.
  const auto fitDepthLine = [](const std::vector<cv::Point2f>& points, double& slope, double& offset) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const cv::Point2f& e : points) n += 1, sx += e.x, sy += e.y, sxx += e.x * e.x, sxy += e.x * e.y;
    const double det = n * sxx - sx * sx;
    if (det <= 1e-9) return false;
    slope = (n * sxy - sx * sy) / det;
    offset = (sy - slope * sx) / n;
    return true;
  };
  // A strip's line `d` deep is the page's where most of it is its paper,
  // or its paper and its print where the paper resumes beyond them within
  // half the closing; beyond the last line of paper lies the ground. No
  // further out than the closing's size. `ground`: the ground's colour.
  const auto outwardToTheEdge = [&](bool rows, bool fromEnd, int lo, int hi, int found, const cv::Vec2d& ground) {
    const int depth = rows ? H : W;
    const auto shares = [&](int d, double& paperShare, double& darkShare) {
      const int at = fromEnd ? depth - 1 - d : d;
      int paperCount = 0, darkCount = 0;
      for (int u = lo; u < hi; ++u) {
        const cv::Vec3b v = rows ? viewLab.at<cv::Vec3b>(at, u) : viewLab.at<cv::Vec3b>(u, at);
        const double toPaper = (v[1] - a0) * (v[1] - a0) + (v[2] - b0) * (v[2] - b0);
        const double toGround = (v[1] - ground[0]) * (v[1] - ground[0]) + (v[2] - ground[1]) * (v[2] - ground[1]);
        const bool dark = v[0] < 0.6 * L0;
        darkCount += dark;
        paperCount += !dark && toPaper < toGround && !(clippedGround && (rows ? clipped.at<uchar>(at, u) : clipped.at<uchar>(u, at)));
      }
      paperShare = static_cast<double>(paperCount) / (hi - lo);
      darkShare = static_cast<double>(darkCount) / (hi - lo);
    };
    int edgeAt = found, gap = 0;
    for (int d = found - 1; d >= std::max(0, found - k); --d) {
      double paperShare = 0.0, darkShare = 0.0;
      shares(d, paperShare, darkShare);
      if (paperShare >= 0.6) {
        edgeAt = d, gap = 0;
        continue;
      }
      if (paperShare + darkShare < 0.6 || ++gap > k / 2) break;
    }
    return edgeAt;
  };
  // The single page kept of a spread that the paper area gave whole: that
  // area spreads over whatever pale things lie on the desk beside the book,
  // so its sides may run across the page's own at a slant.
  const bool besideObjects = gutter >= 0;
  // One side: the depth at which each of twelve strips along it turns to
  // paper for good (a run of paper rows or columns, a fifteenth of the view
  // deep: more than a ruler or a label card beside the book), and the line
  // through them.
  const auto side = [&](bool rows, bool fromEnd, bool extend, double& offset, double& slope, bool byHue) {
    const int length = rows ? W : H, depth = rows ? H : W;
    const int run = std::max(3, depth / 15), strips = 12;
    // A side whose rim is already mostly paper lies on the page (or on a
    // ground the paper cannot be told from): it stays, unless a good share
    // of the rim is far darker than the paper: pale things (a keyboard's
    // keys) lying on a dark desk beyond the book.
    // On a clipped board the photo's own outermost rows may hold a band of
    // grey the board never shows: the rim is looked at just inside it.
    const int rim = std::max(2, depth / 50), skip = clippedGround ? rim : 0;
    const int from = fromEnd ? depth - rim - skip : skip;
    const cv::Range across(length / 5, 4 * length / 5), within(from, from + rim);
    const cv::Mat outerLab = rows ? viewLab(within, across) : viewLab(across, within);
    const cv::Vec2d ground = colourOf(outerLab);
    // `byHue`: the paper told by its colour alone. The foot of a page held
    // up at a slant lies in the page's own shade, down to 0.55 of the
    // paper's level in the middle, so by grey the paper begins far above
    // the page's edge, in a line across the view too steep to be taken.
    // Its colour holds to the edge, where a desk or a table of another
    // colour (wood, grey marble beside cream paper) begins: one that no
    // pixel of it could pass for paper in. The thin shadow between the top
    // sheet and the stacked page edges below it falls under half the
    // paper's level and ends the sheet there.
    cv::Mat hue;
    if (byHue) {
      if (cv::norm(ground - cv::Vec2d(a0, b0)) <= 12.0) return false;
      hue = paperDownTo(0.5);
    }
    const cv::Mat& own = byHue ? hue : paper;
    const cv::Mat outer = rows ? own(within, across) : own(across, within);
    const cv::Mat outerDark = rows ? dark(cv::Range(from, from + rim), cv::Range(length / 5, 4 * length / 5))
                                   : dark(cv::Range(length / 5, 4 * length / 5), cv::Range(from, from + rim));
    const bool objectsOnGround = besideObjects && cv::countNonZero(outerDark) >= 0.25 * outerDark.total();
    if (!objectsOnGround && cv::countNonZero(outer) > 0.3 * outer.total()) return false;
    // A pale grey ground beside tinted paper.
    const cv::Mat outerShade = rows ? viewDark(within, across) : viewDark(across, within);
    const bool tinted = cv::norm(ground - cv::Vec2d(128, 128)) <= 4.0 && cv::norm(ground - cv::Vec2d(a0, b0)) > 8.0 &&
                        cv::countNonZero(outerShade) < 0.1 * outerShade.total();
    std::vector<cv::Point2f> edge;
    std::vector<cv::Range> spans;
    for (int s = 0; s < strips; ++s) {
      const int lo = length / 5 + s * (3 * length / 5) / strips, hi = length / 5 + (s + 1) * (3 * length / 5) / strips;
      int inside = 0, found = -1;
      for (int d = 0; d < depth / 2 && found < 0; ++d) {
        const int at = fromEnd ? depth - 1 - d : d;
        const cv::Mat line = rows ? own(cv::Range(at, at + 1), cv::Range(lo, hi)) : own(cv::Range(lo, hi), cv::Range(at, at + 1));
        inside = cv::countNonZero(line) >= 0.6 * (hi - lo) ? inside + 1 : 0;
        if (inside >= run) found = d - run + 1;
      }
      if (found < 0) continue;
      edge.emplace_back(0.5f * (lo + hi), static_cast<float>(found));
      spans.emplace_back(lo, hi);
    }
    if (edge.size() < 8) return false;
    // The line most strips agree with: a stain or a dark figure at the edge
    // turns a strip to paper later, never earlier. So where stains along an
    // old page's edge leave too few strips agreeing, the paper's edge is
    // still the line that a third of them agree on and that none turns to
    // paper short of.
    const double tolerance = std::max(2.0, depth / 100.0);
    size_t bestCount = 0, lowestCount = 0;
    double bestDepth = 0.0;
    std::vector<cv::Point2f> agree, lowest;
    for (size_t i = 0; i < edge.size(); ++i)
      for (size_t j = i + 1; j < edge.size(); ++j) {
        const double m = (edge[j].y - edge[i].y) / (edge[j].x - edge[i].x), c = edge[i].y - m * edge[i].x;
        std::vector<cv::Point2f> near;
        double total = 0.0;
        bool noneShort = true;
        for (const cv::Point2f& e : edge) {
          const double off = e.y - (c + m * e.x);
          if (std::abs(off) <= tolerance) near.push_back(e), total += e.y;
          noneShort = noneShort && off >= -tolerance;
        }
        const double mean = total / static_cast<double>(std::max<size_t>(1, near.size()));
        if (noneShort && near.size() > lowestCount) lowestCount = near.size(), lowest = near;
        if (near.size() > bestCount || (near.size() == bestCount && mean < bestDepth)) {
          bestCount = near.size();
          bestDepth = mean;
          agree = std::move(near);
        }
      }
    // A top or bottom that some strips turn to paper well short of cuts
    // into the page there: where stains along the edge leave a run of late
    // strips that a slanted line through both them and the true ones agrees
    // with best, the line none turns to paper short of is still the edge,
    // when as many strips as a line needs agree on it. Not at the sides,
    // where the stacked page edges beside the top sheet are paper too and
    // turn a strip to paper early.
    const std::vector<cv::Point2f> noneShort = lowest;
    if (rows && lowest.size() >= 6) agree = std::move(lowest);
    if (agree.size() < 6) {
      if (lowest.size() < 4) return false;
      agree = std::move(lowest);
    }
    if (!fitDepthLine(agree, slope, offset)) return false;
    // At a top or bottom, the line most strips agree on may run too
    // steeply across the view to be taken: stains along an old page's edge
    // turn strip after strip to paper late, each later than the last, or
    // the foot of a page held up at a slant falls across it. The line none
    // turns to paper short of, where it lies flat and as many strips agree
    // on it as such a line needs, gives up only what lies beyond the page.
    // A strip that is paper from the rim in shows no edge at all: the
    // ground beyond reads as paper there (pale marble above a page taken
    // in a dim room, brightened with it). Three in four of the strips that
    // do show one agreeing also mark the edge.
    const size_t shown = static_cast<size_t>(
        std::count_if(edge.begin(), edge.end(), [&](const cv::Point2f& e) { return e.y > tolerance; }));
    const auto steepestFor = [&](size_t agreeing) {
      return rows && (besideObjects || fold >= 0) && (agreeing >= 9 || (agreeing >= 8 && 4 * agreeing >= 3 * shown))
                 ? 0.4
             : (besideObjects || fold >= 0) && agreeing >= 10      ? 0.2
                                                                   : 0.1;
    };
    if (rows && agree.size() > noneShort.size() && noneShort.size() >= 4 && std::abs(slope) >= steepestFor(agree.size())) {
      double flatSlope = 0.0, flatOffset = 0.0;
      if (fitDepthLine(noneShort, flatSlope, flatOffset) && std::abs(flatSlope) < 0.1) {
        agree = noneShort;
        slope = flatSlope;
        offset = flatOffset;
      }
    }
    // What the side gives up, beyond that line, is unlike the paper
    // throughout: light falling off across a page that fills the frame
    // changes its paper by degrees. Where much of it is dark desk, the pale
    // things on the desk may look like paper in patches. A strip that turns
    // to paper late gives up no more than the line does: its extra rows are
    // the page's own.
    double removed = 0.0, paperRemoved = 0.0, darkRemoved = 0.0, clippedRemoved = 0.0;
    for (size_t s = 0; s < edge.size(); ++s) {
      const int line = static_cast<int>(std::lround(offset + slope * edge[s].x));
      const int found = std::clamp(std::min(line, static_cast<int>(edge[s].y)), 0, depth / 2);
      if (found <= skip) continue;
      const cv::Range band = fromEnd ? cv::Range(depth - found, depth - skip) : cv::Range(skip, found);
      const cv::Mat beyond = rows ? own(band, spans[s]) : own(spans[s], band);
      removed += static_cast<double>(beyond.total());
      paperRemoved += cv::countNonZero(beyond);
      darkRemoved += cv::countNonZero(rows ? dark(band, spans[s]) : dark(spans[s], band));
      if (clippedGround) clippedRemoved += cv::countNonZero(rows ? clipped(band, spans[s]) : clipped(spans[s], band));
    }
    if (paperRemoved > (besideObjects && darkRemoved >= 0.3 * removed ? 0.6 : 0.15) * removed) return false;
    // The paper begins at a step: the ground given up is unlike the paper
    // just within the line in grey or colour. Where the two differ by a
    // shade, the line fell inside the page, on a part of it the light
    // warms and dims (a page curling towards a lamp), not at its edge.
    // A clipped board differs from the paper only by the grain it lacks: no
    // step is asked of a side that gives up mostly the clipped board. One
    // that gives up unclipped paper beside it (the outer part of a page
    // whose colour a lamp warms by degrees toward its edge, in a photo
    // whose board above the book is clipped) is asked as any other.
    if (!clippedGround || clippedRemoved < 0.5 * removed) {
      std::vector<double> steps;
      for (int u = length / 5; u < 4 * length / 5; u += std::max(1, length / 40)) {
        const double line = offset + slope * u;
        // The mean Lab of the paper-bright pixels from a to b (fractions
        // of the depth) beyond the line, negative outwards.
        const auto meanLab = [&](double a, double b, cv::Vec3d& mean) {
          double n = 0;
          mean = cv::Vec3d();
          for (int e = static_cast<int>(std::lround(line + a * depth)); e <= static_cast<int>(std::lround(line + b * depth)); ++e) {
            const int at = fromEnd ? depth - 1 - e : e;
            if (at < 0 || at >= depth) continue;
            const cv::Vec3b v = rows ? lab.at<cv::Vec3b>(at, u) : lab.at<cv::Vec3b>(u, at);
            if (v[0] < 0.6 * L0) continue;
            mean += cv::Vec3d(v[0], v[1], v[2]);
            n += 1;
          }
          if (n > 0) mean /= n;
          return n > 0;
        };
        cv::Vec3d outside, within;
        if (meanLab(-0.05, -0.015, outside) && meanLab(0.015, 0.05, within)) steps.push_back(cv::norm(within - outside));
      }
      if (steps.size() >= 8) {
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        if (steps[steps.size() / 2] < 10.0) return false;
      }
    }
    // A side that runs across the view at a slant (the region's own side
    // followed a keyboard or a hand beside the book, or the page of a
    // spread held turned a little in the photo, which the region set square
    // to the frame) is taken where nearly every strip agrees on it: on a
    // single page kept of a spread only, as the two pages of a spread keep
    // their common corners and a page in full view its frame. The top or
    // foot of a page held up at a slant falls more steeply across the view
    // toward the gutter, where the fold's shade and the holding hand leave
    // some strips late: there three strips in four agreeing on one line
    // mark the page's edge, up to twice the lean.
    const double steepest = steepestFor(agree.size());
    if (std::abs(slope) >= steepest) return false;
    // The strips the line agrees with, each carried out to the paper's own
    // edge, give the side; nowhere inside the line they agreed on.
    if (!extend || !tinted) return true;
    std::vector<cv::Point2f> outward;
    for (const cv::Point2f& e : agree)
      for (size_t s = 0; s < edge.size(); ++s)
        if (edge[s].x == e.x)
          outward.emplace_back(e.x, static_cast<float>(outwardToTheEdge(rows, fromEnd, spans[s].start, spans[s].end,
                                                                         static_cast<int>(e.y), ground)));
    double m = 0.0, c = 0.0;
    if (!fitDepthLine(outward, m, c)) return true;
    const double first = std::min(offset, c), last = std::min(offset + slope * length, c + m * length);
    offset = first;
    slope = (last - first) / length;
    return true;
  };
  // A book lying on a white ground that the paper's colour cannot be told
  // from (the lamp warms both): along the side, from the frame inwards, a
  // band of ground as bright as the paper, then the book's dark rim (the
  // cover boards' edge, the shadow under the pages), then the page. The
  // page begins where, past the rim, the paper's brightness holds; in a
  // dozen strips along the side, within its outer tenth (or a tenth past
  // the rim's start, where the rim is wider than that), at least eight
  // agreeing on a nearly straight line. A photo taken with the camera a
  // little turned cuts the ground to a sliver along part of the side and
  // lets the rim run out of the frame beyond it: there a strip whose
  // outermost line is still ground, the rim right after, counts too, as
  // long as a third of the strips show the ground whole. The page's top
  // then runs as steeply across the view as the turn and its own rise
  // towards the gutter together make it, and the strips agree on a line
  // through them, not on one depth.
  cv::Mat viewGrey;
  cv::cvtColor(view, viewGrey, cv::COLOR_BGR2GRAY);
  const double G0 = [&] {
    const cv::Mat part = viewGrey(middle);
    std::vector<uchar> v(part.begin<uchar>(), part.end<uchar>());
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return static_cast<double>(v[v.size() / 2]);
  }();
  const auto rimOfTheBook = [&](bool rows, bool fromEnd, double& offset, double& slope) {
    const int length = rows ? W : H, depth = rows ? H : W;
    const int reach = depth / 10, outer = std::max(2, depth / 100), run = std::max(3, depth / 60), strips = 12;
    // The share of a strip's line `d` deep that is at least `bright` times
    // the paper's grey (below `dark` times it, for the rim).
    const auto share = [&](int d, int lo, int hi, double bright, double dark = 0.0) {
      const int at = fromEnd ? depth - 1 - d : d;
      const cv::Mat line = rows ? viewGrey(cv::Range(at, at + 1), cv::Range(lo, hi)) : viewGrey(cv::Range(lo, hi), cv::Range(at, at + 1));
      int n = 0;
      for (auto it = line.begin<uchar>(); it != line.end<uchar>(); ++it) n += dark > 0 ? *it < dark * G0 : *it >= bright * G0;
      return static_cast<double>(n) / static_cast<double>(line.total());
    };
    std::vector<cv::Point2f> edge;
    int grounded = 0;
    for (int s = 0; s < strips; ++s) {
      const int lo = length / 5 + s * (3 * length / 5) / strips, hi = length / 5 + (s + 1) * (3 * length / 5) / strips;
      bool ground = true;
      for (int d = 0; d < outer && ground; ++d) ground = share(d, lo, hi, 0.8) >= 0.8;
      bool rimAtFrame = !ground && share(0, lo, hi, 0.8) >= 0.8;
      if (rimAtFrame) {
        int d = 1;
        while (d < outer && share(d, lo, hi, 0.8) >= 0.8) ++d;
        rimAtFrame = share(d, lo, hi, 0.0, 0.6) >= 0.6 || share(d + 1, lo, hi, 0.0, 0.6) >= 0.6;
      }
      if (!ground && !rimAtFrame) continue;
      int d = ground ? outer : 1;
      while (d < reach && share(d, lo, hi, 0.0, 0.6) < 0.6) ++d;
      if (d >= reach) continue;
      int inside = 0, found = -1;
      // A rim dark throughout, out to where the page would have begun at the
      // latest, is wider than the frame's tenth allows for (a camera tilted
      // away from the side widens ground and rim alike): the page may begin
      // up to a tenth past the rim's start. A rule or a column of print by
      // the side is dark only in lines.
      const int latest = reach + run - 1;
      int darkLines = 0;
      for (int e = d; e <= latest; ++e) darkLines += share(e, lo, hi, 0.0, 0.6) >= 0.6;
      const bool wide = d < latest && darkLines >= 0.8 * (latest - d + 1) && share(latest, lo, hi, 0.0, 0.6) >= 0.6;
      const int until = wide ? std::min(d + reach, depth / 2) + run : reach + run;
      for (; d < until && found < 0; ++d) {
        // The page's own paper by its rim may lie in the shade of its curl.
        inside = share(d, lo, hi, 0.7) >= 0.8 ? inside + 1 : 0;
        if (inside >= run) found = d - run + 1;
      }
      if (found >= 0) edge.emplace_back(0.5f * (lo + hi), static_cast<float>(found)), grounded += ground;
    }
    if (edge.size() < 8 || grounded < 4) return false;
    const double tolerance = std::max(2.0, depth / 100.0);
    std::vector<cv::Point2f> agree;
    for (size_t i = 0; i < edge.size(); ++i)
      for (size_t j = i + 1; j < edge.size(); ++j) {
        const double m = (edge[j].y - edge[i].y) / (edge[j].x - edge[i].x), c = edge[i].y - m * edge[i].x;
        if (std::abs(m) >= 0.15) continue;
        std::vector<cv::Point2f> near;
        for (const cv::Point2f& e : edge)
          if (std::abs(e.y - (c + m * e.x)) <= 2.0 * tolerance) near.push_back({e.y, e.x});
        if (near.size() > agree.size()) agree = std::move(near);
      }
    // Fitted as depth against position along the side.
    if (agree.size() < 8 || !fitColumnLine(agree, 8, slope, offset)) return false;
    return std::abs(slope) < 0.15;
  };
  // Depths from each side: top, right, bottom, left.
  double depthAt[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
  bool moved = false;
  for (int i = 0; i < 4; ++i) {
    double offset = 0, slope = 0;
    // The side at the gutter stays where the split put it: beyond it lies
    // the facing page, the book's paper too, and its shade along the fold
    // would pass for desk.
    if (i == fold || i == gutter) continue;
    // Only a side across the print's lines moves out to the paper's edge:
    // a top or bottom carried out onto the board's last pixel or two would
    // give the page a grey line along it.
    // A top or foot that neither finds is sought once more by the paper's
    // colour alone, through the same checks.
    if ((rimOnly || !side(i % 2 == 0, i == 1 || i == 2, i % 2 == 1 && i != gutter, offset, slope, false)) &&
        (i == gutter || !rimOfTheBook(i % 2 == 0, i == 1 || i == 2, offset, slope)) &&
        (rimOnly || i % 2 == 1 || !side(true, i == 2, false, offset, slope, true)))
      continue;
    const int depth = i % 2 == 0 ? H : W;
    if (offset < 0.01 * depth && offset + slope * (i % 2 == 0 ? W : H) < 0.01 * depth) continue;
    depthAt[i][0] = std::max(0.0, offset);
    depthAt[i][1] = slope;
    moved = true;
  }
  if (!moved && gutter < 0) return quad;
  // The sides as lines in the view: top y = t(x), bottom y = H - 1 - b(x),
  // left x = l(y), right x = W - 1 - r(y); corners where they meet.
  const auto at = [&](int i, double u) { return std::max(0.0, depthAt[i][0] + depthAt[i][1] * u); };
  std::vector<cv::Point2f> corners(4);
  for (int c = 0; c < 4; ++c) {
    const bool right = c == 1 || c == 2, bottom = c >= 2;
    double x = right ? W - 1.0 : 0.0, y = bottom ? H - 1.0 : 0.0;
    for (int iteration = 0; iteration < 4; ++iteration) {
      y = bottom ? H - 1 - at(2, x) : at(0, x);
      x = right ? W - 1 - at(1, y) : at(3, y);
    }
    corners[c] = cv::Point2f(static_cast<float>(x), static_cast<float>(y));
  }
  // The pages of an open book rise towards the gutter, each in a curve, and
  // between them the desk shows in a notch above and below the fold: a
  // straight top or bottom meets the gutter in that notch. The corner at
  // the gutter moves along it to where the page's paper begins for good
  // beside it (a band just inside the gutter, clear of its shade), when the
  // notch it leaves is desk and not much of the page's height.
  if (gutter == 1 || gutter == 3) {
    const int run = std::max(3, H / 15);
    for (const int c : gutter == 1 ? std::array<int, 2>{1, 2} : std::array<int, 2>{0, 3}) {
      const int other = c ^ 3;  // the gutter's other end: 1 <-> 2, 0 <-> 3
      const cv::Point2f from = corners[c], to = corners[other];
      if (std::abs(to.y - from.y) < 1.0f) continue;
      const int step = c < 2 ? 1 : -1;
      const int inner = gutter == 1 ? -1 : 1;  // towards the page's middle
      int inside = 0, found = -1;
      double desk = 0.0, seen = 0.0;
      const int y0 = static_cast<int>(std::lround(from.y)), limit = static_cast<int>(0.15 * H);
      for (int d = 0; d <= limit + run && found < 0; ++d) {
        const int y = y0 + step * d;
        if (y < 0 || y >= H) break;
        const float x = from.x + (to.x - from.x) * static_cast<float>((y - from.y) / (to.y - from.y));
        const int a = static_cast<int>(std::lround(x + inner * 0.02 * W)), b = static_cast<int>(std::lround(x + inner * 0.05 * W));
        const cv::Range band(std::clamp(std::min(a, b), 0, W - 1), std::clamp(std::max(a, b), 0, W - 1) + 1);
        const cv::Mat line = paper(cv::Range(y, y + 1), band);
        inside = cv::countNonZero(line) >= 0.6 * line.total() ? inside + 1 : 0;
        desk += cv::countNonZero(dark(cv::Range(y, y + 1), band));
        seen += static_cast<double>(line.total());
        if (inside >= run) found = d - run + 1;
      }
      if (found <= 0 || found > limit) continue;
      // What lies between the old corner and the paper is mostly desk.
      const double deskShare = desk / std::max(1.0, seen);
      if (deskShare < 0.3) continue;
      const float y = from.y + static_cast<float>(step * found);
      corners[c] = from + (to - from) * ((y - from.y) / (to.y - from.y));
      moved = true;
    }
  }
  if (!moved) return quad;
  if (!cv::isContourConvex(corners) || cv::contourArea(corners) < 0.3 * W * H) return quad;
  cv::perspectiveTransform(corners, corners, M.inv());
  Quad tightened;
  for (int c = 0; c < 4; ++c)
    tightened[c] = cv::Point2f(std::clamp(corners[c].x, 0.f, image.cols - 1.f), std::clamp(corners[c].y, 0.f, image.rows - 1.f));
  if (note != nullptr) *note = "moved";
  return tightened;
}

// The outer side of a page lying open on its book: beside the top sheet
// the fore-edges of the sheets below it show as a band of paper, lit
// edgewise and so a shade darker than the page, down the page's whole
// height. The page's paper is taken from the side its strips turn to paper
// at, and so takes in that band. The top sheet ends where, from its own
// paper outwards, the level drops steeply (light falling off across a page
// changes it by degrees) and stays below the sheet's out to the side. Sought in ten bands of rows of the rectified page; the line through
// the bands that agree, nearly straight and parallel to the side. `side`:
// 0 left, 1 right; `top`, `bottom`: the page's new side on its first and
// last row, in page columns.
namespace {

// The rectified page the top sheet's edge is sought in, at most 800 px,
// with its columns counted from the side inwards: the band it lies in
// reaches a sixth of the width in, and the page's own paper is read
// between that and a third of the width, clear of the band.
struct OuterBand {
  cv::Mat view;
  double scale = 1.0;
  int W = 0, H = 0, reach = 0, inner = 0, k = 0;
};

bool outerBand(const cv::Mat& grey, const Quad& quad, OuterBand& b) {
  const cv::Size size = quadSize(quad);
  if (size.width < 120 || size.height < 120) return false;
  b.scale = std::min(1.0, 800.0 / std::max(size.width, size.height));
  b.W = static_cast<int>(std::lround(size.width * b.scale));
  b.H = static_cast<int>(std::lround(size.height * b.scale));
  const cv::Matx33d toView(b.scale, 0, 0, 0, b.scale, 0, 0, 0, 1);
  cv::warpPerspective(grey, b.view, cv::Mat(toView) * quadHomography(quad), cv::Size(b.W, b.H), cv::INTER_AREA,
                      cv::BORDER_REPLICATE);
  b.reach = static_cast<int>(0.16 * b.W), b.inner = static_cast<int>(0.34 * b.W), b.k = std::max(2, b.W / 100);
  return true;
}

// The side through the bands' cuts (columns from the side) that agree, at
// least `least` of the ten, nearly straight and parallel to the side, on its
// first and last row in page columns; false where they do not agree or the
// side would not move.
bool sideThroughCuts(const std::vector<cv::Point2f>& cuts, const OuterBand& b, int side, double& top, double& bottom,
                     size_t least, double lean = 0.1) {
  if (cuts.size() < least) return false;
  double slope = 0.0, offset = 0.0;
  if (!agreeingColumnLine(cuts, least, lean, b.W, slope, offset)) return false;
  // Cuts pooled from several searches may stand several to a band: each
  // band is counted once.
  std::set<float> bands;
  for (const cv::Point2f& q : cuts)
    if (std::abs(q.x - (offset + slope * q.y)) <= 0.015 * b.W) bands.insert(q.y);
  if (bands.size() < least) return false;
  const double first = offset, last = offset + slope * (b.H - 1);
  if (std::min(first, last) < b.k) return false;
  const auto column = [&](double d) { return (side == 0 ? d : b.W - 1 - d) / b.scale; };
  top = column(first);
  bottom = column(last);
  return true;
}

// Where the searches' cuts are pooled, a search adds its own to them.
void pooled(const std::vector<cv::Point2f>& cuts, std::vector<cv::Point2f>* pool) {
  if (pool != nullptr) pool->insert(pool->end(), cuts.begin(), cuts.end());
}

// The paper under the print of the outer band's view: glyphs closed over by
// the paper around them.
cv::Mat outerGround(const OuterBand& b) {
  cv::Mat ground;
  const int closing = std::max(5, (std::min(b.W, b.H) / 60) | 1);
  cv::morphologyEx(b.view, ground, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {closing, closing}));
  return ground;
}

// The rows of the ten bands the top sheet's edge is sought in.
cv::Range outerBandRows(const OuterBand& b, int band) {
  return cv::Range(static_cast<int>((0.05 + 0.09 * band) * b.H), std::min(b.H, static_cast<int>((0.14 + 0.09 * band) * b.H)));
}

// Per column from the side inwards, out to `inner`, the median of `m` over
// the band's rows.
std::vector<double> bandMedians(const cv::Mat& m, const OuterBand& b, cv::Range rows, int side) {
  std::vector<double> level(static_cast<size_t>(b.inner));
  std::vector<uchar> column;
  for (int d = 0; d < b.inner; ++d) {
    const int x = side == 0 ? d : b.W - 1 - d;
    column.clear();
    for (int y = rows.start; y < rows.end; ++y) column.push_back(m.at<uchar>(y, x));
    std::nth_element(column.begin(), column.begin() + column.size() / 2, column.end());
    level[static_cast<size_t>(d)] = column[column.size() / 2];
  }
  return level;
}

}  // namespace

static bool topSheetEdge(const cv::Mat& grey, const Quad& quad, int side, double& top, double& bottom, size_t least,
                         std::vector<cv::Point2f>* pool = nullptr) {
  OuterBand b;
  if (!outerBand(grey, quad, b)) return false;
  const int reach = b.reach, k = b.k;
  const cv::Mat ground = outerGround(b);
  std::vector<cv::Point2f> cuts;
  for (int band = 0; band < 10; ++band) {
    const cv::Range rows = outerBandRows(b, band);
    const int y0 = rows.start, y1 = rows.end;
    const std::vector<double> level = bandMedians(ground, b, rows, side);
    // A band where a figure or a heading's block fills the page beside the
    // band tells no paper level.
    std::vector<double> page(level.begin() + reach + k, level.end());
    std::sort(page.begin(), page.end());
    const double own = page[page.size() / 2];
    if (page[page.size() / 4] < own - 15.0) continue;
    const auto mean = [&](int from, int to) {
      double sum = 0.0;
      for (int d = from; d < to; ++d) sum += level[d];
      return sum / std::max(1, to - from);
    };
    // From the page outwards: the first column where the paper within, at
    // about the page's level (a lamp may light the page's edge brighter than
    // its middle), steps down by 15 within k columns.
    for (int e = reach; e >= 3 * k; --e) {
      const double within = mean(e, e + k), beyond = mean(e - k, e);
      if (within < own - 15.0 || within - beyond < 15.0) continue;
      // Beyond it the band stays dark out to the side, but for its
      // outermost columns: the desk the side was cut from, or the lit rim of
      // the block.
      int below = 0;
      for (int d = 2 * k; d < e; ++d) below += level[d] <= within - 10.0;
      if (below >= 0.8 * (e - 2 * k)) cuts.emplace_back(static_cast<float>(e), 0.5f * (y0 + y1));
      break;
    }
  }
  pooled(cuts, pool);
  return sideThroughCuts(cuts, b, side, top, bottom, least);
}

// The same edge where the fore-edges below the top sheet are lit nearly as
// brightly as the page (an aged page, a lamp beside the book): their grey
// steps down by less than topSheetEdge asks, but each sheet's edge draws a
// fine dark line down the band, and the top sheet's edge is the innermost
// of them. Sought in the same ten bands: the innermost column of the outer
// band that a fine dark line runs down (its median across the band's rows
// dark against the columns beside it), with at least one more such line
// beyond it and the ground just beyond it a shade darker than the page; a
// rule printed down the margin has the page's own paper beyond it. That
// ground is read out to the outermost line only: a book photographed on a
// white ground under glass shows a stack a few lines narrow, and the white
// beyond it would pass for the page's paper.
static bool topSheetEdgeByFineLines(const cv::Mat& grey, const Quad& quad, int side, double& top, double& bottom,
                                    size_t least, std::vector<cv::Point2f>* pool = nullptr) {
  OuterBand b;
  if (!outerBand(grey, quad, b)) return false;
  const int reach = b.reach, k = b.k;
  cv::Mat fine;
  cv::morphologyEx(b.view, fine, cv::MORPH_BLACKHAT, cv::getStructuringElement(cv::MORPH_RECT, {7, 1}));
  constexpr double kLine = 6.0, kShade = 10.0;
  std::vector<cv::Point2f> cuts;
  for (int band = 0; band < 10; ++band) {
    const cv::Range rows = outerBandRows(b, band);
    const int y0 = rows.start, y1 = rows.end;
    const std::vector<double> line = bandMedians(fine, b, rows, side), level = bandMedians(b.view, b, rows, side);
    std::vector<double> page(level.begin() + reach + k, level.end()), lines(line.begin() + reach + k, line.end());
    std::sort(page.begin(), page.end());
    std::sort(lines.begin(), lines.end());
    const double own = page[page.size() / 2];
    // The page beside the band is plain paper: no figure, no rule.
    if (page[page.size() / 4] < own - 15.0 || lines[lines.size() * 9 / 10] >= kLine) continue;
    const auto peak = [&](int d) {
      return line[static_cast<size_t>(d)] >= kLine && line[static_cast<size_t>(d)] >= line[static_cast<size_t>(d - 1)] &&
             line[static_cast<size_t>(d)] >= line[static_cast<size_t>(d + 1)];
    };
    for (int e = reach; e >= 2 * k; --e) {
      if (!peak(e)) continue;
      int more = 0, outermost = e - 2;
      for (int d = e - 2; d >= 1; --d)
        if (peak(d) && line[static_cast<size_t>(d)] > line[static_cast<size_t>(d + 1)]) ++more, outermost = d;
      std::vector<double> beyond(level.begin() + std::max({0, e - 4 * k, outermost}), level.begin() + e);
      std::nth_element(beyond.begin(), beyond.begin() + beyond.size() / 2, beyond.end());
      if (more >= 1 && beyond[beyond.size() / 2] <= own - kShade) cuts.emplace_back(static_cast<float>(e + 1), 0.5f * (y0 + y1));
      break;
    }
  }
  pooled(cuts, pool);
  return sideThroughCuts(cuts, b, side, top, bottom, least);
}

// The top or bottom of a page taken from the paper area reaches past the
// page onto whatever pale ground lies beyond the book (a white desk above
// it, the book's dark rim between): the paper area cannot tell that ground
// from paper. Between the page's first line of print and the side, the
// page's own paper runs plain out to its edge, where the book's rim (the
// cover's edge, its shadow, an endpaper) lies far darker. Sought in a dozen
// strips across the page, from the print outwards; where most strips on
// the page's own paper find that rim on one line, clear of the print, the
// side moves in to it. The line may lean as a curled page's edge leans, or
// as the top of a page held up at a slant leans across a region the paper
// area set square to the frame (a floor beside the book as pale as its
// paper): its depth may change by up to two fifths of the way it runs
// across the page. A strip whose first
// marks stand on dark ground (a marbled endpaper) is no page.
// `end`: 0 top, 1 bottom.
bool endAtTheBooksRim(const cv::Mat& image, Quad& quad, int end) {
  const cv::Size size = quadSize(quad);
  if (size.width < 120 || size.height < 120) return false;
  const double scale = std::min(1.0, 800.0 / std::max(size.width, size.height));
  const int W = static_cast<int>(std::lround(size.width * scale)), H = static_cast<int>(std::lround(size.height * scale));
  // Seen with the side at the top.
  cv::Mat M = cv::Mat(cv::Matx33d(scale, 0, 0, 0, scale, 0, 0, 0, 1)) * quadHomography(quad);
  if (end == 1) M = cv::Mat(cv::Matx33d(1, 0, 0, 0, -1, H - 1, 0, 0, 1)) * M;
  cv::Mat grey, view;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  cv::warpPerspective(grey, view, M, cv::Size(W, H), cv::INTER_AREA, cv::BORDER_REPLICATE);
  // The page's own paper level: the bright middle of the page.
  double page = 0.0;
  {
    const cv::Mat middle = view(cv::Rect(W / 4, H / 4, W / 2, H / 2));
    std::vector<uchar> v(middle.begin<uchar>(), middle.end<uchar>());
    std::nth_element(v.begin(), v.begin() + v.size() * 3 / 4, v.end());
    page = v[v.size() * 3 / 4];
  }
  const cv::Mat ink = printMask(view);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  constexpr int kStrips = 12;
  std::vector<int> first(kStrips, H), count(kStrips, 0);
  std::vector<std::vector<int>> tops(kStrips);
  const int x0 = W / 10, x1 = W - W / 10;
  for (int i = 1; i < n; ++i) {
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (h < std::max(3.0, 0.005 * H) || h > 0.04 * H || w > 0.06 * W || stats.at<int>(i, cv::CC_STAT_AREA) < 5) continue;
    const double cx = centroids.at<double>(i, 0);
    if (cx < x0 || cx >= x1) continue;
    const int s = std::min(kStrips - 1, static_cast<int>((cx - x0) * kStrips / (x1 - x0)));
    const int top = stats.at<int>(i, cv::CC_STAT_TOP);
    if (top < H / 2) tops[s].push_back(top), ++count[s];
  }
  const int lineWidth = std::max(3, static_cast<int>(std::lround(0.02 * H)));
  bool flecks = false;
  for (int s = 0; s < kStrips; ++s) {
    std::vector<int>& t = tops[s];
    std::sort(t.begin(), t.end());
    if (!t.empty()) first[s] = t[0];
    flecks = flecks || (t.size() >= 2 && t[0] < lineWidth && t[1] >= lineWidth);
  }
  // Where the frame cuts the book off just beyond the page (a cookbook
  // photographed close), the stacked edges of the sheets below lie between
  // the page and the frame, lit as brightly as the page: the rim is then
  // the top sheet's edge, a fine dark line, deep where the page bends into
  // the gutter's shade and faint at its outer corner.
  const double frame = end == 0 ? std::max(quad[0].y, quad[1].y)
                                : image.rows - 1 - std::min(quad[2].y, quad[3].y);
  const bool atFrame = frame <= 0.01 * image.rows;
  // Sought once from every strip's first print, and where that finds no
  // rim, again past a lone fleck on the page's very edge (dirt, a nick in
  // the paper): taken as its strip's first print, it holds the top sheet's
  // edge out beyond the edge it lies on. Only the top sheet's edge at the
  // frame is sought past one: a fleck in a margin beyond a printed frame's
  // dark rule is the page's paper running on beyond that rule, and tells it
  // from the book's rim.
  const auto attempt = [&](bool pastFlecks) {
    if (pastFlecks)
      for (int s = 0; s < kStrips; ++s) {
        const std::vector<int>& t = tops[s];
        if (t.size() >= 2 && t[0] < lineWidth && t[1] >= lineWidth) first[s] = t[1];
      }
    std::vector<cv::Point2f> rims;  // (depth, strip centre): fitted as depth against position
    std::vector<std::pair<double, int>> clear;  // strip centre, first print row, on the page's paper
    // Per strip, the top sheet's edge at the frame: the first row from the
    // print outwards that lies a few levels below the brightest rows within
    // a line's width on both sides of it (a step into a shade, or light
    // falling off toward the end, is no line).
    constexpr double kLineDip = 6.0;
    std::vector<cv::Point2f> lines;
    struct Profile {
      double centre, paper;
      std::vector<double> level;
    };
    std::vector<Profile> profiles;
    int onPaper = 0;
    for (int s = 0; s < kStrips; ++s) {
      if (count[s] < 3 || first[s] < 6) continue;
      const int lo = x0 + s * (x1 - x0) / kStrips, hi = x0 + (s + 1) * (x1 - x0) / kStrips;
      std::vector<double> level(static_cast<size_t>(first[s]));
      for (int d = 0; d < first[s]; ++d) {
        std::vector<uchar> row(view.ptr<uchar>(d) + lo, view.ptr<uchar>(d) + hi);
        std::nth_element(row.begin(), row.begin() + row.size() / 2, row.end());
        level[static_cast<size_t>(d)] = row[row.size() / 2];
      }
      const int span = std::max(3, first[s] / 5);
      std::vector<double> near(level.end() - span, level.end());
      std::nth_element(near.begin(), near.begin() + near.size() / 2, near.end());
      const double paper = near[near.size() / 2];
      if (paper < page - 30.0) continue;
      ++onPaper;
      clear.emplace_back(0.5 * (lo + hi), first[s]);
      for (int d = first[s] - 1; d >= 0; --d)
        if (level[static_cast<size_t>(d)] < paper - 40.0) {
          rims.emplace_back(static_cast<float>(d + 1), static_cast<float>(0.5 * (lo + hi)));
          break;
        }
      if (!atFrame) continue;
      const auto brightest = [&](int from, int to) {
        double most = 0.0;
        for (int b = std::max(0, from); b <= std::min(first[s] - 1, to); ++b)
          most = std::max(most, level[static_cast<size_t>(b)]);
        return most;
      };
      for (int d = first[s] - 1 - lineWidth; d >= 1; --d) {
        const double at = level[static_cast<size_t>(d)];
        if (std::min(brightest(d + 1, d + lineWidth), brightest(d - lineWidth, d - 1)) - at < kLineDip) continue;
        lines.emplace_back(static_cast<float>(d + 1), static_cast<float>(0.5 * (lo + hi)));
        break;
      }
      profiles.push_back({0.5 * (lo + hi), paper, level});
    }
    double slope = 0.0, offset = 0.0;
    if (onPaper < 8) return false;
    if (pastFlecks || rims.size() < 6 || 2 * rims.size() < static_cast<size_t>(onPaper) ||
        !agreeingColumnLine(rims, 6, 0.4, H, slope, offset)) {
      // The top sheet's edge: one line along two thirds of the strips on
      // paper, drawn dark enough for a rim by three of them.
      const size_t most = std::max<size_t>(8, (2 * static_cast<size_t>(onPaper) + 2) / 3);
      if (!atFrame || lines.size() < most || !agreeingColumnLine(lines, most, 0.4, H, slope, offset)) return false;
      int dark = 0;
      for (const Profile& p : profiles) {
        const int depth = static_cast<int>(std::lround(offset + slope * p.centre));
        double floor = 255.0;
        for (int d = std::max(0, depth - lineWidth); d <= std::min(static_cast<int>(p.level.size()) - 1, depth); ++d)
          floor = std::min(floor, p.level[static_cast<size_t>(d)]);
        dark += floor < p.paper - 40.0;
      }
      if (dark < 3) return false;
    }
    const auto at = [&](double x) { return offset + slope * x; };
    // Clear of the page's print by a margin, and a real move, within the
    // outer band a desk shows in beside a curled page: the far edge of a
    // picture printed above the page's first lines lies deeper.
    if (std::max(at(0), at(W - 1)) > 0.15 * H) return false;
    const double margin = std::max(2.0, 0.005 * H);
    for (const auto& [x, row] : clear)
      if (at(x) > row - margin) return false;
    if (0.5 * (std::max(0.0, at(0)) + std::max(0.0, at(W - 1))) < 0.01 * H) return false;
    std::vector<cv::Point2f> ends = {{0.f, static_cast<float>(std::max(0.0, at(0)))},
                                     {static_cast<float>(W - 1), static_cast<float>(std::max(0.0, at(W - 1)))}};
    cv::perspectiveTransform(ends, ends, M.inv());
    if (end == 0) quad[0] = ends[0], quad[1] = ends[1];
    else quad[3] = ends[0], quad[2] = ends[1];
    return true;
  };
  return attempt(false) || (flecks && atFrame && attempt(true));
}

// The same edge where the page is the darker: a page held up or bent into
// the shade of the gutter, beside fore-edges that face the light. From the
// page's own paper outwards the level then steps up, by far more than light
// falling off across the page changes it within a few columns, and stays up
// out to the side. The cut is the page's last column before the step.
static bool topSheetEdgeByLitEdges(const cv::Mat& grey, const Quad& quad, int side, double& top, double& bottom,
                                   size_t least, std::vector<cv::Point2f>* pool = nullptr) {
  OuterBand b;
  if (!outerBand(grey, quad, b)) return false;
  const int reach = b.reach, k = b.k;
  constexpr double kPage = 15.0, kStep = 25.0, kLit = 20.0;
  const cv::Mat ground = outerGround(b);
  std::vector<cv::Point2f> cuts;
  for (int band = 0; band < 10; ++band) {
    const cv::Range rows = outerBandRows(b, band);
    const std::vector<double> level = bandMedians(ground, b, rows, side);
    std::vector<double> page(level.begin() + reach + k, level.end());
    std::sort(page.begin(), page.end());
    const double own = page[page.size() / 2];
    if (page[page.size() / 4] < own - kPage) continue;
    const auto mean = [&](int from, int to) {
      double sum = 0.0;
      for (int d = from; d < to; ++d) sum += level[static_cast<size_t>(d)];
      return sum / std::max(1, to - from);
    };
    for (int e = reach; e >= k; --e) {
      const double within = mean(e, e + k), beyond = mean(e - k, e);
      if (std::abs(within - own) > kPage || beyond - within < kStep) continue;
      // The step's own column: the page's paper runs on to it.
      while (e > 1 && level[static_cast<size_t>(e - 1)] < within + kLit) --e;
      int lit = 0;
      for (int d = 0; d < e; ++d) lit += level[static_cast<size_t>(d)] >= within + kLit;
      if (lit >= 0.8 * e) cuts.emplace_back(static_cast<float>(e), 0.5f * (rows.start + rows.end));
      break;
    }
  }
  pooled(cuts, pool);
  return sideThroughCuts(cuts, b, side, top, bottom, least);
}

// The same edge where what lies beyond the page is as bright as its paper
// but of another colour: a neutral desk beside tinted paper, or the
// fore-edges of a page held up in the shade of the hand, facing the light.
// In the same ten bands, per column the colour of its paper-bright pixels
// (print and the shade beside it are no paper); the edge is the column
// from the side inwards across which that colour steps most, by a clear
// step, from ground that holds its own colour out to the side to paper
// that holds its own for a run of columns. Light falling off towards a
// page's edge changes its colour by degrees, not at a step. A tinted
// figure or bar printed down the margin is darker than the margin beyond
// it and further from the page's colour: the paper within a step may lie
// darker than the ground beyond only where it is nearer the page's colour,
// read within the print beside the band (which dulls it: a photo's colour
// is coarser than its grey, so it cannot say alone which side is paper).
static bool topSheetEdgeByColour(const cv::Mat& image, const cv::Mat& grey, const Quad& quad, int side, double& top,
                                 double& bottom, size_t least, std::vector<cv::Point2f>* pool = nullptr) {
  OuterBand b;
  if (!outerBand(grey, quad, b)) return false;
  cv::Mat colour, lab;
  const cv::Matx33d toView(b.scale, 0, 0, 0, b.scale, 0, 0, 0, 1);
  cv::warpPerspective(image, colour, cv::Mat(toView) * quadHomography(quad), cv::Size(b.W, b.H), cv::INTER_AREA,
                      cv::BORDER_REPLICATE);
  cv::cvtColor(colour, lab, cv::COLOR_BGR2Lab);
  const int reach = b.reach, k = b.k, run = std::max(3, b.W / 40);
  constexpr double kStep = 10.0, kPaper = 25.0, kHeld = 0.8, kDimmer = 8.0, kHue = 5.0;
  const auto medianOf = [](std::vector<uchar>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return static_cast<double>(v[v.size() / 2]);
  };
  std::vector<cv::Point2f> cuts;
  std::vector<uchar> c[3];
  for (int band = 0; band < 10; ++band) {
    const cv::Range rows = outerBandRows(b, band);
    std::vector<uchar> levels;
    for (int y = rows.start; y < rows.end; ++y)
      for (int d = reach + k; d < b.inner; ++d) levels.push_back(b.view.at<uchar>(y, side == 0 ? d : b.W - 1 - d));
    std::nth_element(levels.begin(), levels.begin() + levels.size() * 3 / 4, levels.end());
    const double level = levels[levels.size() * 3 / 4];
    // A column with few paper-bright pixels (the dark desk, a hand) is read
    // whole.
    std::vector<cv::Vec3d> col(static_cast<size_t>(b.inner));
    for (int d = 0; d < b.inner; ++d) {
      const int x = side == 0 ? d : b.W - 1 - d;
      for (auto& v : c) v.clear();
      for (int y = rows.start; y < rows.end; ++y)
        if (b.view.at<uchar>(y, x) >= level - kPaper)
          for (int i = 0; i < 3; ++i) c[i].push_back(lab.at<cv::Vec3b>(y, x)[i]);
      if (c[0].size() < 0.3 * rows.size()) {
        for (auto& v : c) v.clear();
        for (int y = rows.start; y < rows.end; ++y)
          for (int i = 0; i < 3; ++i) c[i].push_back(lab.at<cv::Vec3b>(y, x)[i]);
      }
      for (int i = 0; i < 3; ++i) col[static_cast<size_t>(d)][i] = medianOf(c[i]);
    }
    cv::Vec3d paper;
    for (auto& v : c) v.clear();
    for (int d = reach + k; d < b.inner; ++d)
      for (int i = 0; i < 3; ++i) c[i].push_back(static_cast<uchar>(col[static_cast<size_t>(d)][i]));
    for (int i = 0; i < 3; ++i) paper[i] = medianOf(c[i]);
    const auto mean = [&](int from, int to) {
      cv::Vec3d sum;
      for (int d = from; d < to; ++d) sum += col[static_cast<size_t>(d)];
      return sum / std::max(1, to - from);
    };
    const auto nearer = [&](int d, const cv::Vec3d& to, const cv::Vec3d& than) {
      return cv::norm(col[static_cast<size_t>(d)] - to) < cv::norm(col[static_cast<size_t>(d)] - than);
    };
    int best = -1;
    double bestStep = kStep;
    for (int e = 2 * k; e + run <= reach; ++e) {
      const cv::Vec3d within = mean(e, e + run), beyond = mean(std::max(k, e - run), e);
      const double step = cv::norm(within - beyond);
      if (step < bestStep) continue;
      // A step up in grey alone, to paper brighter than what lies beyond,
      // is topSheetEdge's to take or leave: a scanned page's own shade
      // along its edge steps up as sharply.
      if (within[0] > beyond[0] && std::hypot(within[1] - beyond[1], within[2] - beyond[2]) < kHue) continue;
      if (within[0] < beyond[0] - kDimmer && cv::norm(within - paper) >= cv::norm(beyond - paper)) continue;
      int held = 0;
      for (int d = k; d < e; ++d) held += nearer(d, beyond, within);
      bool paperHeld = true;
      for (int d = e; d < e + run && paperHeld; ++d) paperHeld = nearer(d, within, beyond);
      if (held < kHeld * (e - k) || !paperHeld) continue;
      best = e, bestStep = step;
    }
    if (best >= 0) cuts.emplace_back(static_cast<float>(best), 0.5f * (rows.start + rows.end));
  }
  pooled(cuts, pool);
  if (cuts.size() < least) return false;
  double slope = 0.0, offset = 0.0;
  if (!agreeingColumnLine(cuts, least, 0.1, b.W, slope, offset)) return false;
  // A real move at one end at least: the paper area may have leaned the
  // side across the page's edge, which it then meets at the other.
  const double first = std::max(0.0, offset), last = std::max(0.0, offset + slope * (b.H - 1));
  if (std::max(first, last) < 2 * k) return false;
  // What the side gives up holds no print: a page's margin dimmed by age
  // or handling along its edge, its running title printed in it, is the
  // page's own. Print: glyph-sized marks far darker than the paper.
  {
    std::vector<uchar> v(b.view.begin<uchar>(), b.view.end<uchar>());
    const double paperLevel = medianOf(v);
    cv::Mat ink = b.view < 0.6 * paperLevel, labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
    int given = 0;
    for (int i = 1; i < n; ++i) {
      const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
      if (h < std::max(3.0, 0.005 * b.H) || h > 0.04 * b.H || w > 0.06 * b.W || stats.at<int>(i, cv::CC_STAT_AREA) < 4) continue;
      const int x0 = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP) + h / 2;
      const double from = side == 0 ? x0 : b.W - (x0 + w);
      given += from > 0 && from + 0.5 * w < offset + slope * y;
    }
    if (given >= 3) return false;
  }
  const auto column = [&](double d) { return (side == 0 ? d : b.W - 1 - d) / b.scale; };
  top = column(first);
  bottom = column(last);
  return true;
}

// Moves the page's `side` to run from `top` to `bottom`, in columns of the
// rectified page.
static void endPageAt(PageGeometry& page, int side, double top, double bottom) {
  const cv::Size size = quadSize(page.corners);
  std::vector<cv::Point2f> ends = {{static_cast<float>(top), 0.f},
                                   {static_cast<float>(bottom), static_cast<float>(size.height - 1)}};
  cv::perspectiveTransform(ends, ends, quadHomography(page.corners).inv());
  page.corners[side == 0 ? 0 : 1] = ends[0];
  page.corners[side == 0 ? 3 : 2] = ends[1];
  page.outputSize = quadSize(page.corners);
}

// Ends a single page kept of a spread at its top sheet's outer edge, where
// `least` of the ten bands it is sought in agree on it. With `poolLean`, where
// no one search finds it so, the bands of all four together, each counted
// once, may give it: the stack below the top sheet can show as fine lines
// where it runs narrow and only by its colour where it fans out wide, so
// each search finds the edge down part of the side. That line may lean
// against the side by up to `poolLean`.
bool endPageAtTopSheet(const cv::Mat& image, PageGeometry& page, int side, size_t least, double poolLean) {
  cv::Mat grey;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  std::vector<cv::Point2f> cuts;
  std::vector<cv::Point2f>* pool = poolLean > 0.0 ? &cuts : nullptr;
  double top = 0.0, bottom = 0.0;
  if (!topSheetEdge(grey, page.corners, side, top, bottom, least, pool) &&
      !topSheetEdgeByFineLines(grey, page.corners, side, top, bottom, least, pool) &&
      !topSheetEdgeByLitEdges(grey, page.corners, side, top, bottom, least, pool) &&
      !topSheetEdgeByColour(image, grey, page.corners, side, top, bottom, least, pool)) {
    OuterBand b;
    if (pool == nullptr || !outerBand(grey, page.corners, b) ||
        !sideThroughCuts(cuts, b, side, top, bottom, least, poolLean))
      return false;
  }
  endPageAt(page, side, top, bottom);
  return true;
}

// Whether moving a page's outer side in from `page` to `moved` gives up
// print: a row of glyphs the new side cuts, or a word left wholly in the
// strip between the two. The stacked edges' fine lines break into dashes
// there too, one above the other and thin, not side by side along a row.
// `image` at the print's own resolution (`sx`, `sy` times the detection
// size), as for outerSideClearOfPrint. `rowsCut`: false counts only the
// words left wholly in the strip, as where a ruler's figures run along
// beneath the book across the new side.
bool movedSideCutsPrint(const cv::Mat& image, double sx, double sy, const Quad& page, const Quad& moved, int side,
                        bool rowsCut) {
  Quad quad = page;
  for (cv::Point2f& p : quad) p = cv::Point2f(static_cast<float>(p.x * sx), static_cast<float>(p.y * sy));
  const cv::Size size = quadSize(quad);
  if (size.width < 60 || size.height < 60) return false;
  const double scale = std::min(1.0, 1000.0 / std::max(size.width, size.height));
  const int W = static_cast<int>(std::lround(size.width * scale)), H = static_cast<int>(std::lround(size.height * scale));
  const cv::Mat toView = cv::Mat(cv::Matx33d(scale, 0, 0, 0, scale, 0, 0, 0, 1)) * quadHomography(quad);
  // The photo is seen at the print's resolution: turned grey only once
  // rectified to the page's view, not whole.
  cv::Mat colour, view;
  cv::warpPerspective(image, colour, toView, cv::Size(W, H), cv::INTER_AREA, cv::BORDER_REPLICATE);
  cv::cvtColor(colour, view, cv::COLOR_BGR2GRAY);
  // The new side in the old page's view, as a column per row.
  const int o0 = side == 0 ? 0 : 1, o1 = side == 0 ? 3 : 2;
  std::vector<cv::Point2f> ends = {cv::Point2f(static_cast<float>(moved[o0].x * sx), static_cast<float>(moved[o0].y * sy)),
                                   cv::Point2f(static_cast<float>(moved[o1].x * sx), static_cast<float>(moved[o1].y * sy))};
  cv::perspectiveTransform(ends, ends, toView);
  const auto newSide = [&](double y) {
    return ends[0].x + (ends[1].x - ends[0].x) * (y - ends[0].y) / std::max(1.0f, ends[1].y - ends[0].y);
  };
  // Beyond the new side: left of it for a left side, right of it for a right.
  const auto beyond = [&](double x, double y) { return side == 0 ? x < newSide(y) : x > newSide(y); };
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(printMask(view), labels, stats, centroids, 8, CV_32S);
  std::vector<cv::Rect> glyphs;
  for (int i = 1; i < n; ++i) {
    const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
                     stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (r.height >= std::max(3.0, 0.005 * H) && r.height <= 0.045 * H && r.width <= 0.06 * W && 2 * r.width >= r.height &&
        stats.at<int>(i, cv::CC_STAT_AREA) >= 5)
      glyphs.push_back(r);
  }
  const auto onOneRow = [](const cv::Rect& g, const cv::Rect& h) {
    const double gap = std::max(h.x - (g.x + g.width), g.x - (h.x + h.width));
    const int tall = std::max(g.height, h.height);
    return &g != &h && 2 * std::min(g.height, h.height) >= tall && gap <= 1.5 * tall &&
           std::abs(h.y + 0.5 * h.height - (g.y + 0.5 * g.height)) <= 0.5 * tall;
  };
  for (const cv::Rect& g : glyphs) {
    const double cy = g.y + 0.5 * g.height;
    const bool out = beyond(g.x + 0.5 * g.width, cy);
    if (!out) continue;
    int inRow = 0;
    for (const cv::Rect& h : glyphs) {
      if (!onOneRow(g, h)) continue;
      // Its row runs on across the new side: the side cuts it.
      if (!beyond(h.x + 0.5 * h.width, h.y + 0.5 * h.height)) {
        if (rowsCut) return true;
        inRow = 0;
        break;
      }
      ++inRow;
    }
    if (inRow >= 3) return true;
  }
  return false;
}

// Warm light across a page's outer margin tints its paper past what the
// paper area counts as paper, and the area, and the page's outer side with
// it, then stops inside the margin, parallel to the frame however the page
// lies. Beyond such a side the page's own paper runs on to its top sheet's
// edge, where the stacked page edges begin: aged at their edges, lit
// edgewise, they are another colour and a shade darker than the page
// beside them, though their grey alone may step by no more than light
// falling off across the page. Seen with the side a little wider, in ten
// bands of rows, the first column from the margin outwards that leaves
// the margin's colour for good; the line through the bands that agree,
// nearly parallel to the side. Only out: where that edge lies on the old
// side or within it, the side was the page's. `side`: 0 left, 1 right.
bool outerSideOutToTopSheet(const cv::Mat& image, Quad& quad, int side) {
  constexpr double kWiden = 0.25;
  const int o0 = side == 0 ? 0 : 1, o1 = side == 0 ? 3 : 2, i0 = side == 0 ? 1 : 0, i1 = side == 0 ? 2 : 3;
  Quad wide = quad;
  wide[o0] = quad[o0] + (quad[o0] - quad[i0]) * static_cast<float>(kWiden);
  wide[o1] = quad[o1] + (quad[o1] - quad[i1]) * static_cast<float>(kWiden);
  const cv::Size size = quadSize(wide);
  if (size.width < 120 || size.height < 120) return false;
  const double scale = std::min(1.0, 800.0 / std::max(size.width, size.height));
  const int W = static_cast<int>(std::lround(size.width * scale)), H = static_cast<int>(std::lround(size.height * scale));
  // Seen with the side to the left; beyond the photo reads as dark, not as
  // paper.
  cv::Mat toView = cv::Mat(cv::Matx33d(scale, 0, 0, 0, scale, 0, 0, 0, 1)) * quadHomography(wide);
  if (side == 1) toView = cv::Mat(cv::Matx33d(-1, 0, W - 1, 0, 1, 0, 0, 0, 1)) * toView;
  cv::Mat view, lab;
  cv::warpPerspective(image, view, toView, cv::Size(W, H), cv::INTER_AREA, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  // The paper under the print: marks closed over by the paper around them.
  const int closing = std::max(5, (std::min(W, H) / 60) | 1);
  cv::morphologyEx(view, view, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {closing, closing}));
  cv::cvtColor(view, lab, cv::COLOR_BGR2Lab);
  const int old = static_cast<int>(std::lround(kWiden / (1.0 + kWiden) * (W - 1)));
  const int run = std::max(3, W / 100), inside = std::max(2, W / 100), margin = std::max(4, W / 25);
  const int span = std::min(W, old + inside + margin);
  std::vector<cv::Point2f> cuts;
  for (int band = 0; band < 10; ++band) {
    const int y0 = static_cast<int>((0.05 + 0.09 * band) * H), y1 = std::min(H, static_cast<int>((0.14 + 0.09 * band) * H));
    // Per column the band's median colour.
    std::vector<cv::Vec3d> colour(span);
    for (int x = 0; x < span; ++x) {
      std::vector<uchar> c[3];
      for (int y = y0; y < y1; ++y)
        for (int i = 0; i < 3; ++i) c[i].push_back(lab.at<cv::Vec3b>(y, x)[i]);
      for (int i = 0; i < 3; ++i) {
        std::nth_element(c[i].begin(), c[i].begin() + c[i].size() / 2, c[i].end());
        colour[x][i] = c[i][c[i].size() / 2];
      }
    }
    // The margin's own colour, just within the old side.
    cv::Vec3d own;
    for (int i = 0; i < 3; ++i) {
      std::vector<double> v;
      for (int x = old + inside; x < span; ++x) v.push_back(colour[x][i]);
      std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
      own[i] = v[v.size() / 2];
    }
    const auto unlike = [&](int x) { return cv::norm(colour[x] - own) >= 12.0; };
    for (int x = old + inside; x >= run; --x) {
      if (!unlike(x)) continue;
      bool held = true;
      for (int d = 1; d <= run && held; ++d) held = unlike(x - d);
      if (held) cuts.emplace_back(static_cast<float>(x + 1), 0.5f * (y0 + y1));
      break;
    }
  }
  if (cuts.size() < 7) return false;
  double slope = 0.0, offset = 0.0;
  if (!agreeingColumnLine(cuts, 7, 0.1, W, slope, offset)) return false;
  // A real move, not the pixel or two a blurred edge gives.
  const double first = offset, last = offset + slope * (H - 1), least = std::max(2.0, 0.01 * W);
  if (old - first < least || old - last < least || (old - first) + (old - last) < 0.05 * W ||
      std::min(first, last) < run)
    return false;
  // The stacked edges show beyond the new side, within the photo: a side
  // carried out to the photo's border found only the dark beyond it.
  std::vector<cv::Point2f> ends = {{static_cast<float>(first), 0.f}, {static_cast<float>(last), static_cast<float>(H - 1)},
                                   {static_cast<float>(first - 2 * run), 0.f},
                                   {static_cast<float>(last - 2 * run), static_cast<float>(H - 1)}};
  cv::perspectiveTransform(ends, ends, toView.inv());
  for (size_t i = 2; i < ends.size(); ++i)
    if (ends[i].x < 0.f || ends[i].x > image.cols - 1.f) return false;
  // The side's ends where it meets the top and bottom, within the photo.
  Quad moved = quad;
  for (int i = 0; i < 2; ++i)
    moved[i == 0 ? o0 : o1] = cv::Point2f(std::clamp(ends[i].x, 0.f, image.cols - 1.f), std::clamp(ends[i].y, 0.f, image.rows - 1.f));
  if (!cv::isContourConvex(std::vector<cv::Point2f>(moved.begin(), moved.end()))) return false;
  quad = moved;
  return true;
}

// How far (of the frame's height) in from the frame's top or bottom a page's
// end may run along it and still be the frame's edge.
constexpr float kEndAlongFrame = 0.025f;

// A spread's paper area reaches past a page's outer edge onto the stacked
// page edges, the cover and the ground beside the book, and its corner fit
// can then run the page's outer side at a slant across the page's own print
// (two of its corners where the ground meets the frame at the photo's top
// and bottom). Such a side leans across the edge of the page's print,
// cutting it in some rows and far from it in others. The side then takes
// the line nearest the print, clear of all of it, across which the paper
// steps up from a paler band (the stacked edges) to the page's own level
// about as steadily as anywhere beyond the print: the top sheet's edge;
// with no such step, the nearest line clear of the print. `side`: 0 left,
// 1 right. `chord`: where given, the page as the paper area split it,
// before its paper's ends moved its top and bottom in from the frame (a
// page of a spread lit from one side, its paper's end found a little below
// the frame's top): that page's side is the one that must run across the
// frame.
bool outerSideClearOfPrint(const cv::Mat& image, double sx, double sy, Quad& found, int side, const Quad* chord) {
  // `image` is the photo at the print's own resolution where the caller has
  // it (`sx`, `sy` times the detection size): at the detection size a page's
  // small print runs together.
  // Only a side that runs from the photo's top edge to its bottom edge (or
  // about: the paper's end may have moved a corner a little), not along
  // either: the chord the corner fit drew across the ground. A page whose
  // paper runs on past the frame's edge has its end along the frame, a few
  // rows in where the paper area's outline left the frame's last rows (a
  // book filling the frame, turned a little): that end is the frame's, and
  // the chord's corner on it is on the frame.
  {
    const int o0 = side == 0 ? 0 : 1, o1 = side == 0 ? 3 : 2, i0 = side == 0 ? 1 : 0, i1 = side == 0 ? 2 : 3;
    const float rows = static_cast<float>(image.rows / sy), cols = static_cast<float>(image.cols / sx);
    const auto onSide = [&](const cv::Point2f& p) { return p.x <= 1.5f || p.x >= cols - 2.5f; };
    const float near = std::max(2.5f, 0.01f * rows), alongFrame = std::max(near, kEndAlongFrame * rows);
    const Quad& across = chord != nullptr ? *chord : found;
    const bool fromTop = across[o0].y <= near || (across[o0].y <= alongFrame && across[i0].y <= alongFrame);
    const bool toBottom = across[o1].y >= rows - near || (across[o1].y >= rows - alongFrame && across[i1].y >= rows - alongFrame);
    if (!fromTop || !toBottom || (onSide(across[o0]) && onSide(across[o1]))) return false;
  }
  Quad quad = found;
  for (cv::Point2f& p : quad) p = cv::Point2f(static_cast<float>(p.x * sx), static_cast<float>(p.y * sy));
  const cv::Size size = quadSize(quad);
  if (size.width < 100 || size.height < 100) return false;
  // The page with four tenths of its width more beyond the outer side (the
  // chord may cut a page's corner by that much), seen with that side to
  // the left.
  constexpr double kWiden = 0.4;
  Quad wide = quad;
  const int o0 = side == 0 ? 0 : 1, o1 = side == 0 ? 3 : 2, i0 = side == 0 ? 1 : 0, i1 = side == 0 ? 2 : 3;
  wide[o0] = quad[o0] + (quad[o0] - quad[i0]) * static_cast<float>(kWiden);
  wide[o1] = quad[o1] + (quad[o1] - quad[i1]) * static_cast<float>(kWiden);
  const cv::Size wideSize = quadSize(wide);
  const double scale = 1000.0 / std::max(wideSize.width, wideSize.height);
  const int W = static_cast<int>(std::lround(wideSize.width * scale)), H = static_cast<int>(std::lround(wideSize.height * scale));
  if (W < 60 || H < 60) return false;
  cv::Mat toView = cv::Mat(cv::Matx33d(scale, 0, 0, 0, scale, 0, 0, 0, 1)) * quadHomography(wide);
  if (side == 1) toView = cv::Mat(cv::Matx33d(-1, 0, W - 1, 0, 1, 0, 0, 0, 1)) * toView;
  cv::Mat grey, view, ground;
  cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
  // Beyond the photo reads as dark, not as paper.
  cv::warpPerspective(grey, view, toView, cv::Size(W, H), scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                      cv::Scalar(0));
  std::vector<cv::Point2f> old = {quad[o0], quad[o1]};
  cv::perspectiveTransform(old, old, toView);
  const auto oldSide = [&](double y) { return old[0].x + (old[1].x - old[0].x) * (y - old[0].y) / std::max(1.0f, old[1].y - old[0].y); };
  // The page's print: glyph-sized marks.
  // A small frame's print, enlarged, is soft: its marks stand less far
  // below the paper.
  cv::Mat ink;
  folica::banded::adaptiveThreshold(view, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                                    std::max(15, (std::min(W, H) / 30) | 1), scale > 1.5 ? 10 : 18);
  cv::Mat labels, stats, centroids;
  const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<cv::Rect> glyphs;
  for (int i = 1; i < n; ++i) {
    const cv::Rect r(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
                     stats.at<int>(i, cv::CC_STAT_HEIGHT));
    if (r.height >= 0.004 * H && r.height <= 0.04 * H && r.width <= 0.12 * W && stats.at<int>(i, cv::CC_STAT_AREA) >= 4)
      glyphs.push_back(r);
  }
  // Print of the page's text, not a stain, a fleck on the stacked edges or
  // the grain of the cover: a mark with three more beside it on its line,
  // towards the page's middle, or a word whose letters ran together (a
  // page number, a word in italics).
  {
    std::vector<cv::Rect> lined;
    for (const cv::Rect& g : glyphs) {
      int beside = 0;
      const double cy = g.y + 0.5 * g.height;
      for (const cv::Rect& h : glyphs) {
        if (h.x <= g.x || h.x - (g.x + g.width) > 3 * g.height) continue;
        beside += std::abs(h.y + 0.5 * h.height - cy) <= 0.5 * std::max(g.height, h.height);
        if (beside >= 3) break;
      }
      if (beside >= 3 || g.width >= 1.5 * g.height) lined.push_back(g);
    }
    glyphs = std::move(lined);
  }
  // A mark more than three of its heights out beyond the side is a line's
  // start the side cut off where its line runs on to the side, the marks in
  // line with it reaching the side one after the other, or where it stands
  // in a word of three marks or more (a page number, the figures of a table
  // set apart by leaders). The veins of a marble desk are such marks alone
  // or in pairs, wide and scattered: in a small frame, or beside a page
  // seen at a slant, its near side magnified, taken for print they carry
  // the side out to the photo's edge.
  {
    const auto inLine = [](const cv::Rect& g, const cv::Rect& h) {
      return h.x > g.x && h.x - (g.x + g.width) <= 3 * g.height &&
             std::abs(h.y + 0.5 * h.height - (g.y + 0.5 * g.height)) <= 0.5 * std::max(g.height, h.height);
    };
    // The marks of each line or word, joined mark by mark.
    std::vector<size_t> word(glyphs.size());
    for (size_t i = 0; i < word.size(); ++i) word[i] = i;
    const auto root = [&](size_t i) {
      while (word[i] != i) i = word[i] = word[word[i]];
      return i;
    };
    for (size_t i = 0; i < glyphs.size(); ++i)
      for (size_t j = 0; j < glyphs.size(); ++j)
        if (i != j && inLine(glyphs[i], glyphs[j])) word[root(i)] = root(j);
    std::vector<int> marks(glyphs.size(), 0);
    std::vector<uchar> reachesSide(glyphs.size(), 0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      const cv::Rect& g = glyphs[i];
      ++marks[root(i)];
      if (g.x + g.width + 3 * g.height > oldSide(g.y + 0.5 * g.height)) reachesSide[root(i)] = 1;
    }
    std::vector<cv::Rect> print;
    for (size_t i = 0; i < glyphs.size(); ++i)
      if (reachesSide[root(i)] || marks[root(i)] >= 3) print.push_back(glyphs[i]);
    glyphs = std::move(print);
  }
  // The side cuts into the print where it leans across the print's edge:
  // in ten bands of rows, the print's first column against the side; the
  // side cuts the print in some band and leaves a wide margin in another (a
  // side that runs along the print's edge, close to it, is the page's own
  // margin, with print at its very edge). The first column is the third
  // mark's: a side across the print cuts the starts of several lines in a
  // band, while a lone fleck beyond the page that passed for print (a knot
  // in the desk's grain, sharper in a larger photo) is no print to keep.
  // A side that only grazes the print's first column in one band, within
  // two hundredths of the width, and leaves a wide margin in another leans
  // across the print's edge as surely: a paper area's chord run from the
  // stacked edges at the page's head to the print at its foot, shifted by a
  // pixel, cut the print by five pixels or passed it by ten.
  constexpr double kGraze = 0.02;
  double cutDepth = -1e9, widest = -1e9;
  for (int band = 0; band < 10; ++band) {
    const int y0 = band * H / 10, y1 = (band + 1) * H / 10;
    std::vector<int> starts;
    for (const cv::Rect& g : glyphs)
      if (g.y + g.height / 2 >= y0 && g.y + g.height / 2 < y1 && g.x > oldSide(g.y) - 0.15 * W) starts.push_back(g.x);
    if (starts.size() < 3) continue;
    std::nth_element(starts.begin(), starts.begin() + 2, starts.end());
    const double gap = starts[2] - oldSide(0.5 * (y0 + y1));
    cutDepth = std::max(cutDepth, -gap);
    widest = std::max(widest, gap);
  }
  const bool cuts = cutDepth >= 2.0;
  if ((!cuts && cutDepth < -kGraze * W) || widest + cutDepth < 0.08 * W) return false;
  // Per row the outermost column a side may take, clear of the print by a
  // margin.
  const int margin = std::max(2, W / 100), k = std::max(3, W / 120);
  std::vector<int> clear(H, W / 2);
  for (const cv::Rect& g : glyphs)
    for (int y = std::max(0, g.y - g.height); y < std::min(H, g.y + 2 * g.height); ++y)
      clear[y] = std::min(clear[y], g.x - margin);
  // The paper is read smoothed, not closed: closing over the print would
  // also fill in the cover's dark rim beside the stacked edges. Per row,
  // the page's own level is its margin's, just inside the clear column (a
  // lamp lights a page's middle brighter than its edge).
  cv::GaussianBlur(view, ground, cv::Size(5, 5), 0);
  const int rowStep = 2, reach = std::max(4, W / 30);
  std::vector<std::vector<double>> sums(H);
  std::vector<double> own(H, 0.0);
  for (int y = 0; y < H; y += rowStep) {
    sums[y].assign(W + 1, 0.0);
    const uchar* row = ground.ptr<uchar>(y);
    for (int x = 0; x < W; ++x) sums[y][x + 1] = sums[y][x] + row[x];
    const int to = std::clamp(clear[y], reach, W), from = to - reach;
    std::vector<uchar> margins(row + from, row + to);
    std::nth_element(margins.begin(), margins.begin() + margins.size() / 2, margins.end());
    own[y] = margins[margins.size() / 2];
  }
  // Each line clear of the print in every row, scored by how far, in how
  // many rows, the paper steps up across it to the page's own level from a
  // paler paper beyond (the stacked edges; not the cover's rim or the
  // ground past the frame).
  const int hi = W / 2;
  double bestScore = 0.0;
  int bestA = -1, bestB = -1;
  std::vector<std::tuple<int, int, double>> lines;
  for (int a = k; a < hi; ++a) {
    for (int b = k; b < hi; ++b) {
      if (std::abs(b - a) > 0.4 * H) continue;
      double score = 0.0;
      int rows = 0;
      bool crosses = false;
      for (int y = 0; y < H && !crosses; y += rowStep) {
        const int x = static_cast<int>(std::lround(a + (b - a) * static_cast<double>(y) / (H - 1)));
        if (x > clear[y]) crosses = true;
        if (x < k || x + k >= W) continue;
        const double within = (sums[y][x + k] - sums[y][x]) / k, beyond = (sums[y][x] - sums[y][x - k]) / k;
        ++rows;
        if (within >= own[y] - 12.0 && beyond >= own[y] - 50.0) score += std::clamp(within - beyond, 0.0, 20.0);
      }
      if (crosses || rows == 0) continue;
      score /= rows;
      lines.push_back({a, b, score});
      bestScore = std::max(bestScore, score);
    }
  }
  // Of the lines that step up nearly as clearly as the clearest, the one
  // nearest the print: the top sheet's edge lies inside the stacked edges'
  // own steps and the cover's rim, which a small frame blurs into paper.
  for (const auto& [a, b, score] : lines)
    if (score >= 0.5 * bestScore && (bestA < 0 || a + b > bestA + bestB)) bestA = a, bestB = b;
  if (bestScore < 1.0) {
    // No edge shows: the side moves out, parallel, until it clears the print;
    // one that only grazes it stays.
    if (!cuts) return false;
    double shift = 0.0;
    for (int y = 0; y < H; ++y) shift = std::max(shift, oldSide(y) - clear[y]);
    bestA = static_cast<int>(std::floor(oldSide(0) - shift));
    bestB = static_cast<int>(std::floor(oldSide(H - 1) - shift));
  }
  std::vector<cv::Point2f> ends = {{static_cast<float>(bestA), 0.f}, {static_cast<float>(bestB), static_cast<float>(H - 1)}};
  cv::perspectiveTransform(ends, ends, toView.inv());
  // The side's ends where it meets the top and bottom, within the photo.
  const auto within = [&](const cv::Point2f& p) {
    return cv::Point2f(std::clamp(static_cast<float>(p.x / sx), 0.f, static_cast<float>(image.cols / sx - 1)),
                       std::clamp(static_cast<float>(p.y / sy), 0.f, static_cast<float>(image.rows / sy - 1)));
  };
  found[o0] = within(ends[0]);
  found[o1] = within(ends[1]);
  return true;
}

}  // namespace varnel::bookscan::classical
