/*
 * Removes fingers holding a page from the photo by painting paper over them. removePageFingers
 * drives the steps on a reduced copy: the detector proposes regions, review refines and confirms
 * them, recoverFingerPage continues the page outline beneath them, repairFingerMask decides what
 * may be painted and fillFingerPaper paints it. Each step consumes the mask of the one before, so
 * their order is fixed; these masks are 0/255 at the reduced size. The result is then enlarged,
 * print is cut out of the repair at full resolution, and only repaired pixels are copied into the
 * photo. A stop passes through as an exception, while a failed repair becomes a status.
 */
#include "bookscan/cleanup/finger_removal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "bookscan/cleanup/finger_models.h"
#include "bookscan/control/processing.h"
#include "imaging/banded_filter.h"

namespace varnel::bookscan::detail {

namespace {

// Grows a mask by a k x k square, so an odd k reaches (k - 1) / 2 pixels each way: 57 reaches 28.
// Pixels outside the image add nothing.
cv::Mat dilate(const cv::Mat& mask, int k) {
  cv::Mat out;
  cv::dilate(mask, out, cv::Mat::ones(k, k, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
             cv::morphologyDefaultBorderValue());
  return out;
}

// Distance of every set pixel to the nearest zero pixel. Passing ~mask therefore gives 0 on the
// mask and the distance to it elsewhere. The image border does not count as an edge here, unlike
// in innerDistance.
cv::Mat distance(const cv::Mat& mask) {
  cv::Mat d;
  cv::distanceTransform(mask, d, cv::DIST_L2, 5, CV_32F);
  return d;
}

// Distance of every mask pixel to the nearest pixel off the mask or outside
// the image.
cv::Mat innerDistance(const cv::Mat& mask) {
  // The added zero frame makes the image border count as off the mask, so a mask pixel in the
  // outermost row gets distance 1.
  cv::Mat padded;
  cv::copyMakeBorder(mask, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  return distance(padded)(cv::Rect(1, 1, mask.cols, mask.rows)).clone();
}

double quantile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  const double pos = (static_cast<double>(v.size()) - 1.0) * p;
  const size_t i = static_cast<size_t>(std::floor(pos)), j = std::min(i + 1, v.size() - 1);
  return v[i] + (pos - static_cast<double>(i)) * (v[j] - v[i]);
}

// Connected regions of a mask, diagonal contact included. Label 0 is the background and is part of
// count, so loops start at 1 and an empty mask has count 1.
struct Components {
  cv::Mat labels, stats, centroids;
  int count = 0;
  explicit Components(const cv::Mat& mask) {
    count = folica::banded::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
  }
  cv::Rect box(int i) const {
    return {stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP), stats.at<int>(i, cv::CC_STAT_WIDTH),
            stats.at<int>(i, cv::CC_STAT_HEIGHT)};
  }
  int area(int i) const { return stats.at<int>(i, cv::CC_STAT_AREA); }
};

// Image borders touched by a box, as bits: left 1, top 2, right 4, bottom 8. A box in the lower
// right corner gives 12.
int borderSet(const cv::Rect& b, cv::Size size) {
  return (b.x == 0 ? 1 : 0) | (b.y == 0 ? 2 : 0) | (b.x + b.width == size.width ? 4 : 0) |
         (b.y + b.height == size.height ? 8 : 0);
}

// Confirms candidates in two stages. MobileSAM first redraws the outline of each one; then the
// detector looks again at a close-up of each group of pieces, and groups it does not confirm are
// dropped.
cv::Mat review(FingerModels& models, const cv::Mat& work, const cv::Mat& candidates, const cv::Mat& pageMask) {
  cv::Mat refined = cv::Mat::zeros(candidates.size(), CV_8U);
  const Components comps(candidates);
  if (comps.count > 1) {
    // The encoder works on an image whose longer side is 1024, and k also converts the prompt
    // coordinates below into that scale.
    const double k = 1024.0 / std::max(work.rows, work.cols);
    const cv::Size samSize(cvRound(work.cols * k), cvRound(work.rows * k));
    cv::Mat sam;
    cv::resize(work, sam, samSize, 0, 0, cv::INTER_LINEAR);
    sam.convertTo(sam, CV_32FC3);
    const int samDims[3] = {samSize.height, samSize.width, 3};
    // Wraps the pixels of sam without copying, so sam has to stay alive and unchanged until the
    // encoder has run.
    const cv::Mat samInput(3, samDims, CV_32F, sam.data);
    // The embedding depends on the image alone; it is computed once and shared by the decoder runs
    // of all components.
    const cv::Mat embedding = fingerInfer(*models.encoder, {{"input_image", samInput}}).at(0);
    std::vector<std::string> decoderOutputs;
    for (const auto& o : models.decoder->outputs()) decoderOutputs.push_back(o.name);
    const auto lowRes = std::find(decoderOutputs.begin(), decoderOutputs.end(), "low_res_masks");
    for (int i = 1; i < comps.count; ++i) {
      processingCheckpoint();
      const int area = comps.area(i);
      if (area < 32) continue;
      const cv::Mat component = comps.labels == i;
      cv::Point peak;
      // The pixel deepest inside the component serves as the prompt point. It lies on the finger
      // even when the shape is bent, where a centroid could fall beside it.
      cv::minMaxLoc(distance(component), nullptr, nullptr, nullptr, &peak);
      const cv::Rect b = comps.box(i);
      // Room for the segment to exceed the detector's outline: 7% of the longer side, at least 5
      // pixels, so a 200 pixel finger gets 14.
      const int pad = std::max(5, cvRound(0.07 * std::max(b.width, b.height)));
      const cv::Rect box = cv::Rect(b.x - pad, b.y - pad, b.width + 2 * pad, b.height + 2 * pad) &
                           cv::Rect(0, 0, work.cols, work.rows);
      const float kf = static_cast<float>(k);
      const int pointDims[3] = {1, 4, 2}, labelDims[2] = {1, 4}, maskDims[4] = {1, 1, 256, 256};
      cv::Mat points(3, pointDims, CV_32F), labels(2, labelDims, CV_32F), maskInput(4, maskDims, CV_32F, 0.f);
      const float coords[8] = {box.x * kf, box.y * kf, (box.x + box.width) * kf, (box.y + box.height) * kf,
                               peak.x * kf, peak.y * kf, 0.f, 0.f};
      std::copy(coords, coords + 8, points.ptr<float>());
      // Point labels of the SAM prompt: 2 and 3 mark the box's top left and bottom right corners,
      // 1 a point on the object, -1 an unused padding point.
      const float pointLabels[4] = {2.f, 3.f, 1.f, -1.f};
      std::copy(pointLabels, pointLabels + 4, labels.ptr<float>());
      // Zero tells the decoder that there is no earlier mask, so the zero-filled mask_input is not
      // used as one.
      const cv::Mat hasMask(1, 1, CV_32F, cv::Scalar(0.f));
      const cv::Mat size = (cv::Mat_<float>(1, 2) << static_cast<float>(work.rows), static_cast<float>(work.cols));
      const std::vector<cv::Mat> out = fingerInfer(
          *models.decoder, {{"image_embeddings", embedding}, {"point_coords", points}, {"point_labels", labels},
                            {"mask_input", maskInput}, {"has_mask_input", hasMask}, {"orig_im_size", size}});
      if (lowRes == decoderOutputs.end()) throw std::runtime_error("Finger decoder lacks low-resolution masks");
      const cv::Mat& masks = out.at(static_cast<size_t>(lowRes - decoderOutputs.begin()));
      if (masks.dims != 4 || masks.size[2] != 256 || masks.size[3] != 256)
        throw std::runtime_error("Invalid finger decoder mask shape");
      const cv::Mat plane(256, 256, CV_32F, const_cast<float*>(masks.ptr<float>()));
      cv::Mat big, logits;
      // The 256 pixel plane covers the padded 1024 square. It is enlarged to that square and
      // cropped to the image's part before scaling to the work size; scaling it directly would
      // stretch the mask of any image that is not square.
      cv::resize(plane, big, cv::Size(1024, 1024), 0, 0, cv::INTER_LINEAR);
      cv::resize(big(cv::Rect(0, 0, samSize.width, samSize.height)), logits, work.size(), 0, 0, cv::INTER_LINEAR);
      cv::Mat segment = cv::Mat::zeros(work.size(), CV_8U);
      segment(box).setTo(255, logits(box) > 0.f);
      bool accepted = false;
      if (segment.at<uchar>(peak)) {
        cv::Mat segLabels;
        cv::connectedComponents(segment, segLabels, 8, CV_32S);
        // Only the piece holding the prompt point counts; other islands inside the box are
        // dropped.
        const cv::Mat piece = segLabels == segLabels.at<int>(peak);
        const int s = cv::countNonZero(piece);
        // The redrawn piece must stay comparable to the detector's: for an area of 4000, between
        // 1000 and 10000 pixels, and below a quarter of the image.
        if (s >= 0.25 * area && s <= 2.5 * area && s < 0.25 * work.rows * work.cols) {
          refined |= piece;
          accepted = true;
        }
      }
      // When the segment is unusable, the detector's own shape stands in, so a poor segmentation
      // alone does not lose a finger.
      if (!accepted) refined.setTo(255, component);
    }
  }

  // The outlines have changed, so the size and page border tests are applied again before
  // grouping.
  const cv::Mat rechecked = fingerPageCandidates(refined, pageMask);
  const Components groupsOf(rechecked);
  // Pieces judged together, as parts of one hand. edges holds the image borders that all members
  // have in common, not all those touched by some member.
  struct Group {
    std::vector<int> labels;
    cv::Rect box;
    int edges = 0;
  };
  std::vector<Group> groups;
  for (int l = 1; l < groupsOf.count; ++l)
    groups.push_back({{l}, groupsOf.box(l), borderSet(groupsOf.box(l), work.size())});
  // Largest gap between pieces of one group: 192 pixels when the shorter side is 768.
  const double t = 0.25 * std::min(work.rows, work.cols);
  // Starts over after each merge, because erasing shifts the indices and the larger box may now
  // lie within reach of groups already passed.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < groups.size() && !merged; ++i)
      for (size_t j = i + 1; j < groups.size() && !merged; ++j) {
        const cv::Rect a = groups[i].box, b = groups[j].box;
        // The larger of the horizontal and vertical separation of the boxes; 0 when they touch or
        // overlap.
        const int gap = std::max({0, a.x - (b.x + b.width), b.x - (a.x + a.width), a.y - (b.y + b.height),
                                  b.y - (a.y + a.height)});
        if ((groups[i].edges & groups[j].edges) == 0 || gap > t) continue;
        groups[i].box = a.empty() ? b : (b.empty() ? a : (a | b));
        // Keeping the common borders stops chains around a corner: left and bottom (9) joined with
        // bottom (8) leaves 8, and a piece touching only the left (1) can no longer join.
        groups[i].edges &= groups[j].edges;
        groups[i].labels.insert(groups[i].labels.end(), groups[j].labels.begin(), groups[j].labels.end());
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
  }
  cv::Mat verified = cv::Mat::zeros(candidates.size(), CV_8U);
  const int pad = std::max(24, cvRound(0.08 * std::min(work.rows, work.cols)));
  for (const Group& g : groups) {
    const cv::Rect closeUp = cv::Rect(g.box.x - pad, g.box.y - pad, g.box.width + 2 * pad, g.box.height + 2 * pad) &
                             cv::Rect(0, 0, work.cols, work.rows);
    // The detector scales its input to a fixed side, so the same finger is seen larger in this
    // crop than in the whole image.
    const cv::Mat local = fingerProbability(models, work(closeUp).clone());
    cv::Mat inGroup = cv::Mat::zeros(work.size(), CV_8U);
    for (int l : g.labels) inGroup.setTo(255, groupsOf.labels == l);
    const cv::Mat member = inGroup(closeUp);
    int count = 0, high = 0;
    double sum = 0.0;
    for (int y = 0; y < member.rows; ++y)
      for (int x = 0; x < member.cols; ++x) {
        if (!member.at<uchar>(y, x)) continue;
        const float p = local.at<float>(y, x);
        ++count;
        high += p >= 0.5f ? 1 : 0;
        sum += p;
      }
    if (count == 0) continue;
    // Both tests are needed. With 210 of 300 pixels at 0.9 and 90 at 0.1, the share of high pixels
    // is 0.7 but the mean only 0.66, and the group fails. A group is accepted or dropped whole.
    if (static_cast<double>(high) / count >= 2.0 / 3.0 && sum / count >= 2.0 / 3.0) verified |= inGroup;
  }
  return verified;
}

// Edge profile of one side: the column of the outermost page pixel per row.
std::vector<double> edgeProfile(const cv::Mat& page, bool first) {
  // A row without page pixels keeps -1, which callers test before using the value as a column.
  std::vector<double> edge(page.rows, -1.0);
  for (int r = 0; r < page.rows; ++r) {
    const uchar* row = page.ptr<uchar>(r);
    if (first) {
      for (int c = 0; c < page.cols; ++c)
        if (row[c]) {
          edge[r] = c;
          break;
        }
    } else {
      for (int c = page.cols - 1; c >= 0; --c)
        if (row[c]) {
          edge[r] = c;
          break;
        }
    }
  }
  return edge;
}

// Side masks of one orientation; false when the finger is not near the page.
bool recoverPass(const cv::Mat& page, const cv::Mat& finger, const cv::Mat& fingerDistance, cv::Mat sides[2]) {
  const int R = page.rows;
  // Only finger parts within 40 pixels of the page determine the rows to mend; the rest of the
  // hand is irrelevant to its edge.
  const cv::Mat pageNear = dilate(page, 81);
  const cv::Mat both = finger & pageNear;
  int firstRow = -1, lastRow = -1;
  for (int r = 0; r < R; ++r)
    if (cv::countNonZero(both.row(r)) > 0) {
      if (firstRow < 0) firstRow = r;
      lastRow = r;
    }
  if (firstRow < 0) return false;
  // The 28 pixel margin equals the reach of the 57 pixel dilation in recoverFingerPage, so every
  // row that may be filled has a mended edge if the fit succeeds.
  const int s = std::max(firstRow - 28, 0), e = std::min(lastRow + 28, R - 1);
  const double limit = 0.1 * std::min(page.rows, page.cols);
  for (int side = 0; side < 2; ++side) {
    const std::vector<double> edge = edgeProfile(page, side == 0);
    std::vector<std::pair<double, double>> samples;
    for (int r = 0; r < R; ++r) {
      // The line is fitted to the page edge above and below the finger, 6 to 110 rows away from
      // the span, and only where the edge pixel is more than 12 pixels from the finger.
      const bool near = (r >= s - 110 && r <= s - 6) || (r >= e + 6 && r <= e + 110);
      if (near && edge[r] >= 0 && fingerDistance.at<float>(r, static_cast<int>(edge[r])) > 12.f)
        samples.emplace_back(r, edge[r]);
    }
    bool fitted = false;
    double a = 0, b = 0;
    if (samples.size() >= 15) {
      std::vector<size_t> working(samples.size());
      for (size_t i = 0; i < working.size(); ++i) working[i] = i;
      // Robust line fit, column = a + b * row. Residuals are taken over all samples in each round,
      // so a sample dropped earlier can come back once the line has improved.
      for (int iteration = 0; iteration < 4; ++iteration) {
        cv::Mat A(static_cast<int>(working.size()), 2, CV_64F), B(static_cast<int>(working.size()), 1, CV_64F), x;
        for (size_t i = 0; i < working.size(); ++i) {
          A.at<double>(static_cast<int>(i), 0) = 1.0;
          A.at<double>(static_cast<int>(i), 1) = samples[working[i]].first;
          B.at<double>(static_cast<int>(i), 0) = samples[working[i]].second;
        }
        cv::solve(A, B, x, cv::DECOMP_SVD);
        a = x.at<double>(0);
        b = x.at<double>(1);
        std::vector<double> residuals;
        for (const auto& sample : samples) residuals.push_back(std::abs(sample.second - a - b * sample.first));
        // Two and a half times the median residual, with a floor of 2.5 pixels so that a nearly
        // perfect fit does not discard samples over rounding.
        const double threshold = std::max(2.5 * quantile(residuals, 0.5), 2.5);
        working.clear();
        for (size_t i = 0; i < samples.size(); ++i)
          if (residuals[i] <= threshold) working.push_back(i);
        // A line steeper than 0.4 columns per row is not accepted as this side's edge; the
        // observed edge is then used as it is.
        fitted = working.size() >= 15 && std::abs(b) <= 0.4;
        if (!fitted) break;
      }
    }
    sides[side] = cv::Mat::zeros(page.size(), CV_8U);
    for (int r = 0; r < R; ++r) {
      if (edge[r] < 0) continue;
      double edgeAt = edge[r];
      if (fitted && r >= s && r <= e) {
        const double p = a + b * r;
        const double gap = side == 0 ? edge[r] - p : p - edge[r];
        // The edge moves outwards only, and by at most a tenth of the shorter side. For the left
        // side with the edge at 90, the line at 60 and a limit of 70, the gap of 30 is accepted
        // and the edge goes to 60.
        if (gap > 0 && gap <= limit) edgeAt = p;
      }
      uchar* row = sides[side].ptr<uchar>(r);
      for (int c = 0; c < page.cols; ++c)
        if (side == 0 ? c >= edgeAt : c <= edgeAt) row[c] = 255;
    }
  }
  return true;
}

}  // namespace

// Keeps the regions that lie near the page's border, where a holding finger is found. A region
// needs 32 pixels in all and 16 inside the border band, and is then kept whole, including what
// extends beyond the band.
cv::Mat fingerPageCandidates(const cv::Mat& mask, const cv::Mat& pageMask) {
  cv::Mat result = cv::Mat::zeros(mask.size(), CV_8U);
  if (cv::countNonZero(pageMask) == 0) return result;
  const cv::Mat pageDistance = innerDistance(pageMask);
  const int m = std::min(pageMask.rows, pageMask.cols);
  const int g = std::max(16, cvRound(0.08 * m));
  // innerDistance is 0 off the page, so the first test limits the band inwards and the dilation
  // limits it outwards. With m = 768 the band reaches about 169 pixels into the page and 61 beyond
  // it.
  const cv::Mat band = (pageDistance <= 0.22 * m) & dilate(pageMask, 2 * g + 1);
  const Components comps(mask);
  std::vector<int> inBand(comps.count, 0);
  for (int y = 0; y < mask.rows; ++y)
    for (int x = 0; x < mask.cols; ++x) {
      const int l = comps.labels.at<int>(y, x);
      if (l > 0 && band.at<uchar>(y, x)) ++inBand[l];
    }
  for (int l = 1; l < comps.count; ++l)
    if (comps.area(l) >= 32 && inBand[l] >= 16) result.setTo(255, comps.labels == l);
  return result;
}

cv::Mat recoverFingerPage(const cv::Mat& pageMask, const cv::Mat& fingerMask) {
  cv::Mat labels;
  const int n = cv::connectedComponents(fingerMask, labels, 8, CV_32S);
  // The count includes the background, so 3 means two fingers. Each is handled alone, because the
  // fit takes one span from a finger's first row to its last and two together would swallow the
  // clean edge between them.
  if (n >= 3) {
    cv::Mat result = pageMask.clone();
    for (int l = 1; l < n; ++l) result |= recoverFingerPage(pageMask, labels == l);
    return result;
  }
  const cv::Mat grown = dilate(fingerMask, 57);
  const cv::Mat fingerDistance = distance(~fingerMask);
  cv::Mat horizontal[2], vertical[2];
  if (!recoverPass(pageMask, fingerMask, fingerDistance, horizontal)) return pageMask.clone();
  // The transposed page turns its top and bottom edges into left and right ones, so the same pass
  // serves both orientations.
  if (!recoverPass(pageMask.t(), fingerMask.t(), fingerDistance.t(), vertical)) return pageMask.clone();
  // Growth is confined to the finger's surroundings and to the inside of all four edges. The union
  // below means that no pixel of the given page is lost.
  const cv::Mat region = grown & horizontal[0] & horizontal[1] & cv::Mat(vertical[0].t()) & cv::Mat(vertical[1].t());
  return pageMask | region;
}

// Returns the area to paint, empty when no finger qualifies, and fills keepMask with the content
// that must survive. Ink is found first and cleared of page edges and finger shadows; the fingers
// are then tested against what remains. relaxed discards weak marks beside the finger more
// readily, for a second attempt.
cv::Mat repairFingerMask(const cv::Mat& image, const cv::Mat& fingerMask, const cv::Mat& recoveredPage,
                         const cv::Mat& protectedMask, cv::Mat& keepMask, bool relaxed) {
  cv::Mat grey, localMean;
  cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
  cv::GaussianBlur(grey, localMean, cv::Size(0, 0), 9.0, 9.0, cv::BORDER_REFLECT_101);
  const cv::Mat guard = dilate(fingerMask, 7);
  cv::Mat contrast;
  // Positive where a pixel is darker than its surroundings. The signed type matters: in 8 bits,
  // brighter pixels would be cut to 0.
  cv::subtract(localMean, grey, contrast, cv::noArray(), CV_16S);
  cv::Mat ink = (grey <= 114) & (contrast > 25) & (guard == 0);
  cv::morphologyEx(ink, ink, cv::MORPH_OPEN, cv::Mat::ones(2, 2, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                   cv::morphologyDefaultBorderValue());
  const Components comps(ink);
  const int W = image.cols;
  std::vector<double> heights;
  for (int l = 1; l < comps.count; ++l) {
    const cv::Rect b = comps.box(l);
    // Components of letter size, away from the outer tenths of the width, where page edges and
    // fingers would distort the statistics.
    if (b.height >= 5 && b.height <= 48 && b.width >= 3 && b.width <= 50 && comps.area(l) >= 8 && b.x > 0.1 * W &&
        b.x < 0.9 * W)
      heights.push_back(b.height);
  }
  // Typical letter height. With fewer than 30 letters it is unknown (0), and the text rules below
  // are skipped.
  const double g = heights.size() >= 30 ? quantile(heights, 0.5) : 0.0;
  const cv::Mat zone25 = dilate(fingerMask, 25);
  const cv::Mat fingerDistance = distance(~fingerMask);
  const cv::Mat inner = innerDistance(recoveredPage);
  const cv::Mat outer = distance(~recoveredPage);
  // One of the two terms is 0 at every pixel, so the sum is the distance to the page's edge from
  // either side.
  const cv::Mat edgeDistance = inner + outer;

  if (comps.count >= 2) {
    const double reach = g > 0 ? std::max(4 * g, 40.0) : 56.0;
    // Pixel counts per component: f25 within the finger's 25 pixel dilation, e7 within 7 pixels of
    // the page edge, f25e7 both at once, f10 within 10 pixels of the finger.
    struct Stats {
      int f25 = 0, e7 = 0, f10 = 0, f25e7 = 0;
      std::vector<double> contrasts;
    };
    std::vector<Stats> stats(comps.count);
    for (int y = 0; y < ink.rows; ++y)
      for (int x = 0; x < ink.cols; ++x) {
        const int l = comps.labels.at<int>(y, x);
        if (l == 0) continue;
        Stats& s = stats[l];
        const bool z = zone25.at<uchar>(y, x) != 0, e7 = edgeDistance.at<float>(y, x) <= 7.f;
        s.f25 += z;
        s.e7 += e7;
        s.f10 += fingerDistance.at<float>(y, x) <= 10.f;
        s.f25e7 += z && e7;
        s.contrasts.push_back(contrast.at<short>(y, x));
      }
    cv::Mat cleared = ink.clone();
    for (int l = 1; l < comps.count; ++l) {
      const cv::Rect b = comps.box(l);
      const double area = comps.area(l), maxDim = std::max(b.width, b.height), minDim = std::min(b.width, b.height);
      const double edgeFrac = stats[l].e7 / area;
      // A long component lying mostly along the page's edge is taken for the edge itself rather
      // than print. With letters 12 pixels high it must be longer than 48.
      const bool alongEdge = edgeFrac > 0.65 && maxDim > reach;
      bool removeAll = false, edgeClear = alongEdge;
      if (g > 0) {
        const double cx = comps.centroids.at<double>(l, 0), cy = comps.centroids.at<double>(l, 1);
        bool neighbour = false;
        for (int m = 1; m < comps.count && !neighbour; ++m) {
          if (m == l || comps.area(m) < 8) continue;
          const int hm = comps.box(m).height;
          if (hm < 0.6 * g || hm > 1.6 * g || std::abs(comps.centroids.at<double>(m, 1) - cy) >= g ||
              std::abs(comps.centroids.at<double>(m, 0) - cx) >= 3 * g)
            continue;
          // A letter of similar height on the same line speaks for text. When relaxed, the
          // neighbour must itself be credible: not almost wholly beside the finger, or else of
          // strong contrast. Otherwise fragments of one shadow would vouch for each other.
          neighbour = !relaxed || stats[m].f10 <= 0.9 * comps.area(m) || quantile(stats[m].contrasts, 0.9) >= 45;
        }
        const double f25 = stats[l].f25 / area;
        // Three shapes that are not print: a thin bar at the image's side, something much taller
        // than a letter beside the finger, and a lone speck beside it.
        const bool shape = (b.width <= 5 && (b.x < 2 || b.x + b.width >= W - 1) && b.height > g) ||
                           (f25 > 0.75 && (b.height > 2.5 * g ||
                                           (b.height > 1.5 * g && static_cast<double>(b.height) / std::max(b.width, 1) > 2.8))) ||
                           (!neighbour && area < 13 && b.height < 0.5 * g && f25 > 0.9);
        if (neighbour || !relaxed) {
          removeAll = shape;
        } else {
          const bool weak = stats[l].f10 / area > 0.9 && quantile(stats[l].contrasts, 0.9) < 45;
          const bool small = !(maxDim > std::max(2 * g, 10.0) || minDim > std::max(0.28 * g, 3.0)) ||
                             (area <= 0.2 * g * g && maxDim <= 0.8 * g);
          // Without a credible neighbour, a mark must be both faint beside the finger and small to
          // be discarded here; a strong or large one is still kept unless its shape rules it out.
          removeAll = (weak && small) || shape;
          edgeClear = maxDim >= std::max(g, 16.0) &&
                      (edgeFrac > 0.65 || (stats[l].f25 > 0 && static_cast<double>(stats[l].f25e7) / stats[l].f25 > 0.65) ||
                       (maxDim > 8 * g && maxDim / std::max(minDim, 1.0) > 8 && edgeFrac > 0.35));
        }
      }
      if (!removeAll && !edgeClear) continue;
      // An edge line is erased only within 8 pixels of the page's edge, so a letter joined to it
      // keeps its part further in.
      for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
          if (comps.labels.at<int>(y, x) == l && (removeAll || edgeDistance.at<float>(y, x) <= 8.f))
            cleared.at<uchar>(y, x) = 0;
    }
    ink = cleared;
  }
  // Remaining ink is kept with a margin of 4 pixels, so that painting does not eat into blurred
  // letter rims.
  keepMask = protectedMask | dilate(ink & recoveredPage, 9);

  const Components fingers(fingerMask);
  const int pagePixels = cv::countNonZero(recoveredPage);
  const double depthLimit = 0.12 * std::min(recoveredPage.rows, recoveredPage.cols);
  cv::Mat accepted = cv::Mat::zeros(fingerMask.size(), CV_8U);
  for (int f = 1; f < fingers.count; ++f) {
    const int area = fingers.area(f);
    if (area < 32) continue;
    const cv::Mat comp = fingers.labels == f;
    const cv::Mat inPage = comp & recoveredPage;
    const int inCount = cv::countNonZero(inPage);
    // A finger touching protected content is left alone entirely, not painted in part.
    if (inCount < 16 || cv::countNonZero(comp & protectedMask) > 0) continue;
    // The same holds where kept ink lies within 4 pixels of the finger.
    if (cv::countNonZero(dilate(comp, 9) & keepMask & recoveredPage) > 0) continue;
    // A holding finger reaches in from outside, so part of it must lie off the page: 20 pixels for
    // an area of 1000, and never fewer than 12. A blob wholly on the page may be a picture.
    if (area - inCount < std::max(0.02 * area, 12.0)) continue;
    double depth = 0;
    cv::minMaxLoc(inner, nullptr, &depth, nullptr, nullptr, inPage);
    // Fingers reaching deeper than 12% of the shorter side, or covering over 8% of the page, are
    // refused.
    if (depth > depthLimit || inCount > 0.08 * pagePixels) continue;
    accepted |= comp;
  }
  // Painting extends 28 pixels past the finger to take in its shadow, but stays on the page and
  // off the kept content.
  return dilate(accepted, 57) & recoveredPage & ~keepMask;
}

// Paints the repair area in three layers: a smooth colour surface fitted to nearby paper, grain
// borrowed from a quiet window of the same page, and a fade into the photo at the rim. Throws when
// there is too little paper to learn from, which removePageFingers turns into a status.
cv::Mat fillFingerPaper(const cv::Mat& image, const cv::Mat& repairArea, const cv::Mat& recoveredPage,
                        const cv::Mat& keepMask, const cv::Mat& fingerMask) {
  const cv::Mat toRepair = distance(~repairArea);
  const cv::Mat nearFinger = dilate(fingerMask, 11);
  cv::Mat core, grey;
  cv::erode(recoveredPage, core, cv::Mat::ones(7, 7, CV_8U), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
            cv::morphologyDefaultBorderValue());
  cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
  const cv::Rect bounds = cv::boundingRect(repairArea);
  // Scales coordinates around the repair to about -1..1, which keeps the squared terms of the fit
  // comparable to the linear ones. The floor of 31 avoids a tiny or zero divisor.
  const double s = std::max({bounds.width, bounds.height, 31}) - 1;
  double cx = 0, cy = 0;
  int count = 0;
  for (int y = bounds.y; y < bounds.y + bounds.height; ++y)
    for (int x = bounds.x; x < bounds.x + bounds.width; ++x)
      if (repairArea.at<uchar>(y, x)) {
        cx += x;
        cy += y;
        ++count;
      }
  if (count > 0) {
    cx /= count;
    cy /= count;
  }

  std::vector<cv::Point> donors;
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      const float d = toRepair.at<float>(y, x);
      // Donors form a ring 3 to 55 pixels around the repair, inside the page, away from finger and
      // kept content, and not dark.
      if (d < 3.f || d > 55.f || !core.at<uchar>(y, x) || nearFinger.at<uchar>(y, x) || keepMask.at<uchar>(y, x) ||
          grey.at<uchar>(y, x) < 91)
        continue;
      const cv::Vec3b p = image.at<cv::Vec3b>(y, x);
      // Strongly coloured pixels are not taken as paper: the channels may differ by 34 at most.
      if (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 34) continue;
      donors.emplace_back(x, y);
    }
  if (donors.size() < 80) throw std::runtime_error("Insufficient safe paper donors");
  // Thins the donors evenly across the ring. The division rounds down, so 50000 donors give a
  // stride of 3 and 16667 samples.
  const size_t stride = std::max<size_t>(donors.size() / 16000, 1);
  std::vector<cv::Point> samples;
  for (size_t i = 0; i < donors.size(); i += stride) samples.push_back(donors[i]);

  const int n = static_cast<int>(samples.size());
  cv::Mat A(n, 6, CV_64F), B(n, 3, CV_64F);
  std::vector<double> w0(n), channel[3];
  for (int i = 0; i < n; ++i) {
    const cv::Point p = samples[i];
    const double u = (p.x - cx) / s, v = (p.y - cy) / s;
    // Quadratic in both directions, one set of six coefficients per channel, so the surface can
    // follow shading that bends towards the gutter.
    const double row[6] = {1, u, v, u * u, u * v, v * v};
    for (int k = 0; k < 6; ++k) A.at<double>(i, k) = row[k];
    const cv::Vec3b c = image.at<cv::Vec3b>(p);
    for (int ch = 0; ch < 3; ++ch) {
      B.at<double>(i, ch) = c[ch];
      channel[ch].push_back(c[ch]);
    }
    const float dd = toRepair.at<float>(p) / 20.f;
    // Nearer paper counts more: the weight is 1 at the repair, one half at 20 pixels and about
    // 0.12 at 55.
    w0[i] = 1.0 / (1.0 + static_cast<double>(dd) * dd);
  }
  std::vector<double> weights = w0;
  cv::Mat coefficients;
  // Solves once with distance weights alone, then four times with samples far off the surface
  // weakened, so that leftover print or stains do not pull the colour.
  for (int solve = 0; solve < 5; ++solve) {
    if (solve > 0) {
      const cv::Mat predicted = A * coefficients;
      std::vector<double> r(n);
      for (int i = 0; i < n; ++i) r[i] = cv::norm(B.row(i) - predicted.row(i));
      const double c = std::max(1.7 * quantile(r, 0.5), 2.0);
      // With c = 2, a sample 10 levels off the surface keeps a fifth of its weight.
      for (int i = 0; i < n; ++i) weights[i] = w0[i] * std::min(c / std::max(r[i], 1.0), 1.0);
    }
    processingCheckpoint();
    cv::Mat Aw = A.clone(), Bw = B.clone();
    for (int i = 0; i < n; ++i) {
      // Least squares squares each row, so the root is applied to make the weight itself take
      // effect.
      const double sw = std::sqrt(weights[i]);
      Aw.row(i) *= sw;
      Bw.row(i) *= sw;
    }
    cv::solve(Aw, Bw, coefficients, cv::DECOMP_SVD);
  }
  double lo[3], hi[3];
  for (int ch = 0; ch < 3; ++ch) {
    // A quadratic can run away outside its samples; the surface is held to the donors' range with
    // 10 levels to spare.
    lo[ch] = quantile(channel[ch], 0.03) - 10;
    hi[ch] = quantile(channel[ch], 0.97) + 10;
  }
  cv::Mat paper(image.size(), CV_8UC3);
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      const double u = (x - cx) / s, v = (y - cy) / s;
      const double terms[6] = {1, u, v, u * u, u * v, v * v};
      cv::Vec3b& out = paper.at<cv::Vec3b>(y, x);
      for (int ch = 0; ch < 3; ++ch) {
        double value = 0;
        for (int k = 0; k < 6; ++k) value += coefficients.at<double>(k, ch) * terms[k];
        value = value < lo[ch] ? lo[ch] : std::min(value, hi[ch]);
        out[ch] = cv::saturate_cast<uchar>(cvRound(value));
      }
    }

  // The quietest window of clean paper near the repair gives the texture.
  const cv::Mat clean = ~keepMask & recoveredPage & ~dilate(repairArea, 31);
  if (image.rows < 31 || image.cols < 31) throw std::runtime_error("No clean paper texture donor");
  cv::Mat cleanF, coverage, greyF, mean, meanSq;
  clean.convertTo(cleanF, CV_32F, 1.0 / 255.0);
  // Share of clean pixels in each 31x31 window. One unclean pixel leaves 960/961 = 0.99896, below
  // the 0.999 asked for later, so the chosen window is wholly clean.
  cv::boxFilter(cleanF, coverage, CV_32F, cv::Size(31, 31), cv::Point(-1, -1), true, cv::BORDER_CONSTANT);
  grey.convertTo(greyF, CV_32F);
  cv::boxFilter(greyF, mean, CV_32F, cv::Size(31, 31), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
  cv::boxFilter(greyF.mul(greyF), meanSq, CV_32F, cv::Size(31, 31), cv::Point(-1, -1), true, cv::BORDER_REFLECT_101);
  int bx = -1, by = -1;
  double best = 0;
  for (int y = 15; y <= image.rows - 16; ++y)
    for (int x = 15; x <= image.cols - 16; ++x) {
      if (coverage.at<float>(y, x) <= 0.999f) continue;
      const double m = mean.at<float>(y, x);
      // Variance as the mean of squares minus the squared mean, cut at 0 against rounding, plus a
      // price for distance: 100 pixels away costs as much as a variance of 10.
      const double score = std::max(meanSq.at<float>(y, x) - m * m, 0.0) +
                           0.001 * ((x - cx) * (x - cx) + (y - cy) * (y - cy));
      if (bx < 0 || score < best) {
        best = score;
        bx = x;
        by = y;
      }
    }
  if (bx < 0) throw std::runtime_error("No clean paper texture donor");
  const cv::Mat window = image(cv::Rect(bx - 15, by - 15, 31, 31));
  const cv::Scalar windowMean = cv::mean(window);
  // Mirrors the window endlessly with a period of 60: 30 gives 30, 31 gives 29, 60 gives 0 and -1
  // gives 1. Adjacent tiles meet in equal pixels, so no seams appear.
  auto fold = [](int d) {
    int t = d % 60;
    if (t < 0) t += 60;
    return t <= 30 ? t : 60 - t;
  };
  cv::Mat textured(image.size(), CV_8UC3);
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      const cv::Vec3b t = window.at<cv::Vec3b>(fold(y - by), fold(x - bx));
      const cv::Vec3b p = paper.at<cv::Vec3b>(y, x);
      cv::Vec3b& out = textured.at<cv::Vec3b>(y, x);
      // Subtracting the window's mean leaves its grain, and the tone comes from the fitted surface
      // alone.
      for (int ch = 0; ch < 3; ++ch) out[ch] = cv::saturate_cast<uchar>(cvRound(p[ch] + t[ch] - windowMean[ch]));
    }

  cv::Mat base = image.clone();
  // Finger and shadow are replaced by plain paper first. The clone takes its boundary colours from
  // this base, and at the page's edge those would otherwise be skin.
  paper.copyTo(base, dilate(fingerMask, 57));
  cv::Mat paddedBase, paddedTexture, paddedMask, cloned;
  // The repair may touch the image's border, where the clone would have no surrounding pixels to
  // join; 48 extra pixels supply them.
  cv::copyMakeBorder(base, paddedBase, 48, 48, 48, 48, cv::BORDER_REPLICATE);
  cv::copyMakeBorder(textured, paddedTexture, 48, 48, 48, 48, cv::BORDER_REFLECT_101);
  cv::copyMakeBorder(repairArea, paddedMask, 48, 48, 48, 48, cv::BORDER_CONSTANT, cv::Scalar(0));
  const cv::Rect maskBox = cv::boundingRect(paddedMask);
  // The centre of the mask's box is given as the target, so the texture lands where it was built
  // and is not shifted.
  cv::seamlessClone(paddedTexture, paddedBase, paddedMask,
                    cv::Point(maskBox.x + maskBox.width / 2, maskBox.y + maskBox.height / 2), cloned,
                    cv::NORMAL_CLONE);
  const cv::Mat blended = cloned(cv::Rect(48, 48, image.cols, image.rows));

  cv::Mat m, alpha, blendedF, weighted, localMean;
  repairArea.convertTo(m, CV_32F, 1.0 / 255.0);
  cv::GaussianBlur(m, alpha, cv::Size(0, 0), 3.0, 3.0, cv::BORDER_REFLECT_101);
  blended.convertTo(blendedF, CV_32FC3);
  cv::Mat m3;
  cv::merge(std::vector<cv::Mat>{m, m, m}, m3);
  // Blurring the masked colours and later dividing by the blurred mask gives a local mean of
  // repaired pixels alone; pixels outside the repair would darken or tint it otherwise.
  cv::GaussianBlur(blendedF.mul(m3), weighted, cv::Size(0, 0), 3.0, 3.0, cv::BORDER_REFLECT_101);
  const cv::Mat innerDist = distance(repairArea);
  cv::Mat result = image.clone();
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      if (!repairArea.at<uchar>(y, x)) continue;
      const cv::Vec3b I = image.at<cv::Vec3b>(y, x), P = paper.at<cv::Vec3b>(y, x);
      const cv::Vec3b Bv = blended.at<cv::Vec3b>(y, x);
      const cv::Vec3f S = weighted.at<cv::Vec3f>(y, x) / std::max(alpha.at<float>(y, x), 0.00001f);
      // Pixels beside the finger, or more than 11 levels off the paper in some channel, are
      // replaced outright, since a fade would let the finger show through. Others fade in over 10
      // pixels: 4 pixels inside the rim gives t = 0.4.
      bool far = nearFinger.at<uchar>(y, x) != 0;
      for (int ch = 0; ch < 3 && !far; ++ch) far = std::abs(I[ch] - P[ch]) > 11;
      const double t = far ? 1.0 : std::clamp(innerDist.at<float>(y, x) / 10.0, 0.0, 1.0);
      cv::Vec3b& out = result.at<cv::Vec3b>(y, x);
      for (int ch = 0; ch < 3; ++ch) {
        // Only the clone's deviation from its own local mean is used, limited to 6 levels, so that
        // it contributes grain and no drift in tone.
        const double detail = std::clamp(static_cast<double>(Bv[ch]) - S[ch], -6.0, 6.0);
        out[ch] = cv::saturate_cast<uchar>(cvRound(t * (P[ch] + detail) + (1 - t) * I[ch]));
      }
    }
  return result;
}

// Expects a BGR photo with page outlines in its own pixels, and throws invalid_argument otherwise.
// The source and repair mask of the result are set only when the status becomes applied; other
// exits leave them unset.
FingerRemovalResult removePageFingers(const cv::Mat& image, const DetectionResult& detection,
                                      const cv::Mat& protection, const std::string& modelFolder) {
  const auto start = std::chrono::steady_clock::now();
  FingerRemovalResult result;
  processingStage("finger-page-candidates");
  if (image.empty() || image.type() != CV_8UC3 || !detection.ok || detection.sourceSize != image.size())
    throw std::invalid_argument("Finger removal needs validated original page geometry");
  const std::shared_ptr<FingerModels> models = fingerModels(modelFolder);

  // Reduces only: a 4032x3024 photo becomes 1024x768, while one already smaller keeps its size.
  const double s = std::min(1024.0 / std::max(image.rows, image.cols), 1.0);
  const cv::Size workSize(cvRound(image.cols * s), cvRound(image.rows * s));
  cv::Mat work;
  folica::banded::resizeArea(image, work, workSize);
  // From here the work image is RGB, as the networks expect, while image stays BGR; the filled
  // copy is converted back before it is pasted.
  cv::cvtColor(work, work, cv::COLOR_BGR2RGB);
  cv::Mat pageMask = cv::Mat::zeros(workSize, CV_8U);
  for (const PageGeometry& page : detection.pages) {
    if (page.outline.size() < 3) continue;
    std::vector<cv::Point> polygon;
    // Outlines of all pages go into one mask, scaled from photo to work pixels.
    for (const auto& p : page.outline)
      polygon.emplace_back(cvRound(p.x * static_cast<float>(workSize.width) / detection.sourceSize.width),
                           cvRound(p.y * static_cast<float>(workSize.height) / detection.sourceSize.height));
    cv::fillPoly(pageMask, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(255), cv::LINE_8, 0);
  }
  cv::Mat protectedMask = cv::Mat::zeros(workSize, CV_8U);
  if (!protection.empty()) cv::resize(protection, protectedMask, workSize, 0, 0, cv::INTER_NEAREST);

  // Shared exit: it checks once more for a stop and records the time, whichever step ended the
  // job.
  auto finish = [&] {
    processingCheckpoint();
    result.durationMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return result;
  };

  const cv::Mat probability = fingerProbability(*models, work);
  const cv::Mat candidates = fingerPageCandidates(probability >= 0.5f, pageMask);
  result.proposedWorkPixels = cv::countNonZero(candidates);
  if (result.proposedWorkPixels == 0) return finish();

  processingStage("finger-local-review");
  const cv::Mat verified = review(*models, work, candidates, pageMask);
  result.verifiedWorkPixels = cv::countNonZero(verified);
  if (result.verifiedWorkPixels == 0) {
    result.status = "local-hand-review-rejected";
    return finish();
  }
  const cv::Mat recovered = recoverFingerPage(pageMask, verified);
  cv::Mat keep;
  cv::Mat repair = repairFingerMask(work, verified, recovered, protectedMask, keep, false);
  // The relaxed attempt runs only when the strict one leaves nothing to paint, and it overwrites
  // keep with its own result.
  if (cv::countNonZero(repair) == 0) repair = repairFingerMask(work, verified, recovered, protectedMask, keep, true);
  if (cv::countNonZero(repair) == 0) {
    result.status = "protected-content-or-unsafe-margin";
    return finish();
  }

  processingStage("finger-paper-repair");
  try {
    const cv::Mat filledWork = fillFingerPaper(work, repair, recovered, keep, verified);
    cv::Mat filled, fullRepair;
    cv::resize(filledWork, filled, image.size(), 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(filled, filled, cv::COLOR_RGB2BGR);
    cv::resize(repair, fullRepair, image.size(), 0, 0, cv::INTER_NEAREST);
    const cv::Rect bounds = cv::boundingRect(fullRepair);
    if (bounds.width > 0 && bounds.height > 0) {
      // Printed text beside the finger stays out of the repair.
      const cv::Rect box = cv::Rect(bounds.x - 8, bounds.y - 8, bounds.width + 16, bounds.height + 16) &
                           cv::Rect(0, 0, image.cols, image.rows);
      cv::Mat hand;
      // The finger itself, with a margin of 3 work pixels, is excluded below, so its dark rim is
      // not protected as print.
      cv::resize(dilate(verified, 7), hand, image.size(), 0, 0, cv::INTER_NEAREST);
      cv::Mat grey, background, contrast;
      cv::cvtColor(image(box), grey, cv::COLOR_BGR2GRAY);
      // Closing fills dark strokes narrower than the 17 pixel window, leaving the paper behind
      // them; the difference to the photo is then the ink's contrast.
      cv::morphologyEx(grey, background, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(17, 17)),
                       cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
      cv::subtract(background, grey, contrast);
      cv::Mat ink = (grey < 160) & (contrast > 25) & (hand(box) == 0);
      for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
          if (!ink.at<uchar>(y, x)) continue;
          const cv::Vec3b p = image.at<cv::Vec3b>(box.y + y, box.x + x);
          // Channel 2 is red in this BGR photo. Distinctly reddish pixels, such as shaded skin,
          // are not counted as ink.
          if (p[2] - p[1] > 18 || p[2] - p[0] >= 25) ink.at<uchar>(y, x) = 0;
        }
      cv::Mat closedInk;
      // Joins broken strokes so that shapes can be measured whole. Only pixels of the original ink
      // are protected in the end.
      cv::morphologyEx(ink, closedInk, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)),
                       cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
      const Components comps(closedInk);
      // Photo pixels per work pixel, about 3.9 for a 4032 pixel photo. Sizes below are photo
      // pixels and use it; distances to the page's edge are work pixels and do not.
      const double scale = std::max(std::max(image.rows, image.cols) / 1024.0, 1.0);
      const cv::Mat D = innerDistance(recovered);
      auto workX = [&](int x) { return std::clamp((box.x + x) * workSize.width / image.cols, 0, workSize.width - 1); };
      auto workY = [&](int y) { return std::clamp((box.y + y) * workSize.height / image.rows, 0, workSize.height - 1); };
      std::vector<float> maxDist(comps.count, 0.f);
      for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
          if (ink.at<uchar>(y, x)) {
            const int l = comps.labels.at<int>(y, x);
            maxDist[l] = std::max(maxDist[l], D.at<float>(workY(y), workX(x)));
          }
      std::vector<char> isProtected(comps.count, 0), edgeLine(comps.count, 0);
      for (int j = 1; j < comps.count; ++j) {
        const cv::Rect b = comps.box(j);
        const double L = std::max(b.width, b.height), S = std::min(b.width, b.height);
        // A candidate for the page's edge line: elongated, with no ink pixel deeper than 5 work
        // pixels inside the page.
        edgeLine[j] = L >= 6 * scale && L >= 2.5 * S && maxDist[j] <= 5.f;
        bool settled = false;
        if (edgeLine[j]) {
          // The clamp leaves two pixels on every side for the differences taken below.
          const int x = std::clamp(cvRound((box.x + comps.centroids.at<double>(j, 0)) * workSize.width / image.cols), 2,
                                   workSize.width - 3);
          const int y = std::clamp(cvRound((box.y + comps.centroids.at<double>(j, 1)) * workSize.height / image.rows),
                                   2, workSize.height - 3);
          const double gx = D.at<float>(y, x + 2) - D.at<float>(y, x - 2);
          const double gy = D.at<float>(y + 2, x) - D.at<float>(y - 2, x);
          // The gradient of D points across the page's edge, and a is its share along the
          // component's longer side. For a vertical edge with gx = 4 and gy = 0, a tall stroke has
          // a = 0 and counts as the edge, whereas a wide one has a = 4 and may still be print.
          const double g = std::hypot(gx, gy), a = b.width >= b.height ? gx : gy;
          settled = g > 0.5 && std::abs(a) < 0.5 * g;
        }
        // Letter-sized shapes are protected: up to 10 scaled pixels in any form, up to 24 if not
        // thinner than one to eight. Larger ones remain in the repair.
        if (!settled) isProtected[j] = L <= 24 * scale && (L <= 10 * scale || L <= 8 * S);
      }
      cv::Mat lines = cv::Mat::zeros(closedInk.size(), CV_8U);
      for (int j = 1; j < comps.count; ++j)
        if (!isProtected[j] && edgeLine[j]) lines.setTo(255, comps.labels == j);
      if (cv::countNonZero(lines) > 0) {
        // Specks close to an edge line are more likely fragments of that line than punctuation, so
        // they lose their protection here.
        const cv::Mat nearLine = dilate(lines, std::max(3, 2 * cvRound(20 * scale) + 1));
        for (int j = 1; j < comps.count; ++j) {
          const cv::Rect b = comps.box(j);
          if (isProtected[j] && std::max(b.width, b.height) <= 3 * scale && maxDist[j] <= 5.f &&
              cv::countNonZero(nearLine & (comps.labels == j)) > 0)
            isProtected[j] = 0;
        }
      }
      cv::Mat protectedInk = cv::Mat::zeros(closedInk.size(), CV_8U);
      for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x)
          if (ink.at<uchar>(y, x) && isProtected[comps.labels.at<int>(y, x)]) protectedInk.at<uchar>(y, x) = 255;
      // One further pixel around the print is spared, for the soft rim of the strokes.
      fullRepair(box).setTo(0, dilate(protectedInk, 3));
    }
    // The caller's protection is applied again at full resolution, because the reduced copy used
    // so far may have missed thin parts.
    if (!protection.empty()) fullRepair.setTo(0, protection);
    result.sourceMaskPixels = cv::countNonZero(fullRepair);
    if (result.sourceMaskPixels == 0) {
      result.status = "protected-content-or-unsafe-margin";
      return finish();
    }
    // The repaired photograph is handed on only once it passed its check,
    // so a failed check never leaves a half-trusted source behind.
    native_spread::FinalSamplingSource repaired;
    repaired.source = image.clone();
    // Only pixels under the mask come from the enlarged fill; the rest of the photo keeps its
    // original sharpness.
    filled.copyTo(repaired.source, fullRepair);
    repaired.repairMask = fullRepair;
    repaired.validate(image);
    result.source = std::move(repaired.source);
    result.repairMask = std::move(repaired.repairMask);
    result.status = "applied";
  } catch (const ProcessingStopped&) {
    // Caught ahead of the general handler, so that a stop reaches the caller instead of becoming a
    // status.
    throw;
  } catch (const std::exception&) {
    // Covers every other failure in the block, from missing donors to an OpenCV error. The mask
    // pixel count may already be set by then, so callers should go by the status.
    result.status = "insufficient-safe-paper";
  }
  return finish();
}

}  // namespace varnel::bookscan::detail
